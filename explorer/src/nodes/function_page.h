// The page of a function module: name, description, group, host and
// application, the interface in three grids (Parameters, Tables,
// Exceptions; a tab only when it has rows) and the Fields panel with the
// components of the structure that the selected parameter or table refers
// to, looked up in the structure cache (which may describe and install it
// through the SAP system). Execute... opens the execution dialog, Generate...
// the code generator dialog, both for this module over the node's
// connection.
//
// The interface is read anew at every LoadData and not kept in the node.
// The splitter between interface and fields remembers the interface's
// height while the Fields panel is hidden (no structure selected).
//
// Throws from LoadData: the engine's exceptions of the interface call (the
// grids keep what they had). A failed structure lookup is shown by the
// selection handler; selecting the row again retries it.
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_PAGE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_PAGE_H

#include "nodes/function_container_page.h"

class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;

namespace kavrel {

class TKavrelFunctionNodeQM;
class TKavrelCustomConnectionQM;

class TfrmKavrelFunctionNodeQM : public TfrmKavrelFunctionContainerNodeQM {
  Q_OBJECT

 public:
  explicit TfrmKavrelFunctionNodeQM(TKavrelFunctionNodeQM* ANode, QWidget* parent = nullptr);

  TKavrelFunctionNodeQM* ObjectNode() const;
  void LoadData() override;
  QMenu* GetPopup() override { return pmFunction; }
  void UpdateActions() override;

  // Shows the fields of the structure of the selected row (tab change and
  // row selection of the Parameters and Tables grids).
  void sgTablesClick();
  void acFunctionExecuteExecute();
  void acFunctionGenerateExecute();

  // The name of the structure the Fields grid shows ("" at first).
  const QString& CurTableName() const { return FCurTableName; }
  int PrevPnlIntfHeight() const { return FPrevPnlIntfHeight; }

  QLineEdit* edtGroup = nullptr;
  QLineEdit* edtHost = nullptr;
  QLineEdit* edtApplication = nullptr;
  QPushButton* btnExecute = nullptr;
  QPushButton* btnGenerate = nullptr;
  QWidget* pnlInterface = nullptr;
  QTabWidget* pcInterface = nullptr;
  QWidget* tsParams = nullptr;
  QWidget* tsTables = nullptr;
  QWidget* tsExceptions = nullptr;
  QTableWidget* sgParams = nullptr;
  QTableWidget* sgTables = nullptr;
  QTableWidget* sgExceptions = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* pnlFields = nullptr;
  QTableWidget* sgTableFields = nullptr;
  QMenu* pmFunction = nullptr;
  QAction* acFunctionExecute = nullptr;
  QAction* acFunctionGenerate = nullptr;

 private:
  TKavrelCustomConnectionQM* EngineConnection() const;
  // The structure the selected row refers to, "" when none.
  QString SelectedStructure() const;
  void ShowFieldsPanel(bool AShow);
  void ShowStructure(const QString& AName);

  QString FCurTableName;
  int FPrevPnlIntfHeight = 0;
  bool FLoading = false;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_PAGE_H
