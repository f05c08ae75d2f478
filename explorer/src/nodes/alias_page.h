// The page of a connection alias in this build: the alias's name and the
// context menu with Delete (Del) and Rename (F2).
#ifndef KAVREL_EXPLORER_NODES_ALIAS_PAGE_H
#define KAVREL_EXPLORER_NODES_ALIAS_PAGE_H

#include "nodes/base_page.h"

class QAction;
class QLineEdit;
class QMenu;

namespace kavrel {

class TKavrelAliasNodeQM;

class TfrmKavrelAliasNodeQM : public TfrmKavrelBaseNodeQM {
  Q_OBJECT

 public:
  explicit TfrmKavrelAliasNodeQM(TKavrelAliasNodeQM* ANode, QWidget* parent = nullptr);

  void LoadData() override;
  QMenu* GetPopup() override { return pmConnectionMenu; }
  void UpdateActions() override;

  // Asks (when confirmations are on), deletes the alias and frees the node.
  void actConnectionDeleteExecute();
  void actConnectionRenameExecute();

  QLineEdit* edtName = nullptr;
  QMenu* pmConnectionMenu = nullptr;
  QAction* actConnectionDelete = nullptr;
  QAction* actConnectionRename = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ALIAS_PAGE_H
