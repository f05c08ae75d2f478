// Values the fields do not take, typed by keyboard into the execution
// dialog's grids. Whoever refuses the text (the field's range, the packed
// number's digits, the engine's code page), one message says why, the text
// stays in its editor and the focus in its cell, whichever way the user
// tried to leave it; mended, the value reaches the module. Built for both
// character widths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <optional>
#include <tuple>
#include <utility>

#include "execute_dialog_test.h"
#include "execute/function_execute_dialog.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/platform/format_settings.h"
#include "typed_dates.h"
#include "typed_numbers.h"

namespace kavrel::test {
namespace {

// How the user leaves the cell.
enum class Exit { Tab, Return, Down, Click };

struct RefusalCase {
  const char* name;
  const char* function;
  bool inTable;  // the first table's grid (a row added by Down), else the import grid
  const char* column;
  QString typed;
  Exit exit;
  QString shown;  // the one message
  QString mended;
  const char* result;  // the export column that shows what the module got
  QString arrived;
  const char* locale = nullptr;  // the process's numbers, when not the default
};

// The error display as the explorer shows it: a modal message box, with
// its own event loop, answered by Return as a user does.
class MessageBoxGui : public ScriptedGui {
 public:
  void ShowError(const QString& AMessage) override {
    ScriptedGui::ShowError(AMessage);
    const QPointer<QWidget> from = QApplication::activeWindow();
    {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), AMessage, QMessageBox::Ok, from);
      QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Return); });
      box.exec();
    }
    // As the window manager does once the box is gone.
    if (from) QApplication::setActiveWindow(from);
  }
};

class ExecuteRefusalsTest : public ExecuteDialogTest {
 protected:
  // Shows the dialog of AFunction and gives the grid of its import page,
  // or of its first table with one row added.
  data::DataSetGrid* OpenGrid(TfrmKavrelFunctionExecuteQM& ADialog, const char* AFunction, bool AInTable) {
    ADialog.Setup(connection_.get(), QString::fromLatin1(AFunction), {}, {});
    ADialog.show();
    QApplication::setActiveWindow(&ADialog);
    if (!AInTable) return ADialog.dbgImport;
    ADialog.pcMainPages->setCurrentWidget(ADialog.tsTables);
    data::DataSetGrid* grid = ADialog.TableGrids.at(0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    return grid;
  }
  // Replaces the editor's text as a user does, then leaves the cell.
  static void TypeAndLeave(data::DataSetGrid& AGrid, QLineEdit& AEditor, const QString& AText, Exit AExit) {
    QTest::keyClick(&AEditor, Qt::Key_A, Qt::ControlModifier);
    // Each character as the key that gives it (also those beyond ASCII).
    for (const QChar ch : AText) QTest::sendKeyEvent(QTest::Click, &AEditor, Qt::Key_unknown, QString(ch), {});
    switch (AExit) {
      case Exit::Tab:
        QTest::keyClick(&AEditor, Qt::Key_Tab);
        break;
      case Exit::Return:
        QTest::keyClick(&AEditor, Qt::Key_Return);
        break;
      case Exit::Down:
        QTest::keyClick(&AEditor, Qt::Key_Down);
        break;
      case Exit::Click: {
        const QModelIndex other = AGrid.currentIndex().siblingAtColumn(0);
        QTest::mouseClick(AGrid.viewport(), Qt::LeftButton, {}, AGrid.visualRect(other).center());
        break;
      }
    }
    QCoreApplication::processEvents();
  }

  // Opens the editor of a cell of the import grid by F2.
  static QLineEdit* EditCell(data::DataSetGrid& AGrid, const QModelIndex& ACell) {
    AGrid.setCurrentIndex(ACell);
    QTest::keyClick(&AGrid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_NE(editor, nullptr);
    EXPECT_EQ(AGrid.indexWidget(ACell), editor);
    return editor;
  }
  static void Type(QWidget& AWidget, const QString& AText) {
    for (const QChar ch : AText) QTest::sendKeyEvent(QTest::Click, &AWidget, Qt::Key_unknown, QString(ch), {});
  }
  // Types a text key by key into a cell of the import grid and leaves it by
  // Tab. The one message that refused it, which leaves the text in its
  // editor and the cell current until Escape abandons it; nothing when the
  // cell took the text.
  std::optional<QString> TypeIntoImport(data::DataSetGrid& AGrid, const QString& AColumn, const QString& AText) {
    const QModelIndex cell = AGrid.model()->index(0, Column(AGrid, AColumn));
    const QPointer<QLineEdit> editor = EditCell(AGrid, cell);
    if (editor == nullptr) return QStringLiteral("<no editor>");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(*editor, AText);
    EXPECT_EQ(editor->text(), AText);
    const qsizetype shown = messages_.errors.size();
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    if (messages_.errors.size() == shown) {
      EXPECT_EQ(AGrid.indexWidget(cell), nullptr) << "the text stays without a message";
      return std::nullopt;
    }
    EXPECT_EQ(messages_.errors.size(), shown + 1) << messages_.errors.join('\n').toStdString();
    if (editor == nullptr || AGrid.indexWidget(cell) != editor) {
      ADD_FAILURE() << "the refused text left its editor";
      return messages_.errors.back();
    }
    EXPECT_EQ(editor->text(), AText);
    EXPECT_EQ(AGrid.currentIndex(), cell);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(AGrid.indexWidget(cell), nullptr);
    return messages_.errors.back();
  }
  static void Click(data::DataSetGrid& AGrid, const QModelIndex& ACell) {
    QTest::mouseClick(AGrid.viewport(), Qt::LeftButton, {}, AGrid.visualRect(ACell).center());
    QCoreApplication::processEvents();
  }
};

TEST_F(ExecuteRefusalsTest, ARefusedTextStaysInItsCellWithOneMessageUntilMended) {
  const std::vector<RefusalCase> cases = {
      {"raw longer than its field", "Z_KV_ECHO_ALL_TYPES", false, "I_RAW4", "0102030405", Exit::Tab,
       "I_RAW4 (RAW(4)): '0102030405' does not fit; it takes at most 4 bytes (8 hexadecimal digits).", "01020304",
       "E_RAW4", "01020304"},
      {"packed number too large", "Z_KV_ECHO_ALL_TYPES", false, "I_PACKED", "1234567890123.5", Exit::Return,
       "I_PACKED (P(8,3)): '1234567890123.5' does not fit; it takes a number of at most 12 digits before the "
       "decimal point and 3 after it.",
       "123.5", "E_PACKED", "123.5"},
      {"whole number out of range", "Z_KV_ECHO_ALL_TYPES", false, "I_INT4", "99999999999", Exit::Click,
       "I_INT4 (INT4): '99999999999' does not fit; it takes a whole number from -2147483648 to 2147483647.", "99",
       "E_INT4", "99"},
      {"packed number too large in a table", "Z_KV_CONSUME_ROWS", true, "AMOUNT", "12345678901234.5", Exit::Tab,
       "AMOUNT (P(8,2)) in ROWS: '12345678901234.5' does not fit; it takes a number of at most 13 digits "
       "before the decimal point and 2 after it.",
       "12.5", "TOTAL", "12.5"},
      {"whole number out of range in a table, Down on the last row", "Z_KV_CONSUME_ROWS", true, "ID", "99999999999",
       Exit::Down,
       "ID (INT4) in ROWS: '99999999999' does not fit; it takes a whole number from -2147483648 to "
       "2147483647.",
       "7", "COUNT", "2"},  // Down added a row after the mended one
      // A packed number is taken with the decimals it holds, never rounded;
      // trailing zeros beyond them change nothing.
      {"packed number with more decimals", "Z_KV_ECHO_ALL_TYPES", false, "I_PACKED", "1.2345", Exit::Tab,
       "I_PACKED (P(8,3)): '1.2345' does not fit; it takes a number of at most 12 digits before the "
       "decimal point and 3 after it.",
       "1.2300", "E_PACKED", "1.23"},  // the cell shows 1.23
      {"packed number with more decimals in a structure", "Z_KV_ECHO_STRUCT", false, "IMPORTSTRUCT.PACKED", "2.0005",
       Exit::Return,
       "IMPORTSTRUCT.PACKED (P(8,3)): '2.0005' does not fit; it takes a number of at most 12 digits before the "
       "decimal point and 3 after it.",
       "2.5", "ECHOSTRUCT.PACKED", "2.5"},
      {"packed number with more decimals in a table", "Z_KV_CONSUME_ROWS", true, "AMOUNT", "12.505", Exit::Tab,
       "AMOUNT (P(8,2)) in ROWS: '12.505' does not fit; it takes a number of at most 13 digits before the "
       "decimal point and 2 after it.",
       "12.5", "TOTAL", "12.5"},
      // A person may group a packed number's digits as the locale does; the
      // refusal names the text as typed.
      {"packed number with grouped digits", "Z_KV_ECHO_ALL_TYPES", false, "I_PACKED",
       "1,234.5678", Exit::Tab,
       "I_PACKED (P(8,3)): '1,234.5678' does not fit; it takes a number of at most 12 digits before the "
       "decimal point and 3 after it.",
       "1234.567", "E_PACKED", "1234.567", "en_GB.UTF-8"},
      // One wording for each refusal: a NUMC takes digits only; a whole
      // number out of range does not fit, however long.
      {"negative NUMC", "Z_KV_ECHO_ALL_TYPES", false, "I_NUMC6", "-1", Exit::Tab,
       "I_NUMC6 (NUMC(6)): '-1' is not valid here; it takes digits only, at most 6 digits, written as 1234.", "1",
       "E_NUMC6", "000001"},
      {"NUMC with a letter", "Z_KV_ECHO_ALL_TYPES", false, "I_NUMC6", "12a", Exit::Tab,
       "I_NUMC6 (NUMC(6)): '12a' is not valid here; it takes digits only, at most 6 digits, written as 1234.", "12",
       "E_NUMC6", "000012"},
      {"whole number of 23 digits", "Z_KV_ECHO_ALL_TYPES", false, "I_INT4", "12345678901234567890123", Exit::Tab,
       "I_INT4 (INT4): '12345678901234567890123' does not fit; it takes a whole number from -2147483648 to "
       "2147483647.",
       "-5", "E_INT4", "-5"},
#if KAVREL_SAP_UC_SIZE == 1
      {"character the code page lacks", "Z_KV_ECHO_ALL_TYPES", false, "I_CHAR10", "Ωmega", Exit::Tab,
       "I_CHAR10 (CHAR(10)): The value 'Ωmega': the character 'Ω' (U+03A9) has no place in code page 1252.", "Omega",
       "E_CHAR10", "Omega"},
      {"character the code page lacks in a table", "Z_KV_CONSUME_ROWS", true, "NAME", "Ωmega", Exit::Return,
       "NAME (CHAR(20)) in row 1 of ROWS: The value 'Ωmega': the character 'Ω' (U+03A9) has no place in code page 1252.",
       "Omega", "COUNT", "1"},
#endif
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<NumericLocaleScope> locale;
    if (c.locale != nullptr) locale.emplace(c.locale);
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    data::DataSetGrid* grid = OpenGrid(dialog, c.function, c.inTable);
    if (c.inTable) {
      ASSERT_EQ(grid->model()->rowCount(), 1);
    }
    const QModelIndex cell = grid->model()->index(0, Column(*grid, QString::fromLatin1(c.column)));
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(grid->indexWidget(cell), editor);

    TypeAndLeave(*grid, *editor, c.typed, c.exit);
    ASSERT_EQ(messages_.errors.size(), 1) << messages_.errors.join('\n').toStdString();
    EXPECT_EQ(messages_.errors.front(), c.shown);
    ASSERT_EQ(grid->indexWidget(cell), editor);
    EXPECT_EQ(editor->text(), c.typed);
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Away to another window and back: the refusal is not shown again.
    {
      QWidget other;
      other.show();
      QApplication::setActiveWindow(&other);
      QCoreApplication::processEvents();
    }
    QApplication::setActiveWindow(&dialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages_.errors.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Execute while the text is refused: no call that would put the
    // results in its place; the refusal shows again, naming the cell.
    dialog.btnExecute->click();
    EXPECT_TRUE(dialog.lblExecTime->isHidden());
    ASSERT_EQ(messages_.errors.size(), 2);
    EXPECT_EQ(messages_.errors.back(), c.shown);
    ASSERT_EQ(grid->indexWidget(cell), editor);
    EXPECT_EQ(editor->text(), c.typed);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor);

    TypeAndLeave(*grid, *editor, c.mended, c.exit);
    EXPECT_EQ(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    EXPECT_EQ(grid->indexWidget(cell), nullptr);
    if (cell.data().toString() != c.mended) {
      EXPECT_DOUBLE_EQ(cell.data(Qt::EditRole).toDouble(), c.mended.toDouble());
    }
    dialog.btnExecute->click();
    EXPECT_EQ(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    const QModelIndex result =
        dialog.dbgExport->model()->index(0, Column(*dialog.dbgExport, QString::fromLatin1(c.result)));
    EXPECT_EQ(result.data().toString(), c.arrived);
  }
}

// Another cell clicked while the text is refused: the message answered,
// the refused cell is still the current one, its editor has the text and
// the keys, until the text is mended or abandoned by Escape. Each click
// shows the refusal once.
TEST_F(ExecuteRefusalsTest, AClickedCellDoesNotBecomeCurrentWhileTheTextIsRefused) {
  MessageBoxGui boxes;
  gui::SetGui(&boxes);
  TfrmKavrelFunctionExecuteQM dialog;
  dialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_ALL_TYPES"), {}, {});
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  data::DataSetGrid& grid = *dialog.dbgImport;
  const QModelIndex raw = grid.model()->index(0, Column(grid, QStringLiteral("I_RAW4")));
  const QModelIndex int4 = grid.model()->index(0, Column(grid, QStringLiteral("I_INT4")));
  QLineEdit* editor = EditCell(grid, raw);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  Type(*editor, QStringLiteral("0102030405"));

  Click(grid, int4);
  ASSERT_EQ(boxes.errors.size(), 1) << boxes.errors.join('\n').toStdString();
  EXPECT_EQ(grid.currentIndex(), raw);
  EXPECT_FALSE(grid.selectionModel()->isSelected(int4));
  ASSERT_EQ(grid.indexWidget(raw), editor);
  EXPECT_EQ(grid.indexWidget(int4), nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("0102030405"));
  EXPECT_EQ(QApplication::focusWidget(), editor);
  // A second click: the refusal once more, nothing moves.
  Click(grid, int4);
  EXPECT_EQ(boxes.errors.size(), 2);
  EXPECT_EQ(grid.currentIndex(), raw);
  EXPECT_FALSE(grid.selectionModel()->isSelected(int4));
  // The keys go to the refused text; mended, it leaves by Tab.
  ASSERT_EQ(QApplication::focusWidget(), editor);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(editor->text(), QStringLiteral("01020304"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.errors.size(), 2);
  EXPECT_EQ(raw.data().toString(), QStringLiteral("01020304"));

  // Refused again, then abandoned: the cell keeps its value and the click
  // moves on.
  editor = EditCell(grid, raw);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  Type(*editor, QStringLiteral("AABBCCDDEE"));
  Click(grid, int4);
  EXPECT_EQ(boxes.errors.size(), 3);
  EXPECT_EQ(grid.currentIndex(), raw);
  ASSERT_EQ(QApplication::focusWidget(), editor);
  QTest::keyClick(editor, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.indexWidget(raw), nullptr);
  EXPECT_EQ(raw.data().toString(), QStringLiteral("01020304"));
  Click(grid, int4);
  EXPECT_EQ(grid.currentIndex(), int4);
  EXPECT_EQ(boxes.errors.size(), 3);
  gui::SetGui(&messages_);
}

// Another page asked for while a cell holds a refused text: the page and
// the cell stay, the refusal shows again at once (over the page of the
// cell), and the keys that follow reach the cell. Execute then names the
// cell again instead of doing nothing.
TEST_F(ExecuteRefusalsTest, APageChangeIsHeldWhileACellTextIsRefused) {
  enum class Way { AltX, AltT, ClickTab, CtrlTab, ClickTable };
  struct PageCase {
    const char* name;
    const char* function;
    bool inTable;  // the first table's cell (a row added by Down), else the import grid's
    const char* column;
    QString typed;
    bool leaveFirst;  // Tab before asking for the page: refused once already
    Way way;
    QString shown;
  };
  const QString raw = QStringLiteral(
      "I_RAW4 (RAW(4)): '4142434445' does not fit; it takes at most 4 bytes (8 hexadecimal digits).");
  const QString birth = QStringLiteral("PERSON.BIRTH (DATE): '2023-02-29' is not valid here; it takes a date");
  const std::vector<PageCase> cases = {
      {"Alt+X", "Z_KV_ECHO_ALL_TYPES", false, "I_RAW4", "4142434445", true, Way::AltX, raw},
      {"Alt+T", "Z_KV_ECHO_STRUCT", false, "IMPORTSTRUCT.RAW4", "4142434445", true, Way::AltT,
       "IMPORTSTRUCT.RAW4 (RAW(4)): '4142434445' does not fit"},
      {"a click on a tab", "Z_KV_ECHO_ALL_TYPES", false, "I_RAW4", "4142434445", true, Way::ClickTab, raw},
      {"Ctrl+Tab", "Z_KV_ECHO_ALL_TYPES", false, "I_RAW4", "4142434445", true, Way::CtrlTab, raw},
      {"Alt+X from the tables", "Z_KV_CONSUME_ROWS", true, "ID", "99999999999", true, Way::AltX,
       "ID (INT4) in ROWS: '99999999999' does not fit; it takes a whole number from -2147483648 to 2147483647."},
      {"a nested date never left, Alt+T", "Z_KV_ECHO_NESTED", false, "PERSON.BIRTH", "2023-02-29", false, Way::AltT,
       birth},
      {"another table clicked", "Z_KV_TABLES_ONLY", true, "ID", "99999999999", true, Way::ClickTable,
       "ID (INT4) in ROWS: '99999999999' does not fit"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    data::DataSetGrid* grid = OpenGrid(dialog, c.function, c.inTable);
    if (c.inTable) {
      ASSERT_EQ(grid->model()->rowCount(), 1);
    }
    QWidget* page = dialog.pcMainPages->currentWidget();
    const QModelIndex cell = grid->model()->index(0, Column(*grid, QString::fromLatin1(c.column)));
    QLineEdit* editor = EditCell(*grid, cell);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(*editor, c.typed);
    if (c.leaveFirst) {
      QTest::keyClick(editor, Qt::Key_Tab);
      QCoreApplication::processEvents();
      ASSERT_EQ(messages_.errors.size(), 1) << messages_.errors.join('\n').toStdString();
    }
    const qsizetype before = messages_.errors.size();
    QWidget* asked = page == dialog.tsImport ? dialog.tsExport : dialog.tsImport;
    switch (c.way) {
      case Way::AltX:
        asked = dialog.tsExport;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
        break;
      case Way::AltT:
        asked = dialog.tsTables;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        break;
      case Way::CtrlTab: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier); break;
      case Way::ClickTab: {
        QTabBar* bar = dialog.pcMainPages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(dialog.pcMainPages->indexOf(asked)).center());
        break;
      }
      case Way::ClickTable: {
        asked = page;
        QListWidget* list = dialog.lvTables;
        ASSERT_GE(list->count(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        break;
      }
    }
    // The message at once, before the page could change.
    ASSERT_EQ(messages_.errors.size(), before + 1) << messages_.errors.join('\n').toStdString();
    EXPECT_TRUE(messages_.errors.back().startsWith(c.shown)) << messages_.errors.back().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.pcMainPages->currentWidget(), page);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->currentIndex(), cell);
    ASSERT_EQ(grid->indexWidget(cell), editor);
    EXPECT_EQ(editor->text(), c.typed);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // The next keys go on in the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    Type(*QApplication::focusWidget(), QStringLiteral("9"));
    EXPECT_EQ(editor->text(), c.typed + QStringLiteral("9"));
    // Execute (by Alt+E where the page was asked for by a key): no call,
    // the refusal names the cell again, and the cell keeps the keys.
    if (c.way == Way::ClickTab || c.way == Way::ClickTable) {
      dialog.btnExecute->click();
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&] { return messages_.errors.size() > before + 1; }));
    }
    EXPECT_TRUE(dialog.lblExecTime->isHidden());
    EXPECT_EQ(messages_.errors.size(), before + 2) << messages_.errors.join('\n').toStdString();
    EXPECT_EQ(dialog.pcMainPages->currentWidget(), page);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Given up by Escape, the page changes as asked.
    QCoreApplication::processEvents();
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->indexWidget(cell), nullptr);
    if (c.way == Way::AltX || c.way == Way::AltT) {
      const Qt::Key key = c.way == Way::AltX ? Qt::Key_X : Qt::Key_T;
      QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
      EXPECT_EQ(dialog.pcMainPages->currentWidget(), asked);
    }
    EXPECT_EQ(messages_.errors.size(), before + 2);
  }
}

// Numbers typed into the import grid key by key, in each locale: the
// module gets the number the text means, or the text is refused with one
// message naming the forms it takes and stays in its cell (then abandoned
// by Escape). No key of the text is dropped on the way.
TEST_F(ExecuteRefusalsTest, ATypedNumberArrivesAsTheNumberItMeansOrIsRefused) {
  const auto columns = [](NumberKind AKind) -> std::pair<QString, QString> {
    switch (AKind) {
      case NumberKind::Packed: return {QStringLiteral("I_PACKED"), QStringLiteral("E_PACKED")};
      case NumberKind::Float: return {QStringLiteral("I_FLOAT"), QStringLiteral("E_FLOAT")};
      case NumberKind::Int4: return {QStringLiteral("I_INT4"), QStringLiteral("E_INT4")};
      case NumberKind::Int2: return {QStringLiteral("I_INT2"), QStringLiteral("E_INT2")};
      case NumberKind::Numc: return {QStringLiteral("I_NUMC6"), QStringLiteral("E_NUMC6")};
    }
    return {};
  };
  for (const char* locale : TypedNumberLocales()) {
    NumericLocaleScope scope(locale);
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    dialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_ALL_TYPES"), {}, {});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    data::DataSetGrid& grid = *dialog.dbgImport;
    for (const TypedNumberCase& c : TypedNumberCases()) {
      const QString text = QString::fromLatin1(c.text);
      SCOPED_TRACE(std::string(locale) + ": " + c.text);
      const auto [input, output] = columns(c.kind);
      const std::optional<QString> refusal = TypeIntoImport(grid, input, text);
      const std::optional<double> expected = ExpectedTyped(c, locale);
      if (!expected) {
        ASSERT_TRUE(refusal) << "taken as " << grid.model()->index(0, Column(grid, input)).data().toString().toStdString();
        const QString& message = *refusal;
        EXPECT_TRUE(message.startsWith(input)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("'%1' is not valid here").arg(text))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("written as 1234"))) << message.toStdString();
        continue;
      }
      EXPECT_FALSE(refusal) << refusal->toStdString();
      dialog.btnExecute->click();
      const QModelIndex result = dialog.dbgExport->model()->index(0, Column(*dialog.dbgExport, output));
      EXPECT_DOUBLE_EQ(result.data(Qt::EditRole).toDouble(), *expected);
    }
  }
}

// Under a decimal comma that groups with the point, a packed number or a
// float typed with a point reads as two numbers (1.500: 1,5 or 1500): the
// dialog names both and keeps the text; with the locale's own decimal
// comma, or grouped with the decimal comma after it, it is taken.
TEST_F(ExecuteRefusalsTest, ANumberThatReadsAsTwoNumbersIsRefusedNamingBoth) {
  NumericLocaleScope scope("de_DE.UTF-8");
  messages_.errors.clear();
  TfrmKavrelFunctionExecuteQM dialog;
  dialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_ALL_TYPES"), {}, {});
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  data::DataSetGrid& grid = *dialog.dbgImport;
  for (const auto& [input, type, output] : {std::tuple{"I_PACKED", "P(8,3)", "E_PACKED"}, std::tuple{"I_FLOAT", "FLOAT", "E_FLOAT"}}) {
    SCOPED_TRACE(input);
    const std::optional<QString> refusal = TypeIntoImport(grid, QString::fromLatin1(input), QStringLiteral("1.500"));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, QStringLiteral("%1 (%2): '1.500' reads as two numbers, 1,5 with the point as decimal "
                                       "point or 1500 with the point grouping digits; type 1,5 or 1500.")
                            .arg(QLatin1String(input), QLatin1String(type)));
    for (const auto& [typed, value] : {std::pair{"1,5", 1.5}, std::pair{"1.234,5", 1234.5}}) {
      EXPECT_FALSE(TypeIntoImport(grid, QString::fromLatin1(input), QString::fromLatin1(typed))) << typed;
      dialog.btnExecute->click();
      const QModelIndex result = dialog.dbgExport->model()->index(0, Column(*dialog.dbgExport, QLatin1String(output)));
      EXPECT_DOUBLE_EQ(result.data(Qt::EditRole).toDouble(), value) << typed;
    }
  }
}

// The execution time is written as the grids write numbers: Latin digits
// under ar_SA too, where QLocale writes Arabic-Indic ones.
TEST_F(ExecuteRefusalsTest, TheExecutionTimeIsWrittenInTheGridsDigits) {
  LocaleScope scope("ar_SA.UTF-8");
  const QLocale before;
  QLocale::setDefault(QLocale(QStringLiteral("ar_SA")));
  TfrmKavrelFunctionExecuteQM dialog;
  dialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_ALL_TYPES"), {}, {});
  dialog.show();
  dialog.btnExecute->click();
  const bool shown = QTest::qWaitFor([&] { return dialog.lblExecTime->isVisible(); });
  QLocale::setDefault(before);
  ASSERT_TRUE(shown);
  const QString time = dialog.lblExecTime->text();
  ASSERT_FALSE(time.isEmpty());
  for (const QChar c : time) {
    EXPECT_TRUE(!c.isDigit() || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) << time.toStdString();
  }
}

// Dates and times typed into the import grid key by key, in each locale:
// the module gets the value the text means, or the text is refused with one
// message naming the forms it takes and stays in its cell (then abandoned
// by Escape). No text is read by its digits alone: "1/1/1" is no date.
TEST_F(ExecuteRefusalsTest, ATypedDateOrTimeArrivesAsTheValueItMeansOrIsRefused) {
  for (const char* locale : TypedDateLocales()) {
    LocaleScope scope(locale);
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    dialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_ALL_TYPES"), {}, {});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    data::DataSetGrid& grid = *dialog.dbgImport;
    for (const TypedDateCase& c : TypedDateCases()) {
      const bool isDate = c.kind == DateTimeKind::Date;
      const QString text = QString::fromLatin1(c.text);
      const QString input = isDate ? QStringLiteral("I_DATE") : QStringLiteral("I_TIME");
      SCOPED_TRACE(std::string(locale) + ": '" + c.text + "'");
      const std::optional<QString> refusal = TypeIntoImport(grid, input, text);
      const char* expected = ExpectedIn(c, locale);
      if (expected == nullptr) {
        ASSERT_TRUE(refusal) << "taken as " << grid.model()->index(0, Column(grid, input)).data().toString().toStdString();
        EXPECT_EQ(*refusal, QStringLiteral("%1 (%2): '%3' is not valid here; it takes %4, written as %5.")
                                .arg(input, isDate ? QStringLiteral("DATE") : QStringLiteral("TIME"), text.trimmed(),
                                     isDate ? QStringLiteral("a date") : QStringLiteral("a time of day"),
                                     QString::fromStdString(FormsIn(c.kind, locale))));
        continue;
      }
      EXPECT_FALSE(refusal) << refusal->toStdString();
      dialog.btnExecute->click();
      const QString output = isDate ? QStringLiteral("E_DATE") : QStringLiteral("E_TIME");
      const QVariant arrived =
          dialog.dbgExport->model()->index(0, Column(*dialog.dbgExport, output)).data(Qt::EditRole);
      const QString raw = QString::fromLatin1(expected);
      if (isDate) {
        EXPECT_EQ(arrived, QDate(raw.left(4).toInt(), raw.mid(4, 2).toInt(), raw.mid(6).toInt()));
      } else {
        EXPECT_EQ(arrived, QTime(raw.left(2).toInt(), raw.mid(2, 2).toInt(), raw.mid(4).toInt()));
      }
    }
  }
}

// Bytes typed into the import grid and into a table's grid key by key: the
// module gets the bytes the hexadecimal digits mean, upper or lower case,
// or the text is refused with one message naming the form it takes and
// stays in its cell. No key is dropped: "0g1" is never 01.
TEST_F(ExecuteRefusalsTest, TypedBytesArriveAsTheBytesTheyMeanOrAreRefused) {
  struct ByteCase {
    const char* column;  // an import parameter, or a field of the table ROWS
    QString typed;
    QString arrived;  // as the echo shows it; empty: refused
  };
  const std::vector<ByteCase> cases = {
      {"I_RAW4", "0g1", {}},
      {"I_RAW4", "0g12", {}},
      {"I_RAW4", "1 2", {}},
      {"I_RAW4", "0x12", {}},
      {"I_RAW4", "123", {}},
      {"I_RAW4", "-1", {}},
      {"I_RAW4", "0a1bff2c", "0A1BFF2C"},
      {"I_RAW4", "DEADBEEF", "DEADBEEF"},
      {"I_XSTRING", "0g1", {}},
      {"I_XSTRING", "AB CD", {}},
      {"I_XSTRING", "0xAB", {}},
      {"I_XSTRING", "ABC", {}},
      {"I_XSTRING", "Ab0c", "AB0C"},
      {"I_XSTRING", " 00ff ", "00FF"},
      {"RAW4", "0g1", {}},
      {"RAW4", "12345", {}},
      {"RAW4", "c0FFee01", "C0FFEE01"},
  };
  for (const ByteCase& c : cases) {
    const QString column = QString::fromLatin1(c.column);
    SCOPED_TRACE((column + QStringLiteral(": '") + c.typed + QLatin1Char('\'')).toStdString());
    const bool inTable = !column.startsWith(QStringLiteral("I_"));
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    dialog.Setup(connection_.get(), inTable ? QStringLiteral("Z_KV_ECHO_STRUCT") : QStringLiteral("Z_KV_ECHO_ALL_TYPES"),
                 {}, {});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    data::DataSetGrid* grid = dialog.dbgImport;
    if (inTable) {
      dialog.pcMainPages->setCurrentWidget(dialog.tsTables);
      grid = dialog.TableGrids.at(0);
      grid->setFocus();
      QTest::keyClick(grid, Qt::Key_Down);
      ASSERT_EQ(grid->model()->rowCount(), 1);
    }
    const QModelIndex cell = grid->model()->index(0, Column(*grid, column));
    QLineEdit* editor = EditCell(*grid, cell);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(*editor, c.typed);
    EXPECT_EQ(editor->text(), c.typed);
    // Return, not Tab: Tab from I_XSTRING would go on into the XML
    // document's dialog.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (c.arrived.isEmpty()) {
      ASSERT_EQ(messages_.errors.size(), 1) << "taken as " << cell.data().toString().toStdString();
      const bool raw = column.endsWith(QStringLiteral("RAW4"));
      EXPECT_EQ(messages_.errors.front(),
                QStringLiteral("%1 (%2)%3: '%4' is not valid here; it takes %5, written as 0A1BFF.")
                    .arg(column, raw ? QStringLiteral("RAW(4)") : QStringLiteral("XSTRING"),
                         inTable ? QStringLiteral(" in ROWS") : QString(), c.typed.trimmed(),
                         raw ? QStringLiteral("at most 4 bytes (8 hexadecimal digits)")
                             : QStringLiteral("hexadecimal digits, two for each byte")));
      ASSERT_EQ(grid->indexWidget(cell), editor);
      EXPECT_EQ(editor->text(), c.typed);
      EXPECT_EQ(grid->currentIndex(), cell);
      EXPECT_EQ(QApplication::focusWidget(), editor);
      // Execute while the text is refused: no call, the refusal again.
      dialog.btnExecute->click();
      EXPECT_TRUE(dialog.lblExecTime->isHidden());
      EXPECT_EQ(messages_.errors.size(), 2);
      EXPECT_EQ(editor->text(), c.typed);
      QTest::keyClick(editor, Qt::Key_Escape);
      QCoreApplication::processEvents();
      EXPECT_EQ(grid->indexWidget(cell), nullptr);
      continue;
    }
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('\n').toStdString();
    EXPECT_EQ(grid->indexWidget(cell), nullptr);
    dialog.btnExecute->click();
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('\n').toStdString();
    // The table comes back with the row the module got; the import with its
    // export.
    const QModelIndex result =
        inTable ? grid->model()->index(0, Column(*grid, column))
                : dialog.dbgExport->model()->index(
                      0, Column(*dialog.dbgExport, QStringLiteral("E_") + column.mid(2)));
    EXPECT_EQ(result.data().toString(), c.arrived);
  }
}

// Every refusal of the dialog, one row each: the typed text, the field's
// type and the one message that refuses it, whoever refuses it (the cell's
// editor, the field, the dataset). Each kind of refusal has one wording,
// quoting the text as typed; a refusal added later is a row here.
TEST_F(ExecuteRefusalsTest, EveryRefusalOfTheDialogHasOneWording) {
  struct WordingCase {
    const char* column;  // an import parameter of Z_KV_ECHO_ALL_TYPES, or a field of the table ROWS of Z_KV_ECHO_STRUCT
    const char* type;    // as the message names it
    QString typed;
    QString reason;  // the message after "<column> (<type>)[ in ROWS]: "
  };
  const QString int4 = QStringLiteral("a whole number from -2147483648 to 2147483647");
  const QString packed = QStringLiteral("a number of at most 12 digits before the decimal point and 3 after it");
  const QString numc = QStringLiteral("'%1' is not valid here; it takes digits only, at most 6 digits, written as 1234.");
  const QString float8 = QStringLiteral("a number from -1.7976931348623157E308 to 1.7976931348623157E308");
  const std::vector<WordingCase> cases = {
      // Numbers beyond what the field holds do not fit, however many digits.
      {"I_INT4", "INT4", "2147483648", "'2147483648' does not fit; it takes " + int4 + "."},
      {"I_INT4", "INT4", "-2147483649", "'-2147483649' does not fit; it takes " + int4 + "."},
      {"I_INT4", "INT4", "123456789012345678901", "'123456789012345678901' does not fit; it takes " + int4 + "."},
      {"I_INT2", "INT2", "32768", "'32768' does not fit; it takes a whole number from -32768 to 32767."},
      {"I_INT1", "INT1", "256", "'256' does not fit; it takes a whole number from 0 to 255."},
      {"I_INT1", "INT1", "-1", "'-1' does not fit; it takes a whole number from 0 to 255."},
      {"I_NUMC6", "NUMC(6)", "1234567", "'1234567' does not fit; it takes at most 6 digits."},
      {"I_NUMC6", "NUMC(6)", "12345678901234567890", "'12345678901234567890' does not fit; it takes at most 6 digits."},
      {"I_FLOAT", "FLOAT", "1e400", "'1e400' does not fit; it takes " + float8 + "."},
      {"I_FLOAT", "FLOAT", "-1e400", "'-1e400' does not fit; it takes " + float8 + "."},
      {"I_FLOAT", "FLOAT", "1e-400", "'1e-400' does not fit; it takes " + float8 + "."},
      {"I_PACKED", "P(8,3)", "1234567890123", "'1234567890123' does not fit; it takes " + packed + "."},
      {"I_PACKED", "P(8,3)", "1.2345", "'1.2345' does not fit; it takes " + packed + "."},
      {"I_CHAR10", "CHAR(10)", "12345678901", "'12345678901' does not fit; it takes at most 10 characters."},
      {"I_RAW4", "RAW(4)", "0102030405", "'0102030405' does not fit; it takes at most 4 bytes (8 hexadecimal digits)."},
      // A STRING's cell names the characters it holds.
      {"I_STRING", "STRING", QString(8193, QLatin1Char('s')),
       "'" + QString(40, QLatin1Char('s')) + "...' (8193 characters) does not fit; it takes a text of at most 8192 "
       "characters."},
      // Text that is no value of the field's kind is not valid, with the
      // forms the field takes.
      {"I_INT4", "INT4", "seven", "'seven' is not valid here; it takes " + int4 + ", written as 1234."},
      {"I_INT4", "INT4", "1.5", "'1.5' is not valid here; it takes " + int4 + ", written as 1234."},
      {"I_FLOAT", "FLOAT", "1,5", "'1,5' is not valid here; it takes " + float8 + ", written as 1234.5 or 1.5E3."},
      {"I_PACKED", "P(8,3)", "1,5", "'1,5' is not valid here; it takes " + packed + ", written as 1234.5."},
      {"I_PACKED", "P(8,3)", "1e12", "'1e12' is not valid here; it takes " + packed + ", written as 1234.5."},
      {"I_NUMC6", "NUMC(6)", "-1", numc.arg(QStringLiteral("-1"))},
      {"I_NUMC6", "NUMC(6)", "1.0", numc.arg(QStringLiteral("1.0"))},
      {"I_NUMC6", "NUMC(6)", "12a", numc.arg(QStringLiteral("12a"))},
      {"I_DATE", "DATE", "2023-02-29", "'2023-02-29' is not valid here; it takes a date, written as YYYY-MM-DD."},
      {"I_TIME", "TIME", "25:00:00", "'25:00:00' is not valid here; it takes a time of day, written as HH:MM:SS or "
                                     "HH:MM."},
      {"I_RAW4", "RAW(4)", "0g1", "'0g1' is not valid here; it takes at most 4 bytes (8 hexadecimal digits), written "
                                  "as 0A1BFF."},
      {"I_XSTRING", "XSTRING", "ABC", "'ABC' is not valid here; it takes hexadecimal digits, two for each byte, "
                                      "written as 0A1BFF."},
      // The same in a table's grid, which names its table.
      {"INT4", "INT4", "2147483648", "'2147483648' does not fit; it takes " + int4 + "."},
      {"NUMC6", "NUMC(6)", "1234567", "'1234567' does not fit; it takes at most 6 digits."},
      {"PACKED", "P(8,3)", "1.2345", "'1.2345' does not fit; it takes " + packed + "."},
      {"DATE", "DATE", "1/1/1", "'1/1/1' is not valid here; it takes a date, written as YYYY-MM-DD."},
  };
  for (const WordingCase& c : cases) {
    const QString column = QString::fromLatin1(c.column);
    const bool inTable = !column.startsWith(QStringLiteral("I_"));
    SCOPED_TRACE((column + QStringLiteral(": '") + c.typed + QLatin1Char('\'')).toStdString());
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    data::DataSetGrid* grid = OpenGrid(dialog, inTable ? "Z_KV_ECHO_STRUCT" : "Z_KV_ECHO_ALL_TYPES", inTable);
    if (inTable) {
      ASSERT_EQ(grid->model()->rowCount(), 1);
    }
    const std::optional<QString> refusal = TypeIntoImport(*grid, column, c.typed);
    ASSERT_TRUE(refusal) << "taken";
    EXPECT_EQ(*refusal, QStringLiteral("%1 (%2)%3: %4")
                            .arg(column, QString::fromLatin1(c.type), inTable ? QStringLiteral(" in ROWS") : QString(),
                                 c.reason));
  }
}

}  // namespace
}  // namespace kavrel::test
