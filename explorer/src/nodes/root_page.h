// The page of the alias storage node: the file name, the default alias file
// commands (Open Default, Set As Default, Reset Default) and Add New
// Connection.
#ifndef KAVREL_EXPLORER_NODES_ROOT_PAGE_H
#define KAVREL_EXPLORER_NODES_ROOT_PAGE_H

#include "nodes/base_page.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace kavrel {

class TKavrelRootNodeQM;

class TfrmKavrelRootNodeQM : public TfrmKavrelBaseNodeQM {
  Q_OBJECT

 public:
  explicit TfrmKavrelRootNodeQM(TKavrelRootNodeQM* ANode, QWidget* parent = nullptr);

  TKavrelRootNodeQM* ObjectNode() const;

  void LoadData() override;
  void UpdateControls() override;
  QMenu* GetPopup() override { return pmStorageMenu; }
  // The four actions' update handlers; the default hint panel is shown
  // exactly while Reset Default is enabled.
  void UpdateActions() override;

  void actConnectionNewExecute();
  void acFileOpenDefaultExecute();
  void acFileSetDefaultExecute();
  void acFileResetDefaultExecute();

  QWidget* pnlFilename = nullptr;
  QLineEdit* edtFileName = nullptr;
  QWidget* pnlDefaultHint = nullptr;
  QLabel* lblIsDefault = nullptr;
  QWidget* pnlConnection = nullptr;
  QMenu* pmStorageMenu = nullptr;
  QAction* actConnectionNew = nullptr;
  QAction* acFileOpenDefault = nullptr;
  QAction* acFileSetDefault = nullptr;
  QAction* acFileResetDefault = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_ROOT_PAGE_H
