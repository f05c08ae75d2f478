// The tree of the main window: a QTreeWidget whose in-place editing and
// keys the window can veto or take over.
//
// Expansion is reported by QTreeWidget::itemExpanded (mouse, double click,
// Right, "+", "*" and programmatic expansion alike); the window collapses an
// item whose opening it refused.
#ifndef KAVREL_EXPLORER_SHELL_EXPLORER_TREE_H
#define KAVREL_EXPLORER_SHELL_EXPLORER_TREE_H

#include <QTreeWidget>
#include <functional>

namespace kavrel::explorer {

class ExplorerTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit ExplorerTree(QWidget* parent = nullptr);

  // Asked before an item's text is edited in place; false refuses.
  std::function<bool(QTreeWidgetItem*)> onEditing;
  // The edited text; the handler sets the item's text itself.
  std::function<void(QTreeWidgetItem*, const QString&)> onEdited;
  // Editing ended, accepted or not.
  std::function<void()> onEditEnded;
  // A key pressed in the tree (not in its editor); true when taken.
  std::function<bool(QKeyEvent*)> onKeyDown;
  // Asked before a click or a navigation key moves the current item; false
  // keeps it where it is (and the click does nothing).
  std::function<bool()> onChanging;
  // The context menu is asked for: at a point of the viewport (mouse), or
  // null for the current item (Menu key, Shift+F10).
  std::function<void(const QPoint*)> onContextMenu;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool Changing(const QModelIndex& target);

  // The last press was refused: the moves, double click and context menu
  // event of the same click are dropped too.
  bool pressRefused_ = false;
};

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_EXPLORER_TREE_H
