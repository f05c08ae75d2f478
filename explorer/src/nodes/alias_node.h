// A connection alias of the open alias file, as a node of the tree.
//
// The node refers to an alias that the storage owns and owns one client
// connection component. Opening points the component at the storage's file
// and the alias (as last saved), connects it (the login dialog asks for
// missing logon data) and only then adds the "RFC Function List" child;
// closing disconnects and the children go. Renaming marks the node and the
// storage modified; saving writes the alias into the storage under the
// node's name; Delete erases it from the storage. Names are unique in the
// storage without regard to case; a change of letter case only renames.
//
// When the connection drops on its own (a system failure during a call),
// the node closes at once; its children are freed only once no call runs on
// the connection, it is not busy and no modal dialog is open, because the
// code that ran the call (a node's search, the execution dialog) is still
// on the stack and may use them until it returns.
//
// Throws PlainError for an empty or duplicate name; what connecting throws
// (EKavrelExceptionQM, EKavrelAbortQM when the login is refused) passes out
// of Open with the node closed; storage failures pass through.
#ifndef KAVREL_EXPLORER_NODES_ALIAS_NODE_H
#define KAVREL_EXPLORER_NODES_ALIAS_NODE_H

#include <memory>

#include "nodes/base_node.h"

class QTimer;

namespace kavrel {

class TKavrelAliasNodeQM : public TKavrelBaseNodeQM {
 public:
  explicit TKavrelAliasNodeQM(TKavrelAliasQM* AAlias);
  ~TKavrelAliasNodeQM() override;

  TfrmKavrelBaseNodeQM* CreateFrame() override;
  bool CanDelete() const override { return true; }
  bool CanRename() const override { return true; }
  void Delete() override;

  // True while children of a dropped connection wait to be freed.
  bool ClearPending() const { return FClearPending; }

 protected:
  TKavrelvClientConnectionQM* GetConnection() const override { return FConnection.get(); }
  TKavrelAliasQM* GetAlias() const override { return FAlias; }
  QString GetKindName() const override { return QStringLiteral("Connection"); }
  bool GetActive() const override { return FConnectionActive; }
  int GetImageIndex() const override { return FConnectionActive ? 1 : 2; }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalSave() override;
  void ValidateName(const QString& AName) override;
  void DoChangeName() override;

 private:
  // The component's before-disconnect event.
  void ConnectionBeforeDisconnect();
  // No call of the connection and no modal dialog is below us on the stack.
  bool CanFreeChildren() const;
  // Frees the children of a dropped connection once CanFreeChildren.
  void ClearWhenIdle();
  void FreePendingChildren();

  bool FConnectionActive = false;
  // Set while the component disconnects on its own: closing the node then
  // must not close the component again from inside its own disconnect.
  bool FConnectionDropping = false;
  bool FClearPending = false;
  std::unique_ptr<TKavrelvClientConnectionQM> FConnection;
  std::unique_ptr<QTimer> FClearTimer;
  TKavrelAliasQM* FAlias = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ALIAS_NODE_H
