// The data-aware grid over a table dataset, driven by the keys a user
// presses: new rows, deleted rows, the context menu, and the date and time
// cells' editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <deque>

#include "demo_datasets.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/platform/format_settings.h"
#include "scripted_gui.h"
#include "typed_numbers.h"

namespace kavrel {
namespace {

using data::DataSetGrid;
using data::DataSetModel;
using test::TableDataSet;

// A grid over the ROWS table ("ROW1", "ROW2", ...), shown and focused.
class GridTest : public test::DemoRowsTest {
 protected:
  // Builds the fixture's rows through ProduceRows, opens a dataset over its ROWS table, and hands
  // that open dataset to the model before the grid takes the model. The grid is made the active,
  // focused window so the keys that QTest sends to FGrid reach it.
  void Show(int ARows) {
    FFunction = ProduceRows(ARows);
    FDataSet = std::make_unique<TableDataSet>(FFunction->TableByName(u"ROWS"));
    FDataSet->Open();
    FModel.SetDataSet(FDataSet.get());
    FGrid.setModel(&FModel);
    FGrid.show();
    QApplication::setActiveWindow(&FGrid);
    FGrid.setFocus();
  }
  // Takes things apart in reverse order. The grid lets go of the model, the model lets go of the
  // dataset, and the dataset is freed before the function whose table it shows.
  void TearDown() override {
    FGrid.setModel(nullptr);
    FModel.SetDataSet(nullptr);
    FDataSet.reset();
    FFunction.reset();
  }

  // Records the errors shown and the questions asked, and answers each question from its answers
  // queue.
  test::ScopedGui FGui;
  // Owns the function whose ROWS table the dataset reads. It is freed only after the dataset.
  std::unique_ptr<TKavrelFunctionQM> FFunction;
  std::unique_ptr<TableDataSet> FDataSet;
  DataSetModel FModel;
  DataSetGrid FGrid;
};

// One key press on the grid. It gives the starting rows, the key, whether deleting asks first, the
// answers ready for those questions, and the rows, current row and question count expected
// afterwards.
struct KeyCase {
  const char* name;
  int rows;          // rows before
  // When set, the grid holds rows + 1 rows before the key, and the last one has no values.
  bool emptyLast;    // an empty row appended before the key
  int current;       // current row before (-1: none)
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // Passed to SetConfirmDelete. When false, Ctrl+Del deletes without asking, so answers stays
  // empty and questions is 0.
  bool confirm;
  std::deque<gui::Answer> answers;
  QStringList names;  // NAME of each row after
  int currentAfter;
  int questions;
};

// Runs ChangeTheRowsAsAUserExpects once for each entry of kKeyCases.
class GridKeys : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

// Example, CtrlDelAsksAndDeletes: 3 rows with row 1 (ROW2) current and confirmation on. Ctrl+Del
// asks one question, takes kOk and deletes ROW2. That leaves ROW1, ROW3, with row 1, now ROW3,
// still current.
TEST_P(GridKeys, ChangeTheRowsAsAUserExpects) {
  const KeyCase& c = GetParam();
  Show(c.rows);
  if (c.emptyLast) FDataSet->AppendRecord({});
  FGrid.SetConfirmDelete(c.confirm);
  // With current -1 no index is set, which is how DownInAnEmptyGridAppends starts from a grid with
  // no row at all.
  if (c.current >= 0) FGrid.setCurrentIndex(FModel.index(c.current, 1));
  // The answers are queued before the key, so a confirmation the key raises finds its reply
  // waiting.
  FGui->answers = c.answers;
  QTest::keyClick(&FGrid, c.key, c.modifiers);
  EXPECT_EQ(test::Names(*FDataSet), c.names);
  EXPECT_EQ(FGrid.currentIndex().row(), c.currentAfter);
  EXPECT_EQ(FGui->questions.size(), c.questions);
  // A key that changes rows must do so without any error reaching the display.
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join('\n').toStdString();
}

const gui::Answer kOk = gui::Answer::Ok;
const gui::Answer kCancel = gui::Answer::Cancel;
// Example, DownOnTheLastRowAppends: Down on row 1 of 2 appends an empty row and moves to it
// (current 2). DownAfterAnEmptyRowAddsNoOther shows that Down on a trailing empty row does not add
// a second one.
const KeyCase kKeyCases[] = {
    {"DownOnTheLastRowAppends", 2, false, 1, Qt::Key_Down, Qt::NoModifier, true, {}, {"ROW1", "ROW2", ""}, 2, 0},
    {"DownElsewhereMoves", 2, false, 0, Qt::Key_Down, Qt::NoModifier, true, {}, {"ROW1", "ROW2"}, 1, 0},
    {"DownAfterAnEmptyRowAddsNoOther", 1, true, 1, Qt::Key_Down, Qt::NoModifier, true, {}, {"ROW1", ""}, 1, 0},
    {"DownInAnEmptyGridAppends", 0, false, -1, Qt::Key_Down, Qt::NoModifier, true, {}, {""}, 0, 0},
    {"InsertAppends", 2, false, 0, Qt::Key_Insert, Qt::NoModifier, true, {}, {"ROW1", "ROW2", ""}, 2, 0},
    {"CtrlDelAsksAndDeletes", 3, false, 1, Qt::Key_Delete, Qt::ControlModifier, true, {kOk}, {"ROW1", "ROW3"}, 1, 1},
    {"CtrlDelCancelledKeepsTheRow", 2, false, 0, Qt::Key_Delete, Qt::ControlModifier, true, {kCancel},
     {"ROW1", "ROW2"}, 0, 1},
    {"CtrlDelWithoutConfirmations", 2, false, 1, Qt::Key_Delete, Qt::ControlModifier, false, {}, {"ROW1"}, 0, 0},
};
// Each instance is named after its case's name field, so a failure reports the case by name.
INSTANTIATE_TEST_SUITE_P(Cases, GridKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text still in the editor must reach row 0 before Down appends. Otherwise the names would
// read ROW1 and "" instead of TYPED and "".
TEST_F(GridTest, DownWhileTypingInTheLastRowKeepsTheTextAndAppends) {
  Show(1);
  const QModelIndex name = FModel.index(0, 1);
  FGrid.setCurrentIndex(name);
  FGrid.edit(name);
  auto* editor = qobject_cast<QLineEdit*>(FGrid.indexWidget(name));
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  // Selecting the text first makes the typed text replace ROW1 instead of adding to it.
  editor->selectAll();
  QTest::keyClicks(editor, "TYPED");
  QTest::keyClick(editor, Qt::Key_Down);
  // Lets the deferred commit and the editor's closing run before the rows are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(test::Names(*FDataSet), (QStringList{"TYPED", ""}));
  EXPECT_EQ(FGrid.currentIndex(), FModel.index(1, 1));
  EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join('\n').toStdString();
}

// Both keyboard routes to the menu are tried in turn. Each opens it with both actions enabled, and
// its A accelerator appends a row and closes the menu, so the two passes leave two empty rows
// after ROW1.
TEST_F(GridTest, TheContextMenuOpensFromTheKeyboardAndAppends) {
  Show(1);
  FGrid.setCurrentIndex(FModel.index(0, 0));
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(key);
    QTest::keyClick(&FGrid, key, modifiers);
    ASSERT_TRUE(FGrid.ContextMenu()->isVisible());
    EXPECT_TRUE(FGrid.AppendRowAction()->isEnabled());
    EXPECT_TRUE(FGrid.DeleteRowAction()->isEnabled());
    QTest::keyClick(FGrid.ContextMenu(), Qt::Key_A);  // "&Append Row"
    EXPECT_FALSE(FGrid.ContextMenu()->isVisible());
  }
  EXPECT_EQ(test::Names(*FDataSet), (QStringList{"ROW1", "", ""}));
}

TEST_F(GridTest, ADataSetThatTakesNoRowsIsLeftAsItWas) {
  Show(2);
  // The dataset is closed before it is made read-only and then opened again.
  FDataSet->Close();
  FDataSet->SetReadOnly(true);
  FDataSet->Open();
  FGrid.setCurrentIndex(FModel.index(1, 0));
  // Down on the last row, Insert and Ctrl+Del would each change a writable grid. Here all three
  // must leave ROW1, ROW2 unchanged and ask nothing.
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Down, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Insert, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Delete, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    QTest::keyClick(&FGrid, key, modifiers);
  }
  EXPECT_EQ(test::Names(*FDataSet), (QStringList{"ROW1", "ROW2"}));
  EXPECT_TRUE(FGui->questions.isEmpty());
  QTest::keyClick(&FGrid, Qt::Key_Menu);
  ASSERT_TRUE(FGrid.ContextMenu()->isVisible());
  EXPECT_FALSE(FGrid.AppendRowAction()->isEnabled());
  EXPECT_FALSE(FGrid.DeleteRowAction()->isEnabled());
  // The menu opened here is closed again before teardown.
  FGrid.ContextMenu()->hide();
}

// A packed number typed with more decimals than its column holds is
// refused in the grid (the text stays for correction), never stored
// rounded; trailing zeros are no decimals. A program's own write keeps the
// rounding.
TEST_F(GridTest, APackedNumberWithMoreDecimalsThanItsColumnOrTwoReadingsIsRefused) {
  // One typed amount under one numeric locale.
  struct PackedCase {
    const char* locale;
    const char* typed;
    // 1.0 is the value written before each case, so a refused text must leave exactly 1.0.
    double stored;        // the value afterwards
    const char* refusal;  // the message, or null when the text is taken
  };
  const PackedCase cases[] = {
      {"C", "12.505", 1.0,
       "Value '12.505' does not fit field 'AMOUNT': it takes a number of at most 13 digits before the decimal "
       "point and 2 after it."},
      {"C", "12.5000", 12.5, nullptr},
      {"C", "12.5-", -12.5, nullptr},
      {"en_GB.UTF-8", "1234.5678", 1.0,
       "Value '1234.5678' does not fit field 'AMOUNT': it takes a number of at most 13 digits before the "
       "decimal point and 2 after it."},
      {"en_GB.UTF-8", "1234.50", 1234.5, nullptr},
      // A packed number takes no exponent; a person may group its digits
      // as the locale does.
      {"C", "1.25E1", 1.0,
       "Value '1.25E1' cannot be converted for field 'AMOUNT' (ftFloat): it takes a number written as 1234.5."},
      {"en_GB.UTF-8", "1,234.50", 1234.5, nullptr},
      {"en_GB.UTF-8", "1,23.5", 1.0,
       "Value '1,23.5' cannot be converted for field 'AMOUNT' (ftFloat): it takes a number written as 1234.5."},
      // Under a decimal comma, a point is SAP's decimal point or groups
      // digits: a person is asked which.
      {"de_DE.UTF-8", "1.500", 1.0,
       "Value '1.500' of field 'AMOUNT' reads as two numbers: 1,5 with the point as decimal point, or 1500 with "
       "the point grouping digits. Type 1,5 or 1500."},
      {"de_DE.UTF-8", "1.500-", 1.0,
       "Value '1.500-' of field 'AMOUNT' reads as two numbers: -1,5 with the point as decimal point, or -1500 "
       "with the point grouping digits. Type -1,5 or -1500."},
      {"de_DE.UTF-8", "1.5", 1.5, nullptr},
      {"de_DE.UTF-8", "1,25", 1.25, nullptr},
      {"de_DE.UTF-8", "1.234,5", 1234.5, nullptr},
      {"fr_FR.UTF-8", "1.500", 1.5, nullptr},
  };
  // The AMOUNT column is found by scanning field names. If no field matches, amount ends at
  // columnCount.
  Show(1);
  int amount = 0;
  while (amount < FModel.columnCount() && FModel.FieldAt(amount)->FieldName() != QStringLiteral("AMOUNT")) ++amount;
  const QModelIndex cell = FModel.index(0, amount);
  for (const PackedCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.typed);
    // The locale stays in force for this iteration only, while the scope object lives.
    test::NumericLocaleScope locale(c.locale);
    // Errors and the stored value are reset on every iteration, so each case is judged on its own.
    FGui->errors.clear();
    FDataSet->First();
    FDataSet->Edit();
    FDataSet->FieldByName(QStringLiteral("AMOUNT"))->SetValue(1.0);
    FDataSet->Post();
    FGrid.setCurrentIndex(cell);
    FGrid.edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(FGrid.indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, c.typed);
    // Tab leaves the editor, which is what submits the typed text.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(cell.data(Qt::EditRole).toDouble(), c.stored);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join('\n').toStdString();
      // An accepted text closes the cell's editor.
      EXPECT_EQ(FGrid.indexWidget(cell), nullptr);
      continue;
    }
    EXPECT_EQ(FGui->errors, QStringList{QString::fromUtf8(c.refusal)});
    // A refused text keeps the same editor open, with the text as typed and the focus, so it can
    // be corrected.
    ASSERT_EQ(FGrid.indexWidget(cell), editor);
    EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed));
    EXPECT_TRUE(editor->hasFocus());
    // Escape drops the refused text, so the next case opens a fresh editor on the stored 1.0.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }
  // Written by the program, the field rounds as the engine does.
  FDataSet->Edit();
  // The same text refused when typed is rounded here, 12.505 to 12.51, because the program writes
  // it as a string through the field.
  FDataSet->FieldByName(QStringLiteral("AMOUNT"))->SetValue(QStringLiteral("12.505"));
  FDataSet->Post();
  EXPECT_DOUBLE_EQ(cell.data(Qt::EditRole).toDouble(), 12.51);
}

// Measured right after the rows are shown, each column is at least as wide as its header section
// asks for.
TEST_F(GridTest, ColumnsAreWideEnoughForTheirCaptions) {
  Show(1);
  QHeaderView* header = FGrid.horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    EXPECT_GE(FGrid.columnWidth(c), header->sectionSizeHint(c)) << c;
  }
}

// A value wider than its caption widens its column when the rows come (a
// FLOAT showed "3..." where the caption alone sized it).
TEST_F(GridTest, ColumnsAreWideEnoughForTheirValues) {
  Show(1);
  FDataSet->First();
  FDataSet->Edit();
  // A value with 11 digits before the decimal point, wider than the AMOUNT caption.
  FDataSet->FieldByName(QStringLiteral("AMOUNT"))->SetValue(12345678901.25);
  FDataSet->Post();
  FModel.SetDataSet(nullptr);
  FModel.SetDataSet(FDataSet.get());  // a reset, as a call's new rows bring
  // Lets the width change that follows the model's reset run before the columns are measured.
  QCoreApplication::processEvents();
  int amount = 0;
  while (amount < FModel.columnCount() && FModel.FieldAt(amount)->FieldName() != QStringLiteral("AMOUNT")) ++amount;
  ASSERT_LT(amount, FModel.columnCount());
  // QTableView keeps its own override protected; the view's is public.
  EXPECT_GE(FGrid.columnWidth(amount), static_cast<const QAbstractItemView&>(FGrid).sizeHintForColumn(amount));
  // Strictly wider than the caption's hint, so the width comes from the value and not from the
  // caption alone.
  EXPECT_GT(FGrid.columnWidth(amount), FGrid.horizontalHeader()->sectionSizeHint(amount));
}

// A date column D and a time column T, one row: 2024-01-31, 10:30:00.
class DateTimeCells : public ::testing::Test {
 protected:
  // The format settings are set before the cells are shown, and KavrelInitialize runs before the
  // table is created.
  void SetUp() override {
    SetCurrentFormatSettings(FormatSettings());  // dates as yyyy-mm-dd
    test::UseLibraryPath(test::StandInDir());
    KavrelInitialize();
    // A table that stands alone, with no function behind it, holding one date field D and one time
    // field T.
    FTable = TKavrelTableQM::CreateStandalone(nullptr);
    FTable->SetName(u"STAMPS");
    for (const auto& [name, type] : {std::pair{u"D", dtDateQM}, std::pair{u"T", dtTimeQM}}) {
      TKavrelFieldQM* field = FTable->Fields().AddField();
      field->SetName(name);
      field->SetDataType(type);
    }
    FDataSet = std::make_unique<TableDataSet>(FTable.get());
    FDataSet->Open();
    FDataSet->AppendRecord({QDate(2024, 1, 31), QTime(10, 30, 0)});
    FModel.SetDataSet(FDataSet.get());
    FGrid = new DataSetGrid(&FWindow);
    FGrid->setModel(&FModel);
    // A second widget in the same window, which Leave::Click moves the focus to so the editor
    // loses it.
    FOther = new QLineEdit(&FWindow);
    auto* layout = new QVBoxLayout(&FWindow);
    layout->addWidget(FGrid);
    layout->addWidget(FOther);
    FWindow.show();
    QApplication::setActiveWindow(&FWindow);
  }
  void TearDown() override {
    // The grid belongs to FWindow, but it is deleted first so it is gone before the model drops
    // the dataset.
    delete FGrid;
    FModel.SetDataSet(nullptr);
    FDataSet.reset();
    FTable.reset();
    // Undoes the format settings that SetUp and any case set, before KavrelFinalize closes what
    // KavrelInitialize opened.
    ResetCurrentFormatSettings();
    KavrelFinalize();
  }
  // Opens the cell's editor and types AText over its text.
  QLineEdit* Type(int AColumn, const QString& AText) {
    const QModelIndex cell = FModel.index(0, AColumn);
    FGrid->setCurrentIndex(cell);
    FGrid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(FGrid->indexWidget(cell));
    if (editor == nullptr) return nullptr;
    editor->setFocus();
    editor->selectAll();
    // An empty AText clears the selected text with Delete, since typing nothing would leave the
    // old value in place.
    if (AText.isEmpty()) {
      QTest::keyClick(editor, Qt::Key_Delete);
    } else {
      QTest::keyClicks(editor, AText);
    }
    return editor;
  }
  // The raw stored value: a QDate, a QTime, or an empty QVariant once the cell is cleared.
  QVariant Value(int AColumn) const { return FModel.index(0, AColumn).data(Qt::EditRole); }

  test::ScopedGui FGui;
  std::unique_ptr<TKavrelTableQM> FTable;
  std::unique_ptr<TableDataSet> FDataSet;
  DataSetModel FModel;
  QWidget FWindow;
  DataSetGrid* FGrid = nullptr;
  QLineEdit* FOther = nullptr;
};

// The four ways an editor is left: Return, Tab, focus moving to FOther, or a click in the row's
// other cell.
enum class Leave { Enter, Tab, Click, OtherCell };

struct CellCase {
  const char* name;
  int column;
  const char* typed;
  Leave leave;
  QVariant after;       // the value once the editor is left
  const char* refusal;  // the message, or null when the text is taken
};

class DateTimeEditors : public DateTimeCells, public ::testing::WithParamInterface<CellCase> {};

// With only columns 0 and 1, 1 - column always names the row's other cell. A refused text leaves
// the value as it was, shows one error and keeps the editor where it was.
TEST_P(DateTimeEditors, TakeValidTextsAndKeepWrongOnesForCorrection) {
  const CellCase& c = GetParam();
  QLineEdit* editor = Type(c.column, QString::fromUtf8(c.typed));
  ASSERT_NE(editor, nullptr);
  switch (c.leave) {
    case Leave::Enter: QTest::keyClick(editor, Qt::Key_Return); break;
    case Leave::Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
    case Leave::Click: FOther->setFocus(Qt::MouseFocusReason); break;
    case Leave::OtherCell:
      QTest::mouseClick(FGrid->viewport(), Qt::LeftButton, {},
                        FGrid->visualRect(FModel.index(0, 1 - c.column)).center());
      break;
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(c.column), c.after);
  if (c.refusal == nullptr) {
    EXPECT_TRUE(FGui->errors.isEmpty()) << FGui->errors.join('\n').toStdString();
    EXPECT_EQ(FGrid->indexWidget(FModel.index(0, c.column)), nullptr);
    return;
  }
  EXPECT_EQ(FGui->errors, QStringList{QString::fromUtf8(c.refusal)});
  // The editor is still there with the typed text, and has the focus back.
  ASSERT_EQ(FGrid->indexWidget(FModel.index(0, c.column)), editor);
  EXPECT_EQ(FGrid->currentIndex(), FModel.index(0, c.column));
  EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed));
  EXPECT_TRUE(editor->hasFocus());
}

// DateRefusedOnTab shows that matching the pattern is not enough: February has no 30th.
// TimeWithoutSecondsTaken shows 7:05 taken as 07:05:00.
const CellCase kCellCases[] = {
    {"DateTaken", 0, "2026-02-28", Leave::Enter, QDate(2026, 2, 28), nullptr},
    {"DateRefusedOnEnter", 0, "2026-13-45", Leave::Enter, QDate(2024, 1, 31),
     "'2026-13-45' is not a valid date for field 'D': it takes YYYY-MM-DD."},
    {"DateRefusedOnTab", 0, "2026-02-30", Leave::Tab, QDate(2024, 1, 31),
     "'2026-02-30' is not a valid date for field 'D': it takes YYYY-MM-DD."},
    {"DateRefusedOnAClickElsewhere", 0, "tomorrow", Leave::Click, QDate(2024, 1, 31),
     "'tomorrow' is not a valid date for field 'D': it takes YYYY-MM-DD."},
    {"DateRefusedOnAClickInAnotherCell", 0, "2026-13-45", Leave::OtherCell, QDate(2024, 1, 31),
     "'2026-13-45' is not a valid date for field 'D': it takes YYYY-MM-DD."},
    {"DateTakenOnAClickInAnotherCell", 0, "2026-12-24", Leave::OtherCell, QDate(2026, 12, 24), nullptr},
    {"DateCleared", 0, "", Leave::Enter, QVariant(), nullptr},
    {"TimeTaken", 1, "23:59:58", Leave::Tab, QTime(23, 59, 58), nullptr},
    {"TimeWithoutSecondsTaken", 1, "7:05", Leave::Enter, QTime(7, 5, 0), nullptr},
    {"TimeRefused", 1, "25:61", Leave::Enter, QTime(10, 30, 0),
     "'25:61' is not a valid time for field 'T': it takes HH:MM:SS or HH:MM."},
    {"TimeCleared", 1, "", Leave::Enter, QVariant(), nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, DateTimeEditors, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A two-digit year pattern still shows, asks for and takes four digits. 2024 shows as 01/31/2024,
// the placeholder reads MM/DD/YYYY, and 1999 is stored as typed, without any two-digit guessing.
TEST_F(DateTimeCells, YearsShowWithFourDigitsUnderATwoDigitPattern) {
  FormatSettings formats;
  formats.ShortDateFormat = u"mm/dd/yy";
  SetCurrentFormatSettings(formats);
  EXPECT_EQ(FModel.index(0, 0).data().toString(), "01/31/2024");
  QLineEdit* editor = Type(0, "");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->placeholderText(), "MM/DD/YYYY");
  QTest::keyClicks(editor, "12/24/1999");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(0), QDate(1999, 12, 24));
  EXPECT_TRUE(FGui->errors.isEmpty());
  // A time's placeholder writes minutes as the messages do, MM, not nn.
  formats.LongTimeFormat = u"hh時nn分ss秒";
  SetCurrentFormatSettings(formats);
  QLineEdit* time = Type(1, "");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->placeholderText(), QString::fromUtf8("HH時MM分SS秒"));
}

}  // namespace
}  // namespace kavrel
