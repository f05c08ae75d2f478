// TfrmKavrelFunctionExecuteQM: calls one function module of a connected
// system by hand. It prepares the module through a function component,
// shows the import and export parameters and every table parameter in
// editable grids over the component's datasets, executes the module each
// time the user presses Execute and shows the results and the time the
// call took. It never touches engine parameters itself.
//
// Owns the function component, the parameter and table datasets and their
// models; the connection component is the caller's and must outlive the
// dialog. The wait callbacks bracket the setup and every execution.
//
// While a call runs, the windows repaint, the wait cursor and the line
// "Executing…" show it, and input given meanwhile is dropped (never applied
// after the call); the dialog refuses to close (Close, Escape and the
// window's close box alike): the datasets show the call's tables.
//
// The table grids take new rows (Down on the last row, Insert) and delete
// them (Ctrl+Del), also from their context menu. The dialog opens with the
// focus in the first grid shown.
//
// Execute shows any failure of the setup through the error display and
// returns false; a failed execution shows its error and the dialog stays
// open. A cell still being typed in goes in before a call; while its text
// is refused, the dialog does not call the module: it shows the cell's page
// and the refusal again.
//
// While a cell holds a text its field refused, the cell editor's input
// gate (data::DataSetDelegate) holds every input of the dialog that is not
// the editor's own: the pages (Alt+I, Alt+X, Alt+T, a click on a tab or on
// another table in the list), the grids' row commands and menus, Execute,
// Close (Alt+E, Alt+C, a click), Escape and the close box show the refusal
// again, and the cell keeps its editor, its text and the keys.
//
// After a call each grid's current cell is the one it had before (the
// nearest one a table still has), and the grid that had the focus has it
// again, so that the keys typed next reach its cell.
//
// When the connection closes (the partner dropped it, a system failure)
// the function component lets go of its datasets: the grids then keep
// showing the values they held, read-only, Execute is disabled and a line
// at the top says why, until the dialog closes.
#ifndef KAVREL_EXPLORER_EXECUTE_FUNCTION_EXECUTE_DIALOG_H
#define KAVREL_EXPLORER_EXECUTE_FUNCTION_EXECUTE_DIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "execute/value_error_text.h"
#include "kavrel/components/gui_services.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

namespace kavrel {

class TKavrelvClientConnectionQM;
class TKavrelvFunctionQM;
class TKavrelvParamsQM;
class TKavrelvTableQM;
namespace data {
class DataSetGrid;
class DataSetModel;
}

class TfrmKavrelFunctionExecuteQM : public QDialog {
  Q_OBJECT

 public:
  using TWaitProcQM = std::function<void()>;

  // Creates the dialog without owner, runs it and frees it. True when it
  // was closed with Close or Escape; false for the close box or a failure
  // (shown through the error display). AShowConfirmations: the explorer
  // option; the table grids ask before deleting a row while it is on.
  static bool Execute(TKavrelvClientConnectionQM* AConnection, const QString& AFunctionName, TWaitProcQM ABeginWait,
                      TWaitProcQM AEndWait, bool AShowConfirmations = true);

  explicit TfrmKavrelFunctionExecuteQM(QWidget* AParent = nullptr);
  ~TfrmKavrelFunctionExecuteQM() override;

  // Sets the dialog up, shows it modally (explorer::RunModal); true on OK.
  bool InternalExecute(TKavrelvClientConnectionQM* AConnection, const QString& AFunctionName,
                       TWaitProcQM ABeginWait, TWaitProcQM AEndWait);
  // The setup of InternalExecute (prepare, tabs, datasets), without
  // showing; the wait callbacks stay stored.
  void Setup(TKavrelvClientConnectionQM* AConnection, const QString& AFunctionName, TWaitProcQM ABeginWait,
             TWaitProcQM AEndWait);

  void btnExecuteClick();
  void lvTablesClick();
  // False while the function module runs.
  bool FormCloseQuery() const;
  // Escape: closes with OK, as the Close button does.
  void reject() override;

  QWidget* pnlTitleInfo = nullptr;
  QLabel* lblTitleInfo = nullptr;
  // Shown instead of lblTitleInfo once the connection has closed.
  QLabel* lblConnectionClosed = nullptr;
  QTabWidget* pcMainPages = nullptr;
  QWidget* tsImport = nullptr;
  QWidget* tsExport = nullptr;
  QWidget* tsTables = nullptr;
  data::DataSetGrid* dbgImport = nullptr;
  data::DataSetGrid* dbgExport = nullptr;
  QListWidget* lvTables = nullptr;
  QStackedWidget* pcTables = nullptr;
  QWidget* pnlControls = nullptr;
  QLabel* lblExecTimeCapt = nullptr;
  QLabel* lblExecTime = nullptr;
  // "Executing…" while a call runs.
  QLabel* lblExecuting = nullptr;
  QPushButton* btnExecute = nullptr;
  QPushButton* btnOk = nullptr;
  TKavrelvFunctionQM* oRFCFunction = nullptr;
  TKavrelvParamsQM* tabImportParams = nullptr;
  TKavrelvParamsQM* tabExportParams = nullptr;
  data::DataSetModel* dsImportDataSource = nullptr;
  data::DataSetModel* dsExportDataSource = nullptr;
  // One per table parameter, in the function's order.
  std::vector<TKavrelvTableQM*> TableDataSets;
  std::vector<data::DataSetGrid*> TableGrids;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  data::DataSetGrid* MakeGrid(QWidget* AParent, data::DataSetModel* AModel, const QString& AHint);
  // Shows or hides a tab of pcMainPages.
  void ShowTab(QWidget* ATab, bool AVisible);
  void CallWait(const TWaitProcQM& AProc) const;
  // The active-change handler registered with the connection component
  // before the function component's own, so that it runs while the
  // datasets are still open.
  void ConnectionActiveChanged(QObject* ASender, bool AActive);
  // Each grid shows a read-only copy of what its model shows now.
  void KeepGridContents();
  // Hands what the grids' open cell editors hold to their fields; false
  // when a text was refused: its page and cell come to the front, and the
  // refusal shows (again).
  bool CellEditsAccepted();
  // The grids a page of pcMainPages shows: on the tables' page the one of
  // the table selected.
  std::vector<data::DataSetGrid*> GridsOf(QWidget* APage) const;
  // Brings AGrid's page (and table) to the front.
  void ShowGrid(data::DataSetGrid* AGrid);
  // Every grid: import, export, then the tables'.
  std::vector<data::DataSetGrid*> AllGrids() const;
  // What had the focus before a call, and the current cell of each grid
  // (row and column, -1 for none; in the order of AllGrids).
  struct UserPlace {
    QPointer<QWidget> focus;
    QPointer<QWidget> grid;  // the grid that had it, or its editor
    std::vector<std::pair<int, int>> cells;
  };
  UserPlace TakeUserPlace() const;
  // Makes each grid's cell current again (the nearest one a table still
  // has) and gives the focus back.
  void RestoreUserPlace(const UserPlace& APlace);
  // The type of a grid's column, for the wording of values it does not
  // take: ADataSet names a table's dataset, empty for the parameters.
  std::optional<explorer::ValueType> ColumnType(const QString& ADataSet, const QString& AField) const;

  TWaitProcQM FBeginWait;
  TWaitProcQM FEndWait;
  bool FShowConfirmations = true;
  // The page pcTables shows when no table is selected.
  QWidget* FNoTablePage = nullptr;
  // The table shown in pcTables (its row in lvTables), -1 for none.
  int FShownTable = -1;
  TKavrelvClientConnectionQM* FConnection = nullptr;
  bool FConnectionClosed = false;
  // The error display's wording while this dialog lives, and the one before.
  gui::ExceptionWording FPreviousWording;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_EXECUTE_FUNCTION_EXECUTE_DIALOG_H
