#include "execute/function_execute_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/conn/function.h"
#include "kavrel/platform/number_text.h"
#include "shell/images.h"
#include "shell/modal.h"
#include "shell/wait_scope.h"
#include "shell/widget_helpers.h"

namespace kavrel {

bool TfrmKavrelFunctionExecuteQM::Execute(TKavrelvClientConnectionQM* AConnection, const QString& AFunctionName,
                                          TWaitProcQM ABeginWait, TWaitProcQM AEndWait, bool AShowConfirmations) {
  bool result = false;
  gui::Guarded([&] {
    TfrmKavrelFunctionExecuteQM dialog;
    dialog.FShowConfirmations = AShowConfirmations;
    result = dialog.InternalExecute(AConnection, AFunctionName, std::move(ABeginWait), std::move(AEndWait));
  });
  return result;
}

TfrmKavrelFunctionExecuteQM::TfrmKavrelFunctionExecuteQM(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("RFC Function Execute"));
  setMinimumSize(320, 220);
  resize(640, 480);
  explorer::MakeWhite(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(7, 7, 7, 7);

  pnlTitleInfo = new QWidget(this);
  pnlTitleInfo->setFixedHeight(59);
  auto* titleLayout = new QHBoxLayout(pnlTitleInfo);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  auto* image = new QLabel(pnlTitleInfo);
  image->setPixmap(explorer::ExplorerIcon(explorer::Image::Information).pixmap(32, 32));
  titleLayout->addWidget(image, 0, Qt::AlignTop);
  lblTitleInfo = new QLabel(
      QStringLiteral("Before executing the function you may specify Import and Var parameters and Tables as well if "
                     "they are defined in the function's interface.\nAs soon as you define values press Execute."),
      pnlTitleInfo);
  lblTitleInfo->setWordWrap(true);
  titleLayout->addWidget(lblTitleInfo, 1);
  lblConnectionClosed = new QLabel(
      QStringLiteral("The connection to the system has closed, so the function cannot be executed again here. The "
                     "grids keep the values they showed. Close this window and connect the alias again."),
      pnlTitleInfo);
  lblConnectionClosed->setWordWrap(true);
  lblConnectionClosed->hide();
  titleLayout->addWidget(lblConnectionClosed, 1);
  layout->addWidget(pnlTitleInfo);

  oRFCFunction = new TKavrelvFunctionQM(this);
  // Asynchronous, so that the windows repaint while a call runs.
  oRFCFunction->SetAsync(true);
  tabImportParams = new TKavrelvParamsQM(this);
  tabImportParams->SetFunc(oRFCFunction);
  tabImportParams->SetObjectView(true);
  tabExportParams = new TKavrelvParamsQM(this);
  tabExportParams->SetFunc(oRFCFunction);
  tabExportParams->SetObjectView(true);
  tabExportParams->SetParamKinds(TKavrelvParamsQM::ipNone | TKavrelvParamsQM::ipOut);
  dsImportDataSource = new data::DataSetModel(this);
  dsImportDataSource->SetDataSet(tabImportParams);
  dsExportDataSource = new data::DataSetModel(this);
  dsExportDataSource->SetDataSet(tabExportParams);

  pcMainPages = new QTabWidget(this);
  tsImport = new QWidget;
  auto* importLayout = new QVBoxLayout(tsImport);
  importLayout->setContentsMargins(0, 0, 0, 0);
  dbgImport = MakeGrid(tsImport, dsImportDataSource, QStringLiteral("Importing into function module parameters"));
  // One row of parameters: the grid takes no rows and deletes none.
  dbgImport->SetRowsFixed(true);
  importLayout->addWidget(dbgImport);
  tsExport = new QWidget;
  auto* exportLayout = new QVBoxLayout(tsExport);
  exportLayout->setContentsMargins(0, 0, 0, 0);
  dbgExport = MakeGrid(tsExport, dsExportDataSource, QStringLiteral("Exporting from function module parameters"));
  dbgExport->SetRowsFixed(true);
  exportLayout->addWidget(dbgExport);
  tsTables = new QWidget;
  auto* tablesLayout = new QVBoxLayout(tsTables);
  tablesLayout->setContentsMargins(0, 0, 0, 0);
  auto* splTables = new QSplitter(Qt::Vertical, tsTables);
  lvTables = new QListWidget(splTables);
  lvTables->setFlow(QListView::LeftToRight);
  lvTables->setWrapping(true);
  lvTables->setFrameShape(QFrame::NoFrame);
  lvTables->setSelectionMode(QAbstractItemView::SingleSelection);
  pcTables = new QStackedWidget(splTables);
  pcTables->setFocusPolicy(Qt::NoFocus);
  FNoTablePage = new QWidget(pcTables);
  pcTables->addWidget(FNoTablePage);
  splTables->addWidget(lvTables);
  splTables->addWidget(pcTables);
  splTables->setSizes({63, 300});
  tablesLayout->addWidget(splTables);
  // Alt+I, Alt+X and Alt+T reach the pages also from inside a grid, which
  // keeps Ctrl+Tab for moving between its cells.
  pcMainPages->addTab(tsImport, QStringLiteral("&Import Parameters"));
  pcMainPages->addTab(tsExport, QStringLiteral("E&xport Parameters"));
  pcMainPages->addTab(tsTables, QStringLiteral("&Tables"));
  layout->addWidget(pcMainPages, 1);

  pnlControls = new QWidget(this);
  pnlControls->setFixedHeight(36);
  auto* controls = new QHBoxLayout(pnlControls);
  controls->setContentsMargins(0, 4, 0, 0);
  lblExecTimeCapt = new QLabel(QStringLiteral("Execution Time:"), pnlControls);
  lblExecTime = new QLabel(pnlControls);
  lblExecuting = new QLabel(QStringLiteral("Executing…"), pnlControls);
  lblExecTimeCapt->hide();
  lblExecTime->hide();
  lblExecuting->hide();
  controls->addWidget(lblExecTimeCapt);
  controls->addWidget(lblExecTime);
  controls->addWidget(lblExecuting);
  controls->addStretch(1);
  btnExecute = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("&Execute"), pnlControls);
  btnExecute->setDefault(true);
  // A click leaves the focus where it is: Execute itself hands a cell's
  // text over or shows its refusal, once.
  btnExecute->setFocusPolicy(Qt::TabFocus);
  btnExecute->installEventFilter(this);
  btnOk = new QPushButton(QStringLiteral("&Close"), pnlControls);
  btnOk->setAutoDefault(false);
  // Close does the same: a refused text is named once, by Close itself.
  btnOk->setFocusPolicy(Qt::TabFocus);
  btnOk->installEventFilter(this);
  controls->addWidget(btnExecute);
  controls->addWidget(btnOk);
  layout->addWidget(pnlControls);

  connect(btnExecute, &QPushButton::clicked, this, gui::GuardedSlot([this] { btnExecuteClick(); }));
  connect(btnOk, &QPushButton::clicked, this, gui::GuardedSlot([this] {
    if (FormCloseQuery()) accept();
  }));
  connect(lvTables, &QListWidget::itemSelectionChanged, this, gui::GuardedSlot([this] { lvTablesClick(); }));
  // A value a grid does not take is named as the user sees it, with its
  // ABAP type and what it takes.
  FPreviousWording = gui::SetExceptionWording([this](std::exception_ptr AError) {
    return explorer::ValueErrorText(
        AError, [this](const QString& ADataSet, const QString& AField) { return ColumnType(ADataSet, AField); });
  });
}

TfrmKavrelFunctionExecuteQM::~TfrmKavrelFunctionExecuteQM() {
  gui::SetExceptionWording(std::move(FPreviousWording));
  if (FConnection != nullptr) {
    FConnection->UnregisterActiveChangeHandler(this, &TfrmKavrelFunctionExecuteQM::ConnectionActiveChanged);
  }
  // The views and models go before the datasets, the datasets before the
  // function component whose tables they show.
  for (data::DataSetGrid* grid : TableGrids) grid->setModel(nullptr);
  dbgImport->setModel(nullptr);
  dbgExport->setModel(nullptr);
  for (TKavrelvTableQM* table : TableDataSets) delete table;
  delete tabImportParams;
  delete tabExportParams;
  delete oRFCFunction;
}

data::DataSetGrid* TfrmKavrelFunctionExecuteQM::MakeGrid(QWidget* AParent, data::DataSetModel* AModel,
                                                         const QString& AHint) {
  auto* grid = new data::DataSetGrid(AParent);
  grid->setFrameShape(QFrame::NoFrame);
  grid->setModel(AModel);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->setToolTip(AHint);
  grid->SetConfirmDelete(FShowConfirmations);
  return grid;
}

void TfrmKavrelFunctionExecuteQM::CallWait(const TWaitProcQM& AProc) const {
  if (AProc) AProc();
}

bool TfrmKavrelFunctionExecuteQM::InternalExecute(TKavrelvClientConnectionQM* AConnection,
                                                  const QString& AFunctionName, TWaitProcQM ABeginWait,
                                                  TWaitProcQM AEndWait) {
  struct Forget {
    TfrmKavrelFunctionExecuteQM* f;
    ~Forget() {
      f->FBeginWait = nullptr;
      f->FEndWait = nullptr;
    }
  } forget{this};
  Setup(AConnection, AFunctionName, std::move(ABeginWait), std::move(AEndWait));
  return explorer::RunModal(*this) == QDialog::Accepted;
}

void TfrmKavrelFunctionExecuteQM::Setup(TKavrelvClientConnectionQM* AConnection, const QString& AFunctionName,
                                        TWaitProcQM ABeginWait, TWaitProcQM AEndWait) {
  FBeginWait = std::move(ABeginWait);
  FEndWait = std::move(AEndWait);
  explorer::WaitScope wait(FBeginWait, FEndWait);
  setWindowTitle(QStringLiteral("Execute RFC Function - %1").arg(AFunctionName.toUpper()));
  if (AConnection != nullptr && FConnection == nullptr) {
    // Before the function component's handler: the grids' contents are
    // taken while its datasets are still open.
    FConnection = AConnection;
    FConnection->RegisterActiveChangeHandler(this, &TfrmKavrelFunctionExecuteQM::ConnectionActiveChanged);
  }
  oRFCFunction->SetConnection(AConnection);
  oRFCFunction->SetObjName(AFunctionName);
  oRFCFunction->Prepare();

  const bool hasImports = oRFCFunction->InParams() && oRFCFunction->InParams()->Count() > 0;
  const bool hasExports = oRFCFunction->OutParams() && oRFCFunction->OutParams()->Count() > 0;
  TKavrelTablesListQM* tables = oRFCFunction->Tables();
  const int tableCount = tables ? tables->Count() : 0;
  ShowTab(tsImport, hasImports);
  if (hasImports) tabImportParams->Open();
  ShowTab(tsExport, hasExports);
  if (hasExports) tabExportParams->Open();
  ShowTab(tsTables, tableCount > 0);

  for (int i = 0; i < tableCount; ++i) {
    TKavrelTableQM* table = tables->Tables(i);
    const QString name = QString::fromStdU16String(table->Name());
    auto* sheet = new QWidget(pcTables);
    sheet->setToolTip(QString::fromStdU16String(table->Description()));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    pcTables->addWidget(sheet);
    lvTables->addItem(name);
    auto* dataSet = new TKavrelvTableQM(this);
    // The datasets' messages name the table.
    dataSet->setObjectName(name);
    TableDataSets.push_back(dataSet);
    dataSet->SetFunc(oRFCFunction);
    dataSet->SetTableName(name);
    auto* model = new data::DataSetModel(sheet);
    model->SetDataSet(dataSet);
    data::DataSetGrid* grid = MakeGrid(sheet, model, QString());
    TableGrids.push_back(grid);
    sheetLayout->addWidget(grid);
    dataSet->Open();
  }
  if (lvTables->count() > 0) {
    lvTables->setCurrentRow(0);
    lvTablesClick();
  }

  int firstVisible = -1;
  for (int i = 0; i < pcMainPages->count() && firstVisible < 0; ++i) {
    if (pcMainPages->isTabVisible(i)) firstVisible = i;
  }
  pcMainPages->setVisible(firstVisible >= 0);
  if (firstVisible >= 0) {
    pcMainPages->setCurrentIndex(firstVisible);
    // The user starts typing in the first grid shown.
    QWidget* page = pcMainPages->widget(firstVisible);
    data::DataSetGrid* first = page == tsImport   ? dbgImport
                        : page == tsExport ? dbgExport
                                           : (TableGrids.empty() ? nullptr : TableGrids.front());
    if (first != nullptr) {
      if (first->model()->rowCount() > 0 && first->model()->columnCount() > 0) {
        first->setCurrentIndex(first->model()->index(0, 0));
      }
      first->setFocus(Qt::OtherFocusReason);
    }
  } else {
    resize(width(), minimumHeight());
    btnExecute->setFocus(Qt::OtherFocusReason);
  }
}

void TfrmKavrelFunctionExecuteQM::ShowTab(QWidget* ATab, bool AVisible) {
  const int index = pcMainPages->indexOf(ATab);
  pcMainPages->setTabVisible(index, AVisible);
  // The tab bar's arrow keys pass over disabled tabs, not over hidden ones.
  pcMainPages->setTabEnabled(index, AVisible);
}

void TfrmKavrelFunctionExecuteQM::lvTablesClick() {
  const QList<QListWidgetItem*> selected = lvTables->selectedItems();
  const int index = selected.isEmpty() ? -1 : lvTables->row(selected.first());
  if (index == FShownTable) return;
  FShownTable = index;
  // Page 0 is the empty page; table i is page i + 1.
  pcTables->setCurrentIndex(index + 1);
}

std::vector<data::DataSetGrid*> TfrmKavrelFunctionExecuteQM::GridsOf(QWidget* APage) const {
  if (APage == tsImport) return {dbgImport};
  if (APage == tsExport) return {dbgExport};
  if (APage == tsTables && FShownTable >= 0) return {TableGrids.at(static_cast<std::size_t>(FShownTable))};
  return {};
}

void TfrmKavrelFunctionExecuteQM::ShowGrid(data::DataSetGrid* AGrid) {
  if (AGrid == dbgImport) {
    pcMainPages->setCurrentWidget(tsImport);
    return;
  }
  const auto table = std::find(TableGrids.begin(), TableGrids.end(), AGrid);
  if (table == TableGrids.end()) return;
  pcMainPages->setCurrentWidget(tsTables);
  lvTables->setCurrentRow(static_cast<int>(table - TableGrids.begin()));
}

bool TfrmKavrelFunctionExecuteQM::CellEditsAccepted() {
  // The page shown first: its cell is the one the user looks at.
  std::vector<data::DataSetGrid*> grids = GridsOf(pcMainPages->currentWidget());
  grids.push_back(dbgImport);
  grids.insert(grids.end(), TableGrids.begin(), TableGrids.end());
  for (data::DataSetGrid* grid : grids) {
    // The export grid's values are not sent.
    if (grid == dbgExport || !grid->EditPending()) continue;
    if (!grid->isVisible()) ShowGrid(grid);
    if (!grid->EditAccepted()) return false;
  }
  return true;
}

bool TfrmKavrelFunctionExecuteQM::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Alt+E and Alt+C click Execute and Close without taking the focus from
  // a cell being typed in, as a click does: the cell's refusal then shows
  // once, from the button.
  if ((AWatched == btnExecute || AWatched == btnOk) && AEvent->type() == QEvent::Shortcut) {
    auto* button = static_cast<QPushButton*>(AWatched);
    if (button->isEnabled()) button->animateClick();
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmKavrelFunctionExecuteQM::btnExecuteClick() {
  // A cell still being typed in (Alt+E leaves it without Tab or Enter)
  // hands its text over first. A refused text stays in its cell, and the
  // module is not called: its results would replace the grid's contents.
  if (!CellEditsAccepted()) return;
  // Where the user was: the call refreshes the datasets, which resets the
  // grids (no current cell) and closes the editor that had the focus.
  const UserPlace place = TakeUserPlace();
  CallWait(FBeginWait);
  QElapsedTimer timer;
  timer.start();
  struct Finally {
    TfrmKavrelFunctionExecuteQM* f;
    QElapsedTimer& t;
    const UserPlace& p;
    ~Finally() {
      f->lblExecuting->hide();
      // In the digits and the decimal separator of the grids (Latin digits
      // in every locale), not in QLocale's own (Arabic-Indic under ar_SA).
      f->lblExecTime->setText(QString::fromStdU16String(FloatToText(static_cast<double>(t.elapsed()) / 1000.0)));
      f->lblExecTimeCapt->show();
      f->lblExecTime->show();
      f->btnExecute->setEnabled(!f->FConnectionClosed);
      // After a failure too: the keys that follow reach the cell.
      gui::Guarded([this] { f->RestoreUserPlace(p); });
      f->CallWait(f->FEndWait);
    }
  } done{this, timer, place};
  // While the call runs the windows repaint (the function component pumps
  // events), and what the user types or clicks meanwhile is dropped: an
  // Escape or a click on Close must not act on the result once it is there.
  gui::WaitCursor cursor;
  lblExecTimeCapt->hide();
  lblExecTime->hide();
  lblExecuting->show();
  btnExecute->setEnabled(false);
  gui::UserInputBlock block;
  gui::Gui().ProcessEvents();
  oRFCFunction->ExecFunction(true);
}

std::vector<data::DataSetGrid*> TfrmKavrelFunctionExecuteQM::AllGrids() const {
  std::vector<data::DataSetGrid*> grids{dbgImport, dbgExport};
  grids.insert(grids.end(), TableGrids.begin(), TableGrids.end());
  return grids;
}

TfrmKavrelFunctionExecuteQM::UserPlace TfrmKavrelFunctionExecuteQM::TakeUserPlace() const {
  UserPlace place;
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && isAncestorOf(focus)) place.focus = focus;
  for (data::DataSetGrid* grid : AllGrids()) {
    const QModelIndex current = grid->currentIndex();
    place.cells.emplace_back(current.isValid() ? current.row() : -1, current.isValid() ? current.column() : -1);
    if (focus != nullptr && (focus == grid || grid->isAncestorOf(focus))) place.grid = grid;
  }
  return place;
}

void TfrmKavrelFunctionExecuteQM::RestoreUserPlace(const UserPlace& APlace) {
  const std::vector<data::DataSetGrid*> grids = AllGrids();
  for (std::size_t i = 0; i < grids.size() && i < APlace.cells.size(); ++i) {
    const auto [row, column] = APlace.cells[i];
    const QAbstractItemModel* model = grids[i]->model();
    if (row < 0 || model == nullptr || model->rowCount() == 0 || model->columnCount() == 0) continue;
    // A table may come back with fewer rows: its last one then.
    const QModelIndex cell =
        model->index(std::min(row, model->rowCount() - 1), std::min(column, model->columnCount() - 1));
    if (grids[i]->currentIndex() != cell) grids[i]->setCurrentIndex(cell);
  }
  // What had the focus has it again (Execute was disabled meanwhile); a
  // cell's editor the results closed gives it to its grid.
  if (APlace.focus != nullptr && APlace.focus->isVisible() && APlace.focus->isEnabled()) {
    APlace.focus->setFocus(Qt::OtherFocusReason);
  } else if (APlace.grid != nullptr && APlace.grid->isVisible()) {
    APlace.grid->setFocus(Qt::OtherFocusReason);
  }
}

void TfrmKavrelFunctionExecuteQM::ConnectionActiveChanged(QObject*, bool AActive) {
  if (AActive || FConnectionClosed) return;
  FConnectionClosed = true;
  KeepGridContents();
  btnExecute->setEnabled(false);
  lblTitleInfo->hide();
  lblConnectionClosed->show();
}

void TfrmKavrelFunctionExecuteQM::KeepGridContents() {
  std::vector<data::DataSetGrid*> grids{dbgImport, dbgExport};
  grids.insert(grids.end(), TableGrids.begin(), TableGrids.end());
  for (data::DataSetGrid* grid : grids) {
    const QAbstractItemModel* source = grid->model();
    if (source == nullptr) continue;
    auto* copy = new QStandardItemModel(source->rowCount(), source->columnCount(), this);
    for (int column = 0; column < source->columnCount(); ++column) {
      copy->setHeaderData(column, Qt::Horizontal, source->headerData(column, Qt::Horizontal));
    }
    for (int row = 0; row < source->rowCount(); ++row) {
      for (int column = 0; column < source->columnCount(); ++column) {
        const QModelIndex index = source->index(row, column);
        auto* item = new QStandardItem(source->data(index, Qt::DisplayRole).toString());
        item->setData(source->data(index, Qt::TextAlignmentRole), Qt::TextAlignmentRole);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        copy->setItem(row, column, item);
      }
    }
    const QHeaderView* header = grid->horizontalHeader();
    std::vector<int> widths;
    for (int column = 0; column < source->columnCount(); ++column) widths.push_back(header->sectionSize(column));
    grid->setModel(copy);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
      grid->horizontalHeader()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }
  }
}

std::optional<explorer::ValueType> TfrmKavrelFunctionExecuteQM::ColumnType(const QString& ADataSet,
                                                                            const QString& AField) const {
  const auto typeOf = [](const auto* AValue) -> std::optional<explorer::ValueType> {
    if (AValue == nullptr) return std::nullopt;
    return explorer::ValueType{AValue->DataType(), AValue->DataSize(), AValue->Decimals()};
  };
  if (!ADataSet.isEmpty()) {
    TKavrelTablesListQM* tables = oRFCFunction->Tables();
    TKavrelTableQM* table = tables != nullptr ? tables->FindTable(ADataSet.toStdU16String()) : nullptr;
    return table != nullptr ? typeOf(table->FindField(AField.toStdU16String())) : std::nullopt;
  }
  // A parameter, or a structure parameter's component "S.X".
  const QStringList parts = AField.split(QLatin1Char('.'));
  for (TKavrelParametersListQM* list : {oRFCFunction->InParams(), oRFCFunction->OutParams()}) {
    TKavrelParameterQM* param = list != nullptr ? list->FindParameter(parts.front().toStdU16String()) : nullptr;
    if (param == nullptr) continue;
    if (parts.size() == 1) return typeOf(param);
    if (parts.size() == 2) return typeOf(param->SubFields().FindField(parts.back().toStdU16String()));
    return std::nullopt;
  }
  return std::nullopt;
}

bool TfrmKavrelFunctionExecuteQM::FormCloseQuery() const {
  const TKavrelRemoteObjectQM* object = oRFCFunction->RFCRemoteObject();
  return object == nullptr || !object->Busy();
}

void TfrmKavrelFunctionExecuteQM::closeEvent(QCloseEvent* AEvent) {
  if (!FormCloseQuery()) {
    AEvent->ignore();
    return;
  }
  // The close box: not OK.
  AEvent->accept();
  done(QDialog::Rejected);
}

void TfrmKavrelFunctionExecuteQM::reject() {
  if (FormCloseQuery()) accept();
}

}  // namespace kavrel
