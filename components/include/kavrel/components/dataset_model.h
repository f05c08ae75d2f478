// A table model over any dataset, and the delegate that edits its cells.
//
// DataSetModel shows one row per record and one column per field (the
// components of a structure field as columns named "S.X"). It reads lazily:
// rowCount() is the dataset's record count, and data() reads the one row a
// view asks for straight from the rows (DataSet::ReadRecord), so showing a
// screen costs the same whatever the number of rows. Nothing is cached but
// the row read last. Edits go through the dataset: go to the record, Edit,
// set the field, Post; a failing edit is cancelled and shown through the
// error display. The model starts over when the dataset opens, closes,
// refreshes, adds or deletes records, and repaints one row when a record
// changes. Display texts use the process-wide formats (decimal separator,
// date and time formats); bytes show as hexadecimal. Cells of read-only
// fields take no input and have the window's background.
//
// DataSetDelegate gives numbers and hexadecimal bytes a checked line
// editor and long texts a dialog. Dates and times are typed as text in the
// process-wide formats, years in four digits; a blank text clears the value
// to its initial one. The text goes to the field when the user leaves the
// cell (Enter, Tab, a click elsewhere). A text the field does not take is
// refused, whoever finds it: the editor (no date or time, a text or byte
// string longer than its field) or the field and the engine behind it (a
// number out of range, a character the code page lacks). The error display
// says why once (the focus its message takes is no second exit), and the
// editor keeps the text and the focus for correction. Editors never cut
// what is typed.
//
// Neither owns the dataset; a dataset that goes away leaves an empty model.
// No exception leaves data(), setData() or the delegate.
#ifndef KAVREL_COMPONENTS_DATASET_MODEL_H
#define KAVREL_COMPONENTS_DATASET_MODEL_H

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

#include "kavrel/components/dataset.h"

namespace kavrel::data {

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DataSetModel(QObject* parent = nullptr);
  ~DataSetModel() override;

  DataSet* GetDataSet() const { return dataSet_.data(); }
  void SetDataSet(DataSet* dataSet);
  // The field shown in a column, or null.
  Field* FieldAt(int column) const;

  // The role setData takes text a person typed into a cell editor in: as
  // Qt::EditRole, and number text may group digits as the locale does (a
  // program's text, in Qt::EditRole, never groups).
  static constexpr int TypedRole = Qt::UserRole + 1;

  // The text a cell shows for a value of field.
  static QString DisplayText(const Field& field, const QVariant& value);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // New empty records, posted at once (after the last row: appended).
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

 private:
  void Rebuild();
  void OnRecordChanged(int recNo);
  // The value of field in row (0-based); invalid when there is none.
  QVariant ValueAt(int row, const Field& field) const;
  // DataSet::FieldText of field in row, read by ValueAt just before.
  QString FieldTextAt(int row, const Field& field) const;

  QPointer<DataSet> dataSet_;
  std::vector<QMetaObject::Connection> links_;
  std::vector<Field*> columns_;
  int rows_ = 0;
  mutable std::unique_ptr<RecordBuffer> rowBuffer_;
  mutable int bufferedRow_ = -1;
};

class EditorInputGate;

// The cell editors of DataSetGrid. While an editor holds a text not handed
// to its field (new, or refused), the input of its window that is not the
// editor's own (its typing and text keys, the mouse on it) first hands the
// text over, and is dropped when the text is refused: the refusal shows
// again once, and the editor keeps its text and the focus. Escape in the
// editor gives the text up.
class DataSetDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Edits text in place of a cell; true when the user confirmed.
  using LongTextEditor = std::function<bool(QWidget* parent, const QString& title, QString& text)>;

  explicit DataSetDelegate(QObject* parent = nullptr);

  // The dialog long texts are edited in (tests put a script in its place).
  void SetLongTextEditor(LongTextEditor editor) { longText_ = std::move(editor); }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  // Hands an editor's text to the model, as leaving the cell does; false
  // when it was refused: the refusal has been reported, and the editor
  // keeps its text and the focus. remindAgain false: a text refused before
  // is not reported a second time.
  bool Accepts(QWidget* editor, bool remindAgain = true);
  // Whether editor holds a text not handed to the model yet (new, or
  // refused).
  bool Pending(QWidget* editor) const;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  LongTextEditor longText_;
  // Set while a text is handed over or refused: the focus a message takes
  // is no new exit, and the message's input is not held.
  bool refusing_ = false;
  friend class EditorInputGate;
};

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_DATASET_MODEL_H
