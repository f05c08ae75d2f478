#include "shell/explorer_tree.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace kavrel::explorer {

namespace {

// Hands the edited text to the tree's handler instead of writing it into
// the item: the node decides whether the name is taken.
class NameDelegate : public QStyledItemDelegate {
 public:
  explicit NameDelegate(ExplorerTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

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
  connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (onEditEnded) onEditEnded();
  });
}

bool ExplorerTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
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
  QTreeWidget::keyPressEvent(event);
}

}  // namespace kavrel::explorer
