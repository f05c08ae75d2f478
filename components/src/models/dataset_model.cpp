// DataSetModel: a lazy table model over a dataset.
#include <QDate>
#include <QGuiApplication>
#include <QPalette>
#include <QTime>

#include "dataset/day_numbers.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "models/date_time_text.h"

namespace kavrel::data {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Cuts each connection SetDataSet made to the dataset.
DataSetModel::~DataSetModel() {
  for (const auto& link : links_) QObject::disconnect(link);
}

// Switching datasets is a single model reset. The old dataset's connections are cut first, so none
// of its signals reach the model while the columns and row count are rebuilt. Passing the same
// dataset again causes no reset.
void DataSetModel::SetDataSet(DataSet* dataSet) {
  if (dataSet == dataSet_) return;
  for (const auto& link : links_) QObject::disconnect(link);
  links_.clear();
  beginResetModel();
  dataSet_ = dataSet;
  if (dataSet != nullptr) {
    // Each DataSetChanged rebuilds the columns and the row count inside a reset, since both may
    // differ afterwards.
    links_.push_back(connect(dataSet, &DataSet::DataSetChanged, this, [this] {
      beginResetModel();
      Rebuild();
      endResetModel();
    }));
    links_.push_back(connect(dataSet, &DataSet::RecordChanged, this, &DataSetModel::OnRecordChanged));
    // A destroyed dataset is not read again. The caches are cleared here directly rather than
    // through Rebuild, which would ask the dataset for its fields.
    links_.push_back(connect(dataSet, &QObject::destroyed, this, [this] {
      beginResetModel();
      columns_.clear();
      rows_ = 0;
      rowBuffer_.reset();
      bufferedRow_ = -1;
      endResetModel();
    }));
  }
  // This runs inside the reset begun above, also for a null dataset, which leaves an empty model.
  Rebuild();
  endResetModel();
}

// Every cache is cleared first, so a missing or inactive dataset gives 0 rows and 0 columns. Only
// fields without child fields become columns. One row buffer is allocated per rebuild and reused
// by ValueAt for every read.
void DataSetModel::Rebuild() {
  columns_.clear();
  rows_ = 0;
  rowBuffer_.reset();
  bufferedRow_ = -1;
  DataSet* dataSet = dataSet_.data();
  if (dataSet == nullptr || !dataSet->Active()) return;
  for (Field* field : dataSet->FieldList()) {
    // A structure is shown through its components.
    if (field->ChildFields().empty()) columns_.push_back(field);
  }
  rows_ = dataSet->RecordCount();
  rowBuffer_ = dataSet->NewRecordBuffer();
}

// Any record change drops the buffered row, since the buffer may hold stale values. Only record
// numbers within range emit dataChanged, across all columns. For example, recNo 3 with 5 columns
// repaints (2,0) to (2,4).
void DataSetModel::OnRecordChanged(int recNo) {
  bufferedRow_ = -1;
  if (recNo < 1 || recNo > rows_ || columns_.empty()) return;
  emit dataChanged(index(recNo - 1, 0), index(recNo - 1, static_cast<int>(columns_.size()) - 1));
}

Field* DataSetModel::FieldAt(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return columns_[static_cast<std::size_t>(column)];
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Reads go through a one-row cache: bufferedRow_ names the row whose record is in rowBuffer_. The
// cells of row 5 therefore read record 6 only once. A failed read leaves the mark at -1, so the
// next call retries.
QVariant DataSetModel::ValueAt(int row, const Field& field) const {
  DataSet* dataSet = dataSet_.data();
  if (dataSet == nullptr || !dataSet->Active()) return {};
  // The record being edited shows its pending values.
  if ((dataSet->State() == dsEdit) && dataSet->RecNo() == row + 1) return field.Value();
  if (bufferedRow_ != row) {
    bufferedRow_ = -1;
    if (!rowBuffer_ || !dataSet->ReadRecord(row + 1, *rowBuffer_)) return {};
    bufferedRow_ = row;
  }
  return dataSet->FieldValueIn(*rowBuffer_, field);
}

// Gives text only for the row ValueAt has just buffered, as data() does. Otherwise it returns a
// null string and the caller falls back to DisplayText.
QString DataSetModel::FieldTextAt(int row, const Field& field) const {
  DataSet* dataSet = dataSet_.data();
  if (dataSet == nullptr || !dataSet->Active()) return {};
  if ((dataSet->State() == dsEdit) && dataSet->RecNo() == row + 1) return dataSet->FieldText(field);
  if (bufferedRow_ != row || !rowBuffer_) return {};
  return dataSet->FieldTextIn(*rowBuffer_, field);
}

namespace {

bool IsNumeric(FieldType type) {
  return type == ftFloat || type == ftSmallint || type == ftInteger || type == ftLargeint;
}

}  // namespace

// The field's own text wins when it is non-null. A null or invalid value shows empty; otherwise
// the type picks the form. Dates use GridFormats (four-digit years) and times the current formats.
QString DataSetModel::DisplayText(const Field& field, const QVariant& value) {
  // A NUMC is its digits, leading zeros and all (000000 as it starts).
  if (const QString own = field.OwnText(value); !own.isNull()) return own;
  if (!value.isValid() || value.isNull()) return {};
  const auto formats = CurrentFormatSettings();
  switch (field.DataType()) {
    case ftDate:
      return QString::fromStdU16String(DateToText(detail::DaysOfDate(value.toDate()), detail::GridFormats()));
    case ftTime:
      return QString::fromStdU16String(TimeToText(detail::DaysOfTime(value.toTime()), *formats));
    case ftFloat:
      return field.NumberText(value.toDouble());
    case ftVarBytes:
    case ftBlob:
    case ftADT:
      // Bytes are shown as upper-case hex: 0x0A 0xFF becomes "0AFF".
      return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case ftWideMemo:
    case ftMemo: {
      // One line of a long text; the whole text is in the editor's dialog.
      QString text = value.toString();
      const qsizetype end = text.indexOf(QLatin1Char('\n'));
      // "a\nb" becomes "a …".
      if (end >= 0) text = text.left(end) + QStringLiteral(" …");
      return text;
    }
    default:
      return value.toString();
  }
}

// Rows at or past rows_ and unknown columns give an empty variant. EditRole returns the raw value
// for the editor; DisplayRole returns text.
QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  const Field* field = FieldAt(index.column());
  if (field == nullptr) return {};
  if (role == Qt::TextAlignmentRole) {
    return IsNumeric(field->DataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  }
  if (role == Qt::BackgroundRole) {
    // A field that takes no input (an export among imports) looks it.
    return field->ReadOnly() ? QVariant(QGuiApplication::palette().window()) : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  try {
    const QVariant value = ValueAt(index.row(), *field);
    if (role == Qt::EditRole) return value;
    // A packed number's digits, which its double would round beyond 15.
    if (field->DataType() == ftFloat && value.isValid() && !value.isNull()) {
      // This relies on ValueAt above having buffered this row.
      if (QString text = FieldTextAt(index.row(), *field); !text.isNull()) return text;
    }
    return DisplayText(*field, value);
  } catch (...) {
    // A row that cannot be read shows empty cells rather than stopping the
    // view's painting.
    return {};
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1, matching record numbers.
  if (orientation == Qt::Vertical) return section + 1;
  const Field* field = FieldAt(section);
  return field != nullptr ? QVariant(field->FullName()) : QVariant();
}

// A cell is editable only when the dataset is active and modifiable and the field is a writable
// data field of known type. setData checks these same flags before writing.
Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  const Field* field = FieldAt(index.column());
  DataSet* dataSet = dataSet_.data();
  if (field != nullptr && dataSet != nullptr && dataSet->Active() && dataSet->CanModify() &&
      !field->ReadOnly() && field->Kind() == fkData && field->DataType() != ftUnknown) {
    result |= Qt::ItemIsEditable;
  }
  return result;
}

// Accepts EditRole and TypedRole. TypedRole marks the value as typed for the dataset while it is
// set, and the Typing guard clears that mark on every exit, exceptions included. The result is the
// one gui::Guarded returns.
bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if ((role != Qt::EditRole && role != TypedRole) || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  DataSet* dataSet = dataSet_.data();
  Field* field = FieldAt(index.column());
  return gui::Guarded([&] {
    struct Typing {
      DataSet* dataSet;
      ~Typing() { dataSet->SetTypedInput(false); }
    } typing{dataSet};
    dataSet->SetTypedInput(role == TypedRole);
    try {
      // When the row is already in edit, the value is written into it directly. Otherwise any
      // pending state is settled by CheckBrowseMode, the dataset moves to the 1-based record, and
      // the record enters edit.
      const bool editingRow = dataSet->State() == dsEdit && dataSet->RecNo() == index.row() + 1;
      if (!editingRow) {
        dataSet->CheckBrowseMode();
        dataSet->SetRecNo(index.row() + 1);
        dataSet->Edit();
      }
      // A number typed with more decimals than the field holds would be
      // stored rounded: the grid refuses it instead.
      if (value.typeId() == QMetaType::QString) dataSet->RefuseTypedNumber(*field, value.toString());
      field->SetValue(value);
      // Each cell is posted at once, so a value the dataset rejects throws here and is then
      // cancelled.
      dataSet->Post();
    } catch (...) {
      // The record keeps its stored values; the error is shown.
      try {
        dataSet->Cancel();
      } catch (...) {
      }
      throw;
    }
  });
}

// row may equal rows_, which appends at the end. For example, row 4 of 4 appends, while row 1
// inserts before record 2.
bool DataSetModel::insertRows(int row, int count, const QModelIndex& parent) {
  DataSet* dataSet = dataSet_.data();
  if (parent.isValid() || dataSet == nullptr || !dataSet->Active() || count < 1 || row < 0 || row > rows_) {
    return false;
  }
  return gui::Guarded([&] {
    for (int i = 0; i < count; ++i) {
      // RecordCount is read again on each pass, since each append grows it.
      if (row >= dataSet->RecordCount()) {
        dataSet->AppendRecord({});
      } else {
        dataSet->SetRecNo(row + 1);
        dataSet->InsertRecord({});
      }
    }
  });
}

// The range must lie wholly inside the rows: row 2 with count 3 needs rows_ of at least 5.
bool DataSetModel::removeRows(int row, int count, const QModelIndex& parent) {
  DataSet* dataSet = dataSet_.data();
  if (parent.isValid() || dataSet == nullptr || !dataSet->Active() || count < 1 || row < 0 ||
      row + count > rows_) {
    return false;
  }
  return gui::Guarded([&] {
    for (int i = 0; i < count; ++i) {
      // Each pass deletes at the same record number, on the expectation that the following records
      // move up into it.
      dataSet->SetRecNo(row + 1);
      dataSet->Delete();
    }
  });
}

}  // namespace kavrel::data
