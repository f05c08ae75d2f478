// DataSetGrid: row keys, the context menu and column widths.
#include "kavrel/components/dataset_grid.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "kavrel/components/dataset_model.h"
#include "kavrel/components/gui_services.h"

namespace kavrel::data {

DataSetGrid::DataSetGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new DataSetDelegate(this));
  acAppendRow_ = new QAction(QStringLiteral("&Append Row"), this);
  acAppendRow_->setShortcut(QKeySequence(Qt::Key_Insert));
  acDeleteRow_ = new QAction(QStringLiteral("&Delete Row"), this);
  acDeleteRow_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  for (QAction* action : {acAppendRow_, acDeleteRow_}) {
    // Only while the grid itself has the focus: in a cell editor the keys
    // keep their meaning for the text.
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
  }
  connect(acAppendRow_, &QAction::triggered, this, gui::GuardedSlot([this] { AppendRow(); }));
  connect(acDeleteRow_, &QAction::triggered, this, gui::GuardedSlot([this] { DeleteRow(); }));
  menu_ = new QMenu(this);
  menu_->addAction(acAppendRow_);
  menu_->addAction(acDeleteRow_);
  // The menu shows what applies now; the keys check for themselves.
  connect(menu_, &QMenu::aboutToHide, this, [this] {
    acAppendRow_->setEnabled(!rowsFixed_);
    acDeleteRow_->setEnabled(!rowsFixed_);
  });
}

void DataSetGrid::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  if (model != nullptr) {
    // A reset brings other fields, and with them other captions.
    connect(model, &QAbstractItemModel::modelReset, this, &DataSetGrid::FitColumnsToCaptions,
            Qt::UniqueConnection);
  }
  FitColumnsToCaptions();
}

void DataSetGrid::SetRowsFixed(bool value) {
  rowsFixed_ = value;
  acAppendRow_->setEnabled(!value);
  acDeleteRow_->setEnabled(!value);
}

DataSetModel* DataSetGrid::GridModel() const { return qobject_cast<DataSetModel*>(model()); }

bool DataSetGrid::CanChangeRows() const {
  if (rowsFixed_) return false;
  const DataSetModel* grid = GridModel();
  const DataSet* dataSet = grid != nullptr ? grid->GetDataSet() : nullptr;
  return dataSet != nullptr && dataSet->Active() && dataSet->CanModify();
}

bool DataSetGrid::RowIsEmpty(int row) const {
  // Empty: as a new row starts, whatever the fields start with.
  const DataSetModel* grid = GridModel();
  DataSet* dataSet = grid != nullptr ? grid->GetDataSet() : nullptr;
  bool initial = false;
  if (dataSet != nullptr && !gui::Guarded([&] { initial = dataSet->RecordIsInitial(row + 1); })) return false;
  return initial;
}

bool DataSetGrid::AppendRow() {
  // A refused text keeps its cell and its row, whatever asks for a row.
  if (!CanChangeRows() || !EditAccepted()) return false;
  QAbstractItemModel* m = model();
  const int column = std::max(currentIndex().column(), 0);
  const int row = m->rowCount();
  if (!m->insertRows(row, 1) || m->rowCount() <= row) return false;
  const QModelIndex added = m->index(row, column);
  setCurrentIndex(added);
  scrollTo(added);
  return true;
}

QString DataSetGrid::RowName(int row) const {
  const DataSetModel* grid = GridModel();
  const DataSet* dataSet = grid != nullptr ? grid->GetDataSet() : nullptr;
  QString name = dataSet != nullptr && !dataSet->objectName().isEmpty()
                     ? QStringLiteral("Row %1 of %2").arg(row + 1).arg(dataSet->objectName())
                     : QStringLiteral("Row %1").arg(row + 1);
  // The first values the row shows, so that the user knows it again.
  const QAbstractItemModel* m = model();
  QStringList values;
  for (int column = 0; column < m->columnCount() && values.size() < 3; ++column) {
    const QString text = m->index(row, column).data(Qt::DisplayRole).toString();
    if (text.trimmed().isEmpty()) continue;
    const QString caption = m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString shown = text.size() > 30 ? text.left(29) + QChar(0x2026) : text;
    values << (caption.isEmpty() ? shown : caption + QLatin1Char(' ') + shown);
  }
  if (!values.isEmpty()) name += QStringLiteral(": ") + values.join(QStringLiteral(", "));
  return name;
}

bool DataSetGrid::DeleteRow() {
  if (!CanChangeRows() || !EditAccepted()) return false;
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return false;
  // The question names the row it deletes.
  if (confirmDelete_ && gui::Gui().Ask(gui::Severity::Question, QStringLiteral("Confirm"),
                                       QStringLiteral("Delete record?\n\n") + RowName(current.row()),
                                       gui::Buttons::OkCancel, gui::Answer::Cancel) != gui::Answer::Ok) {
    return false;
  }
  QAbstractItemModel* m = model();
  const int row = current.row();
  const int column = current.column();
  if (!m->removeRows(row, 1)) return false;
  if (m->rowCount() > 0) setCurrentIndex(m->index(std::min(row, m->rowCount() - 1), column));
  return true;
}

void DataSetGrid::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    event->accept();
    // A cell being typed in handed its text over already (the editor's
    // input gate), or kept the key.
    const QModelIndex current = currentIndex();
    const QRect cell = current.isValid() ? visualRect(current) : QRect();
    ShowContextMenu(viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
    return;
  }
  if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && model() != nullptr && CanChangeRows()) {
    const int rows = model()->rowCount();
    if (rows == 0 || currentIndex().row() == rows - 1) {
      event->accept();
      // What is being typed in the cell goes in first (or stays, refused).
      if (state() == EditingState && !FinishEditing()) return;
      // On the last row Down appends, as long as that row holds something:
      // holding the key down must not pile up empty rows.
      if (model()->rowCount() == 0 || !RowIsEmpty(model()->rowCount() - 1)) gui::Guarded([this] { AppendRow(); });
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

bool DataSetGrid::FinishEditing() {
  QWidget* editor = indexWidget(currentIndex());
  if (editor == nullptr) return true;
  auto* delegate = qobject_cast<DataSetDelegate*>(itemDelegate());
  if (delegate != nullptr && !delegate->Accepts(editor)) return false;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

bool DataSetGrid::EditAccepted(bool remindAgain) {
  QWidget* editor = indexWidget(currentIndex());
  auto* delegate = qobject_cast<DataSetDelegate*>(itemDelegate());
  return editor == nullptr || delegate == nullptr || delegate->Accepts(editor, remindAgain);
}

bool DataSetGrid::EditPending() const {
  QWidget* editor = indexWidget(currentIndex());
  const auto* delegate = qobject_cast<const DataSetDelegate*>(itemDelegate());
  return editor != nullptr && delegate != nullptr && delegate->Pending(editor);
}

void DataSetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QWidget* editor = previous.isValid() ? indexWidget(previous) : nullptr;
  auto* delegate = qobject_cast<DataSetDelegate*>(itemDelegate());
  if (editor != nullptr && delegate != nullptr && !delegate->Accepts(editor, false)) {
    // A refused text stays in its cell: the view goes back to it instead
    // of handing the text to the model and closing the editor.
    QMetaObject::invokeMethod(
        this,
        [this, back = QPersistentModelIndex(previous), editor = QPointer<QWidget>(editor)] {
          if (back.isValid()) selectionModel()->setCurrentIndex(back, QItemSelectionModel::NoUpdate);
          if (editor) editor->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    return;
  }
  QTableView::currentChanged(current, previous);
}

void DataSetGrid::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // While a cell holds a refused text no menu is asked for: the editor's
  // input gate drops the click or key. The commands act on the row
  // clicked: its cell becomes the current one first.
  if (event->reason() == QContextMenuEvent::Mouse) {
    const QModelIndex clicked = indexAt(event->pos());
    if (clicked.isValid() && clicked != currentIndex()) {
      setCurrentIndex(clicked);
      if (currentIndex() != clicked) return;
    }
  }
  ShowContextMenu(event->globalPos());
}

void DataSetGrid::UpdateActions() {
  const bool can = CanChangeRows();
  acAppendRow_->setEnabled(can);
  acDeleteRow_->setEnabled(can && currentIndex().isValid());
}

void DataSetGrid::ShowContextMenu(const QPoint& globalPos) {
  UpdateActions();
  menu_->popup(globalPos);
}

void DataSetGrid::FitColumnsToCaptions() {
  QHeaderView* header = horizontalHeader();
  // Values of at most this many average characters are shown whole; a
  // longer one keeps its column this wide.
  constexpr int kWidestValue = 40;
  const int widest = fontMetrics().averageCharWidth() * kWidestValue;
  for (int c = 0; c < header->count(); ++c) {
    // The caption in the header's own font, and the style's margins; the
    // values the rows hold now (a FLOAT of 15 digits is cut to "3..."
    // where the caption alone sizes its column).
    const int wanted = std::max(header->sectionSizeHint(c), std::min(sizeHintForColumn(c), widest));
    if (columnWidth(c) < wanted) setColumnWidth(c, wanted);
  }
}

}  // namespace kavrel::data
