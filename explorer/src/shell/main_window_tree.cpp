// The main window's tree: items for nodes, the nodes' events, the page.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>

#include "kavrel/components/gui_services.h"
#include "nodes/base_node.h"
#include "nodes/base_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "shell/images.h"
#include "shell/main_window.h"
#include "shell/main_window_scopes.h"

namespace kavrel {

namespace {
// The item keeps its node's address as an integer in this role of column 0. AddTreeNode writes it,
// NodeOf reads it back, and FNodeDictionary maps the other way.
constexpr int kNodeRole = Qt::UserRole + 1;
}

// A null item, or an item without the role (its variant converts to 0), gives a null node.
TKavrelBaseNodeQM* TfrmKavrelExplorerQM::NodeOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<TKavrelBaseNodeQM*>(item->data(0, kNodeRole).value<quintptr>());
}

// Null when the node has no item, because it was never added or ForgetSubtree dropped it. Callers
// compare the result with an item they hold to learn whether that item survived a call that may
// delete items.
QTreeWidgetItem* TfrmKavrelExplorerQM::ItemOf(TKavrelBaseNodeQM* node) const {
  auto it = FNodeDictionary.find(node);
  return it == FNodeDictionary.end() ? nullptr : it->second;
}

// ShowIndicator draws the expand arrow even before any child exists, so a closed node that can
// open looks expandable. Otherwise the arrow follows the real children.
void TfrmKavrelExplorerQM::SetHasChildren(QTreeWidgetItem* item, bool value) {
  item->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// The counter stays raised while setExpanded runs, marking the change as the window's own rather
// than the user's. Nested calls keep it above zero.
void TfrmKavrelExplorerQM::SetExpandedQuietly(QTreeWidgetItem* item, bool value) {
  ++FQuietExpand;
  item->setExpanded(value);
  --FQuietExpand;
}

void TfrmKavrelExplorerQM::SelectQuietly(QTreeWidgetItem* item) {
  ++FQuietSelect;
  tvLeft->setCurrentItem(item);
  --FQuietSelect;
}

// Items are made only here, so every item carries a node and has a dictionary entry. Children are
// not added: a closed node gets only its arrow (from CanExpand), and NodeActiveChanged fills in
// the children once the node opens.
QTreeWidgetItem* TfrmKavrelExplorerQM::AddTreeNode(QTreeWidgetItem* AParentItem, TKavrelBaseNodeQM* ANode) {
  auto* item = AParentItem ? new QTreeWidgetItem(AParentItem) : new QTreeWidgetItem(tvLeft);
  item->setText(0, ANode->Name());
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(ANode)));
  item->setIcon(0, explorer::TreeIcon(ANode->ImageIndex()));
  // Editable as far as the tree goes; tvLeftEditing asks the node.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // The event set is built on the first call and kept across storages, so every node shares it.
  // Its lambdas capture this; ForgetSubtree and CloseStorage take it back from the nodes with
  // ClearEvents.
  if (!FNodeEvents) {
    auto events = std::make_shared<TKavrelNodeEventsQM>();
    events->OnAddNode = [this](TKavrelBaseNodeQM* n) { NodeAdded(n); };
    events->OnDeleteNode = [this](TKavrelBaseNodeQM* n) { NodeDeleted(n); };
    events->OnRenaming = [this](TKavrelBaseNodeQM* n) { NodeRenaming(n); };
    events->OnChangeName = [this](TKavrelBaseNodeQM* n) { NodeNameChanged(n); };
    events->OnBeginWait = [this](TKavrelBaseNodeQM* n) { NodeBeginWait(n); };
    events->OnEndWait = [this](TKavrelBaseNodeQM* n) { NodeEndWait(n); };
    events->OnChangeActive = [this](TKavrelBaseNodeQM* n) { NodeActiveChanged(n); };
    events->OnDestroying = [this](TKavrelBaseNodeQM* n) { NodeDestroying(n); };
    FNodeEvents = std::move(events);
  }
  ANode->SetEvents(FNodeEvents);
  // A node added twice keeps only its latest item.
  FNodeDictionary[ANode] = item;
  SetHasChildren(item, ANode->CanExpand());
  return item;
}

// Works depth first, children before their parent. It only unhooks the nodes and never touches the
// items, so DeleteItem can free the whole subtree afterwards with one delete.
void TfrmKavrelExplorerQM::ForgetSubtree(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) ForgetSubtree(item->child(i));
  if (TKavrelBaseNodeQM* node = NodeOf(item)) {
    FNodeDictionary.erase(node);
    node->ClearEvents();  // without an item there is nothing left to mirror
    if (FPage != nullptr && FPage->ObjectNode() == node) DisposePage();
  }
}

// Example: the current item is a grandchild of item. The ancestor walk reaches item, so the parent
// becomes current quietly before anything is freed. For a top-level item the parent is null, so
// the selection clears and the page closes.
void TfrmKavrelExplorerQM::DeleteItem(QTreeWidgetItem* item) {
  TreeUpdate update(this);
  QTreeWidgetItem* parentItem = item->parent();
  bool currentInside = false;
  for (QTreeWidgetItem* i = tvLeft->currentItem(); i != nullptr && !currentInside; i = i->parent()) {
    currentInside = i == item;
  }
  // Moved before the item goes: Qt would move it to a sibling, whose node
  // may be on its way out too.
  if (currentInside) SelectQuietly(parentItem);
  ForgetSubtree(item);
  // Any selection change Qt makes while removing the item happens with FQuietSelect raised.
  ++FQuietSelect;
  delete item;
  --FQuietSelect;
  if (parentItem != nullptr && parentItem->childCount() == 0) {
    // Collapsed, so that expanding it again opens the node again.
    SetExpandedQuietly(parentItem, false);
    // NodeOf cannot be null here, since every item comes from AddTreeNode. The arrow follows
    // CanExpand again.
    SetHasChildren(parentItem, NodeOf(parentItem)->CanExpand());
  }
  if (currentInside) ShowPage(NodeOf(parentItem));
}

// --- page -------------------------------------------------------------------

void TfrmKavrelExplorerQM::DisposePage() {
  // FPage is cleared first, so calls made while the page lets go see no page. pmTree is emptied
  // because it holds the page's popup actions, which go away with the page.
  if (FPage == nullptr) return;
  TfrmKavrelBaseNodeQM* old = FPage;
  FPage = nullptr;
  pmTree->clear();
  old->ReleaseNode();
  old->hide();
  // The page's own command may be what replaced it: it goes once that
  // handler has returned to the event loop.
  old->deleteLater();
}

// A page that already shows ANode is kept and only reloaded. Any other page is disposed, and
// CreateFrame builds a new one, which may be null for a node without a page. Container updates
// stay paused until Repaint's destructor runs, also when LoadData throws.
void TfrmKavrelExplorerQM::ShowPage(TKavrelBaseNodeQM* ANode) {
  WaitScope wait(this);
  pnlPageContainer->setUpdatesEnabled(false);
  struct Repaint {
    QWidget* container;
    ~Repaint() {
      container->setUpdatesEnabled(true);
      container->update();
    }
  } repaint{pnlPageContainer};

  if (FPage != nullptr && FPage->ObjectNode() != ANode) DisposePage();
  pnlPageTitle->setVisible(ANode != nullptr);
  if (ANode == nullptr) return;
  if (FPage == nullptr) {
    FPage = ANode->CreateFrame();
    if (FPage != nullptr) {
      FPage->setParent(pnlPageContainer);
      pnlPageContainer->layout()->addWidget(FPage);
      FPage->show();
      // The page's popup actions are copied into pmTree, so the tree menu and tvLeftKeyDown run
      // the page's own commands.
      if (QMenu* popup = FPage->GetPopup()) {
        for (QAction* action : popup->actions()) {
          if (action->isSeparator()) {
            pmTree->addSeparator();
          } else {
            pmTree->addAction(action);
          }
        }
      }
    }
  }
  // A kept page is reloaded as well, so it shows a rename or a change of state made since it was
  // built.
  if (FPage != nullptr) FPage->LoadData();
  lblPageTitle->setText(ANode->KindName());
}

bool TfrmKavrelExplorerQM::IsPageModified() const { return FPage != nullptr && FPage->Modified(); }

// SaveData may throw. Callers either let the exception through or catch it to keep the selection,
// as tvLeftChanging does.
void TfrmKavrelExplorerQM::SavePage() {
  if (IsPageModified()) FPage->SaveData();
}

void TfrmKavrelExplorerQM::UpdatePageState() {
  if (FPage != nullptr) FPage->UpdateState();
}

void TfrmKavrelExplorerQM::SaveSelectedNode() {
  WaitScope wait(this);
  // Saves only a node that reports Modified; no item or no node does nothing.
  if (TKavrelBaseNodeQM* node = NodeOf(tvLeft->currentItem()); node && node->Modified()) node->Save();
}

// --- node events ------------------------------------------------------------

void TfrmKavrelExplorerQM::NodeAdded(TKavrelBaseNodeQM* ANode) {
  // Ignored when the node already has an item, or when its parent has none (the parent is not
  // shown).
  QTreeWidgetItem* parentItem = ANode->Parent() ? ItemOf(ANode->Parent()) : nullptr;
  if (ItemOf(ANode) != nullptr || parentItem == nullptr) return;
  WaitScope wait(this);
  QTreeWidgetItem* item = AddTreeNode(parentItem, ANode);
  // The parent is open (it takes children), so showing them opens nothing.
  SetExpandedQuietly(parentItem, true);
  // This selection is not quiet, so CurrentItemChanged saves the old page and shows the new node's
  // page.
  tvLeft->setCurrentItem(item);
  FNodeDictionary[ANode] = item;
}

// Example: children A, B, C with B current. Deleting B selects C, and deleting C selects B. An
// only child leaves its parent selected, as DeleteItem had set. The index is read before the
// deletion.
void TfrmKavrelExplorerQM::NodeDeleted(TKavrelBaseNodeQM* ANode) {
  QTreeWidgetItem* item = ItemOf(ANode);
  if (item == nullptr) return;
  WaitScope wait(this);
  QTreeWidgetItem* parentItem = item->parent();
  bool currentInside = false;
  for (QTreeWidgetItem* i = tvLeft->currentItem(); i != nullptr && !currentInside; i = i->parent()) {
    currentInside = i == item;
  }
  // The selection stays where the item was: on the item that takes its
  // place, else the one before it, else the parent.
  QTreeWidgetItem* neighbour = nullptr;
  if (parentItem != nullptr) {
    const int index = parentItem->indexOfChild(item);
    neighbour = parentItem->child(index + 1);
    if (neighbour == nullptr && index > 0) neighbour = parentItem->child(index - 1);
  }
  DeleteItem(item);
  // A top-level item has no neighbour to take over, so DeleteItem's cleared selection stands.
  if (parentItem != nullptr && currentInside) {
    QTreeWidgetItem* target = neighbour != nullptr ? neighbour : parentItem;
    SelectQuietly(target);
    tvLeft->scrollToItem(target);
    ShowPage(NodeOf(target));
  }
}

void TfrmKavrelExplorerQM::NodeDestroying(TKavrelBaseNodeQM* ANode) {
  // Also while the parent closes, which announces nothing else for the
  // children it frees.
  if (QTreeWidgetItem* item = ItemOf(ANode)) DeleteItem(item);
}

// Scrolls first so the editor opens on a visible row.
void TfrmKavrelExplorerQM::NodeRenaming(TKavrelBaseNodeQM* ANode) {
  if (QTreeWidgetItem* item = ItemOf(ANode)) {
    tvLeft->scrollToItem(item);
    tvLeft->editItem(item, 0);
  }
}

// Opening adds the children only once, when the item has none and the node has some. The item
// unfolds only while esExpanding is set, that is when tvLeftExpanding opened it. Closing removes
// the children and restores the arrow from CanExpand.
void TfrmKavrelExplorerQM::NodeActiveChanged(TKavrelBaseNodeQM* ANode) {
  QTreeWidgetItem* item = ItemOf(ANode);
  if (item == nullptr) return;
  {
    WaitScope wait(this);
    TreeUpdate update(this);
    if (ANode->Active()) {
      if (item->childCount() == 0 && ANode->Count() > 0) {
        for (int i = 0; i < ANode->Count(); ++i) AddTreeNode(item, ANode->GetNode(i));
      }
      SetHasChildren(item, item->childCount() > 0);
      if (HasState(esExpanding)) SetExpandedQuietly(item, true);
    } else {
      while (item->childCount() > 0) DeleteItem(item->child(0));
      SetExpandedQuietly(item, false);
      SetHasChildren(item, ANode->CanExpand());
    }
    // The page stays with the selection: it shows this node when its item
    // is the current one (or becomes it, when there is none).
    QTreeWidgetItem* current = tvLeft->currentItem();
    if (current == nullptr) SelectQuietly(current = item);
    if (current == item) ShowPage(ANode);
    item->setIcon(0, explorer::TreeIcon(ANode->ImageIndex()));
  }
  // This runs after the scopes end, so the page updates its state with the wait cursor and tree
  // updates already released.
  UpdatePageState();
}

void TfrmKavrelExplorerQM::NodeNameChanged(TKavrelBaseNodeQM* ANode) {
  if (ANode == nullptr) return;
  // Renaming the root re-reads the storage from its new file name. Open returns at once while
  // esOpening is set, as it is during SaveStorageAs.
  if (ANode == FRootNode.get()) {
    Open(false);
  } else if (QTreeWidgetItem* item = ItemOf(ANode)) {
    item->setText(0, ANode->Name());
  }
}

// --- tree events ------------------------------------------------------------

bool TfrmKavrelExplorerQM::tvLeftExpanding(QTreeWidgetItem* item) {
  WaitScope wait(this);
  TKavrelBaseNodeQM* node = NodeOf(item);
  if (node == nullptr) return false;
  try {
    SavePage();
    if (node->Modified()) {
      if (FOptions->ShowConfirmations() &&
          gui::Gui().Ask(gui::Severity::Question, QStringLiteral("Confirm"),
                         QStringLiteral("To continue changes should be saved. Do you want to apply the changes for %1?")
                             .arg(node->Name()),
                         gui::Buttons::OkCancel, gui::Answer::Ok) != gui::Answer::Ok) {
        return false;
      }
      node->Save();
    }
    // esExpanding is set while the node opens, so NodeActiveChanged unfolds its item.
    StateScope expanding(this, esExpanding);
    try {
      node->SetActive(true);
    } catch (...) {
      try {
        node->SetActive(false);
      } catch (...) {
        // The first failure is the one to report.
      }
      throw;
    }
    return true;
  } catch (...) {
    // ResetStorage sets the flag to catch a StreamError itself; otherwise the error is shown and
    // expansion refused.
    if (FRaiseOpenNodeException) throw;
    gui::ShowException(std::current_exception());
    return false;
  }
}

void TfrmKavrelExplorerQM::ExpandItem(QTreeWidgetItem* item) {
  TKavrelBaseNodeQM* node = NodeOf(item);
  // The node's item may have gone while it opened.
  if (tvLeftExpanding(item) && ItemOf(node) == item) SetExpandedQuietly(item, true);
}

// allowed stays false when tvLeftExpanding throws before returning.
void TfrmKavrelExplorerQM::ItemExpandedByUser(QTreeWidgetItem* item) {
  TKavrelBaseNodeQM* node = NodeOf(item);
  bool allowed = false;
  gui::Guarded([&] { allowed = tvLeftExpanding(item); });
  // Refused: the item goes back to collapsed, unless it is gone.
  if (!allowed && node != nullptr && ItemOf(node) == item) SetExpandedQuietly(item, false);
}

bool TfrmKavrelExplorerQM::tvLeftChanging() {
  try {
    SavePage();
    return true;
  } catch (...) {
    // The page keeps its edits and the selection stays with it.
    gui::ShowException(std::current_exception());
    return false;
  }
}

void TfrmKavrelExplorerQM::CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // Clicks and navigation keys ask first (tvLeftChanging); a change made
  // otherwise is undone here when the page refuses its edits.
  if (!tvLeftChanging()) {
    // Goes back only to a previous item that still maps to a live node.
    if (previous != nullptr && ItemOf(NodeOf(previous)) == previous) SelectQuietly(previous);
    return;
  }
  gui::Guarded([&] { ShowPage(NodeOf(current)); });
}

bool TfrmKavrelExplorerQM::tvLeftEditing(QTreeWidgetItem* item) {
  // A page that refuses its edits throws here, and no editing starts.
  SavePage();
  TKavrelBaseNodeQM* node = NodeOf(item);
  const bool allow = node != nullptr && node->CanRename();
  // While esEditing is set, tvLeftKeyDown leaves keys to the editor.
  if (allow) FState |= esEditing;
  return allow;
}

void TfrmKavrelExplorerQM::tvLeftEdited(QTreeWidgetItem* item, const QString& S) {
  // Cleared first, so a rejected name cannot leave the flag set.
  FState &= ~esEditing;
  TKavrelBaseNodeQM* node = NodeOf(item);
  if (node == nullptr) return;
  try {
    node->SetName(S);
    ShowPage(node);
  } catch (...) {
    // The item shows the node's unchanged name again before the error goes on.
    item->setText(0, node->Name());
    throw;
  }
}

// Example: a page action with the Del shortcut. Del matches it, and the action is triggered only
// when enabled, but the key is consumed either way. UpdateActions runs first, so the enabled state
// is current.
bool TfrmKavrelExplorerQM::tvLeftKeyDown(QKeyEvent* event) {
  if (HasState(esEditing)) return false;
  const QKeySequence shortcut(event->keyCombination());
  if (FPage != nullptr) FPage->UpdateActions();
  for (QAction* action : pmTree->actions()) {
    if (action->isSeparator() || action->shortcut().isEmpty() || action->shortcut() != shortcut) continue;
    if (action->isEnabled()) action->trigger();
    return true;
  }
  return false;
}

void TfrmKavrelExplorerQM::ShowTreeMenu(const QPoint& pos) {
  if (QTreeWidgetItem* item = tvLeft->itemAt(pos)) tvLeft->setCurrentItem(item);
  PopupTreeMenu(pos);
}

void TfrmKavrelExplorerQM::ShowTreeMenuForCurrent() {
  QTreeWidgetItem* current = tvLeft->currentItem();
  // With no current item the menu pops up at the viewport's origin.
  PopupTreeMenu(current ? tvLeft->visualItemRect(current).center() : QPoint());
}

void TfrmKavrelExplorerQM::PopupTreeMenu(const QPoint& pos) {
  UpdateActions();
  // A tree menu with no actions, for example with no page shown, is not shown.
  if (!pmTree->isEmpty()) pmTree->popup(tvLeft->viewport()->mapToGlobal(pos));
}

}  // namespace kavrel
