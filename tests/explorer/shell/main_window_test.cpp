// End-to-end flows of the main window, offscreen, with scripted prompts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../explorer_test_env.h"
#include "component_fixture.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/text.h"
#include "kavrel/qmfKavrelLogin.h"
#include "kavrel/client/alias_list.h"
#include "nodes/alias_page.h"
#include "nodes/base_page.h"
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

using gui::Answer;
using test::ExplorerTestEnv;

// Fixture for the main window tests: each test gets its own ExplorerTestEnv and scripted GUI, and
// the window is built only when a test calls Start or StartWithDefault, so files, registry keys
// and options can be arranged first. Members are destroyed in reverse order, so window_ goes
// before gui_ and env_ while both still exist.
class MainWindowTest : public ::testing::Test {
 protected:
  // Writes text into a file called name inside env_ and returns the full path of the written file
  // as a QString, ready for the dialogs and the window.
  QString File(const std::string& name, const std::string& text) {
    return QString::fromStdString(env_.WriteFile(name, text).string());
  }
  // Returns the file's bytes as a std::string, so tests can search it with find and compare it to
  // npos.
  static std::string Read(const QString& file) { return ExplorerTestEnv::ReadOrEmpty(file.toStdString()); }
  // The new window is constructed before the assignment frees any earlier one, so tests that loop
  // over cases reset window_ themselves before starting again.
  void Start() { window_ = std::make_unique<TfrmKavrelExplorerQM>(); }
  void StartWithDefault(const QString& file) {
    // The default storage file is recorded before the window is built, because the window opens
    // that file during its construction (StartWithDefaultShowsItsAliases shows its aliases
    // straight away).
    TKavrelEnvironmentQM::WriteCfgFileName(file.toStdU16String());
    Start();
  }
  // The first top-level item is the storage node; Qt returns nullptr here once Close has emptied
  // the tree.
  QTreeWidgetItem* RootItem() const { return window_->Tree()->topLevelItem(0); }
  // Collects the texts of the storage node's direct children in tree order, which is the order in
  // which the window sorted them; the list is empty when there is no storage node.
  QStringList AliasNames() const {
    QStringList names;
    if (QTreeWidgetItem* root = RootItem()) {
      for (int i = 0; i < root->childCount(); ++i) names << root->child(i)->text(0);
    }
    return names;
  }
  // Making an item current is what switches window_->Page() to that item's page in these tests.
  void Select(QTreeWidgetItem* item) { window_->Tree()->setCurrentItem(item); }
  // Runs a command as the menu does: with the enabled states of the moment.
  void Run(QAction* action) {
    // The enabled states are recomputed first, so the command runs with the states the menu would
    // show at that moment.
    window_->UpdateActions();
    action->trigger();
  }
  // Keys go to the tree widget itself, so F2, Delete and the arrow keys take the same path as a
  // user's keystrokes.
  void Key(Qt::Key key) { QTest::keyClick(window_->Tree(), key); }
  // qobject_cast yields nullptr whenever the current page is not the storage page.
  TfrmKavrelRootNodeQM* RootPage() const { return qobject_cast<TfrmKavrelRootNodeQM*>(window_->Page()); }
  // Adds a connection through the storage page, as the user does.
  void AddConnection() {
    Select(RootItem());
    // A fatal assertion in a helper returns only from the helper, so the calling test carries on
    // and fails on its own checks later.
    ASSERT_NE(RootPage(), nullptr);
    RootPage()->actConnectionNew->trigger();
  }
  // A new connection to the demo system, typed into its page (the password
  // is asked when connecting).
  TfrmKavrelAliasNodeQM* AddDemoConnection(const QString& name) {
    AddConnection();
    // nullptr when the new alias's page did not become current; callers assert on it.
    auto* page = qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page());
    if (page == nullptr) return nullptr;
    page->edtName->setText(name);
    page->edtASHost->setText(QStringLiteral("sapdemo"));
    page->edtSysNr->setText(QStringLiteral("00"));
    // The client and user come from the rfcsim control header, so they match the simulator that
    // the connecting tests use.
    page->edtClient->setText(QString::fromUtf16(RFCSIM_DEMO_CLIENT));
    page->edtUser->setText(QString::fromUtf16(RFCSIM_DEMO_USER));
    // The language field is an editable combo box, so its text is set directly rather than by
    // choosing an item.
    page->cbLanguage->setEditText(QStringLiteral("EN"));
    return page;
  }

  // Files, registry keys and the configuration folder of the test live under env_.
  ExplorerTestEnv env_;
  // Records errors, questions, dialog titles and opened URLs, and hands out the queued answers and
  // file names.
  test::ScopedGui gui_;
  std::unique_ptr<TfrmKavrelExplorerQM> window_;
};

// Without a default, the storage is KavrelAliases.ini in env_'s config folder; the root shows that
// path and is expanded, and the wait cursor is fully undone (depth and wait count both zero).
TEST_F(MainWindowTest, StartWithoutDefaultOpensTheConfigFolderFile) {
  Start();
  ASSERT_NE(window_->RootNode(), nullptr);
  const QString expected = QString::fromStdString((env_ / "config" / "Quillmont" / "KavrelAliases.ini").string());
  EXPECT_EQ(window_->RootNode()->FileName(), expected);
  EXPECT_EQ(RootItem()->text(0), expected);
  EXPECT_TRUE(RootItem()->isExpanded());
  EXPECT_TRUE(AliasNames().isEmpty());
  EXPECT_EQ(window_->StatusText(), QStringLiteral("Version:       "));  // the test program has no version
  EXPECT_EQ(gui_->cursor_depth, 0);
  EXPECT_EQ(window_->WaitCount(), 0);
}

// The file holds Demo before Backup, yet the tree lists Backup first: aliases are shown sorted by
// name.
TEST_F(MainWindowTest, StartWithDefaultShowsItsAliases) {
  StartWithDefault(File("aliases.ini", "[Demo]\nTYPE=3\nASHOST=sapdemo\n[Backup]\nTYPE=3\n"));
  EXPECT_EQ(AliasNames(), (QStringList{QStringLiteral("Backup"), QStringLiteral("Demo")}));
  EXPECT_EQ(window_->PageTitle(), window_->RootNode()->FileName());
  EXPECT_TRUE(gui_->errors.isEmpty());
}

TEST_F(MainWindowTest, OpenReadsTheChosenFile) {
  Start();
  const QString other = File("other.ini", "[X]\nTYPE=3\n");
  // Each file dialog takes the next queued name; an empty QString stands for a cancelled dialog.
  gui_->file_names.push_back(other);
  Run(window_->actFileOpen);
  // Only the dialog's title is recorded, once per dialog shown.
  EXPECT_EQ(gui_->dialogs, QStringList{QStringLiteral("Select Connection Alias Storage File")});
  EXPECT_EQ(window_->RootNode()->FileName(), other);
  EXPECT_EQ(RootItem()->text(0), other);
  EXPECT_EQ(AliasNames(), QStringList{QStringLiteral("X")});

  gui_->file_names.push_back(QString());  // cancelled: nothing changes
  Run(window_->actFileOpen);
  EXPECT_EQ(window_->RootNode()->FileName(), other);
}

// A file that is no alias file is refused with its name and what is wrong,
// lists no aliases, and a FIFO in its place never blocks the window.
TEST_F(MainWindowTest, OpeningAMalformedFileShowsWhatCannotBeRead) {
  Start();
  const auto fifo = env_ / "fifo.ini";
  // mkfifo returns 0 on success; the FIFO sits under env_ so it goes with the test environment.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each case pairs a file with the phrase its error must hold. The binary content is built with
  // an explicit length of 14 so its embedded zero bytes stay in the std::string instead of ending
  // it.
  const struct {
    QString file;
    const char* expected;
  } cases[] = {
      {File("binary.ini", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n[A]\n", 14)), "line 1 holds a control character"},
      {File("noname.ini", "[A]\nTYPE=3\n[]\nTYPE=3\n"), "line 3 holds a section without a name"},
      {QString::fromStdString(fifo.string()), "it is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Cleared per case so each case counts only its own message.
    gui_->errors.clear();
    gui_->file_names.push_back(c.file);
    Run(window_->actFileOpen);
    // Exactly one error per refused file; the joined list is printed when this fails.
    ASSERT_EQ(gui_->errors.size(), 1) << gui_->errors.join('\n').toStdString();
    EXPECT_TRUE(gui_->errors[0].contains(c.file)) << gui_->errors[0].toStdString();
    EXPECT_TRUE(gui_->errors[0].contains(QLatin1String(c.expected))) << gui_->errors[0].toStdString();
    // A refused file leaves the tree with no aliases.
    EXPECT_TRUE(AliasNames().isEmpty());
  }
}

// Save starts disabled with nothing changed and becomes enabled by adding an alias. New aliases
// are numbered one above the count already there: #1 in an empty storage, #2 after Demo, #3 after
// Saved and Other.
TEST_F(MainWindowTest, AddSelectsTheNewAliasAndSaveWritesIt) {
  const QString file = File("aliases.ini", "[Demo]\nTYPE=3\n");
  StartWithDefault(file);
  window_->UpdateActions();
  EXPECT_FALSE(window_->actFileSave->isEnabled());
  AddConnection();
  EXPECT_EQ(AliasNames(), (QStringList{QStringLiteral("Demo"), QStringLiteral("Connection #2")}));
  EXPECT_EQ(window_->Tree()->currentItem()->text(0), QStringLiteral("Connection #2"));
  EXPECT_EQ(window_->PageTitle(), QStringLiteral("Connection"));
  window_->UpdateActions();
  EXPECT_TRUE(window_->actFileSave->isEnabled());
  Run(window_->actFileSave);
  EXPECT_NE(Read(file).find("[Connection #2]"), std::string::npos);
  // A successful save clears the storage's modified state.
  EXPECT_FALSE(window_->RootNode()->Modified());
}

TEST_F(MainWindowTest, RenameInPlaceKeepsTheOldTextWhenRefused) {
  StartWithDefault(File("aliases.ini", "[Demo]\nTYPE=3\n[Other]\nTYPE=3\n"));
  QTreeWidgetItem* demo = RootItem()->child(0);
  Select(demo);
  // A fatal assertion inside this lambda leaves only the lambda, so the rest of the test still
  // runs and fails on its own checks.
  auto edit = [&](const QString& text) {
    Key(Qt::Key_F2);  // the alias page's Rename action, through the tree menu
    ASSERT_TRUE(window_->HasState(TfrmKavrelExplorerQM::esEditing));
    // The in-place editor is the only QLineEdit child of the tree while editing.
    auto* editor = window_->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();            // the delegate commits through a queued call
    ExplorerTestEnv::FlushDeferredDeletes();  // the closed editor goes
  };
  // An empty name is refused and the item keeps its old text.
  edit(QString());
  EXPECT_EQ(demo->text(0), QStringLiteral("Demo"));
  EXPECT_EQ(gui_->errors, QStringList{QStringLiteral("Name of Connection cannot be empty.")});
  // "other" clashes with "Other" because names are compared without regard to letter case.
  edit(QStringLiteral("other"));
  EXPECT_EQ(demo->text(0), QStringLiteral("Demo"));
  EXPECT_EQ(gui_->errors.last(), QStringLiteral("Connection alias other already exists as 'Other': letter case does not count "
                                                "in alias names."));
  // An accepted rename marks the storage modified and ends the editing state.
  edit(QStringLiteral("Renamed"));
  EXPECT_EQ(demo->text(0), QStringLiteral("Renamed"));
  EXPECT_TRUE(window_->RootNode()->Modified());
  EXPECT_FALSE(window_->HasState(TfrmKavrelExplorerQM::esEditing));
}

// What keeps a file of many aliases small (bench/qt/explorer_alias_memory_bench):
// a closed alias node makes no connection component and reads no alias,
// and the tree items share one picture of each kind.
TEST_F(MainWindowTest, ClosedAliasesHoldNoConnectionAndShareTheirPicture) {
  StartWithDefault(File("aliases.ini", "[A]\nUSER=a\n[B]\nUSER=b\n[C]\nUSER=c\n"));
  ASSERT_EQ(AliasNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  TKavrelRootNodeQM* root = window_->RootNode();
  for (int i = 0; i < root->Count(); ++i) {
    // No closed alias node holds a connection component.
    EXPECT_EQ(root->GetNode(i)->Connection(), nullptr) << i;
    // Equal cache keys mean the icons share the same image data, so all the alias items use one
    // picture.
    EXPECT_EQ(RootItem()->child(i)->icon(0).cacheKey(), RootItem()->child(0)->icon(0).cacheKey()) << i;
  }
  // An alias is read when it is needed: its page shows what the file holds.
  Select(RootItem()->child(1));
  auto* page = qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edtUser->text(), QStringLiteral("b"));
  // The node's alias is the same object the alias list finds for B, so the node did not build a
  // copy of its own.
  EXPECT_EQ(root->GetNode(1)->Alias(), root->Aliases()->FindAlias(u"B"));
}

// Deleting an alias selects the alias that took its place (the one before
// it when it was the last, the storage when none is left) and shows its page.
TEST_F(MainWindowTest, DeletingKeepsTheSelectionNearTheDeletedAlias) {
  // name labels the case, file is the storage text, deleted is the index of the removed child, and
  // selected is the text expected afterwards.
  struct Case {
    const char* name;
    const char* file;
    int deleted;
    const char* selected;  // nullptr: the storage
  } cases[] = {{"middle", "[A]\n[B]\n[C]\n", 1, "C"},
               {"last", "[A]\n[B]\n[C]\n", 2, "B"},
               {"first", "[A]\n[B]\n[C]\n", 0, "B"},
               {"only", "[A]\n", 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = File(std::string(c.name) + ".ini", c.file);
    StartWithDefault(file);
    // With confirmations off, Delete takes no queued answer.
    window_->Options().SetShowConfirmations(false);
    Select(RootItem()->child(c.deleted));
    Key(Qt::Key_Delete);
    // The deleted alias's page is freed later, so deferred deletes are flushed before the
    // selection and page are checked.
    ExplorerTestEnv::FlushDeferredDeletes();
    QTreeWidgetItem* current = window_->Tree()->currentItem();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(window_->Page(), nullptr);
    if (c.selected == nullptr) {
      EXPECT_EQ(current, RootItem());
    } else {
      EXPECT_EQ(current->parent(), RootItem());
      EXPECT_EQ(current->text(0), QString::fromUtf8(c.selected));
      ASSERT_NE(qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page()), nullptr);
      // The page shown belongs to the alias now selected, not to the deleted one.
      EXPECT_EQ(window_->Page()->ObjectNode()->Name(), QString::fromUtf8(c.selected));
    }
    // Dropped before the next case, which writes its own file and builds a fresh window on it.
    window_.reset();
  }
}

TEST_F(MainWindowTest, DeleteAsksUnlessConfirmationsAreOff) {
  const QString file = File("aliases.ini", "[A]\nTYPE=3\n[B]\nTYPE=3\n");
  StartWithDefault(file);
  Select(RootItem()->child(0));
  // QPointer turns null when the QObject it tracks is destroyed, which shows when the page is
  // actually freed.
  QPointer<TfrmKavrelBaseNodeQM> page = window_->Page();

  // Answers are consumed one per question, in queue order.
  gui_->answers.push_back(Answer::No);
  Key(Qt::Key_Delete);
  // Questions are recorded as caption and text joined by '|'.
  EXPECT_EQ(gui_->questions, QStringList{QStringLiteral("Confirm|Do you want to delete A?")});
  EXPECT_EQ(AliasNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

  gui_->answers.push_back(Answer::Yes);
  Key(Qt::Key_Delete);
  EXPECT_EQ(AliasNames(), QStringList{QStringLiteral("B")});
  EXPECT_EQ(window_->Tree()->currentItem(), RootItem()->child(0));  // the alias that took its place
  EXPECT_EQ(Read(file).find("[A]"), std::string::npos);  // the storage erases at once
  EXPECT_FALSE(page.isNull());  // the page whose command ran is freed later
  ExplorerTestEnv::FlushDeferredDeletes();
  EXPECT_TRUE(page.isNull());

  window_->Options().SetShowConfirmations(false);
  Select(RootItem()->child(0));
  Key(Qt::Key_Delete);
  EXPECT_TRUE(AliasNames().isEmpty());
  // The third delete ran with confirmations off, so it added no question.
  EXPECT_EQ(gui_->questions.size(), 2);
  ExplorerTestEnv::FlushDeferredDeletes();
}

// Cancel keeps the storage as it is; No drops the unsaved alias and opens an empty storage that
// has no file yet.
TEST_F(MainWindowTest, NewAsksAboutUnsavedChanges) {
  const QString file = File("aliases.ini", "[Demo]\nTYPE=3\n");
  StartWithDefault(file);
  AddConnection();

  gui_->answers.push_back(Answer::Cancel);
  Run(window_->actFileNew);
  ASSERT_EQ(gui_->questions.size(), 1);
  EXPECT_TRUE(gui_->questions[0].startsWith(QStringLiteral("Confirm|One or more connection aliases in ") + file));
  EXPECT_EQ(AliasNames().size(), 2);  // Cancel keeps everything

  gui_->answers.push_back(Answer::No);
  Run(window_->actFileNew);
  EXPECT_EQ(window_->RootNode()->FileName(), QString());
  // A storage without a file shows this caption in place of a path.
  EXPECT_EQ(RootItem()->text(0), QStringLiteral("Connection Storage"));
  EXPECT_TRUE(AliasNames().isEmpty());
  EXPECT_EQ(Read(file).find("Connection #2"), std::string::npos);  // declined: not saved

  // A new storage asks for its file on the first save.
  AddConnection();
  const QString target = QString::fromStdString((env_ / "new" / "fresh").string());
  // The target has no extension and its folder "new" does not exist yet; the save makes the folder
  // and appends ".ini", so "fresh" becomes "fresh.ini".
  gui_->file_names.push_back(target);
  Run(window_->actFileSave);
  ASSERT_FALSE(gui_->dialogs.isEmpty());
  EXPECT_EQ(gui_->dialogs.last(), QStringLiteral("Save Connection Alias Storage File As"));
  EXPECT_EQ(window_->RootNode()->FileName(), target + QStringLiteral(".ini"));
  EXPECT_NE(Read(target + QStringLiteral(".ini")).find("[Connection #1]"), std::string::npos);
  EXPECT_EQ(AliasNames(), QStringList{QStringLiteral("Connection #1")});
}

// With confirmations off, New saves pending changes without asking.
TEST_F(MainWindowTest, WithoutConfirmationsChangesAreSavedSilentlyBeforeNew) {
  const QString file = File("aliases.ini", "");
  StartWithDefault(file);
  window_->Options().SetShowConfirmations(false);
  AddConnection();
  Run(window_->actFileNew);
  EXPECT_TRUE(gui_->questions.isEmpty());
  EXPECT_NE(Read(file).find("[Connection #1]"), std::string::npos);
}

// Closing leaves no storage node, no tree items and no page, and the file commands are then
// disabled.
TEST_F(MainWindowTest, CloseWithoutChangesDoesNotAskAndDisablesTheCommands) {
  StartWithDefault(File("aliases.ini", "[Demo]\nTYPE=3\n"));
  Run(window_->actFileClose);
  EXPECT_TRUE(gui_->questions.isEmpty());
  EXPECT_EQ(window_->RootNode(), nullptr);
  EXPECT_EQ(window_->Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(window_->Page(), nullptr);
  window_->UpdateActions();
  EXPECT_FALSE(window_->actFileClose->isEnabled());
  EXPECT_FALSE(window_->actFileSaveAs->isEnabled());
  EXPECT_FALSE(window_->actFileSave->isEnabled());
}

// Exit and the close box ask about unsaved aliases as Close does.
TEST_F(MainWindowTest, ExitAndTheCloseBoxAskAboutUnsavedChanges) {
  // closeBox picks the window's close box over the Exit command; closes and saved are the expected
  // results for that answer.
  struct Case {
    const char* name;
    bool closeBox;
    Answer answer;
    bool closes;
    bool saved;
  };
  const Case cases[] = {
      {"Exit, Cancel", false, Answer::Cancel, false, false},
      {"close box, Cancel", true, Answer::Cancel, false, false},
      {"Exit, No", false, Answer::No, true, false},
      {"close box, Yes", true, Answer::Yes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = File("aliases.ini", "[Demo]\nTYPE=3\n");
    StartWithDefault(file);
    AddConnection();
    // Shown first, so isVisible tells whether the window actually closed.
    window_->show();
    // Cleared so that only the question raised by closing is counted.
    gui_->questions.clear();
    gui_->answers.push_back(c.answer);
    if (c.closeBox) {
      window_->close();
    } else {
      Run(window_->actFileExit);
    }
    ASSERT_EQ(gui_->questions.size(), 1);
    EXPECT_TRUE(gui_->questions[0].startsWith(QStringLiteral("Confirm|One or more connection aliases in ") + file));
    // Cancel keeps the window open, while No and Yes close it.
    EXPECT_EQ(window_->isVisible(), !c.closes);
    // Only Yes writes the new alias into the file.
    EXPECT_EQ(Read(file).find("[Connection #2]") != std::string::npos, c.saved);
    window_.reset();
    // Freed pages go before the next case rewrites the same file and builds a new window.
    ExplorerTestEnv::FlushDeferredDeletes();
  }
}

// With nothing modified, Exit closes the window without asking.
TEST_F(MainWindowTest, ExitWithoutChangesDoesNotAsk) {
  StartWithDefault(File("aliases.ini", "[Demo]\nTYPE=3\n"));
  window_->show();
  Run(window_->actFileExit);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(gui_->questions.isEmpty());
}

// Save As writes every alias to the new file and switches the window to it, while the old file
// keeps its content; afterwards the storage is not modified and the aliases are listed sorted
// under the new path.
TEST_F(MainWindowTest, SaveAsCopiesTheFileAndAddsTheChangesOnlyThere) {
  const QString file =
      File("aliases.ini", "; kept comment\n[Saved]\nTYPE=3\nASHOST=sapdemo\n[Other]\nTYPE=3\nUSER=o\n");
  StartWithDefault(file);
  // Renamed without its page ever shown (its alias not read yet): its
  // values go to the new file under the new name.
  TKavrelBaseNodeQM* other = window_->RootNode()->GetNode(0);
  ASSERT_EQ(other->Name(), QStringLiteral("Other"));
  other->SetName(QStringLiteral("Renamed"));
  AddConnection();
  const QString target = QString::fromStdString((env_ / "copy.ini").string());
  gui_->file_names.push_back(target);
  Run(window_->actFileSaveAs);
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  EXPECT_TRUE(gui_->questions.isEmpty());

  const std::string copy = Read(target);
  EXPECT_NE(copy.find("[Saved]"), std::string::npos) << copy;
  EXPECT_NE(copy.find("ASHOST=sapdemo"), std::string::npos) << copy;
  EXPECT_NE(copy.find("[Connection #3]"), std::string::npos) << copy;
  // The renamed alias carries the old values under its new section name, in this order.
  EXPECT_NE(copy.find("[Renamed]\nTYPE=3\nUSER=o\n"), std::string::npos) << copy;
  EXPECT_EQ(Read(file).find("Connection #3"), std::string::npos);  // the old file keeps its content
  EXPECT_NE(Read(file).find("[Other]"), std::string::npos);
  EXPECT_EQ(window_->RootNode()->FileName(), target);
  EXPECT_EQ(RootItem()->text(0), target);
  EXPECT_EQ(AliasNames(),
            (QStringList{QStringLiteral("Connection #3"), QStringLiteral("Renamed"), QStringLiteral("Saved")}));
  EXPECT_FALSE(window_->RootNode()->Modified());
}

// A folder that cannot be made: the message gives the system's reason, and
// the window stays on its file.
TEST_F(MainWindowTest, SaveAsIntoAFolderThatCannotBeMadeGivesTheReason) {
  const QString file = File("aliases.ini", "[Saved]\nTYPE=3\n");
  StartWithDefault(file);
  // An existing plain file standing where a folder is needed.
  const QString blocker = File("plain-file", "");
  struct Case {
    QString target;
    QString message;
  };
  // Making the folder fails because /proc/nope cannot be created (no such entry) and because its
  // parent under the plain file is not a directory (not a folder); each message carries the
  // system's text.
  const Case cases[] = {
      {QStringLiteral("/proc/nope/copy.ini"), QStringLiteral("Cannot create folder '/proc/nope': No such file or directory.")},
      {blocker + QStringLiteral("/sub/copy.ini"),
       QStringLiteral("Cannot create folder '%1/sub': Not a directory.").arg(blocker)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    gui_->errors.clear();
    gui_->file_names.push_back(c.target);
    Run(window_->actFileSaveAs);
    EXPECT_EQ(gui_->errors, QStringList{c.message});
    // The failed save leaves the window on its original file.
    EXPECT_EQ(window_->RootNode()->FileName(), file);
  }
}

TEST_F(MainWindowTest, KeyboardExpansionAsksToSaveAModifiedNode) {
  const QString file = File("aliases.ini", "");
  StartWithDefault(file);
  AddConnection();
  QTreeWidgetItem* root = RootItem();
  Select(root);
  // Left collapses the current expanded item.
  Key(Qt::Key_Left);
  ASSERT_FALSE(root->isExpanded());

  gui_->answers.push_back(Answer::Cancel);
  // Expanding a storage with unsaved changes asks to save them first; Cancel keeps it collapsed
  // and writes nothing.
  Key(Qt::Key_Right);
  ASSERT_EQ(gui_->questions.size(), 1);
  EXPECT_EQ(gui_->questions[0], QStringLiteral("Confirm|To continue changes should be saved. Do you want to apply the "
                                               "changes for ") +
                                    file + QStringLiteral("?"));
  EXPECT_FALSE(root->isExpanded());
  EXPECT_EQ(Read(file).find("Connection #1"), std::string::npos);

  gui_->answers.push_back(Answer::Ok);
  // Plus also expands; answering Ok saves first and then expands.
  Key(Qt::Key_Plus);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_NE(Read(file).find("[Connection #1]"), std::string::npos);
  EXPECT_EQ(gui_->questions.size(), 2);
}

TEST_F(MainWindowTest, TheTreeMenuCarriesThePageActionsAlsoOverEmptySpace) {
  StartWithDefault(File("aliases.ini", "[Demo]\nTYPE=3\n"));
  Select(RootItem()->child(0));
  // The point is two pixels above the bottom of the viewport, which lies below every item, yet the
  // menu still carries the selected page's actions.
  window_->ShowTreeMenu(QPoint(5, window_->Tree()->viewport()->height() - 2));  // below the items
  QStringList captions;
  for (QAction* action : window_->TreeMenu()->actions()) captions << action->text();
  // The empty caption is the separator.
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Connect"), QStringLiteral("Disconnect"), QString(),
                                   QStringLiteral("Delete"), QStringLiteral("Rename")}));
  window_->TreeMenu()->hide();

  // After selecting the storage the menu holds its page's actions without being shown again, so
  // its contents follow the selection.
  Select(RootItem());
  captions.clear();
  for (QAction* action : window_->TreeMenu()->actions()) captions << action->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Add New Connection"), QString(), QStringLiteral("Open Default"),
                                   QStringLiteral("Set As Default"), QStringLiteral("Reset Default")}));
}

TEST_F(MainWindowTest, TracingFollowsTheOptions) {
  Start();
  const QString trace = QString::fromStdString((env_ / "x.trc").string());
  // The trace file and the tracing switch are set inside one update; once EndUpdate has run, the
  // engine reports tracing on with that file.
  window_->Options().BeginUpdate();
  window_->Options().SetTraceFileName(trace);
  window_->Options().SetTracing(true);
  window_->Options().EndUpdate();
  bool active = false;
  std::u16string name;
  KavrelGetTracing(active, name);
  EXPECT_TRUE(active);
  EXPECT_EQ(name, trace.toStdU16String());
  // Outside an update the change reaches the engine at once.
  window_->Options().SetTracing(false);
  KavrelGetTracing(active, name);
  EXPECT_FALSE(active);
}

}  // namespace
}  // namespace kavrel

namespace kavrel {
namespace {

// The whole road of an alias, offscreen: created on the storage page,
// edited on its page, saved, connected with the password asked by the login
// dialog, and its connection report shown.
TEST_F(MainWindowTest, AnAliasOfTheDemoSystemIsCreatedEditedSavedConnectedAndReported) {
  test::UseLibraryPath(test::StandInDir());
  // Simulator state from earlier tests is cleared, so the count of open connections starts from
  // zero here.
  RfcSimReset();
  const QString file = File("aliases.ini", "");
  StartWithDefault(file);
  auto* page = AddDemoConnection(QStringLiteral("Demo"));
  ASSERT_NE(page, nullptr);
  Run(window_->actFileSave);
  const std::string text = Read(file);
  EXPECT_NE(text.find("[Demo]"), std::string::npos) << text;
  EXPECT_NE(text.find("ASHOST=sapdemo"), std::string::npos) << text;
  // The password is never written to the alias file.
  EXPECT_EQ(text.find("PASSWD"), std::string::npos) << text;
  EXPECT_EQ(AliasNames(), QStringList{QStringLiteral("Demo")});

  // The login answer is queued before the connect button, which asks for the password.
  test::AnswerDemoLogin();
  page->btnConnectionOpen->click();
  ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QLatin1Char('\n')).toStdString();
  QTreeWidgetItem* item = RootItem()->child(0);
  ASSERT_EQ(item->childCount(), 1);
  // A connected alias gets one child for its function list.
  EXPECT_EQ(item->child(0)->text(0), QStringLiteral("RFC Function List"));

  // The page is looked up again rather than reused after connecting.
  page = qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page());
  ASSERT_NE(page, nullptr);
  // Connection fields are disabled while the alias is connected.
  EXPECT_FALSE(page->edtASHost->isEnabled());
  page->pcMainPages->setCurrentWidget(page->tsConnectionInfo);
  EXPECT_TRUE(page->mmConnectionInfo->toPlainText().contains(QStringLiteral("System ID = KVD")));

  page->btnConnectionClose->click();
  EXPECT_EQ(item->childCount(), 0);
  // Closing the connection closes it in the simulator too.
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
  RfcSimReset();
}

// Connecting never waits for the storage to be saved: on a first run the
// configuration folder is made, and a new storage without a file connects
// with the alias as it stands; its file is written on Save.
TEST_F(MainWindowTest, AFirstRunConnectsBeforeTheStorageWasEverSaved) {
  test::UseLibraryPath(test::StandInDir());
  RfcSimReset();
  const std::filesystem::path folder = env_ / "config" / "Quillmont";
  // The configuration folder does not exist before the window starts.
  ASSERT_FALSE(std::filesystem::exists(folder));
  Start();
  // Fatal assertions here leave only the lambda, and the checks after each call still run.
  auto connectNew = [this](const QString& name) {
    auto* page = AddDemoConnection(name);
    ASSERT_NE(page, nullptr);
    test::AnswerDemoLogin();
    page->btnConnectionOpen->click();
    ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QLatin1Char('\n')).toStdString();
    QTreeWidgetItem* item = window_->Tree()->currentItem();
    ASSERT_EQ(item->text(0), name);
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(item->child(0)->text(0), QStringLiteral("RFC Function List"));
  };

  connectNew(QStringLiteral("First"));
  // Connecting wrote the alias into the default file, in a folder the run had to create.
  EXPECT_NE(Read(QString::fromStdString((folder / "KavrelAliases.ini").string())).find("[First]"), std::string::npos);

  // No declines saving on New, so First stays only in the file it was already written to.
  gui_->answers.push_back(Answer::No);
  Run(window_->actFileNew);
  connectNew(QStringLiteral("Second"));
  // The alias file and the lock file its writers take, nothing else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  EXPECT_TRUE(std::filesystem::exists(folder / "KavrelAliases.ini.lock"));

  const QString target = QString::fromStdString((env_ / "second.ini").string());
  gui_->file_names.push_back(target);
  // A storage without a file asks for one on its first save, and the alias is written there
  // without its password.
  Run(window_->actFileSave);
  EXPECT_NE(Read(target).find("[Second]"), std::string::npos) << Read(target);
  EXPECT_EQ(Read(target).find("PASSWD"), std::string::npos);
  window_.reset();
  RfcSimReset();
}

}  // namespace
}  // namespace kavrel

namespace kavrel {
namespace {

// While no engine object exists (a storage without aliases) the engine only
// remembers a tracing setting; a trace file that cannot be made is still
// reported at once, with its name and the reason, and tracing stays off.
TEST_F(MainWindowTest, ATraceFileThatCannotBeMadeIsReportedWhenTracingIsSwitchedOn) {
  // The folder "missing-folder" is never made, so creating the trace file fails.
  const std::string bad = (env_ / "missing-folder" / "trace.trc").string();
  const QString badName = QString::fromStdString(bad);
  const struct {
    const char* name;
    bool atStart;  // from the saved options, else through the Options dialog
    const char* shown;
  } cases[] = {
      {"Options dialog", false, ""},
      {"start", true, "Tracing mode cannot be enabled due to the error:\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui_->errors.clear();
    if (c.atStart) {
      // For the start case the saved options turn tracing on with the bad file before the window
      // is built.
      env_.UserKey(test::kExplorerKey, "\"Tracing\"=dword:00000001\n\"TraceFileName\"=\"" + bad + "\"\n");
    }
    StartWithDefault(File("aliases.ini", ""));
    // Starts true, so the check below fails if the dialog is never shown a second time.
    bool checkedOnSecondRun = true;
    if (!c.atStart) {
      int runs = 0;
      // Every modal run of the options dialog calls this lambda in place of the dialog's own loop:
      // the first run accepts the bad trace file, and the refusal brings the dialog back a second
      // time, which is cancelled.
      explorer::ScopedModalRunner runner([&](QDialog& d) {
        auto& dialog = static_cast<TfrmKavrelExplorerOptionsQM&>(d);
        if (++runs == 1) {
          dialog.chkTraceEnabled->setChecked(true);
          dialog.edtTraceFileName->setText(badName);
          return static_cast<int>(QDialog::Accepted);
        }
        checkedOnSecondRun = dialog.chkTraceEnabled->isChecked();
        return static_cast<int>(QDialog::Rejected);
      });
      Run(window_->actToolsOptions);
      // Two runs from one command: the dialog is shown again after the refusal, with the tracing
      // box unchecked.
      EXPECT_EQ(runs, 2);
      EXPECT_FALSE(checkedOnSecondRun);
    } else {
      // A trace file that failed at start leaves tracing off in the options.
      EXPECT_FALSE(window_->Options().Tracing());
    }
    ASSERT_EQ(gui_->errors.size(), 1);
    // Compares the start of the message with this case's expected prefix, strlen(shown) characters
    // long.
    EXPECT_EQ(gui_->errors[0].left(static_cast<int>(std::strlen(c.shown))), QString::fromLatin1(c.shown));
    EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("Cannot create file '%1'. No such file or directory").arg(badName)))
        << gui_->errors[0].toStdString();
    bool active = true;
    std::u16string name;
    KavrelGetTracing(active, name);
    // The engine reports tracing off in both cases.
    EXPECT_FALSE(active);
    window_.reset();
  }
}

}  // namespace
}  // namespace kavrel
namespace kavrel {
namespace {

// New, Close and Exit ask about unsaved aliases only when saving would
// write something: connecting (which saves the alias first) and the
// default file (kept in the registry) leave the file as it is.
TEST_F(MainWindowTest, OnlyChangesThatWouldBeWrittenAreAskedAbout) {
  test::UseLibraryPath(test::StandInDir());
  RfcSimReset();
  const struct {
    const char* name;
    std::function<void()> act;
    // A pointer to an action member of the window, applied below to whichever window the case has
    // just built.
    QAction* TfrmKavrelExplorerQM::*command;
  } cases[] = {
      {"edited and typed back, then connected",
       [this] {
         Select(RootItem()->child(0));
         auto* page = qobject_cast<TfrmKavrelAliasNodeQM*>(window_->Page());
         ASSERT_NE(page, nullptr);
         page->edtClient->setText(QStringLiteral("002"));
         page->edtClient->setText(QString::fromUtf16(RFCSIM_DEMO_CLIENT));
         test::AnswerDemoLogin();
         page->btnConnectionOpen->click();
         ASSERT_EQ(RootItem()->child(0)->childCount(), 1);
       },
       &TfrmKavrelExplorerQM::actFileNew},
      {"Set As Default",
       [this] {
         Select(RootItem());
         // Resetting and then setting the default again changes only the default kept in the
         // registry, not the file.
         RootPage()->acFileResetDefault->trigger();
         RootPage()->acFileSetDefault->trigger();
       },
       &TfrmKavrelExplorerQM::actFileClose},
      {"Reset Default",
       [this] {
         Select(RootItem());
         RootPage()->acFileResetDefault->trigger();
       },
       &TfrmKavrelExplorerQM::actFileExit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The demo client and user are converted to UTF-8 so the file matches what the page's fields
    // hold.
    const QString file = File("aliases.ini", "[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=" +
                                                 ToUtf8(RFCSIM_DEMO_CLIENT) + "\nUSER=" + ToUtf8(RFCSIM_DEMO_USER) +
                                                 "\nLANG=EN\n");
    const std::string before = Read(file);
    StartWithDefault(file);
    window_->show();
    c.act();
    EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
    // None of the actions changed the file's bytes.
    EXPECT_EQ(Read(file), before);
    gui_->questions.clear();
    // The chosen command runs on the current window; it must ask no question.
    Run(window_.get()->*c.command);
    EXPECT_TRUE(gui_->questions.isEmpty()) << gui_->questions.join('\n').toStdString();
    window_.reset();
    ExplorerTestEnv::FlushDeferredDeletes();
  }
  RfcSimReset();
}

}  // namespace
}  // namespace kavrel

namespace kavrel {
namespace {

// With a connection open and tracing on, a trace file that cannot be made
// is refused in Options, and Cancel leaves everything as it was before the
// dialog opened: the trace goes on into its file, the registry and the
// options hold its name, and the dialog shows it again.
TEST_F(MainWindowTest, CancelAfterARefusedTraceFileKeepsTheRunningTrace) {
  test::UseLibraryPath(test::StandInDir());
  RfcSimReset();
  const std::string old = (env_ / "old.trc").string();
  const QString oldName = QString::fromStdString(old);
  const QString badName = QString::fromStdString((env_ / "missing-folder" / "new.trc").string());
  // Saved options turn tracing on into old.trc before the window starts.
  env_.UserKey(test::kExplorerKey, "\"Tracing\"=dword:00000001\n\"TraceFileName\"=\"" + old + "\"\n");
  StartWithDefault(File("aliases.ini", ""));
  // Registry text saved before the dialog, to show later that Cancel left it unchanged.
  const std::string registry = env_.UserRegistry();
  // A connection opened directly keeps the engine's trace running; the trace file exists once it
  // is active.
  auto connection = std::make_unique<TKavrelvClientConnectionQM>();
  connection->Params()->SetConnectionString(test::DemoParams().toStdU16String());
  connection->SetActive(true);
  ASSERT_TRUE(std::filesystem::exists(old));

  // Typed and confirmed by keyboard; the second showing is cancelled.
  QStringList shown;
  explorer::ScopedModalRunner runner([&](QDialog& d) {
    auto& dialog = static_cast<TfrmKavrelExplorerOptionsQM&>(d);
    dialog.show();
    // Shown and made the active window, so the simulated keys reach the dialog's widgets.
    QApplication::setActiveWindow(&dialog);
    shown << QStringLiteral("%1 %2").arg(dialog.chkTraceEnabled->isChecked()).arg(dialog.edtTraceFileName->text());
    if (shown.size() == 1) {
      dialog.edtTraceFileName->setFocus();
      // Ctrl+A selects the old name so the typed text replaces it; Return confirms the dialog.
      QTest::keyClick(dialog.edtTraceFileName, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(dialog.edtTraceFileName, badName);
      QTest::keyClick(dialog.edtTraceFileName, Qt::Key_Return);
    } else {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    }
    // The runner returns whatever result the keys gave the dialog.
    return dialog.result();
  });
  Run(window_->actToolsOptions);
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_EQ(gui_->errors[0], QStringLiteral("Cannot create file '%1'. No such file or directory").arg(badName));
  gui_->errors.clear();
  Run(window_->actToolsOptions);
  // Three showings: the first with tracing on and the old file, the one after the refusal with the
  // box off and the bad name, and the second command's showing, back to the old state.
  EXPECT_EQ(shown, (QStringList{"1 " + oldName, "0 " + badName, "1 " + oldName}));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();

  EXPECT_TRUE(window_->Options().Tracing());
  EXPECT_EQ(window_->Options().TraceFileName(), oldName);
  // Cancel left the registry exactly as it was before the dialog.
  EXPECT_EQ(env_.UserRegistry(), registry);
  bool active = false;
  std::u16string name;
  KavrelGetTracing(active, name);
  EXPECT_TRUE(active);
  EXPECT_EQ(name, oldName.toStdU16String());
  // A marker written after the dialogs, so the trace can be checked to run on past them.
  TKavrelEnvironmentQM::TraceEnv(u"after the dialog");
  // The connection goes before the window, which ends the trace.
  connection.reset();
  window_.reset();
  // One trace from the connection's start to its end.
  const std::string bytes = Read(oldName);
  const QString trace =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
  const qsizetype after = trace.indexOf(QStringLiteral("after the dialog"));
  EXPECT_NE(after, -1) << trace.toStdString();
  // A single "terminated", after the marker: the running trace was neither stopped nor restarted
  // by the dialogs.
  EXPECT_EQ(trace.count(QStringLiteral("terminated")), 1) << trace.toStdString();
  EXPECT_GT(trace.indexOf(QStringLiteral("terminated")), after);
  // The refused trace file was never created.
  EXPECT_FALSE(std::filesystem::exists(badName.toStdString()));
  KavrelSetTracing(false);  // the engine remembers the setting for the next test
  RfcSimReset();
}

}  // namespace
}  // namespace kavrel
