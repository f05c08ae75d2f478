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
// the node closes and frees its children only once no call runs on the
// connection, it is not busy and no modal dialog is open: the code that ran
// the call (a node's search, the execution dialog, the tree's expansion)
// is still on the stack and may use the children, their pages and tree
// items until it returns. Until then the node stays open over a closed
// connection (calls of the children fail with the connection's error).
//
// The connection component is made when the node first opens, and a stored
// alias is read when it is first needed (its page, connecting, saving,
// deleting): a closed node holds little more than its name, so a file of
// many aliases stays small in memory.
//
// Throws PlainError for an empty or duplicate name and for a name the alias
// file cannot hold (NameError), and from Open for an alias whose stored
// code page is none (CodePageError; an older file may hold one); what connecting throws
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
  // A stored alias that is read from the storage (the one of the node's
  // ancestors) when it is first needed: the section name, and where the
  // storage listed it when the node was made (looked for elsewhere when
  // the list changed since).
  TKavrelAliasNodeQM(const QString& ASection, int AIndex);
  ~TKavrelAliasNodeQM() override;

  TfrmKavrelBaseNodeQM* CreateFrame() override;
  bool CanDelete() const override { return true; }
  bool CanRename() const override { return true; }
  void Delete() override;

  // True while a dropped connection waits to close the node.
  bool DropPending() const { return FDropPending; }

  // Why ACodePage cannot be an alias's code page, as the message that
  // refuses it; empty when it can. A code page is the number of one of
  // SAP's code pages, up to four digits ("1100", "4103"), or nothing.
  static QString CodePageError(const QString& ACodePage);

  // Why AName cannot name a stored alias (the alias file's rule,
  // KavrelAliasNameError), as the message that refuses it; empty when it
  // can. Uniqueness is not checked here.
  static QString NameError(const QString& AName);

 protected:
  // Null until the node first opens.
  TKavrelvClientConnectionQM* GetConnection() const override { return FConnection.get(); }
  // Reads a stored alias on first use (null after Delete).
  TKavrelAliasQM* GetAlias() const override;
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
  // A call, busy section or modal dialog may still be on the stack.
  bool ConnectionInUse() const;
  // Closes and clears the node of a dropped connection once it is no
  // longer in use.
  void CloseDroppedConnection();

  bool FConnectionActive = false;
  bool FDropPending = false;
  std::unique_ptr<TKavrelvClientConnectionQM> FConnection;
  std::unique_ptr<QTimer> FDropTimer;
  mutable TKavrelAliasQM* FAlias = nullptr;
  // The section of a stored alias not read yet, and its place in the
  // storage's list when the node was made; empty once read or deleted.
  mutable QString FSection;
  mutable int FIndex = -1;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ALIAS_NODE_H
