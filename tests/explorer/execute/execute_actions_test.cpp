// Every action of the execution dialog and of its grids, against a cell
// that holds a text its field refused: the actions are found by walking
// the dialog's windows (every QAction and its keys, every menu, shortcut,
// button, tab and list), so that one added later is tried too. Each must
// leave the cell, its text, the rows and the page as they are, and show
// the refusal again where it asked for more than the editor's keys. Outside
// that case a row command acts on the row clicked, and after a call the
// keys reach the cell that was current. Built for both character widths.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <iostream>

#include "execute_dialog_test.h"
#include "execute/function_execute_dialog.h"
#include "kavrel/components/dataset_grid.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/platform/format_settings.h"

namespace kavrel::test {
namespace {

// One way to ask for an action, found on the dialog.
struct Attempt {
  QString name;
  std::function<void()> act;
  // A key typed while the editor has the focus, which the editor may take
  // as one of its own, or a disabled action: either may say nothing.
  // Anything else shows the refusal again.
  bool quietAllowed;
};

class ExecuteActionsTest : public ExecuteDialogTest {
 protected:
  // Each character to the widget with the focus, as the keyboard sends it
  // (the first one may open a cell's editor).
  static void Type(const QString& AText) {
    for (const QChar ch : AText) {
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), {});
    }
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  // Types AText into a cell opened by F2 and leaves it by Return.
  static void Fill(data::DataSetGrid& AGrid, int ARow, const QString& AColumn, const QString& AText) {
    AGrid.setCurrentIndex(AGrid.model()->index(ARow, Column(AGrid, AColumn)));
    QTest::keyClick(&AGrid, Qt::Key_F2);
    QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
    Type(AText);
    QTest::keyClick(Focus(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  static QString Text(const data::DataSetGrid& AGrid, int ARow, const QString& AColumn) {
    return AGrid.model()->index(ARow, Column(AGrid, AColumn)).data().toString().trimmed();
  }

  // Z_KV_ECHO_STRUCT on its tables' page, ROWS with the rows r1 and r2 and
  // the focus in the grid.
  data::DataSetGrid* OpenRows(TfrmKavrelFunctionExecuteQM& ADialog) {
    ADialog.Setup(connection_.get(), QStringLiteral("Z_KV_ECHO_STRUCT"), {}, {});
    ADialog.show();
    QApplication::setActiveWindow(&ADialog);
    QTest::keyClick(Focus(), Qt::Key_T, Qt::AltModifier);
    data::DataSetGrid* grid = ADialog.TableGrids.at(0);
    EXPECT_TRUE(grid->isVisible());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    Fill(*grid, 0, QStringLiteral("CHAR10"), QStringLiteral("r1"));
    QTest::keyClick(grid, Qt::Key_Down);
    Fill(*grid, 1, QStringLiteral("CHAR10"), QStringLiteral("r2"));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    return grid;
  }

  // Every way the dialog offers to act, as found on its windows now.
  static std::vector<Attempt> Attempts(TfrmKavrelFunctionExecuteQM& ADialog) {
    std::vector<Attempt> attempts;
    const auto typed = [](const QKeySequence& AKey) {
      return [AKey] {
        for (int i = 0; i < AKey.count(); ++i) {
          const QKeyCombination key = AKey[i];
          QTest::keyClick(Focus(), key.key(), key.keyboardModifiers());
        }
      };
    };
    const auto named = [](const QObject* AObject) {
      QString name = AObject->metaObject()->className();
      if (!AObject->objectName().isEmpty()) name += QLatin1Char(' ') + AObject->objectName();
      return name;
    };
    for (QAction* action : ADialog.findChildren<QAction*>()) {
      // A menu's own action stands for the menu, tried below.
      if (action->menu() != nullptr) continue;
      const QString name = QStringLiteral("action '%1' of %2").arg(action->text(), named(action->parent()));
      // A disabled action does nothing at all, and says nothing.
      attempts.push_back({name + QStringLiteral(" triggered"), [action] { action->trigger(); }, !action->isEnabled()});
      for (const QKeySequence& key : action->shortcuts()) {
        attempts.push_back({name + QStringLiteral(" by ") + key.toString(), typed(key), true});
      }
    }
    for (QShortcut* shortcut : ADialog.findChildren<QShortcut*>()) {
      for (const QKeySequence& key : shortcut->keys()) {
        attempts.push_back({QStringLiteral("shortcut ") + key.toString(), typed(key), true});
      }
    }
    for (QMenu* menu : ADialog.findChildren<QMenu*>()) {
      auto* view = qobject_cast<QAbstractItemView*>(menu->parentWidget());
      if (view == nullptr || !view->isVisible()) continue;
      const QString name = QStringLiteral("menu of ") + named(view);
      // A right click on a cell of another row.
      attempts.push_back({name + QStringLiteral(" by a right click on another row"), [view] {
                            const QModelIndex current = view->currentIndex();
                            const QModelIndex other =
                                view->model()->index(current.row() == 0 ? 1 : 0, current.column() == 0 ? 1 : 0);
                            const QPoint at = view->visualRect(other).center();
                            QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
                            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                            QApplication::sendEvent(view->viewport(), &event);
                            QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
                          },
                          false});
      attempts.push_back({name + QStringLiteral(" by Shift+F10"), typed(QKeySequence(Qt::SHIFT | Qt::Key_F10)), true});
      attempts.push_back({name + QStringLiteral(" by the Menu key"), typed(QKeySequence(Qt::Key_Menu)), true});
    }
    for (QAbstractButton* button : ADialog.findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      const QString name = QStringLiteral("button '%1' (%2)").arg(button->text(), named(button));
      attempts.push_back({name + QStringLiteral(" clicked"),
                          [button] { QTest::mouseClick(button, Qt::LeftButton); }, false});
      const QKeySequence key = QKeySequence::mnemonic(button->text());
      // Its mnemonic clicks it (as a shown click): not one of the editor's keys.
      if (!key.isEmpty()) attempts.push_back({name + QStringLiteral(" by ") + key.toString(), typed(key), false});
    }
    for (QTabBar* bar : ADialog.findChildren<QTabBar*>()) {
      for (int i = 0; i < bar->count(); ++i) {
        if (i == bar->currentIndex() || !bar->isTabVisible(i) || !bar->isTabEnabled(i)) continue;
        const QString name = QStringLiteral("tab '%1'").arg(bar->tabText(i));
        attempts.push_back({name + QStringLiteral(" clicked"), [bar, i] {
                              QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                            },
                            false});
        const QKeySequence key = QKeySequence::mnemonic(bar->tabText(i));
        if (!key.isEmpty()) attempts.push_back({name + QStringLiteral(" by ") + key.toString(), typed(key), false});
      }
    }
    for (QLabel* label : ADialog.findChildren<QLabel*>()) {
      const QKeySequence key = QKeySequence::mnemonic(label->text());
      if (label->buddy() != nullptr && !key.isEmpty()) {
        attempts.push_back({QStringLiteral("label '%1' by %2").arg(label->text(), key.toString()), typed(key), false});
      }
    }
    // Lists that choose what a page shows.
    for (QListWidget* list : ADialog.findChildren<QListWidget*>()) {
      if (!list->isVisible()) continue;
      for (int i = 0; i < list->count(); ++i) {
        if (i == list->currentRow()) continue;
        const QString name = QStringLiteral("item '%1' of %2 clicked").arg(list->item(i)->text(), named(list));
        attempts.push_back({name, [list, i] {
                              QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                list->visualItemRect(list->item(i)).center());
                            },
                            false});
      }
    }
    return attempts;
  }

  // 1.2345 in row 1's PACKED (P(8,3)) of ROWS, refused once by Tab, in a
  // dialog of its own; then the attempt AIndex of those found there. AFound:
  // the names of all of them.
  void TryAttempt(std::size_t AIndex, QStringList& AFound) {
    const QString typed = QStringLiteral("1.2345");
    messages_.errors.clear();
    messages_.questions.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    data::DataSetGrid* grid = OpenRows(dialog);
    const QModelIndex cell = grid->model()->index(0, Column(*grid, QStringLiteral("PACKED")));
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_F2);
    const QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(typed);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.errors.size(), 1) << messages_.errors.join('\n').toStdString();
    const QString refusal = messages_.errors.front();
    ASSERT_EQ(Focus(), editor.data());

    const std::vector<Attempt> attempts = Attempts(dialog);
    AFound.clear();
    for (const Attempt& attempt : attempts) AFound << attempt.name;
    ASSERT_LT(AIndex, attempts.size());
    const Attempt& attempt = attempts[AIndex];
    SCOPED_TRACE(attempt.name.toStdString());
    // The keys of the editor's own act at the end of the text.
    QTest::keyClick(editor, Qt::Key_End);
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    attempt.act();
    // A button's mnemonic clicks it a moment later.
    if (!attempt.quietAllowed) static_cast<void>(QTest::qWaitFor([&] { return messages_.errors.size() > 1; }, 1000));
    QCoreApplication::processEvents();

    if (QWidget* popup = QApplication::activePopupWidget()) {
      EXPECT_FALSE(dialog.isAncestorOf(popup) || popup->parentWidget() == grid) << "a menu opened";
      popup->close();
    }
    for (QMenu* menu : dialog.findChildren<QMenu*>()) EXPECT_FALSE(menu->isVisible()) << "a menu opened";
    if (attempt.quietAllowed) {
      EXPECT_LE(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    } else {
      EXPECT_EQ(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    }
    for (const QString& shown : messages_.errors) EXPECT_EQ(shown, refusal);
    EXPECT_TRUE(messages_.questions.isEmpty()) << messages_.questions.join('\n').toStdString();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog closed";
    EXPECT_TRUE(dialog.lblExecTime->isHidden()) << "the module was called";
    EXPECT_EQ(dialog.pcMainPages->currentWidget(), dialog.tsTables);
    EXPECT_EQ(dialog.lvTables->currentRow(), 0);
    EXPECT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Text(*grid, 0, QStringLiteral("CHAR10")), QStringLiteral("r1"));
    EXPECT_EQ(Text(*grid, 1, QStringLiteral("CHAR10")), QStringLiteral("r2"));
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), selected);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->indexWidget(cell), editor.data());
    EXPECT_EQ(editor->text(), typed);
    EXPECT_EQ(Focus(), editor.data());
  }
};

// The set-up, and each action found on the dialog tried against it.
TEST_F(ExecuteActionsTest, EveryActionIsHeldWhileACellHoldsARefusedText) {
  QStringList found;
  TryAttempt(0, found);
  for (qsizetype i = 1; i < found.size(); ++i) {
    QStringList again;
    TryAttempt(static_cast<std::size_t>(i), again);
    EXPECT_EQ(again, found);
  }
  // What was tried, for whoever adds an action.
  std::cout << "[ actions  ] " << found.join(QStringLiteral("\n[ actions  ] ")).toStdString() << '\n';
  EXPECT_GE(found.size(), 10);
}

// Without a refused text, the grid's menu acts on the row right-clicked,
// and the question names the row it deletes.
TEST_F(ExecuteActionsTest, TheMenuActsOnTheRowClicked) {
  TfrmKavrelFunctionExecuteQM dialog;
  data::DataSetGrid* grid = OpenRows(dialog);
  const int char10 = Column(*grid, QStringLiteral("CHAR10"));
  grid->setCurrentIndex(grid->model()->index(0, char10));
  const auto rightClick = [&](int ARow) {
    const QPoint at = grid->visualRect(grid->model()->index(ARow, char10)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(grid->ContextMenu()->isVisible());
  };
  messages_.questions.clear();
  messages_.answers = {gui::Answer::Ok};
  rightClick(1);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  QTest::keyClick(grid->ContextMenu(), Qt::Key_D);  // "&Delete Row"
  QCoreApplication::processEvents();
  ASSERT_EQ(messages_.questions.size(), 1);
  EXPECT_TRUE(messages_.questions.front().startsWith(
      QStringLiteral("Confirm|Delete record?\n\nRow 2 of ROWS: CHAR10 r2")))
      << messages_.questions.front().toStdString();
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(Text(*grid, 0, QStringLiteral("CHAR10")), QStringLiteral("r1"));

  // Appended after the last row, whichever was clicked; then the first row
  // by Ctrl+Del, named as well.
  rightClick(0);
  QTest::keyClick(grid->ContextMenu(), Qt::Key_A);  // "&Append Row"
  QCoreApplication::processEvents();
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  grid->setCurrentIndex(grid->model()->index(0, char10));
  QApplication::setActiveWindow(&dialog);
  grid->setFocus();
  messages_.answers = {gui::Answer::Cancel};
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(messages_.questions.size(), 2);
  EXPECT_TRUE(messages_.questions.back().startsWith(
      QStringLiteral("Confirm|Delete record?\n\nRow 1 of ROWS: CHAR10 r1")))
      << messages_.questions.back().toStdString();
  EXPECT_EQ(grid->model()->rowCount(), 2);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('\n').toStdString();
}

// A cell clicked and typed in, then Execute (Alt+E or a click): after the
// call that cell is current again, and the keys typed next reach it.
TEST_F(ExecuteActionsTest, TheKeysAfterExecuteReachTheCellThatWasCurrent) {
  struct KeysCase {
    const char* name;
    const char* function;
    bool inTable;
    const char* column;
    bool byKey;  // Alt+E, else a click on Execute
    bool fails = false;  // the call fails (its message shown)
  };
  const std::vector<KeysCase> cases = {
      {"import, Alt+E", "Z_KV_ECHO_ALL_TYPES", false, "I_CHAR10", true},
      {"import, a click", "Z_KV_ECHO_ALL_TYPES", false, "I_CHAR10", false},
      {"table, Alt+E", "Z_KV_ECHO_STRUCT", true, "CHAR10", true},
      {"table, a click", "Z_KV_ECHO_STRUCT", true, "CHAR10", false},
      {"a failed call, Alt+E", "Z_KV_RAISE", false, "EXCEPTION", true, true},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.errors.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    data::DataSetGrid* grid = dialog.dbgImport;
    if (c.inTable) {
      grid = OpenRows(dialog);
    } else {
      dialog.Setup(connection_.get(), QString::fromLatin1(c.function), {}, {});
      dialog.show();
      QApplication::setActiveWindow(&dialog);
    }
    const QModelIndex cell = grid->model()->index(0, Column(*grid, QString::fromLatin1(c.column)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->currentIndex(), cell);
    Type(QStringLiteral("xy2"));
    ASSERT_NE(grid->indexWidget(cell), nullptr) << "typing opens the cell's editor";
    if (c.byKey) {
      QTest::keyClick(Focus(), Qt::Key_E, Qt::AltModifier);
    } else {
      QTest::mouseClick(dialog.btnExecute, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.lblExecTime->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages_.errors.size(), c.fails ? 1 : 0) << messages_.errors.join('\n').toStdString();
    // The module got the text, and the cell is current with the focus.
    EXPECT_EQ(Text(*grid, 0, QString::fromLatin1(c.column)).toLower(), QStringLiteral("xy2"));
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_EQ(Focus(), grid);
    Type(QStringLiteral("ab"));
    QWidget* editor = grid->indexWidget(cell);
    ASSERT_NE(editor, nullptr) << "the keys went nowhere";
    EXPECT_EQ(Focus(), editor);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("ab"));
    // Tab goes on to the next cell, not to the tabs.
    QTest::keyClick(Focus(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(*grid, 0, QString::fromLatin1(c.column)).toLower(), QStringLiteral("ab"));
    EXPECT_EQ(grid->currentIndex(), cell.siblingAtColumn(cell.column() + 1));
    EXPECT_TRUE(Focus() == grid || grid->isAncestorOf(Focus()));
  }
}

}  // namespace
}  // namespace kavrel::test
