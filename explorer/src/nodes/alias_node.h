// A connection alias of the open alias file, as a node of the tree.
//
// The node refers to an alias that the storage owns. Renaming marks the
// node and the storage modified; saving writes the alias into the storage
// under the node's name; Delete erases it from the storage. Names are
// unique in the storage without regard to case.
//
// This build has no client connection component yet, so the node cannot
// connect (it does not expand) and its page only names the alias and offers
// Delete and Rename.
//
// Throws PlainError for an empty or duplicate name; storage failures pass
// through (EKavrelExceptionQM).
#ifndef KAVREL_EXPLORER_NODES_ALIAS_NODE_H
#define KAVREL_EXPLORER_NODES_ALIAS_NODE_H

#include "nodes/base_node.h"

namespace kavrel {

class TKavrelAliasNodeQM : public TKavrelBaseNodeQM {
 public:
  explicit TKavrelAliasNodeQM(TKavrelAliasQM* AAlias);
  ~TKavrelAliasNodeQM() override;

  TfrmKavrelBaseNodeQM* CreateFrame() override;
  bool CanDelete() const override { return true; }
  bool CanRename() const override { return true; }
  bool CanExpand() const override { return false; }
  void Delete() override;

 protected:
  TKavrelAliasQM* GetAlias() const override { return FAlias; }
  QString GetKindName() const override { return QStringLiteral("Connection"); }
  bool GetActive() const override { return false; }
  int GetImageIndex() const override { return 2; }
  void InternalSave() override;
  void ValidateName(const QString& AName) override;
  void DoChangeName() override;

 private:
  TKavrelAliasQM* FAlias = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ALIAS_NODE_H
