/*
 * Page of a function module. Top edits show the search data, two actions execute the module or
 * generate code for it, and a vertical splitter holds the Parameters, Tables and Exceptions grids
 * above a Fields grid. LoadData reads the interface anew and fills the grids while FLoading keeps
 * the selection handlers quiet. Afterwards sgTablesClick works out from the current tab and row
 * whether a structure is selected. It shows or hides the Fields panel and, through ShowStructure,
 * fills it from the environment's structure cache. FCurTableName remembers the structure shown.
 */
#include "nodes/function_page.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "codegen/code_generator_form.h"
#include "execute/function_execute_dialog.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"
#include "kavrel/types/data_types.h"
#include "nodes/function_interface.h"
#include "nodes/function_node.h"
#include "options/explorer_options.h"
#include "shell/widget_helpers.h"

namespace kavrel {

namespace {

// Indexes follow the header order in the constructor: Type is column 3 and Table column 4 of
// Parameters, and Table is column 2 of Tables.
constexpr int kParamTable = 4;  // "Table" column of the Parameters grid
constexpr int kParamType = 3;
constexpr int kTableTable = 2;  // "Table" column of the Tables grid

// The widths given are the least; a column grows where its caption or its
// texts need more room in the system's font.
void FitColumns(QTableWidget* grid) {
  for (int c = 0; c < grid->columnCount(); ++c) {
    // A column without a given width reads 0 and simply fits its contents.
    const int given = grid->property("givenWidths").toList().value(c).toInt();
    grid->resizeColumnToContents(c);
    if (grid->columnWidth(c) < given) grid->setColumnWidth(c, given);
  }
}

QTableWidget* MakeGrid(QWidget* parent, const QStringList& headers, std::initializer_list<int> widths) {
  auto* grid = new QTableWidget(parent);
  grid->setColumnCount(headers.size());
  grid->setHorizontalHeaderLabels(headers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setHighlightSections(false);
  QVariantList given;
  for (int w : widths) given << w;
  // Kept on the grid so that FitColumns can reapply the least widths after every fill.
  grid->setProperty("givenWidths", given);
  FitColumns(grid);
  return grid;
}

void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows) {
  grid->clearContents();
  // Rows are replaced wholesale. Cells past the column count are dropped, and missing cells stay
  // without an item, which Cell reads as empty.
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QStringList& cells = rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) {
      grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
  }
  FitColumns(grid);
}

QString Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  // A missing item reads as an empty string.
  return item ? item->text() : QString();
}

QWidget* TabPage(QTableWidget*& grid, const QStringList& headers, std::initializer_list<int> widths) {
  // The page has no parent until addTab takes it; the grid comes back through the reference.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  grid = MakeGrid(page, headers, widths);
  layout->addWidget(grid);
  return page;
}

}  // namespace

TfrmKavrelFunctionNodeQM::TfrmKavrelFunctionNodeQM(TKavrelFunctionNodeQM* ANode, QWidget* parent)
    : TfrmKavrelFunctionContainerNodeQM(ANode, parent) {
  setMinimumWidth(350);
  edtGroup = AddTopEdit(QStringLiteral("&Group:"));
  edtHost = AddTopEdit(QStringLiteral("&Host:"));
  edtApplication = AddTopEdit(QStringLiteral("&Application:"));

  acFunctionExecute = new QAction(QStringLiteral("Execute..."), this);
  acFunctionExecute->setToolTip(QStringLiteral("Execute the function module with values you type in"));
  acFunctionGenerate = new QAction(QStringLiteral("Generate..."), this);
  acFunctionGenerate->setToolTip(QStringLiteral("Generate wrapper classes for the function module"));
  connect(acFunctionExecute, &QAction::triggered, this, gui::GuardedSlot([this] { acFunctionExecuteExecute(); }));
  connect(acFunctionGenerate, &QAction::triggered, this, gui::GuardedSlot([this] { acFunctionGenerateExecute(); }));
  auto* buttons = new QHBoxLayout();
  btnExecute = new QPushButton(pnlTop);
  btnGenerate = new QPushButton(pnlTop);
  // The buttons take text, tooltip and enabled state from the actions, and SetControlsEnabled
  // leaves them to the actions.
  BindAction(btnExecute, acFunctionExecute);
  BindAction(btnGenerate, acFunctionGenerate);
  buttons->addWidget(btnExecute);
  buttons->addWidget(btnGenerate);
  buttons->addStretch(1);
  // With an empty label, the button row sits in the field column of the top form.
  TopForm()->addRow(QString(), buttons);

  pnlInterface = new QWidget(this);
  auto* intfLayout = new QVBoxLayout(pnlInterface);
  intfLayout->setContentsMargins(0, 0, 0, 0);
  intfLayout->addWidget(explorer::SectionTitle(QStringLiteral("Interface"), pnlInterface));
  pcInterface = new QTabWidget(pnlInterface);
  // Eleven headers and eleven widths match the eleven cells of a parameter row; the first column
  // is the running number.
  tsParams = TabPage(sgParams,
                     {QString(), QStringLiteral("Class"), QStringLiteral("Name"), QStringLiteral("Type"),
                      QStringLiteral("Table"), QStringLiteral("Field"), QStringLiteral("Position"),
                      QStringLiteral("Length"), QStringLiteral("Decimals"), QStringLiteral("Default"),
                      QStringLiteral("Description")},
                     {30, 45, 90, 40, 90, 70, 45, 45, 50, 45, 140});
  tsTables = TabPage(sgTables,
                     {QString(), QStringLiteral("Name"), QStringLiteral("Table"), QStringLiteral("Length"),
                      QStringLiteral("Description")},
                     {30, 90, 90, 50, 300});
  tsExceptions =
      TabPage(sgExceptions, {QString(), QStringLiteral("Name"), QStringLiteral("Description")}, {30, 200, 300});
  pcInterface->addTab(tsParams, QStringLiteral("Parameters"));
  pcInterface->addTab(tsTables, QStringLiteral("Tables"));
  pcInterface->addTab(tsExceptions, QStringLiteral("Exceptions"));
  intfLayout->addWidget(pcInterface);

  pnlFields = new QWidget(this);
  auto* fieldsLayout = new QVBoxLayout(pnlFields);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  fieldsLayout->addWidget(explorer::SectionTitle(QStringLiteral("Fields"), pnlFields));
  sgTableFields = MakeGrid(pnlFields,
                           {QString(), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Position"),
                            QStringLiteral("Offset"), QStringLiteral("Length"), QStringLiteral("Decimals")},
                           {30, 80, 80, 50, 50, 50, 50});
  fieldsLayout->addWidget(sgTableFields);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(pnlInterface);
  Splitter1->addWidget(pnlFields);
  // The base page ends with a stretch; the splitter takes the room instead.
  delete PageLayout()->takeAt(PageLayout()->count() - 1);
  PageLayout()->addWidget(Splitter1, 1);
  // Restored as the interface panel's height whenever the Fields panel is shown again.
  FPrevPnlIntfHeight = 200;
  Splitter1->setSizes({FPrevPnlIntfHeight, 150});

  pmFunction = new QMenu(this);
  pmFunction->addAction(acFunctionGenerate);
  pmFunction->addAction(acFunctionExecute);

  // Switching tabs re-evaluates the selected structure, as a click does.
  connect(pcInterface, &QTabWidget::currentChanged, this, gui::GuardedSlot([this] { sgTablesClick(); }));
  for (QTableWidget* grid : {sgParams, sgTables}) {
    connect(grid, &QTableWidget::currentCellChanged, this, gui::GuardedSlot([this] {
              // A click changes the current cell on the press and selects
              // the row after it: the Fields panel, which makes the grid
              // lower, waits for the click to end (cellClicked).
              if (!(QApplication::mouseButtons() & Qt::LeftButton)) sgTablesClick();
            }));
    connect(grid, &QTableWidget::cellClicked, this, gui::GuardedSlot([this] { sgTablesClick(); }));
  }
  resize(640, 480);
}

TKavrelFunctionNodeQM* TfrmKavrelFunctionNodeQM::ObjectNode() const {
  // The constructor takes only function nodes, so the cast holds; a released node stays null.
  return static_cast<TKavrelFunctionNodeQM*>(TfrmKavrelBaseNodeQM::ObjectNode());
}

TKavrelCustomConnectionQM* TfrmKavrelFunctionNodeQM::EngineConnection() const {
  TKavrelFunctionNodeQM* node = ObjectNode();
  TKavrelvClientConnectionQM* component = node ? node->Connection() : nullptr;
  // Null when the node, its connection component or the RFC connection is missing.
  return component ? component->RfcConnection() : nullptr;
}

// Both actions need a connection; without one, they and their bound buttons are disabled.
void TfrmKavrelFunctionNodeQM::UpdateActions() {
  const bool connected = EngineConnection() != nullptr;
  acFunctionExecute->setEnabled(connected);
  acFunctionGenerate->setEnabled(connected);
}

void TfrmKavrelFunctionNodeQM::LoadData() {
  TKavrelFunctionNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  edtGroup->setText(node->Group());
  edtHost->setText(node->Host());
  edtApplication->setText(node->Appl());
  TKavrelFunctionInterfaceQM intf;
  {
    // EndWait runs from the guard's destructor, so it pairs with BeginWait even when reading the
    // interface throws.
    node->BeginWait();
    struct EndWait {
      TKavrelFunctionNodeQM* n;
      ~EndWait() { n->EndWait(); }
    } end{node};
    intf = ReadFunctionInterface(EngineConnection(), node->Name());
  }
  // Filling the grids moves their current rows: the fields follow once,
  // at the end.
  FLoading = true;
  // Clears FLoading even if a fill throws, so the selection handlers do not stay silenced.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{FLoading};
  FillGrid(sgParams, intf.Params);
  FillGrid(sgTables, intf.Tables);
  FillGrid(sgExceptions, intf.Exceptions);
  // Tabs of empty lists are hidden.
  pcInterface->setTabVisible(0, !intf.Params.empty());
  pcInterface->setTabVisible(1, !intf.Tables.empty());
  pcInterface->setTabVisible(2, !intf.Exceptions.empty());
  if (!intf.Tables.empty()) sgTables->setCurrentCell(0, 0);
  if (!intf.Params.empty()) sgParams->setCurrentCell(0, 0);
  // The first visible tab becomes current; if all three are hidden, the current tab is left as it
  // was.
  for (int i = 0; i < pcInterface->count(); ++i) {
    if (pcInterface->isTabVisible(i)) {
      pcInterface->setCurrentIndex(i);
      break;
    }
  }
  FLoading = false;
  // The single pass that FLoading held back: it uses the rows just made current.
  sgTablesClick();
  // The base LoadData clears the modified flag and updates the controls.
  TfrmKavrelFunctionContainerNodeQM::LoadData();
  UpdateActions();
}

QString TfrmKavrelFunctionNodeQM::SelectedStructure() const {
  QWidget* current = pcInterface->currentWidget();
  // A hidden tab counts as no selection, even while it is current.
  if (current == tsParams && pcInterface->isTabVisible(0)) {
    const int row = sgParams->currentRow();
    if (row < 0 || row >= sgParams->rowCount()) return {};
    const QString table = Cell(sgParams, row, kParamTable);
    TKavrelCustomConnectionQM* connection = EngineConnection();
    // Only a parameter whose type letter is a structure type yields its Table entry; a row with a
    // Table entry and another type yields nothing.
    if (!table.isEmpty() && KavrelIsStructType(Cell(sgParams, row, kParamType).toStdU16String(),
                                               connection ? &connection->Attributes() : nullptr)) {
      return table;
    }
    return {};
  }
  if (current == tsTables && pcInterface->isTabVisible(1)) {
    const int row = sgTables->currentRow();
    if (row >= 0 && row < sgTables->rowCount()) return Cell(sgTables, row, kTableTable);
  }
  return {};
}

void TfrmKavrelFunctionNodeQM::ShowFieldsPanel(bool AShow) {
  if (!AShow && !pnlFields->isHidden()) {
    // Saves the interface panel's height before hiding the Fields panel, so that showing it again
    // restores that height.
    FPrevPnlIntfHeight = Splitter1->sizes().value(0, FPrevPnlIntfHeight);
    pnlFields->hide();
  } else if (AShow && pnlFields->isHidden()) {
    // Example: with sizes 380 and 0 while Fields is hidden and 200 saved, showing sets 200 and
    // 180. When the total is below 200, the Fields panel still gets 1.
    const int total = Splitter1->sizes().value(0) + Splitter1->sizes().value(1);
    pnlFields->show();
    Splitter1->setSizes({FPrevPnlIntfHeight, std::max(total - FPrevPnlIntfHeight, 1)});
    // The interface grids got lower: the selected row stays in sight.
    for (QTableWidget* grid : {sgParams, sgTables}) {
      if (grid->currentItem() != nullptr) grid->scrollToItem(grid->currentItem());
    }
  }
}

void TfrmKavrelFunctionNodeQM::sgTablesClick() {
  if (FLoading) return;
  const QString name = SelectedStructure();
  ShowFieldsPanel(!name.isEmpty());
  // Reselecting the structure already shown skips the lookup. FCurTableName is kept while the
  // panel is hidden, so coming back to the same structure after an unrelated row keeps the fields
  // already filled.
  if (!FCurTableName.isEmpty() && FCurTableName == name) return;
  // An empty name has just hidden the panel, so there is nothing to show.
  if (pnlFields->isHidden()) return;
  ShowStructure(name);
}

void TfrmKavrelFunctionNodeQM::ShowStructure(const QString& AName) {
  TKavrelFunctionNodeQM* node = ObjectNode();
  // The guard below calls EndWait on every return, including the early one without a cache.
  if (node) node->BeginWait();
  struct EndWait {
    TKavrelFunctionNodeQM* n;
    ~EndWait() {
      if (n) n->EndWait();
    }
  } end{node};
  TKavrelEnvironmentQM* environment = FKavrelEnvironment();
  TKavrelStructureCacheQM* cache = environment ? environment->StructureCache() : nullptr;
  if (cache == nullptr) return;
  // Remembered only once the lookup succeeded, so that selecting the row
  // again retries a lookup that failed.
  FCurTableName.clear();
  TKavrelStructureCacheItemQM* item = cache->LookupStructure(AName.toStdU16String(), EngineConnection());
  FCurTableName = AName;
  const int count = item ? item->Elements().Count() : 0;
  // Without elements, the grid keeps the rows it showed before.
  if (count == 0) return;
  sgTableFields->clearContents();
  sgTableFields->setRowCount(count);
  TKavrelCustomConnectionQM* connection = EngineConnection();
  for (int i = 0; i < count; ++i) {
    const TKavrelTypeElementQM& e = *item->Elements().Elements(i);
    // An element installed by its data type alone (a nested structure) has
    // no letter of its own (a blank): it is the data type's ("u").
    const char16_t exid = e.ExID() > u' '                  ? e.ExID()
                          : e.DataType() == dtStructureQM ? u'u'
                                                          : KavrelDataTypeExIDLetter(e.DataType());
    // Position repeats the 1-based element index; Offset, Length and Decimals come from the
    // element.
    const QStringList cells = {QString::number(i + 1),
                               QString::fromStdU16String(e.GetName()),
                               TypeDisplayName(QString(QChar(exid)), connection),
                               QString::number(i + 1),
                               QString::number(e.Offset()),
                               QString::number(e.DataSize()),
                               QString::number(e.Decimals())};
    for (int c = 0; c < cells.size(); ++c) sgTableFields->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  // Reapplies the least widths from MakeGrid after the new rows.
  FitColumns(sgTableFields);
}

void TfrmKavrelFunctionNodeQM::acFunctionExecuteExecute() {
  TKavrelFunctionNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  TKavrelExplorerOptionsQM* options = node->ExplorerOptions();
  // Confirmations are on unless options exist and turn them off; BeginWait and EndWait are handed
  // to the dialog as callbacks.
  TfrmKavrelFunctionExecuteQM::Execute(
      node->Connection(), node->Name(), [node] { node->BeginWait(); }, [node] { node->EndWait(); },
      options == nullptr || options->ShowConfirmations());
}

void TfrmKavrelFunctionNodeQM::acFunctionGenerateExecute() {
  TKavrelFunctionNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  TKavrelExplorerOptionsQM* options = node->ExplorerOptions();
  // As for Execute, with the name passed to the generator as a UTF-16 string.
  TfrmKavrelFunctionCodeGeneratorQM::Execute(
      node->Connection(), node->Name().toStdU16String(), [node] { node->BeginWait(); },
      [node] { node->EndWait(); }, options == nullptr || options->ShowConfirmations());
}

}  // namespace kavrel
