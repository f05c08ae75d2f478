/*
 * Wraps QTreeWidget so its owner can veto in-place edits, take over keys, refuse a change of the
 * current item and receive context-menu requests through std::function hooks. An unset hook leaves
 * Qt's default behaviour. A press that onChanging refuses sets pressRefused_, which then swallows
 * the same click's drags, double click and mouse context menu. NameDelegate sends edited text to
 * onEdited instead of writing it into the item, and the closing of any editor is reported through
 * onEditEnded.
 */
#include "shell/explorer_tree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace kavrel::explorer {

namespace {

// Hands the edited text to the tree's handler instead of writing it into
// the item: the node decides whether the name is taken.
class NameDelegate : public QStyledItemDelegate {
 public:
  explicit NameDelegate(ExplorerTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  // The model argument is ignored: with onEdited unset, the edited text is dropped and the item
  // keeps its old name.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* item = tree_->itemFromIndex(index);
    if (line == nullptr || item == nullptr) return;
    if (tree_->onEdited) tree_->onEdited(item, line->text());
  }

 private:
  ExplorerTree* tree_;
};

}  // namespace

ExplorerTree::ExplorerTree(QWidget* parent) : QTreeWidget(parent) {
  setItemDelegate(new NameDelegate(this));
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // closeEditor fires on both commit and cancel, so onEditEnded hears of every end of editing.
  connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (onEditEnded) onEditEnded();
  });
}

bool ExplorerTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // onEditing is asked only for triggers the tree accepts (or AllEditTriggers); any other trigger
  // goes straight to the base class, which refuses it itself.
  if (trigger != QAbstractItemView::NoEditTriggers && (editTriggers() & trigger || trigger == AllEditTriggers)) {
    QTreeWidgetItem* item = itemFromIndex(index);
    if (item == nullptr || (onEditing && !onEditing(item))) return false;
  }
  return QTreeWidget::edit(index, trigger, event);
}

void ExplorerTree::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown && onKeyDown(event)) {
    event->accept();
    return;
  }
  const QKeyCombination key = event->keyCombination();
  // The Menu key and Shift+F10 ask for the menu with a null point, meaning the current item.
  if (key == QKeyCombination(Qt::Key_Menu) || key == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)) {
    event->accept();
    if (onContextMenu) onContextMenu(nullptr);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

bool ExplorerTree::Changing(const QModelIndex& target) {
  // A click on empty space (invalid index) or on the current item passes without asking; only a
  // move to another valid item asks onChanging, and with no handler set the move is allowed.
  return !target.isValid() || target == currentIndex() || !onChanging || onChanging();
}

void ExplorerTree::mousePressEvent(QMouseEvent* event) {
  // Every press overwrites the flag, so a refusal affects only the events of this one click.
  pressRefused_ = !Changing(indexAt(event->position().toPoint()));
  if (pressRefused_) {
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void ExplorerTree::mouseMoveEvent(QMouseEvent* event) {
  // Only moves with a button held are dropped; plain hover moves from mouse tracking still pass.
  if (pressRefused_ && event->buttons() != Qt::NoButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseMoveEvent(event);
}

void ExplorerTree::mouseDoubleClickEvent(QMouseEvent* event) {
  if (pressRefused_) {
    event->accept();
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

QModelIndex ExplorerTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex target = QTreeWidget::moveCursor(action, modifiers);
  // A refused navigation key returns the current index, so the cursor does not move.
  return Changing(target) ? target : currentIndex();
}

void ExplorerTree::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // A keyboard request is answered even after a refused press, because it does not belong to that
  // click.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    if (onContextMenu) onContextMenu(nullptr);
    return;
  }
  if (pressRefused_) return;
  // A mouse request comes from the viewport, in its coordinates.
  const QPoint pos = event->pos();
  if (onContextMenu) onContextMenu(&pos);
}

}  // namespace kavrel::explorer
