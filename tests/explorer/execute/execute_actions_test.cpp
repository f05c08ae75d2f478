// Every action of the execution dialog and of its grids, against a cell
// that holds a text its field refused: the actions are found by walking
// the dialog's windows (every QAction and its keys, every shortcut, button,
// tab, label and list, and every place the mouse reaches: a click, a right
// click and the wheel on each, the headers and the corner button among
// them), with Escape on the dialog and its close box, and every key of the
// keyboard (with Shift, Ctrl, Alt), each as the platform sends it. Each
// must leave the cell, its text, the rows and the page as they are and show
// the refusal again once, unless it is one of the editor's own (typing,
// moving in the text, Escape in the cell). Outside that case a row command
// acts on the row clicked, and after a call the keys reach the cell that
// was current. Built for both character widths.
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
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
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
  // A disabled action, or the mouse on the editor itself: either may say
  // nothing. Anything else shows the refusal again.
  bool quietAllowed;
};

// A right click as the platform gives it: the press, the context menu it
// asks for, the release.
void RightClick(QWidget* AWidget, const QPoint& AAt) {
  QTest::mousePress(AWidget, Qt::RightButton, {}, AAt);
  QContextMenuEvent event(QContextMenuEvent::Mouse, AAt, AWidget->mapToGlobal(AAt));
  QApplication::sendEvent(AWidget, &event);
  QTest::mouseRelease(AWidget, Qt::RightButton, {}, AAt);
}

// The wheel turned one step down over AWidget, through its window.
void Wheel(QWidget* AWidget, const QPoint& AAt) {
  QWindow* window = AWidget->window()->windowHandle();
  const QPoint inWindow = AWidget->mapTo(AWidget->window(), AAt);
  QWheelEvent event(inWindow, AWidget->mapToGlobal(AAt), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(window, &event);
}

// A key as the platform sends it to the window with the focus: the Menu
// key asks for a context menu first (the keyboard's), then comes the key.
void PlatformKey(QWidget* AFocus, QKeyCombination AKey) {
  if (AKey.key() == Qt::Key_Menu) {
    QWindow* window = AFocus->window()->windowHandle();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0), AFocus->mapToGlobal(QPoint(0, 0)),
                           AKey.keyboardModifiers());
    QApplication::sendEvent(window, &menu);
  }
  QTest::keyClick(AFocus, AKey.key(), AKey.keyboardModifiers());
}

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
  static std::vector<Attempt> Attempts(TfrmKavrelFunctionExecuteQM& ADialog, const QWidget* AEditor) {
    std::vector<Attempt> attempts;
    const auto typed = [](const QKeySequence& AKey) {
      return [AKey] {
        for (int i = 0; i < AKey.count(); ++i) PlatformKey(Focus(), AKey[i]);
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
        attempts.push_back({name + QStringLiteral(" by ") + key.toString(), typed(key), false});
      }
    }
    for (QShortcut* shortcut : ADialog.findChildren<QShortcut*>()) {
      for (const QKeySequence& key : shortcut->keys()) {
        attempts.push_back({QStringLiteral("shortcut ") + key.toString(), typed(key), false});
      }
    }
    // Every place the mouse reaches: each widget that is itself under its
    // centre (a leaf there: a grid's cells, its headers and corner button,
    // the editor, a tab bar, a list, a button, a label). On a grid's cells
    // the place is a cell of another row.
    QList<QWidget*> widgets = ADialog.findChildren<QWidget*>();
    widgets.push_back(&ADialog);
    for (QWidget* widget : widgets) {
      if (!widget->isVisible() || widget->isWindow() != (widget == &ADialog) || widget->rect().isEmpty()) continue;
      if (widget->childAt(widget->rect().center()) != nullptr) continue;
      QPoint at = widget->rect().center();
      if (auto* view = qobject_cast<QTableView*>(widget->parentWidget());
          view != nullptr && widget == view->viewport() && view->model() != nullptr &&
          view->model()->rowCount() > 1 && view->model()->columnCount() > 1) {
        const QModelIndex current = view->currentIndex();
        at = view->visualRect(view->model()->index(current.row() == 0 ? 1 : 0, current.column() == 0 ? 1 : 0))
                 .center();
      }
      const bool editor = widget == AEditor;
      const QString name = widget == &ADialog ? QStringLiteral("the dialog")
                           : QStringLiteral("the place %1 in %2").arg(named(widget), named(widget->parentWidget()));
      // A button's click is tried with the buttons.
      if (qobject_cast<QAbstractButton*>(widget) == nullptr) {
        attempts.push_back({name + QStringLiteral(" clicked"),
                            [widget, at] { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }, editor});
      }
      attempts.push_back({name + QStringLiteral(" right-clicked"), [widget, at] { RightClick(widget, at); }, false});
      attempts.push_back({name + QStringLiteral(" under the wheel"), [widget, at] { Wheel(widget, at); }, editor});
    }
    attempts.push_back({QStringLiteral("Escape on the dialog"),
                        [&ADialog] { QTest::keyClick(&ADialog, Qt::Key_Escape); }, false});
    attempts.push_back({QStringLiteral("the close box"), [&ADialog] { ADialog.windowHandle()->close(); }, false});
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

  // What a refused cell holds: its text, the message that refused it.
  struct RefusedCell {
    data::DataSetGrid* grid = nullptr;
    QModelIndex cell;
    QPointer<QLineEdit> editor;
    QString refusal;
  };
  static QString Typed() { return QStringLiteral("1.2345"); }

  // 1.2345 in row 1's PACKED (P(8,3)) of ROWS, refused by Tab with one
  // message; the cursor at the end of the text.
  void Refuse(TfrmKavrelFunctionExecuteQM& ADialog, RefusedCell& ARefused) {
    if (ARefused.grid == nullptr) ARefused.grid = OpenRows(ADialog);
    data::DataSetGrid* grid = ARefused.grid;
    ARefused.cell = grid->model()->index(0, Column(*grid, QStringLiteral("PACKED")));
    grid->setCurrentIndex(ARefused.cell);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    ARefused.editor = qobject_cast<QLineEdit*>(Focus());
    ASSERT_NE(ARefused.editor, nullptr);
    QTest::keyClick(ARefused.editor, Qt::Key_A, Qt::ControlModifier);
    Type(Typed());
    const qsizetype before = messages_.errors.size();
    QTest::keyClick(ARefused.editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.errors.size(), before + 1) << messages_.errors.join('\n').toStdString();
    ARefused.refusal = messages_.errors.back();
    ASSERT_EQ(Focus(), ARefused.editor.data());
    QTest::keyClick(ARefused.editor, Qt::Key_End);
  }

  // Runs AAct and closes a menu it opens (the editor's own runs a loop of
  // its own until then); true when one opened.
  static bool MenuOpenedBy(const std::function<void()>& AAct) {
    bool opened = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = true;
        popup->close();
      }
    });
    closer.start();
    AAct();
    QCoreApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
    return opened;
  }

  // The dialog as the refusal left it: no module called, the page, the
  // rows, the current cell and its selection, and, unless AEdited, the
  // editor with the text and the focus.
  void ExpectKept(TfrmKavrelFunctionExecuteQM& ADialog, const RefusedCell& ARefused,
                  const QModelIndexList& ASelected, bool AEdited = false) {
    data::DataSetGrid* grid = ARefused.grid;
    for (QMenu* menu : ADialog.findChildren<QMenu*>()) EXPECT_FALSE(menu->isVisible()) << "a menu opened";
    EXPECT_TRUE(messages_.questions.isEmpty()) << messages_.questions.join('\n').toStdString();
    EXPECT_TRUE(ADialog.isVisible()) << "the dialog closed";
    EXPECT_TRUE(ADialog.lblExecTime->isHidden()) << "the module was called";
    EXPECT_EQ(ADialog.pcMainPages->currentWidget(), ADialog.tsTables);
    EXPECT_EQ(ADialog.lvTables->currentRow(), 0);
    EXPECT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Text(*grid, 0, QStringLiteral("CHAR10")), QStringLiteral("r1"));
    EXPECT_EQ(Text(*grid, 1, QStringLiteral("CHAR10")), QStringLiteral("r2"));
    EXPECT_EQ(grid->currentIndex(), ARefused.cell);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), ASelected);
    if (AEdited) return;
    ASSERT_NE(ARefused.editor, nullptr);
    EXPECT_EQ(grid->indexWidget(ARefused.cell), ARefused.editor.data());
    EXPECT_EQ(ARefused.editor->text(), Typed());
    EXPECT_EQ(Focus(), ARefused.editor.data());
  }

  // A refused cell in a dialog of its own; then the attempt AIndex of
  // those found there. AFound: the names of all of them.
  void TryAttempt(std::size_t AIndex, QStringList& AFound) {
    messages_.errors.clear();
    messages_.questions.clear();
    TfrmKavrelFunctionExecuteQM dialog;
    RefusedCell refused;
    Refuse(dialog, refused);
    if (HasFatalFailure()) return;

    const std::vector<Attempt> attempts = Attempts(dialog, refused.editor);
    AFound.clear();
    for (const Attempt& attempt : attempts) AFound << attempt.name;
    ASSERT_LT(AIndex, attempts.size());
    const Attempt& attempt = attempts[AIndex];
    SCOPED_TRACE(attempt.name.toStdString());
    const QModelIndexList selected = refused.grid->selectionModel()->selectedIndexes();
    EXPECT_FALSE(MenuOpenedBy([&] {
      attempt.act();
      // A button's mnemonic clicks it a moment later; a quiet attempt has
      // no message to wait for.
      if (!attempt.quietAllowed) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages_.errors.size() > 1; }, 1000)) << "no refusal shown";
      }
    })) << "a menu opened";
    if (attempt.quietAllowed) {
      EXPECT_LE(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    } else {
      EXPECT_EQ(messages_.errors.size(), 2) << messages_.errors.join('\n').toStdString();
    }
    for (const QString& shown : messages_.errors) EXPECT_EQ(shown, refused.refusal);
    ExpectKept(dialog, refused, selected);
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

// Every key of the keyboard, alone and with Shift, Ctrl or Alt, typed as
// the platform sends it into a cell that holds a refused text: the
// editor's own says nothing and leaves the cell, the rows and the page as
// they are (it may change the text, Escape gives it up); any other is held,
// with the refusal once, and the text stays. The keys docs/explorer.md
// names are checked each way.
TEST_F(ExecuteActionsTest, EveryKeyIsTheEditorsOrHeld) {
  std::vector<Qt::Key> plain;
  for (int key = Qt::Key_Escape; key <= Qt::Key_Clear; ++key) plain.push_back(static_cast<Qt::Key>(key));
  for (int key = Qt::Key_Home; key <= Qt::Key_PageDown; ++key) plain.push_back(static_cast<Qt::Key>(key));
  for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) plain.push_back(static_cast<Qt::Key>(key));
  for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) plain.push_back(static_cast<Qt::Key>(key));
  plain.push_back(Qt::Key_Menu);
  plain.push_back(Qt::Key_Space);
  const std::vector<Qt::KeyboardModifiers> modifiers = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                        Qt::AltModifier};
  const auto nameOf = [](QKeyCombination AKey) { return QKeySequence(AKey).toString(); };

  messages_.errors.clear();
  messages_.questions.clear();
  TfrmKavrelFunctionExecuteQM dialog;
  RefusedCell refused;
  Refuse(dialog, refused);
  ASSERT_FALSE(HasFatalFailure());
  const QModelIndexList selected = refused.grid->selectionModel()->selectedIndexes();
  QStringList editors;
  QStringList held;
  for (const Qt::Key key : plain) {
    for (const Qt::KeyboardModifiers mods : modifiers) {
      const QKeyCombination combination(mods, key);
      const QString name = nameOf(combination);
      SCOPED_TRACE(name.toStdString());
      const qsizetype before = messages_.errors.size();
      EXPECT_FALSE(MenuOpenedBy([&] { PlatformKey(Focus(), combination); })) << "a menu opened";
      const bool shown = messages_.errors.size() > before;
      EXPECT_LE(messages_.errors.size(), before + 1) << messages_.errors.join('\n').toStdString();
      if (shown) {
        EXPECT_EQ(messages_.errors.back(), refused.refusal);
      }
      const bool closed = refused.editor == nullptr || refused.grid->indexWidget(refused.cell) != refused.editor;
      const bool edited = closed || refused.editor->text() != Typed();
      // A key that shows the refusal leaves the text alone; the editor's
      // own say nothing.
      EXPECT_FALSE(shown && edited) << "held, and the text changed";
      (shown ? held : editors) << name;
      ExpectKept(dialog, refused, selected, edited);
      // The refused text again, the cursor at its end.
      if (closed) {
        Refuse(dialog, refused);
        ASSERT_FALSE(HasFatalFailure());
      } else if (edited) {
        refused.editor->setText(Typed());
      }
      if (Focus() != refused.editor.data()) refused.editor->setFocus();
      QTest::keyClick(refused.editor, Qt::Key_End);
    }
  }
  // Those docs/explorer.md names, each way.
  for (const char* key : {"Ins", "Ctrl+Del", "Menu", "Shift+F10", "Up", "Down", "PgUp", "PgDown", "Ctrl+Tab",
                          "Alt+T", "Alt+E", "Alt+C", "F2"}) {
    EXPECT_TRUE(held.contains(QString::fromLatin1(key))) << key << " is not held";
  }
  for (const char* key : {"A", "Shift+A", "Backspace", "Del", "Left", "Shift+Home", "Ctrl+A", "Ctrl+V", "Esc"}) {
    EXPECT_TRUE(editors.contains(QString::fromLatin1(key))) << key << " is not the editor's";
  }
  std::cout << "[ editor's ] " << editors.join(QStringLiteral(" ")).toStdString() << '\n';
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
