// The node base against a recording event sink, and the page protocol.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "../explorer_test_env.h"
#include "kavrel/platform/errors.h"
#include "nodes/base_node.h"
#include "nodes/base_page.h"

namespace kavrel {
namespace {

// A node whose opening makes `children` children and whose saves are
// counted; ValidateName and the life of the node are observable.
class TestNode : public TKavrelBaseNodeQM {
 public:
  explicit TestNode(const QString& name, int children = 0, int* alive = nullptr)
      : TKavrelBaseNodeQM(name), children_(children), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~TestNode() override {
    BeginDestroy();
    if (alive_) --*alive_;
  }
  int saves = 0;
  bool failOpen = false;

 protected:
  bool GetActive() const override { return active_; }
  QString GetKindName() const override { return QStringLiteral("Test"); }
  void InternalOpen() override {
    if (failOpen) throw PlainError(u"cannot open");
    for (int i = 0; i < children_; ++i) (new TestNode(QStringLiteral("child %1").arg(i), 0, alive_))->SetParent(this);
    active_ = true;
  }
  void InternalClose() override {
    TKavrelBaseNodeQM::InternalClose();
    active_ = false;
  }
  void InternalSave() override {
    TKavrelBaseNodeQM::InternalSave();
    ++saves;
  }

 private:
  int children_;
  int* alive_;
  bool active_ = false;
};

// Records every event of the nodes it watches as "event:name".
struct Recorder {
  QStringList events;
  void Watch(TKavrelBaseNodeQM* node) {
    auto record = [this](const char* what) {
      return [this, what](TKavrelBaseNodeQM* n) { events << QString::fromLatin1(what) + ':' + n->Name(); };
    };
    node->SetOnAddNode(record("add"));
    node->SetOnDeleteNode(record("delete"));
    node->SetOnRenaming(record("renaming"));
    node->SetOnChangeName(record("name"));
    node->SetOnChangeActive(record("active"));
    node->SetOnBeginWait(record("begin"));
    node->SetOnEndWait(record("end"));
  }
};

// Opening through SetActive fires only the root's own active event: the two children attached
// inside InternalOpen are not announced and are not marked modified.
TEST(BaseNode, ChildrenMadeWhileOpeningAreSilentAndUnmodified) {
  Recorder r;  // outlives the nodes it watches
  TestNode root(QStringLiteral("root"), 2);
  r.Watch(&root);
  root.SetActive(true);
  EXPECT_EQ(r.events, QStringList{QStringLiteral("active:root")});
  EXPECT_EQ(root.Count(), 2);
  EXPECT_FALSE(root.Modified());
  EXPECT_FALSE(root.GetNode(0)->Modified());
  // Open on a node that is already open throws instead of reopening it.
  EXPECT_THROW(root.Open(), PlainError);
  // With two children, index 2 is past the end and throws. Compare the closed node at 183, where
  // GetNode(0) returns nullptr instead.
  EXPECT_THROW(root.GetNode(2), PlainError);
}

// The recorder is attached only after both nodes are open, so the only event it sees is the later
// add. The modified mark then climbs from the new node through middle to root.
TEST(BaseNode, AChildAddedToAnOpenNodeIsAnnouncedAndMarksTheAncestors) {
  Recorder r;  // outlives the nodes it watches
  TestNode root(QStringLiteral("root"), 1);
  root.SetActive(true);
  auto* middle = static_cast<TestNode*>(root.GetNode(0));
  middle->SetActive(true);
  r.Watch(middle);
  auto* added = new TestNode(QStringLiteral("new"));
  added->SetParent(middle);
  EXPECT_EQ(r.events, QStringList{QStringLiteral("add:new")});
  EXPECT_TRUE(added->Modified());
  EXPECT_TRUE(middle->Modified());
  EXPECT_TRUE(root.Modified());
}

// Setting the same name fires nothing. An empty name throws with the kind name in the message and
// keeps the old name. A change of letter case alone counts as a new name.
TEST(BaseNode, RenameToSameEmptyAndNewName) {
  Recorder r;  // outlives the nodes it watches
  TestNode node(QStringLiteral("A"));
  r.Watch(&node);
  node.SetName(QStringLiteral("A"));
  EXPECT_TRUE(r.events.isEmpty());
  try {
    node.SetName(QString());
    FAIL() << "empty name accepted";
  } catch (const PlainError& e) {
    EXPECT_EQ(e.Message(), u"Name of Test cannot be empty.");
  }
  EXPECT_EQ(node.Name(), QStringLiteral("A"));
  node.SetName(QStringLiteral("a"));  // another letter case is a new name
  node.Rename();
  // SetName fires the name event and Rename fires the renaming event, in that order, and both
  // report the new name.
  EXPECT_EQ(r.events, (QStringList{QStringLiteral("name:a"), QStringLiteral("renaming:a")}));
}

// The alive counter is shared by the root and its three children, so it reads 4. Deleting child 1
// drops it to 3, and the later child moves down to index 1.
TEST(BaseNode, FreeingAChildTakesItOutOnceAndTheParentAnnouncesIt) {
  Recorder r;  // outlives the nodes it watches
  int alive = 0;
  {
    TestNode root(QStringLiteral("root"), 3, &alive);
    root.SetActive(true);
    EXPECT_EQ(alive, 4);
      // The recorder is attached after opening, so the open's active event is not recorded.
      r.Watch(&root);
    delete root.GetNode(1);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(root.GetNode(1)->Name(), QStringLiteral("child 2"));
    EXPECT_EQ(r.events, QStringList{QStringLiteral("delete:child 1")});

    // Detaching hands the node back: the caller owns it.
    std::unique_ptr<TKavrelBaseNodeQM> detached(root.GetNode(0));
    // SetParent(nullptr) unlinks the node without freeing it, so alive stays 3. The unique_ptr and
    // the root both free their nodes at the end of the block, bringing the count to 0.
    detached->SetParent(nullptr);
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 0);
}

// After opening, alive counts parent + node + 2 children = 4. Deleting node must leave only the
// parent.
TEST(BaseNode, DestructionClosesDetachesThenFreesTheChildren) {
  Recorder r;  // outlives the nodes it watches
  int alive = 0;
  auto parent = std::make_unique<TestNode>(QStringLiteral("parent"), 0, &alive);
  parent->SetActive(true);
  auto* node = new TestNode(QStringLiteral("node"), 2, &alive);
  node->SetParent(parent.get());
  node->SetActive(true);
  r.Watch(parent.get());
  r.Watch(node);
  delete node;
  // The expected order is: node closes (active:node), then the parent announces the detach, then
  // node's own handlers report each child being freed.
  EXPECT_EQ(r.events, (QStringList{QStringLiteral("active:node"), QStringLiteral("delete:node"),
                                   QStringLiteral("delete:child 0"), QStringLiteral("delete:child 1")}));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(parent->Count(), 0);
}

// Save on an unmodified tree calls no InternalSave, not even the root's. After Update on child 1,
// Save reaches the root and that child but skips the untouched sibling, and clears the modified
// marks.
TEST(BaseNode, SaveWritesTheModifiedSubtreeOnly) {
  TestNode root(QStringLiteral("root"), 2);
  root.Save();
  EXPECT_EQ(root.saves, 0);  // not modified: nothing
  root.SetActive(true);
  auto* changed = static_cast<TestNode*>(root.GetNode(1));
  changed->Update();
  root.Save();
  EXPECT_EQ(root.saves, 1);
  EXPECT_EQ(changed->saves, 1);
  EXPECT_EQ(static_cast<TestNode*>(root.GetNode(0))->saves, 0);
  EXPECT_FALSE(root.Modified());
  EXPECT_FALSE(changed->Modified());
}

// A throwing InternalOpen fires no event and leaves the transient nsActiveChanging state cleared.
// It makes no children, and Close then throws because the node never became open.
TEST(BaseNode, AFailedOpenFiresNothingAndLeavesTheNodeClosed) {
  Recorder r;  // outlives the nodes it watches
  TestNode node(QStringLiteral("n"));
  r.Watch(&node);
  node.failOpen = true;
  EXPECT_THROW(node.SetActive(true), PlainError);
  EXPECT_TRUE(r.events.isEmpty());
  EXPECT_FALSE(node.HasState(TKavrelBaseNodeQM::nsActiveChanging));
  EXPECT_EQ(node.GetNode(0), nullptr);
  EXPECT_THROW(node.Close(), PlainError);
}

// FreeNodeLater detaches the node and fires the delete event immediately. The object itself lives
// on until deferred deletes are flushed, so alive is 2 (root + child) in between.
TEST(BaseNode, FreeNodeLaterDetachesNowAndFreesAfterTheHandler) {
  Recorder r;  // outlives the nodes it watches
  int alive = 0;
  TestNode root(QStringLiteral("root"), 1, &alive);
  root.SetActive(true);
  r.Watch(&root);
  FreeNodeLater(root.GetNode(0));
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(r.events, QStringList{QStringLiteral("delete:child 0")});
  EXPECT_EQ(alive, 2);  // still there while the handler runs
  test::ExplorerTestEnv::FlushDeferredDeletes();
  EXPECT_EQ(alive, 1);
}

// ReadOnly is false while the node is closed, true once it is open, and true with no node at all.
// OnChangeControl marks the page, and SaveData moves that mark from the page onto the node.
TEST(BasePage, ReadOnlyFollowsTheNodeAndSaveDataMarksIt) {
  TestNode node(QStringLiteral("n"));
  TfrmKavrelBaseNodeQM page(&node);
  EXPECT_FALSE(page.ReadOnly());
  page.OnChangeControl();
  EXPECT_TRUE(page.Modified());
  page.SaveData();
  EXPECT_FALSE(page.Modified());
  EXPECT_TRUE(node.Modified());
  node.SetActive(true);
  EXPECT_TRUE(page.ReadOnly());
  TfrmKavrelBaseNodeQM orphan(nullptr);
  EXPECT_TRUE(orphan.ReadOnly());
}

// With panel as the container, the panel stays enabled while both its direct and its nested
// controls change. In both calls, the button bound to an action keeps the action's state instead
// of the requested one.
TEST(BasePage, SetControlsEnabledSkipsTheContainerAndActionBoundButtons) {
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  auto* box = new QCheckBox(&panel);
  auto* inner = new QWidget(&panel);
  auto* deep = new QCheckBox(inner);
  QAction action;
  action.setEnabled(true);
  auto* bound = new QPushButton(&panel);
  // Binding makes the button follow the action's enabled state, which SetControlsEnabled then
  // leaves alone.
  TfrmKavrelBaseNodeQM::BindAction(bound, &action);
  layout->addWidget(box);
  layout->addWidget(inner);
  layout->addWidget(bound);

  TfrmKavrelBaseNodeQM::SetControlsEnabled(false, &panel, true);
  EXPECT_TRUE(panel.isEnabled());
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_FALSE(deep->isEnabled());
  EXPECT_TRUE(bound->isEnabled());  // its action decides

  // The action is disabled before the enabling call, so the bound button stays off while every
  // other control turns on.
  action.setEnabled(false);
  TfrmKavrelBaseNodeQM::SetControlsEnabled(true, &panel, false);
  EXPECT_TRUE(box->isEnabled());
  EXPECT_TRUE(deep->isEnabled());
  EXPECT_FALSE(bound->isEnabled());
}

}  // namespace
}  // namespace kavrel
