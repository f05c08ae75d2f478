// The main window's tree over the demo system, offscreen: tree items, nodes
// and pages going away together (options changes, a dropped connection,
// reopening the file), the selection staying with the page, reading an
// unreadable file, and the tree's context menu by keyboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "../explorer_test_env.h"
#include "execute/function_execute_dialog.h"
#include "kavrel/core/environment.h"
#include "kavrel/qmfKavrelLogin.h"
#include "nodes/alias_node.h"
#include "nodes/alias_page.h"
#include "nodes/base_page.h"
#include "nodes/function_page.h"
#include "nodes/root_node.h"
#include "nodes/root_page.h"
#include "options/explorer_options.h"
#include "options/options_dialog.h"
#include "rfcsim/control.h"
#include "scripted_gui.h"
#include "shell/explorer_tree.h"
#include "shell/main_window.h"
#include "shell/modal.h"

namespace kavrel {
namespace {

using test::ExplorerTestEnv;

// The alias of examples/demo-aliases.ini.
const std::string kDemoAliases = "[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=001\nUSER=DEMO\nLANG=EN\n";

// Each test builds the window through StartWith from an alias file written into the test
// environment. The window_ member is reset in TearDown, so each test starts with a new window.
class MainWindowTreeTest : public ::testing::Test {
 protected:
  // Points the library search path at test::StandInDir() and resets the RFC simulator, so no
  // connection or simulator state carries over from an earlier test.
  void SetUp() override {
    test::UseLibraryPath(test::StandInDir());
    RfcSimReset();
  }
  // The window is destroyed first, then objects it queued for deferred deletion are flushed, and
  // only then is the simulator reset, so everything the window's teardown closes happens before
  // the reset.
  void TearDown() override {
    window_.reset();
    ExplorerTestEnv::FlushDeferredDeletes();
    RfcSimReset();
  }

  // Writes text to a file of that name in the test environment and returns the file's path as a
  // QString.
  QString File(const std::string& name, const std::string& text) {
    return QString::fromStdString(env_.WriteFile(name, text).string());
  }
  // The configuration file name is written before the window is constructed, so the new window
  // starts on that file.
  void StartWith(const QString& file) {
    TKavrelEnvironmentQM::WriteCfgFileName(file.toStdU16String());
    window_ = std::make_unique<TfrmKavrelExplorerQM>();
  }
  // Filters and mode as the registry holds them at start.
  void Filters(const std::string& group, const std::string& function, bool groups) {
    // Builds registry text for the explorer key, for example Filters("ZKV*", "*", true) gives
    // GrpMask "ZKV*", FuncMask "*" and AllowFunctionGroups dword:00000001 (seven zeros plus the
    // flag digit).
    env_.UserKey(test::kExplorerKey, "\"GrpMask\"=\"" + group + "\"\n\"FuncMask\"=\"" + function +
                                         "\"\n\"AllowFunctionGroups\"=dword:0000000" + (groups ? "1" : "0") + "\n");
  }

  QTreeWidget* Tree() const { return window_->Tree(); }
  QTreeWidgetItem* RootItem() const { return Tree()->topLevelItem(0); }
  // Linear search of direct children by column-0 text. A null parent or no match gives nullptr, so
  // chained lookups of a missing item yield nullptr.
  static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i) {
      if (parent->child(i)->text(0) == text) return parent->child(i);
    }
    return nullptr;
  }
  // Selects an item and expands it with the keyboard, as a user does.
  QTreeWidgetItem* Open(QTreeWidgetItem* item) {
    // Key_Right on the current item expands it. EXPECT rather than ASSERT lets the test go on,
    // with the item's text in the failure message.
    Tree()->setCurrentItem(item);
    QTest::keyClick(Tree(), Qt::Key_Right);
    EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
    return item;
  }
  // Demo connected (the password typed into the login dialog) and its
  // function list expanded.
  QTreeWidgetItem* OpenFunctionList() {
    // The login answer is queued before Demo is expanded, because expanding it is what opens the
    // login dialog.
    test::AnswerDemoLogin();
    QTreeWidgetItem* demo = Open(Child(RootItem(), QStringLiteral("Demo")));
    return Open(Child(demo, QStringLiteral("RFC Function List")));
  }
  // The page shows the current item's node.
  void ExpectPageOfCurrent(const QString& title) {
    // ASSERT stops the check before a null current item or page would be dereferenced.
    ASSERT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(Tree()->currentItem()->text(0), title);
    ASSERT_NE(window_->Page(), nullptr);
    // The page must show the node behind the current item, and the selection must be exactly that
    // one item.
    EXPECT_EQ(window_->Page()->ObjectNode(), TfrmKavrelExplorerQM::NodeOf(Tree()->currentItem()));
    EXPECT_EQ(Tree()->selectedItems(), QList<QTreeWidgetItem*>{Tree()->currentItem()});
  }

  ExplorerTestEnv env_;
  test::ScopedGui gui_;
  std::unique_ptr<TfrmKavrelExplorerQM> window_;
};

// A filter change closes the open list under the selection (one of its
// functions, or the list itself); the list opens again with the new filter.
TEST_F(MainWindowTreeTest, AFilterChangeClosesTheListUnderTheSelectionAndItOpensAgain) {
  // Case: selected is the item chosen before the change, filter is typed into the options dialog,
  // and listedAfter must appear once the list is reopened. For example, RFC_READ_TABLE with "*"
  // must then list Z_KV_ECHO_ALL_TYPES.
  struct Case {
    QString selected;
    QString filter;
    QString listedAfter;
  };
  const Case cases[] = {
      {QStringLiteral("RFC_READ_TABLE"), QStringLiteral("*"), QStringLiteral("Z_KV_ECHO_ALL_TYPES")},
      {QStringLiteral("RFC Function List"), QStringLiteral("RFC_R*"), QStringLiteral("RFC_READ_TABLE")},
  };
  StartWith(File("aliases.ini", kDemoAliases));
  QTreeWidgetItem* list = OpenFunctionList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.toStdString());
    // The list itself is chosen when the case names it, otherwise one of its children.
    Tree()->setCurrentItem(c.selected == list->text(0) ? list : Child(list, c.selected));
    ASSERT_EQ(Tree()->currentItem()->text(0), c.selected);
    // The runner answers the options dialog when it opens: it types the function filter, presses
    // OK and returns the dialog's result to the caller.
    explorer::ScopedModalRunner runner([&c](QDialog& d) {
      auto& dialog = static_cast<TfrmKavrelExplorerOptionsQM&>(d);
      dialog.edtFuncFilter->setText(c.filter);
      dialog.btnOk->click();
      return dialog.result();
    });
    window_->actToolsOptions->trigger();
    // Flushes deferred deletions so removed items and pages are really gone before the checks.
    ExplorerTestEnv::FlushDeferredDeletes();

    EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
    // The new filter must have been stored under FuncMask in the user registry.
    EXPECT_NE(env_.UserRegistry().find("\"FuncMask\"=\"" + c.filter.toStdString() + "\""), std::string::npos)
        << env_.UserRegistry();
    // The list is emptied and collapsed, and the selection and page move to the list itself.
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_FALSE(list->isExpanded());
    ExpectPageOfCurrent(QStringLiteral("RFC Function List"));

    Open(list);
    EXPECT_NE(Child(list, c.listedAfter), nullptr);
  }
}

TEST_F(MainWindowTreeTest, ADroppedConnectionClosesTheAliasUnderTheSelectedFunction) {
  // Function groups are allowed and the group mask is ZKV*, so ZKV_SAMPLES appears under the
  // function list.
  Filters("ZKV*", "*", true);
  StartWith(File("aliases.ini", kDemoAliases));
  QTreeWidgetItem* group = Open(Child(OpenFunctionList(), QStringLiteral("ZKV_SAMPLES")));
  Tree()->setCurrentItem(Child(group, QStringLiteral("Z_KV_DROP_CONNECTION")));
  auto* page = qobject_cast<TfrmKavrelFunctionNodeQM*>(window_->Page());
  ASSERT_NE(page, nullptr);
  {
    // The runner presses Execute in the execute dialog and then closes it as Accepted.
    explorer::ScopedModalRunner runner([](QDialog& d) {
      static_cast<TfrmKavrelFunctionExecuteQM&>(d).btnExecute->click();
      return int(QDialog::Accepted);  // Close
    });
    page->btnExecute->click();
  }
  // Exactly one error is shown, and it names C_RFC_CLOSED.
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("C_RFC_CLOSED"))) << gui_->errors[0].toStdString();

  // The file holds only the Demo alias, so node 0 is Demo.
  auto* alias = static_cast<TKavrelAliasNodeQM*>(window_->RootNode()->GetNode(0));
  QElapsedTimer waited;
  waited.start();
  // Processes events in waits of at most 50 ms until the alias no longer has a drop pending,
  // giving up after 10 seconds.
  while (alias->DropPending() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  ExplorerTestEnv::FlushDeferredDeletes();
  // The alias is inactive, its item is emptied, the selection and page are on Demo, and no
  // simulator connection is left open.
  EXPECT_FALSE(alias->Active());
  QTreeWidgetItem* demo = Child(RootItem(), QStringLiteral("Demo"));
  EXPECT_EQ(demo->childCount(), 0);
  ExpectPageOfCurrent(QStringLiteral("Demo"));
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
}

TEST_F(MainWindowTreeTest, ReopeningTheFileUnderASelectedFunctionOfAGroup) {
  // The function mask Z_KV_E* keeps Z_KV_ECHO_ALL_TYPES in the group.
  Filters("ZKV*", "Z_KV_E*", true);
  const QString file = File("aliases.ini", kDemoAliases);
  StartWith(file);
  QTreeWidgetItem* group = Open(Child(OpenFunctionList(), QStringLiteral("ZKV_SAMPLES")));
  Tree()->setCurrentItem(Child(group, QStringLiteral("Z_KV_ECHO_ALL_TYPES")));
  ASSERT_NE(qobject_cast<TfrmKavrelFunctionNodeQM*>(window_->Page()), nullptr);

  // The open dialog is answered with the same file, so the file is reopened.
  gui_->file_names.push_back(file);
  window_->actFileOpen->trigger();
  ExplorerTestEnv::FlushDeferredDeletes();

  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  // Only the file selection dialog may appear; in particular, no login dialog.
  EXPECT_EQ(gui_->dialogs, QStringList{QStringLiteral("Select Connection Alias Storage File")});
  QTreeWidgetItem* demo = Child(RootItem(), QStringLiteral("Demo"));
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->childCount(), 0);
  // After the reload the selection is the root item, whose text is the file path, and Demo has no
  // children.
  ExpectPageOfCurrent(file);
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
}

// An edit the alias refuses (an empty name) keeps the selection where the
// page is, with one message, whether the mouse or the keyboard moves on.
TEST_F(MainWindowTreeTest, ARefusedPageEditKeepsTheSelectionWithThePage) {
  // The window is shown and made active because the mouse click and the focus on edtName need a
  // real active window.
  StartWith(File("aliases.ini", "[A]\nTYPE=3\n[B]\nTYPE=3\n"));
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTreeWidgetItem* a = Child(RootItem(), QStringLiteral("A"));
  QTreeWidgetItem* b = Child(RootItem(), QStringLiteral("B"));
  // Two ways to leave B for A: a mouse click at the centre of A's row, and Up from B.
  const std::function<void()> moves[] = {
      [&] { QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(a).center()); },
      [&] { QTest::keyClick(Tree(), Qt::Key_Up); },
  };
  for (const auto& move : moves) {
    // Errors are cleared each round, so the single expected message belongs to that move.
    gui_->errors.clear();
    Tree()->setCurrentItem(b);
    auto* page = qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page());
    ASSERT_NE(page, nullptr);
    page->edtName->setFocus();
    // An empty name is what the alias refuses.
    page->edtName->setText(QString());
    move();
    EXPECT_EQ(gui_->errors, QStringList{QStringLiteral("Name of Connection cannot be empty.")});
    ExpectPageOfCurrent(QStringLiteral("B"));
    // The refused edit is kept on the page, still marked modified.
    EXPECT_TRUE(page->Modified());  // the edit is kept for correction
    // Restores a valid name so the next round starts from a page the alias accepts.
    page->edtName->setText(QStringLiteral("B"));
  }
}

// A Unix socket stands for a file that cannot be read, also by root.
class SocketFile {
 public:
  // Binds a Unix socket at path. The zero-initialised address and strncpy limited to sun_path size
  // minus 1 keep the path terminated. bound_ is true only if the socket was created and the bind
  // succeeded.
  explicit SocketFile(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~SocketFile() {
    if (fd_ >= 0) close(fd_);
  }
  // Copying is deleted so the descriptor is closed only once, by one destructor.
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST_F(MainWindowTreeTest, AFileThatCannotBeReadLeavesTheStorageThatWasShown) {
  const QString good = File("aliases.ini", kDemoAliases);
  const std::string bad = (env_ / "bad.ini").string();
  // The socket must exist at the bad path before the window starts; if the bind failed, the test
  // stops.
  SocketFile socket(bad);
  ASSERT_TRUE(socket.Bound());
  StartWith(good);
  Tree()->setCurrentItem(RootItem());

  gui_->file_names.push_back(QString::fromStdString(bad));
  window_->actFileOpen->trigger();

  // One error naming the bad path. The root node, root item, Demo child and root page's file name
  // all still show the good file.
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(gui_->errors[0].contains(QString::fromStdString(bad))) << gui_->errors[0].toStdString();
  EXPECT_EQ(window_->RootNode()->FileName(), good);
  EXPECT_EQ(RootItem()->text(0), good);
  EXPECT_NE(Child(RootItem(), QStringLiteral("Demo")), nullptr);
  ExpectPageOfCurrent(good);
  auto* page = qobject_cast<TfrmKavrelRootNodeQM*>(window_->Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edtFileName->text(), good);
}

TEST_F(MainWindowTreeTest, MenuKeyAndShiftF10OpenTheTreeMenuOfTheCurrentItem) {
  StartWith(File("aliases.ini", "[A]\nTYPE=3\n[B]\nTYPE=3\n"));
  window_->show();
  // Both the Menu key and Shift+F10 must open the context menu.
  const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)};
  for (const QKeyCombination key : keys) {
    QTreeWidgetItem* b = Child(RootItem(), QStringLiteral("B"));
    Tree()->setCurrentItem(b);
    QTest::keyClick(Tree(), key.key(), key.keyboardModifiers());
    EXPECT_TRUE(window_->TreeMenu()->isVisible()) << QKeySequence(key).toString().toStdString();
    EXPECT_EQ(Tree()->currentItem(), b);
    // For an unconnected alias the menu's first action is Connect.
    EXPECT_EQ(window_->TreeMenu()->actions().value(0)->text(), QStringLiteral("Connect"));
    // The menu is hidden so the next key starts with it closed.
    window_->TreeMenu()->hide();
  }
}

}  // namespace
}  // namespace kavrel
