// The function page: the grids and tabs a function module's interface
// gives, the Fields panel through the structure cache, the splitter's
// memory, and a failed structure lookup that can be retried.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>

#include "function_test_support.h"
#include "nodes/function_node.h"
#include "codegen/code_generator_form.h"
#include "nodes/function_page.h"

namespace kavrel::test {
namespace {

// Returns the text of every column in one row, with an empty string where a cell has no item, so a
// whole row can be compared against a QStringList position by position.
QStringList Row(const QTableWidget* grid, int row) {
  QStringList cells;
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QTableWidgetItem* item = grid->item(row, c);
    cells << (item ? item->text() : QString());
  }
  return cells;
}

// Returns the text of one column down all rows; the tests use it with indexOf to find a parameter
// or field by name, which gives -1 when the name is absent.
QStringList Column(const QTableWidget* grid, int column) {
  QStringList cells;
  for (int r = 0; r < grid->rowCount(); ++r) {
    cells << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
  }
  return cells;
}

class FunctionPageTest : public FunctionNodesTest {
 protected:
  // Builds a function node under the connected alias node, so the page reaches the demo connection
  // through its parent, then loads the page; the description is padded with blanks so the cases
  // can check that the page shows it trimmed.
  std::unique_ptr<TfrmKavrelFunctionNodeQM> Page(const char* AName) {
    auto* node = new TKavrelFunctionNodeQM(QString::fromLatin1(AName), QStringLiteral("  a module  "),
                                           QStringLiteral("ZKV_SAMPLES"), QStringLiteral("S"),
                                           QStringLiteral("sapdemo"));
    node->SetParent(alias_.get());
    auto page = std::make_unique<TfrmKavrelFunctionNodeQM>(node);
    page->LoadData();
    return page;
  }
  // Tab 0 holds the parameters, 1 the tables and 2 the exceptions, as the cases below use them.
  static bool Visible(const TfrmKavrelFunctionNodeQM& page, int tab) { return page.pcInterface->isTabVisible(tab); }
};

// One function's expected page: which tabs show, the parameter row count, one sample parameter
// row, the first table row and the structure the Fields panel names right after loading.
struct PageCase {
  const char* function;
  bool params, tables, exceptions;
  int param_rows;
  int probe_row;  // a Parameters row to compare (-1: none)
  QStringList probe;
  QStringList first_table;  // the first Tables row (empty: none)
  QString fields;           // structure the Fields panel shows after loading ("": hidden)
};

class FunctionPageFixtures : public FunctionPageTest, public ::testing::WithParamInterface<PageCase> {};

// Each case loads a fresh page and checks the header fields, the three tab visibilities, the
// grids, and whether the Fields panel opened by itself.
TEST_P(FunctionPageFixtures, GridsTabsAndFieldsFollowTheInterface) {
  const PageCase& c = GetParam();
  auto page = Page(c.function);
  EXPECT_EQ(page->edtName->text(), QString::fromLatin1(c.function));
  EXPECT_EQ(page->edtDescription->text(), QStringLiteral("a module"));
  EXPECT_EQ(page->edtGroup->text(), QStringLiteral("ZKV_SAMPLES"));
  EXPECT_EQ(page->edtApplication->text(), QStringLiteral("S"));
  EXPECT_EQ(page->edtHost->text(), QStringLiteral("sapdemo"));
  EXPECT_EQ(Visible(*page, 0), c.params);
  EXPECT_EQ(Visible(*page, 1), c.tables);
  EXPECT_EQ(Visible(*page, 2), c.exceptions);
  EXPECT_EQ(page->sgParams->rowCount(), c.param_rows);
  if (c.probe_row >= 0) {
    EXPECT_EQ(Row(page->sgParams, c.probe_row), c.probe);
  }
  if (!c.first_table.isEmpty()) {
    EXPECT_EQ(Row(page->sgTables, 0), c.first_table);
  }
  // The panel is hidden exactly when the case names no structure, and CurTableName is then empty
  // as well.
  EXPECT_EQ(page->pnlFields->isHidden(), c.fields.isEmpty());
  EXPECT_EQ(page->CurTableName(), c.fields);
}

// Probe rows 0, 18 and 28 of the 29 parameter rows cover the first import, an export and the last
// changing parameter; the first cell is the 1-based position, so row 28 reads "29".
const PageCase kPageCases[] = {
    // Imports, then exports, then changing parameters; lengths as declared
  // (a C(10) is 10), zero decimals blank as the interface reads them.
    {"Z_KV_ECHO_ALL_TYPES", true, false, false, 29, 0,
     {"1", "Import", "I_CHAR10", "C", "", "", "1", "10", "", "", "Input of type CHAR10"}, {}, ""},
    {"Z_KV_ECHO_ALL_TYPES", true, false, false, 29, 28,
     {"29", "Var", "C_COUNTER", "I", "", "", "29", "4", "", "", "Incremented by one"}, {}, ""},
    {"Z_KV_ECHO_ALL_TYPES", true, false, false, 29, 18,
     {"19", "Export", "E_PACKED", "P", "", "", "19", "8", "3", "", "The input I_PACKED"}, {}, ""},
    // A parameter typed by a dictionary field opens no Fields panel.
    {"Z_KV_FIELD_REFERENCE", true, false, true, 2, 0,
     {"1", "Import", "KUNNR", "C", "ZKV_CUSTOMER", "KUNNR", "1", "10", "", "", "Customer number"}, {}, ""},
    {"Z_KV_TABLES_ONLY", false, true, false, 0, -1, {}, {"1", "ROWS", "ZKV_ROW", "40", "Rows, reversed"}, "ZKV_ROW"},
    {"Z_KV_NO_PARAMETERS", false, false, false, 0, -1, {}, {}, ""},
    {"Z_KV_SLOW", true, false, false, 2, 0,
     {"1", "Import", "MILLISECONDS", "I", "", "", "1", "4", "", "1000", "Time to wait"}, {}, ""},
};
// Each entry of kPageCases runs as its own test instance.
INSTANTIATE_TEST_SUITE_P(Cases, FunctionPageFixtures, ::testing::ValuesIn(kPageCases));

TEST_F(FunctionPageTest, StructureLengthsAgreeBetweenParametersAndTables) {
  // IMPORTSTRUCT and the table ROWS share the structure ZKV_ALLTYPES.
  auto page = Page("Z_KV_ECHO_STRUCT");
  // Column 2 of a parameter row holds its name and column 1 of a table row holds its name; these
  // assertions stop the test if either row is not the one meant.
  ASSERT_EQ(Row(page->sgParams, 0).value(2), QStringLiteral("IMPORTSTRUCT"));
  ASSERT_EQ(Row(page->sgTables, 0).value(1), QStringLiteral("ROWS"));
  // Column 7 of the parameter grid and column 3 of the table grid hold the lengths, so both grids
  // must give the shared structure the same length.
  EXPECT_EQ(Row(page->sgParams, 0).value(7), Row(page->sgTables, 0).value(3));
}

TEST_F(FunctionPageTest, ExceptionsAreListedInOrder) {
  auto page = Page("Z_KV_RAISE");
  // Column 1 lists the exception names in declared order; row 2 starts with its 1-based position
  // "3".
  EXPECT_EQ(Column(page->sgExceptions, 1), (QStringList{"NOT_FOUND", "INVALID_INPUT", "ANY"}));
  EXPECT_EQ(Row(page->sgExceptions, 2), (QStringList{"3", "ANY", "Any other name given"}));
}

TEST_F(FunctionPageTest, FieldsPanelShowsTheSelectedStructureOnceAndHidesWithout) {
  auto page = Page("Z_KV_ECHO_ALL_TYPES");
  // indexOf gives -1 when I_STRUCT is missing, which the next assertion catches before the row is
  // used.
  const int structRow = static_cast<int>(Column(page->sgParams, 2).indexOf(QStringLiteral("I_STRUCT")));
  ASSERT_GE(structRow, 0);
  // The type column shows "u" for a structure parameter.
  EXPECT_EQ(Row(page->sgParams, structRow).value(3), QStringLiteral("u"));
  // Selecting the row opens the panel, which was closed while row 0 was current.
  page->sgParams->setCurrentCell(structRow, 0);
  EXPECT_FALSE(page->pnlFields->isHidden());
  EXPECT_EQ(page->CurTableName(), QStringLiteral("ZKV_ALLTYPES"));
  EXPECT_EQ(Column(page->sgTableFields, 1).mid(0, 3), (QStringList{"CHAR10", "DATE", "TIME"}));
  // Two bytes per character in the layout the fields describe.
  EXPECT_EQ(Row(page->sgTableFields, 1), (QStringList{"2", "DATE", "D", "2", "20", "16", "0"}));

  // With the log cleared, any lookup made when the same structure is selected again would be
  // counted; zero calls means it came from the structure cache.
  RfcSimClearCallLog();
  page->sgParams->setCurrentCell(structRow, 1);  // the same structure again
  // Runs the click handler as a click would, so the repeated selection goes down the path that
  // would look the structure up.
  page->sgTablesClick();
  EXPECT_EQ(RfcSimCallLogCount(), 0u);

  // Row 0 is I_CHAR10, which has no structure, so the panel must close.
  page->sgParams->setCurrentCell(0, 0);  // I_CHAR10: no structure
  EXPECT_TRUE(page->pnlFields->isHidden());
}

// A nested structure among the fields shows its type, as a parameter does.
TEST_F(FunctionPageTest, ANestedStructureFieldShowsItsType) {
  auto page = Page("Z_KV_ECHO_NESTED");
  const int structRow = static_cast<int>(Column(page->sgParams, 2).indexOf(QStringLiteral("PERSON")));
  ASSERT_GE(structRow, 0);
  page->sgParams->setCurrentCell(structRow, 0);
  ASSERT_FALSE(page->pnlFields->isHidden());
  const int address = static_cast<int>(Column(page->sgTableFields, 1).indexOf(QStringLiteral("ADDRESS")));
  ASSERT_GE(address, 0);
  EXPECT_EQ(Row(page->sgTableFields, address).value(2), QStringLiteral("u"));
}

// A 16-point application font widens every text, so only column widths measured from the font
// pass.
TEST_F(FunctionPageTest, CaptionsAndTextsFitTheirColumnsWhateverTheFont) {
  const QFont previous = QApplication::font();
  QFont large = previous;
  large.setPointSize(16);
  QApplication::setFont(large);
  // Puts the previous font back when the test returns, also after a failed expectation, so later
  // tests see the usual font.
  struct Restore {
    QFont font;
    ~Restore() { QApplication::setFont(font); }
  } restore{previous};
  auto page = Page("Z_KV_ECHO_ALL_TYPES");
  // Selects I_STRUCT so the Fields grid is filled before its columns are measured.
  page->sgParams->setCurrentCell(static_cast<int>(Column(page->sgParams, 2).indexOf(QStringLiteral("I_STRUCT"))), 0);
  for (const QTableWidget* grid : {page->sgParams, page->sgTableFields}) {
    const QFontMetrics metrics(grid->font());
    for (int c = 0; c < grid->columnCount(); ++c) {
      SCOPED_TRACE(grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text().toStdString() : "");
      // Each column must be at least as wide as its header caption needs and strictly wider than
      // every cell text, measured in the grid's own font.
      EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c));
      for (const QString& text : Column(grid, c)) EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(text));
    }
  }
}

TEST_F(FunctionPageTest, TheSelectedStructureRowStaysInSightWhenTheFieldsOpen) {
  auto page = Page("Z_KV_ECHO_ALL_TYPES");
  // The page is shown at a fixed size so that viewport geometry and scrolling are real.
  page->resize(700, 500);
  page->show();
  QTableWidget* grid = page->sgParams;
  const int structRow = static_cast<int>(Column(grid, 2).indexOf(QStringLiteral("I_STRUCT")));
  ASSERT_GE(structRow, 0);
  ASSERT_TRUE(page->pnlFields->isHidden());
  // The row at the bottom of the grid, then clicked: the panel takes room.
  grid->scrollToItem(grid->item(structRow, 0), QAbstractItemView::PositionAtBottom);
  // Clicks the centre of the row's second cell through the viewport, as a user would, instead of
  // calling setCurrentCell.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(structRow, 1)).center());
  ASSERT_FALSE(page->pnlFields->isHidden());
  EXPECT_EQ(grid->currentRow(), structRow);
  // Column 2 is selected too, so the whole row is selected and not only the clicked cell.
  EXPECT_TRUE(grid->item(structRow, 2)->isSelected());
  // The opened panel made the grid shorter; the row that was at the bottom must have been scrolled
  // back into the viewport.
  EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(structRow, 0))));
}

TEST_F(FunctionPageTest, HidingTheFieldsRemembersTheSplitterPosition) {
  auto page = Page("Z_KV_PRODUCE_ROWS");
  page->resize(700, 600);
  page->show();
  // On the Tables tab of Z_KV_PRODUCE_ROWS the Fields panel opens for the current table row.
  page->pcInterface->setCurrentWidget(page->tsTables);
  ASSERT_FALSE(page->pnlFields->isHidden());
  // Gives 180 pixels to the upper pane; the size is read back because the splitter may adjust it
  // during layout.
  page->Splitter1->setSizes({180, 300});
  const int height = page->Splitter1->sizes().value(0);
  page->pcInterface->setCurrentWidget(page->tsExceptions);
  EXPECT_TRUE(page->pnlFields->isHidden());
  // Hiding the panel on the Exceptions tab stores the upper pane's height in PrevPnlIntfHeight.
  EXPECT_EQ(page->PrevPnlIntfHeight(), height);
  page->pcInterface->setCurrentWidget(page->tsTables);
  EXPECT_FALSE(page->pnlFields->isHidden());
  // Returning to the Tables tab restores that height instead of a default split.
  EXPECT_EQ(page->Splitter1->sizes().value(0), height);
}

TEST_F(FunctionPageTest, AFailedStructureLookupIsRetriedOnTheNextSelection) {
  auto page = Page("Z_KV_PRODUCE_ROWS");  // COUNT selected: no structure yet
  ASSERT_TRUE(page->CurTableName().isEmpty());
  // Makes the next RfcCallReceive fail with RFC_FAILURE and this text, which the structure lookup
  // on the Tables tab runs into.
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"description refused");
  page->pcInterface->setCurrentWidget(page->tsTables);  // ROWS of ZKV_ROW
  // The failure reaches the user once, through the scripted GUI's error list.
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("description refused"))) << gui_->errors[0].toStdString();
  // No structure name is kept after the failure, so selecting the same row again does not count as
  // already shown.
  EXPECT_TRUE(page->CurTableName().isEmpty());
  // The same row and the same click handler again: this time the lookup succeeds and fills the
  // four fields of ZKV_ROW.
  page->sgTables->setCurrentCell(0, 1);  // the same row again
  page->sgTablesClick();
  EXPECT_EQ(page->CurTableName(), QStringLiteral("ZKV_ROW"));
  EXPECT_EQ(Column(page->sgTableFields, 1), (QStringList{"ID", "NAME", "AMOUNT", "STAMP"}));
}

TEST_F(FunctionPageTest, GenerateWritesTheUnitsThroughTheNodesWaitAndConfirmationOption) {
  // Confirmations off: an existing unit is replaced without a question.
  options_.SetShowConfirmations(false);
  // An existing unit with other content checks that it is overwritten; with confirmations off, no
  // question may be asked.
  const std::filesystem::path folder = dir_.path() / "units";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "qmKavrelZ_KV_ECHO_TEXT.h") << "old";
  auto page = Page("Z_KV_ECHO_TEXT");
  int waits = 0;
  // The counter goes up on each begin-wait and down on each end-wait, so zero afterwards means the
  // calls came in pairs.
  page->ObjectNode()->SetOnBeginWait([&](TKavrelBaseNodeQM*) { ++waits; });
  page->ObjectNode()->SetOnEndWait([&](TKavrelBaseNodeQM*) { --waits; });
  int rounds = 0;
  bool initialized = false;
  // trigger() below blocks in the generator's modal dialog, so this callback runs from that
  // dialog's event loop; it reposts itself until the active modal widget is an initialized
  // generator form, giving up after 50 rounds.
  std::function<void()> drive = [&] {
    auto* form = qobject_cast<TfrmKavrelFunctionCodeGeneratorQM*>(QApplication::activeModalWidget());
    if ((form == nullptr || !form->Initialized()) && ++rounds < 50) {
      QTimer::singleShot(0, drive);
      return;
    }
    // After 50 rounds without a form nothing is clicked, and initialized stays false, which the
    // test then reports.
    if (form == nullptr) return;
    initialized = true;
    // Points the output at the prepared folder and generates, then closes the dialog if generating
    // left it open, which lets trigger() return.
    form->edtOutputDir->setText(QString::fromStdString(folder.string()));
    form->btnGenerate->click();
    if (form->isVisible()) form->reject();
  };
  QTimer::singleShot(0, drive);
  // The action states are brought up to date before the action is checked and triggered.
  page->UpdateActions();
  ASSERT_TRUE(page->acFunctionGenerate->isEnabled());
  page->acFunctionGenerate->trigger();
  EXPECT_TRUE(initialized);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(gui_->questions.isEmpty());
  // The header now holds generated code instead of "old".
  EXPECT_NE(ReadFile(folder / "qmKavrelZ_KV_ECHO_TEXT.h").find("GetECHO() const"), std::string::npos);
  EXPECT_EQ(waits, 0);
}

}  // namespace
}  // namespace kavrel::test
