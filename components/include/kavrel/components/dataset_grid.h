// DataSetGrid: the data-aware grid, a table view over a DataSetModel that
// edits its cells through DataSetDelegate and takes new rows from the
// keyboard:
//
//   Down on the last row   appends an empty row (not after a row that is
//                          still empty, each field as a new row starts it,
//                          so holding Down adds one row)
//   Insert                 appends an empty row
//   Ctrl+Del               deletes the current row, after a question that
//                          names the row while ConfirmDelete is on
//   Menu key, Shift+F10,   a context menu with the same two commands; a
//   right click            right click makes the clicked cell current
//                          first, so that they act on its row
//
// A text the delegate or the field refuses keeps its cell, until it is
// mended or abandoned (Escape): the delegate's editor holds every input of
// the window that is not its own (DataSetDelegate), so that no key, click,
// wheel or menu moves to another cell, selects, changes a row or leaves.
// The row commands hold for their callers too (AppendRow, DeleteRow, the
// actions triggered): the refusal shows again and the rows stay as they
// are; so does a program's setCurrentIndex. Columns are wide enough for
// their captions. A dataset that takes no new
// rows or refuses a deletion (a parameter dataset, a read-only one) leaves
// the grid as it was; failures are shown through the error display.
//
// The grid does not own its model or the dataset behind it.
#ifndef KAVREL_COMPONENTS_DATASET_GRID_H
#define KAVREL_COMPONENTS_DATASET_GRID_H

#include <QTableView>

class QAction;
class QMenu;

namespace kavrel::data {

class DataSetModel;

class DataSetGrid : public QTableView {
  Q_OBJECT

 public:
  explicit DataSetGrid(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  DataSetModel* GridModel() const;

  // Ask before deleting a row (on unless the owner turns it off).
  bool ConfirmDelete() const { return confirmDelete_; }
  void SetConfirmDelete(bool value) { confirmDelete_ = value; }
  // A grid over a dataset of a fixed row count (parameters): no row
  // commands at all, so nothing is offered or asked that cannot be done
  // (the row actions are disabled).
  bool RowsFixed() const { return rowsFixed_; }
  void SetRowsFixed(bool value);

  // Appends an empty row and makes it current; false when none was added
  // (also while the open cell editor's text is refused: its message shows
  // again).
  bool AppendRow();
  // Deletes the current row (after the question); false when none went
  // (also while the open cell editor's text is refused).
  bool DeleteRow();
  // Hands the open cell editor's text to its field, as leaving the cell
  // does; a text refused before is refused again, with its message unless
  // remindAgain is false. False when refused: the editor keeps the text and
  // the focus. True without an open editor.
  bool EditAccepted(bool remindAgain = true);
  // Whether an open cell editor holds a text not handed to its field yet.
  bool EditPending() const;

  QAction* AppendRowAction() const { return acAppendRow_; }
  QAction* DeleteRowAction() const { return acDeleteRow_; }
  // The context menu; its actions are brought up to date before it shows.
  QMenu* ContextMenu() const { return menu_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  bool CanChangeRows() const;
  bool RowIsEmpty(int row) const;
  // "Row 2 of ROWS: CHAR10 r2, …": the row (0-based) as the delete
  // question names it.
  QString RowName(int row) const;
  // Hands an open cell editor's text to the model and closes it; false
  // when the text was refused and the editor stays.
  bool FinishEditing();
  void UpdateActions();
  void FitColumnsToCaptions();
  void ShowContextMenu(const QPoint& globalPos);

  QAction* acAppendRow_ = nullptr;
  QAction* acDeleteRow_ = nullptr;
  QMenu* menu_ = nullptr;
  bool confirmDelete_ = true;
  bool rowsFixed_ = false;
};

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_DATASET_GRID_H
