// The execution dialog: what it shows for each shape of interface, a call
// with typed-in values, an ABAP exception, a call that is still running
// when the user tries to close, a connection that the partner drops, and
// the result of each way of closing.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "execute/function_execute_dialog.h"
#include "function_test_support.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/model/value_place.h"
#include "kavrel/platform/errors.h"
#include "nodes/function_node.h"
#include "nodes/function_page.h"
#include "shell/modal.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"

namespace kavrel::test {
namespace {

// Adds two things to the node fixture: a factory for dialogs set up on the fixture's connection,
// and counters for the begin and end wait callbacks that Setup receives.
class FunctionExecuteTest : public FunctionNodesTest {
 protected:
  // A dialog set up for AName (not shown), counting the wait callbacks.
  std::unique_ptr<TfrmKavrelFunctionExecuteQM> Dialog(const QString& AName) {
    auto dialog = std::make_unique<TfrmKavrelFunctionExecuteQM>();
    // Setup alone makes one begin/end pair and each Execute click another, so a test with one call
    // expects 2 of each, as EchoShowsTheResultsAndTheTimeTaken does.
    dialog->Setup(connection_.get(), AName, [this] { ++begins_; }, [this] { ++ends_; });
    return dialog;
  }
  // The dataset is put into edit mode before the field is set, as typing into the grid would do;
  // nothing is posted here.
  static void Type(TKavrelvParamsQM* AParams, const char* AField, const QString& AValue) {
    AParams->Edit();
    AParams->FieldByName(QString::fromLatin1(AField))->SetAsString(AValue);
  }
  // The visibility of the page's tab is what counts here; if the page is not in the tab widget at
  // all, indexOf gives -1 and isTabVisible answers false.
  static bool TabShown(const TfrmKavrelFunctionExecuteQM& d, QWidget* tab) {
    return d.pcMainPages->isTabVisible(d.pcMainPages->indexOf(tab));
  }

  int begins_ = 0;
  int ends_ = 0;
};

// Describes one module's expected interface: which of the import, export and table tabs show, and
// the table names in the order the list shows them.
struct ShapeCase {
  const char* function;
  bool imports, exports, tables;
  QStringList table_names;
};

class FunctionExecuteShapes : public FunctionExecuteTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FunctionExecuteShapes, TabsFollowTheInterface) {
  const ShapeCase& c = GetParam();
  auto dialog = Dialog(QString::fromLatin1(c.function));
  EXPECT_EQ(TabShown(*dialog, dialog->tsImport), c.imports);
  EXPECT_EQ(dialog->tabImportParams->Active(), c.imports);
  EXPECT_EQ(TabShown(*dialog, dialog->tsExport), c.exports);
  EXPECT_EQ(dialog->tabExportParams->Active(), c.exports);
  EXPECT_EQ(TabShown(*dialog, dialog->tsTables), c.tables);
  QStringList names;
  for (int i = 0; i < dialog->lvTables->count(); ++i) names << dialog->lvTables->item(i)->text();
  EXPECT_EQ(names, c.table_names);
  for (TKavrelvTableQM* table : dialog->TableDataSets) EXPECT_TRUE(table->Active());
  // Only a module with no parameters at all hides the whole tab widget, and only then is the fixed
  // height of 220 checked.
  const bool any = c.imports || c.exports || c.tables;
  EXPECT_EQ(dialog->pcMainPages->isHidden(), !any);
  if (!any) {
    EXPECT_EQ(dialog->height(), 220);
  }
  // However the interface looks, setup brings exactly one begin and one end wait call.
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(ends_, 1);
}

const ShapeCase kShapes[] = {
    {"Z_KV_ECHO_TEXT", true, true, false, {}},
    {"Z_KV_TABLES_ONLY", false, false, true, {"ROWS", "PERSONS"}},
    {"Z_KV_NO_PARAMETERS", false, false, false, {}},
    // The import tab follows the imports alone, although its dataset would
    // show the exports too.
    {"Z_KV_EXPORTS_ONLY", false, true, false, {}},
    {"Z_KV_ECHO_STRUCT", true, true, true, {"ROWS"}},
};
// Each case is named after its module, so a run reads, for example,
// Cases/FunctionExecuteShapes.TabsFollowTheInterface/Z_KV_ECHO_TEXT.
INSTANTIATE_TEST_SUITE_P(Cases, FunctionExecuteShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.function); });

TEST_F(FunctionExecuteTest, CaptionInUpperCaseNameUnchanged) {
  // A lower-case name goes in: the caption shows it upper-cased, while the function object keeps
  // it exactly as it was passed.
  auto dialog = Dialog(QStringLiteral("z_kv_echo_text"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Execute RFC Function - Z_KV_ECHO_TEXT"));
  EXPECT_EQ(dialog->oRFCFunction->ObjName(), QStringLiteral("z_kv_echo_text"));
}

TEST_F(FunctionExecuteTest, TheTableListShowsTheChosenTableAndNoneForNoChoice) {
  auto dialog = Dialog(QStringLiteral("Z_KV_TABLES_ONLY"));
  EXPECT_EQ(dialog->pcTables->currentIndex(), 1);  // the first table, selected at setup
  // Page 0 of the stack is the empty page and table n of the list is page n + 1, so choosing row 1
  // (PERSONS) shows page 2.
  dialog->lvTables->setCurrentRow(1);
  EXPECT_EQ(dialog->pcTables->currentIndex(), 2);
  dialog->lvTables->clearSelection();
  EXPECT_EQ(dialog->pcTables->currentIndex(), 0);  // the empty page
}

TEST_F(FunctionExecuteTest, EchoShowsTheResultsAndTheTimeTaken) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_TEXT"));
  EXPECT_TRUE(dialog->lblExecTime->isHidden());
  Type(dialog->tabImportParams, "TEXT", QStringLiteral("hello"));
  dialog->btnExecute->click();
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(dialog->tabExportParams->FieldByName(QStringLiteral("ECHO"))->AsString(), QStringLiteral("hello"));
  // LENGTH is compared as text: the five characters of hello give "5".
  EXPECT_EQ(dialog->tabExportParams->FieldByName(QStringLiteral("LENGTH"))->AsString(), QStringLiteral("5"));
  EXPECT_FALSE(dialog->lblExecTime->isHidden());
  EXPECT_FALSE(dialog->lblExecTimeCapt->isHidden());
  bool ok = false;
  QLocale().toDouble(dialog->lblExecTime->text(), &ok);
  EXPECT_TRUE(ok) << dialog->lblExecTime->text().toStdString();
  // Two pairs: one from Setup, one from the Execute click.
  EXPECT_EQ(begins_, 2);
  EXPECT_EQ(ends_, 2);
}

TEST_F(FunctionExecuteTest, TablesGoToTheModuleAndComeBack) {
  auto dialog = Dialog(QStringLiteral("Z_KV_TABLES_ONLY"));
  TKavrelvTableQM* rows = dialog->TableDataSets.at(0);
  for (const char* name : {"FIRST", "SECOND"}) {
    rows->Append();
    rows->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
    rows->Post();
  }
  dialog->btnExecute->click();
  ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  rows->First();
  // After the call, the first row reads SECOND, not FIRST as it was appended, which shows that the
  // module's changed table came back into the dataset.
  EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("SECOND"));
}

TEST_F(FunctionExecuteTest, AnAbapExceptionIsShownAndTheDialogStays) {
  auto dialog = Dialog(QStringLiteral("Z_KV_RAISE"));
  Type(dialog->tabImportParams, "EXCEPTION", QStringLiteral("NOT_FOUND"));
  Type(dialog->tabImportParams, "MESSAGE", QStringLiteral("Material 4711 is locked"));
  dialog->btnExecute->click();
  ASSERT_EQ(gui_->errors.size(), 1);
  // The module's text beside the exception's name.
  EXPECT_EQ(gui_->errors[0], QStringLiteral("RFC custom exception 'NOT_FOUND': Material 4711 is locked"));
  EXPECT_FALSE(dialog->lblExecTime->isHidden());  // the time is shown anyway
  // A failed call still ends every wait it began.
  EXPECT_EQ(begins_, ends_);
  // Unlike a dropped connection, an exception leaves the function prepared and the import dataset
  // open, so the values can be changed and run again.
  EXPECT_TRUE(dialog->oRFCFunction->Prepared());
  EXPECT_TRUE(dialog->tabImportParams->Active());
}

TEST_F(FunctionExecuteTest, ClosingIsRefusedWhileTheCallRuns) {
  auto dialog = Dialog(QStringLiteral("Z_KV_SLOW"));
  Type(dialog->tabImportParams, "MILLISECONDS", QStringLiteral("50"));
  // Asynchronous, so that the call runs the idle handler while it waits:
  // the user's close attempts arrive from there.
  dialog->oRFCFunction->SetAsync(true);
  RfcSimSetListenRetries(3);
  dialog->show();
  int attempts = 0;
  bool stayed = true;
  dialog->oRFCFunction->SetOnIdle([&](QObject*) {
    // Only the first idle callback tries to close; later ones return at once, so the three
    // attempts are made a single time.
    if (attempts++ > 0) return;
    // While the call runs, FormCloseQuery answers false, and none of the close box, Escape or
    // Close may hide the dialog.
    EXPECT_FALSE(dialog->FormCloseQuery());
    dialog->close();          // the close box
    dialog->reject();         // Escape
    dialog->btnOk->click();   // Close
    stayed = dialog->isVisible();
  });
  dialog->btnExecute->click();
  EXPECT_GT(attempts, 0);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  // Once the call is over, the same query answers true, and Close accepts the dialog.
  EXPECT_TRUE(dialog->FormCloseQuery());
  dialog->btnOk->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(FunctionExecuteTest, InputGivenDuringACallIsDroppedNotAppliedAfterIt) {
  auto dialog = Dialog(QStringLiteral("Z_KV_SLOW"));
  Type(dialog->tabImportParams, "MILLISECONDS", QStringLiteral("300"));
  dialog->show();
  QApplication::setActiveWindow(dialog.get());
  bool runningShown = false;
  int cursorDepth = 0;
  // The user presses Escape and clicks Close while the call runs.
  dialog->oRFCFunction->SetBeforeCall([&](QObject*) {
    runningShown = dialog->lblExecuting->isVisible() && !dialog->btnExecute->isEnabled();
    cursorDepth = gui_->cursor_depth;
    // Posted rather than sent, so the key waits in the queue while the call runs; it goes to the
    // focused widget, or to the dialog if none has the focus.
    QCoreApplication::postEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog.get(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // A press and a release at the button's centre, in local and global coordinates, form the
    // click a real mouse would make.
    const QPoint centre = dialog->btnOk->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(dialog->btnOk, new QMouseEvent(type, centre, dialog->btnOk->mapToGlobal(centre),
                                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    }
  });
  // Read before the click, so the comparison below shows that events were processed during the
  // call itself.
  const int pumpsBefore = gui_->pumps;
  dialog->btnExecute->click();
  // Delivers whatever the call left in the queue; the Escape and the click must have been dropped,
  // so the dialog stays visible afterwards.
  QCoreApplication::processEvents();
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(runningShown);
  EXPECT_GT(cursorDepth, 0);
  EXPECT_GT(gui_->pumps, pumpsBefore);  // the windows repaint during the call
  EXPECT_FALSE(dialog->lblExecuting->isVisible());
  EXPECT_TRUE(dialog->btnExecute->isEnabled());
  EXPECT_EQ(gui_->cursor_depth, 0);
  // The module reports at least the 300 ms that were asked for, which shows the call really
  // waited.
  EXPECT_GE(dialog->tabExportParams->FieldByName(QStringLiteral("ELAPSED"))->Value().toInt(), 300);
  // Once the call is over, Escape closes as before.
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FunctionExecuteTest, TheTabBarsArrowKeysPassOverHiddenTabs) {
  auto dialog = Dialog(QStringLiteral("Z_KV_PRODUCE_ROWS"));  // imports and tables, no exports
  dialog->show();
  QTabBar* bar = dialog->pcMainPages->tabBar();
  ASSERT_EQ(dialog->pcMainPages->currentWidget(), dialog->tsImport);
  // From Import, Right lands on Tables because this module's Export tab is hidden.
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(dialog->pcMainPages->currentWidget(), dialog->tsTables);
  QTest::keyClick(bar, Qt::Key_Left);
  EXPECT_EQ(dialog->pcMainPages->currentWidget(), dialog->tsImport);
}

TEST_F(FunctionExecuteTest, EveryPageIsReachedByItsKeyFromInsideAGrid) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_STRUCT"));  // imports, exports and tables
  dialog->show();
  QApplication::setActiveWindow(dialog.get());
  const struct {
    Qt::Key key;
    QWidget* page;
  } keys[] = {{Qt::Key_T, dialog->tsTables}, {Qt::Key_X, dialog->tsExport}, {Qt::Key_I, dialog->tsImport}};
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
    QWidget* from = QApplication::focusWidget();
    ASSERT_NE(from, nullptr);
    // Each pass needs a grid to hold the focus: the first time it is the grid the dialog focused
    // on showing, later the grid focused at the end of the previous pass.
    ASSERT_TRUE(qobject_cast<QTableView*>(from) != nullptr);  // a grid has the focus
    QTest::keyClick(from, k.key, Qt::AltModifier);
    EXPECT_EQ(dialog->pcMainPages->currentWidget(), k.page);
    // The next key is pressed in a grid of the page now shown.
    dialog->pcMainPages->currentWidget()->findChild<QTableView*>()->setFocus();
  }
}

// Execute by keys alone: Alt+E from inside a grid calls the module and
// leaves the focus where the user types; Tab reaches the button, and Space
// presses it.
TEST_F(FunctionExecuteTest, ExecuteIsPressedByKeysAndReachedByTab) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_TEXT"));
  dialog->show();
  QApplication::setActiveWindow(dialog.get());
  QWidget* grid = QApplication::focusWidget();
  // For a module with imports, the focus starts in the import grid.
  ASSERT_EQ(grid, dialog->dbgImport);
  const auto echo = [&dialog] { return dialog->tabExportParams->FieldByName(QStringLiteral("ECHO"))->AsString(); };
  Type(dialog->tabImportParams, "TEXT", QStringLiteral("by Alt+E"));
  QTest::keyClick(grid, Qt::Key_E, Qt::AltModifier);
  // The button shows itself pressed for a moment before it clicks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return echo() == QStringLiteral("by Alt+E"); }));
  EXPECT_EQ(QApplication::focusWidget(), grid);

  Type(dialog->tabImportParams, "TEXT", QStringLiteral("by Space"));
  dialog->btnOk->setFocus(Qt::TabFocusReason);
  // Shift+Tab from Close must reach Execute, so Execute comes directly before Close in the tab
  // order.
  QTest::keyClick(dialog->btnOk, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), dialog->btnExecute);
  QTest::keyClick(dialog->btnExecute, Qt::Key_Space);
  EXPECT_EQ(echo(), QStringLiteral("by Space"));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
}

TEST_F(FunctionExecuteTest, TheDialogOpensWithTheFocusInTheFirstGrid) {
  // Each module is paired with the grid that should get the focus: the import grid when there are
  // imports, else the export grid, else the first table grid, as the three cases show.
  for (const auto& [name, grid] :
       std::initializer_list<std::pair<const char*, QTableView* (*)(TfrmKavrelFunctionExecuteQM&)>>{
           {"Z_KV_ECHO_TEXT", [](TfrmKavrelFunctionExecuteQM& d) { return static_cast<QTableView*>(d.dbgImport); }},
           {"Z_KV_EXPORTS_ONLY",
            [](TfrmKavrelFunctionExecuteQM& d) { return static_cast<QTableView*>(d.dbgExport); }},
           {"Z_KV_TABLES_ONLY",
            [](TfrmKavrelFunctionExecuteQM& d) { return static_cast<QTableView*>(d.TableGrids.front()); }}}) {
    SCOPED_TRACE(name);
    auto dialog = Dialog(QString::fromLatin1(name));
    dialog->show();
    EXPECT_EQ(dialog->focusWidget(), grid(*dialog));
  }
}

TEST_F(FunctionExecuteTest, RowsTypedIntoATableGridGoToTheModule) {
  // The runner gets the dialog that Execute opens and does the user's keyboard work inside it
  // before answering.
  explorer::ScopedModalRunner runner([](QDialog& d) {
    auto& form = static_cast<TfrmKavrelFunctionExecuteQM&>(d);
    form.show();
    QApplication::setActiveWindow(&form);
    data::DataSetGrid* grid = form.TableGrids.at(0);
    form.pcMainPages->setCurrentWidget(form.tsTables);
    grid->setFocus();
    // Three rows by keyboard: Down in the empty grid, Down on the last row
    // after typing, Insert; then the middle one goes again with Ctrl+Del.
    const auto typeName = [grid](const QString& AText) {
      // Typing always goes to column 1 of the current row; if no line edit opens there, nothing is
      // typed and the count at the end comes out wrong.
      const QModelIndex cell = grid->currentIndex().siblingAtColumn(1);
      grid->setCurrentIndex(cell);
      grid->edit(cell);
      auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
      if (editor == nullptr) return;
      editor->setText(AText);
      QTest::keyClick(editor, Qt::Key_Return);
      // Lets the editor commit and close before the next key reaches the grid.
      QCoreApplication::processEvents();
    };
    QTest::keyClick(grid, Qt::Key_Down);
    typeName(QStringLiteral("FIRST"));
    QTest::keyClick(grid, Qt::Key_Down);
    typeName(QStringLiteral("SECOND"));
    QTest::keyClick(grid, Qt::Key_Insert);
    typeName(QStringLiteral("THIRD"));
    // Row 1, the middle of the three rows, is removed, which leaves the two rows the module is
    // expected to count.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);  // no question: confirmations are off
    form.btnExecute->click();
    EXPECT_EQ(form.tabExportParams->FieldByName(QStringLiteral("COUNT"))->Value().toInt(), 2);
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(TfrmKavrelFunctionExecuteQM::Execute(connection_.get(), QStringLiteral("Z_KV_CONSUME_ROWS"), {}, {},
                                                   false));
  // No question was asked, so Ctrl+Del deleted the row without a confirmation.
  EXPECT_TRUE(gui_->questions.isEmpty());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
}

TEST_F(FunctionExecuteTest, ParameterGridsOfferNoRowCommands) {
  auto dialog = Dialog(QStringLiteral("Z_KV_ECHO_TEXT"));
  dialog->show();
  data::DataSetGrid* grid = dialog->dbgImport;
  grid->setFocus();
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Down, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Insert, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Delete, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    QTest::keyClick(grid, key, modifiers);
  }
  // A parameter grid keeps its single row: Down, Insert and Ctrl+Del neither add nor remove one.
  EXPECT_EQ(grid->model()->rowCount(), 1);
  EXPECT_TRUE(gui_->questions.isEmpty());
  // The menu key still opens the context menu, but the row actions in it are disabled.
  QTest::keyClick(grid, Qt::Key_Menu);
  ASSERT_TRUE(grid->ContextMenu()->isVisible());
  EXPECT_FALSE(grid->AppendRowAction()->isEnabled());
  EXPECT_FALSE(grid->DeleteRowAction()->isEnabled());
  // Hidden again so that the popup does not stay open after the test.
  grid->ContextMenu()->hide();
}

TEST_F(FunctionExecuteTest, ADroppedConnectionUnpreparesAndClosesTheDatasets) {
  auto dialog = Dialog(QStringLiteral("Z_KV_DROP_CONNECTION"));
  dialog->show();
  ASSERT_TRUE(dialog->tabImportParams->Active());
  Type(dialog->tabImportParams, "TEXT", QStringLiteral("typed before the drop"));
  dialog->btnExecute->click();
  ASSERT_EQ(gui_->errors.size(), 1);
  // The drop also leaves the fixture's own connection inactive, not only the dialog's function.
  EXPECT_FALSE(connection_->Active());
  EXPECT_FALSE(dialog->oRFCFunction->Prepared());
  EXPECT_FALSE(dialog->tabImportParams->Active());
  EXPECT_FALSE(dialog->tabExportParams->Active());
  EXPECT_EQ(begins_, ends_);

  // Execute cannot work any more: it is off, and the dialog says why; the
  // grid still shows what was typed, and takes no edits.
  EXPECT_FALSE(dialog->btnExecute->isEnabled());
  EXPECT_TRUE(dialog->lblConnectionClosed->isVisible());
  EXPECT_FALSE(dialog->lblTitleInfo->isVisible());
  const QAbstractItemModel* grid = dialog->dbgImport->model();
  ASSERT_EQ(grid->rowCount(), 1);
  ASSERT_EQ(grid->columnCount(), 1);
  EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("TEXT"));
  EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), QStringLiteral("typed before the drop"));
  // The typed text is still shown, but the cell no longer takes edits.
  EXPECT_FALSE(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable);
  dialog->btnExecute->click();  // a click that still arrives does nothing
  // Still one error: the late click showed nothing new.
  EXPECT_EQ(gui_->errors.size(), 1);
}

// A way of closing the dialog, and what Execute should answer after it.
struct CloseCase {
  const char* name;
  void (*close)(TfrmKavrelFunctionExecuteQM&);
  bool result;
};

class FunctionExecuteClose : public FunctionExecuteTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FunctionExecuteClose, ExecuteAnswersHowTheDialogWasClosed) {
  explorer::ScopedModalRunner runner([](QDialog& d) {
    auto& dialog = static_cast<TfrmKavrelFunctionExecuteQM&>(d);
    dialog.show();
    GetParam().close(dialog);
    // The runner answers with the result the close left on the dialog, so each way of closing
    // decides what Execute returns.
    return dialog.result();
  });
  EXPECT_EQ(TfrmKavrelFunctionExecuteQM::Execute(connection_.get(), QStringLiteral("Z_KV_ECHO_TEXT"),
                                                 [this] { ++begins_; }, [this] { ++ends_; }),
            GetParam().result);
  // No call was made, so the only begin/end pair is the one from setup.
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(ends_, 1);
}

const CloseCase kCloses[] = {
    {"CloseButton", [](auto& d) { d.btnOk->click(); }, true},
    {"Escape", [](auto& d) { d.reject(); }, true},
    {"CloseBox", [](auto& d) { d.close(); }, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, FunctionExecuteClose, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FunctionExecuteTest, ExecuteOnTheFunctionPageOpensTheDialogForItsModuleWithTheNodesWait) {
  auto* node = new TKavrelFunctionNodeQM(QStringLiteral("Z_KV_ECHO_TEXT"), {}, {}, {}, {});
  node->SetParent(alias_.get());
  int depth = 0;
  int deepest = 0;
  // depth counts nested waits and deepest keeps the highest depth reached, so depth 0 with deepest
  // 1 means exactly one wait level was entered and ended.
  node->SetOnBeginWait([&](TKavrelBaseNodeQM*) { deepest = std::max(deepest, ++depth); });
  node->SetOnEndWait([&](TKavrelBaseNodeQM*) { --depth; });
  TfrmKavrelFunctionNodeQM page(node);
  page.LoadData();
  QString title;
  explorer::ScopedModalRunner runner([&](QDialog& d) {
    title = d.windowTitle();
    return static_cast<int>(QDialog::Accepted);
  });
  // The action must be enabled, or the trigger would do nothing and the runner would never see the
  // dialog.
  ASSERT_TRUE(page.acFunctionExecute->isEnabled());
  page.acFunctionExecute->trigger();
  EXPECT_EQ(title, QStringLiteral("Execute RFC Function - Z_KV_ECHO_TEXT"));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(deepest, 1);
}

TEST_F(FunctionExecuteTest, AFailedSetupIsShownAndAnswersFalse) {
  // An unknown module makes setup fail: Execute answers false and one error is shown.
  EXPECT_FALSE(TfrmKavrelFunctionExecuteQM::Execute(connection_.get(), QStringLiteral("Z_KV_NO_SUCH_MODULE"),
                                                    [this] { ++begins_; }, [this] { ++ends_; }));
  EXPECT_EQ(gui_->errors.size(), 1);
  // Even a failed setup ends the wait it began.
  EXPECT_EQ(begins_, 1);
  EXPECT_EQ(ends_, 1);
}

}  // namespace
}  // namespace kavrel::test
namespace kavrel::test {
namespace {

// A value a grid does not take is reported with the column's name as the
// grid shows it, its ABAP type and what it takes, never with the engine's
// or the datasets' internal names (dtBCDQM, ftFloat, "out_len").
TEST_F(FunctionExecuteTest, ValuesAFieldDoesNotTakeAreReportedInPlainWords) {
  // Each case types one text into one column and expects one message. "does not fit" covers a
  // value that is well formed but too long or out of range, such as 13 digits before the point
  // where P(8,3) takes 12, or 300 where INT1 takes 0 to 255. "is not valid here" covers text that
  // is not a number at all, and it adds a sample such as 1234.5.
  const struct {
    const char* function;
    bool inTable;        // the first table's grid, else the import grid
    const char* column;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"Z_KV_ECHO_ALL_TYPES", false, "I_PACKED", "1234567890123",
       "I_PACKED (P(8,3)): '1234567890123' does not fit; it takes a number of at most 12 digits before the decimal point "
       "and 3 after it."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_PACKED", "1234567890123456",
       "I_PACKED (P(8,3)): '1234567890123456' does not fit; it takes a number of at most 12 digits before the decimal "
       "point and 3 after it."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_PACKED", "abc",
       "I_PACKED (P(8,3)): 'abc' is not valid here; it takes a number of at most 12 digits before the decimal point "
       "and 3 after it, written as 1234.5."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_CHAR10", "abcdefghijkl",
       "I_CHAR10 (CHAR(10)): 'abcdefghijkl' does not fit; it takes at most 10 characters."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_NUMC6", "1234567", "I_NUMC6 (NUMC(6)): '1234567' does not fit; it takes at most 6 digits."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_INT4", "seven",
       "I_INT4 (INT4): 'seven' is not valid here; it takes a whole number from -2147483648 to 2147483647, written as 1234."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_INT1", "300", "I_INT1 (INT1): '300' does not fit; it takes a whole number from 0 to 255."},
      {"Z_KV_ECHO_ALL_TYPES", false, "I_STRUCT.CHAR10", "abcdefghijkl",
       "I_STRUCT.CHAR10 (CHAR(10)): 'abcdefghijkl' does not fit; it takes at most 10 characters."},
      {"Z_KV_ECHO_NESTED", false, "PERSON.ADDRESS.ZIP", "1234567",
       "PERSON.ADDRESS.ZIP (NUMC(5)): '1234567' does not fit; it takes at most 5 digits."},
      {"Z_KV_ECHO_STRUCT", true, "PACKED", "1234567890123",
       "PACKED (P(8,3)) in ROWS: '1234567890123' does not fit; it takes a number of at most 12 digits before the "
       "decimal point and 3 after it."},
      {"Z_KV_ECHO_STRUCT", true, "INT1", "300", "INT1 (INT1) in ROWS: '300' does not fit; it takes a whole number from 0 to 255."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " <- " + c.typed);
    // A fresh dialog for each case, so no edit or error from an earlier case carries over.
    auto dialog = Dialog(QString::fromLatin1(c.function));
    QAbstractItemModel* model = dialog->dsImportDataSource;
    // A table grid starts with no rows, so one is appended and posted first to give the case a row
    // 0 to edit.
    if (c.inTable) {
      TKavrelvTableQM* rows = dialog->TableDataSets.at(0);
      rows->Append();
      rows->Post();
      model = dialog->TableGrids.at(0)->model();
    }
    int column = -1;
    for (int i = 0; i < model->columnCount(); ++i) {
      // The column is found by its header text, the name the grid shows, which includes dotted
      // paths into structures such as PERSON.ADDRESS.ZIP.
      if (model->headerData(i, Qt::Horizontal).toString() == QLatin1String(c.column)) column = i;
    }
    ASSERT_GE(column, 0);
    // Cleared so that each case sees only the message its own value caused.
    gui_->errors.clear();
    // As the grid's editor hands the text over.
    EXPECT_FALSE(model->setData(model->index(0, column), QString::fromLatin1(c.typed), Qt::EditRole));
    EXPECT_EQ(gui_->errors, QStringList{QString::fromLatin1(c.shown)});
  }
  // Failures that are no value's keep their own text, and the wording ends
  // with the dialog.
  {
    auto dialog = Dialog(QStringLiteral("Z_KV_RAISE"));
    Type(dialog->tabImportParams, "EXCEPTION", QStringLiteral("NOT_FOUND"));
    gui_->errors.clear();
    dialog->btnExecute->click();
    // Without a MESSAGE, the text ends with a period after the exception's name, where a message
    // would follow a colon, as AnAbapExceptionIsShownAndTheDialogStays shows.
    EXPECT_EQ(gui_->errors, QStringList{QStringLiteral("RFC custom exception 'NOT_FOUND'.")});
  }
  // Outside the dialog, ExceptionMessage gives a placed conversion error's own text unchanged
  // instead of rewording it.
  EXPECT_EQ(gui::ExceptionMessage(std::make_exception_ptr(TKavrelPlacedQM<ConvertError>(
                TKavrelValueFailureQM(TKavrelValuePlaceQM(u"parameter X"), dtBCDQM, 8, 3, u"bad"), u"bad [parameter X]"))),
            QStringLiteral("bad [parameter X]"));
}

}  // namespace
}  // namespace kavrel::test
