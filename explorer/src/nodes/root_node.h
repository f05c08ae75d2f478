// The top node of the explorer's tree: one alias file.
//
// TKavrelRootNodeQM owns the alias storage (an ini file with one section
// per alias) and holds the explorer options for the nodes below it (not
// owned). Opening reads the sorted alias names and makes one alias node per
// alias; CreateAliasNode(-1) adds a new alias named "Connection #n". The
// node also sets and resets the process-wide default alias file, the
// registry value "CfgFile".
//
// Closing frees the alias nodes with the aliases they refer to.
//
// Setting FileName renames the node (the file name, or "Connection Storage"
// without one); the main window answers the rename by re-reading the
// storage. Throws what the storage and the registry throw (EKavrelExceptionQM).
#ifndef KAVREL_EXPLORER_NODES_ROOT_NODE_H
#define KAVREL_EXPLORER_NODES_ROOT_NODE_H

#include <memory>

#include "nodes/base_node.h"

namespace kavrel {

class TKavrelAliasNodeQM;

class TKavrelRootNodeQM : public TKavrelBaseNodeQM {
 public:
  explicit TKavrelRootNodeQM(TKavrelExplorerOptionsQM* AExplorerOptions);
  ~TKavrelRootNodeQM() override;

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& value);
  bool IsDefaultFileName() const { return FIsDefaultFileName; }

  // -1 (any index outside the storage): a new alias; else the stored alias
  // at that index. The node is attached to this root.
  TKavrelAliasNodeQM* CreateAliasNode(int AAliasIndex);

  void OpenDefaultFile();
  void SetFileAsDefault();
  void ResetDefaultFile();

  // Whether Save would write anything: an alias with changes not yet in
  // the file, or aliases of a storage that has no file yet. Modified also
  // stays set after changes that went out at once (the default file, an
  // alias saved when it was connected).
  bool HasChangesToWrite() const;

  TfrmKavrelBaseNodeQM* CreateFrame() override;
  bool CanInsert() const override { return true; }

 protected:
  TKavrelExplorerOptionsQM* GetExplorerOptions() const override { return FExplorerOptions; }
  TKavrelCustomAliasListQM* GetAliases() const override { return FAliases.get(); }
  bool GetActive() const override;
  int GetImageIndex() const override { return 0; }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalSave() override;

 private:
  QString UniqueAliasName(const QString& AKindName);

  TKavrelExplorerOptionsQM* FExplorerOptions = nullptr;
  std::unique_ptr<TKavrelCustomAliasListQM> FAliases;
  QString FFileName;
  bool FIsDefaultFileName = false;
};

// Creates the folder of an alias file when it is missing (on a first run
// the configuration folder does not exist yet). PlainError when it cannot.
void EnsureAliasFileFolder(const QString& AFileName);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ROOT_NODE_H
