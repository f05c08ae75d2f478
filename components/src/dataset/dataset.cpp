// The dataset base: opening and closing, states, fields and calculated
// fields.
#include "kavrel/components/dataset.h"

#include "base/own_thread.h"
#include "kavrel/components/gui_services.h"

namespace kavrel::data {

DataSet::DataSet(QObject* owner) : Component(owner) {}

DataSet::~DataSet() = default;

// --- state ---------------------------------------------------------------------

void DataSet::CheckActive() const {
  if (!Active()) DatabaseError(QString::fromLatin1(msg::kDataSetClosed), this);
}

// An empty refusal text lets the call go on; any other text is raised as the error. The call name,
// such as "Open" or "Close", is handed on so the refusal can name it.
void DataSet::CheckThread(const char* call) const {
  const QString refusal = detail::OtherThreadRefusal(*this, call);
  if (!refusal.isEmpty()) DatabaseError(refusal, this);
}

void DataSet::CheckInactive() const {
  if (Active()) DatabaseError(QString::fromLatin1(msg::kDataSetOpen), this);
}

// Setting the state it already has returns at once, so the dataset's and fields' modified marks
// survive. A real change clears them all before StateChanged is emitted.
void DataSet::SetState(DataSetState state) {
  if (state == state_) return;
  state_ = state;
  modified_ = false;
  // A field's modified mark belongs to the edit that set it.
  for (Field* field : fieldList_) field->modified_ = false;
  emit StateChanged(state_);
}

// Switches state without clearing modified marks or emitting StateChanged, and returns the state
// to hand back to RestoreState, as GetCalcFields does around its work.
DataSetState DataSet::SetTempState(DataSetState state) {
  const DataSetState old = state_;
  state_ = state;
  return old;
}

void DataSet::RestoreState(DataSetState state) { state_ = state; }

void DataSet::InternalHandleException() { gui::ShowException(std::current_exception()); }

// While the owner is loading, the wanted value is only remembered and loaded() applies it later.
// Asking for the current value does nothing.
void DataSet::SetActive(bool value) {
  if (IsLoading()) {
    // Opening waits until every property and reference of the form is set.
    streamedActive_ = value;
    return;
  }
  if (value == Active()) return;
  // The thread check is skipped while destroying, so a close during destruction is not refused.
  if (!IsDestroying()) CheckThread(value ? "Open" : "Close");
  if (value) {
    DoOpen();
  } else {
    DoClose();
  }
}

// Applies the active value remembered during loading, once the base class has finished loading.
void DataSet::loaded() {
  Component::loaded();
  SetActive(streamedActive_);
}

// The order matters: BindFields counts the calculated fields that AllocateBuffers sizes the record
// buffer by, and fields can be created only after UpdateFieldDefs has read the definitions from
// the opened cursor.
void DataSet::DoOpen() {
  Fire(FBeforeOpen);
  try {
    // Marking the definitions stale makes UpdateFieldDefs read them again from the cursor just
    // opened, not reuse those of an earlier opening.
    fieldDefs_.SetUpdated(false);
    OpenCursor(false);
    UpdateFieldDefs();
    CreateFields();
    BindFields();
    AllocateBuffers();
  } catch (...) {
    // Leave nothing half open: the descendant's cursor goes, fields made for
    // this opening go.
    try {
      // A failure while closing is swallowed here so that the exception from the opening step is
      // the one rethrown.
      if (IsCursorOpen()) InternalClose();
    } catch (...) {
    }
    FreeBuffers();
    DestroyDataFields();
    throw;
  }
  // The state is browse before FirstRecord runs. If reading fails, DoClose undoes the whole
  // opening and fires BeforeClose and AfterClose.
  SetState(dsBrowse);
  try {
    FirstRecord();
  } catch (...) {
    DoClose();
    throw;
  }
  Fire(FAfterOpen);
  // AfterScroll fires only when the first record was read; an empty result still fires AfterOpen.
  if (hasRecord_) Fire(FAfterScroll);
  emit DataSetChanged();
}

// With infoQuery set, only the field definitions are read and no cursor is opened; UpdateFieldDefs
// uses that when the cursor is closed.
void DataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
    return;
  }
  InternalOpen();
}

void DataSet::DoClose() {
  Fire(FBeforeClose);
  // Taken before SetState, which overwrites state_ with dsInactive.
  const bool editing = state_ == dsEdit || state_ == dsInsert;
  SetState(dsInactive);
  // Failures in cancelling or closing are shown, not thrown, so buffers and data fields are always
  // freed and AfterClose always fires.
  try {
    if (editing) InternalCancel();
  } catch (...) {
    InternalHandleException();
  }
  try {
    if (IsCursorOpen()) InternalClose();
  } catch (...) {
    InternalHandleException();
  }
  FreeBuffers();
  DestroyDataFields();
  bof_ = eof_ = true;
  Fire(FAfterClose);
  emit DataSetChanged();
}

// Raises when closed. From edit or insert, a modified record is posted and an unmodified one is
// cancelled; browse is left as it is.
void DataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

// --- fields --------------------------------------------------------------------

void DataSet::UpdateFieldDefs() {
  if (fieldDefs_.Updated()) return;
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
  } else {
    OpenCursor(true);
  }
  fieldDefs_.SetUpdated(true);
}

// The dataset owns every field through owned_. The returned pointer stays valid while the field
// remains there, since moving the unique_ptr does not move the Field.
Field* DataSet::AddField(std::unique_ptr<Field> field) {
  owned_.push_back(std::move(field));
  return owned_.back().get();
}

// Depth first: each field is followed by its descendants. Definitions A(B, C), D give the order A,
// B, C, D, with B and C listing A as parent and A listing them as children.
void DataSet::CreateFieldsOf(FieldDefs& defs, Field* parent) {
  for (int i = 0; i < defs.Count(); ++i) {
    FieldDef* def = defs.Items(i);
    Field* field = AddField(std::make_unique<Field>(this, def->Name(), def->DataType(), def->Size(),
                                                    fkData, def->FieldNo()));
    field->precision_ = def->Precision();
    field->readOnly_ = def->ReadOnly();
    field->parent_ = parent;
    if (parent != nullptr) parent->children_.push_back(field);
    if (def->HasChildDefs()) CreateFieldsOf(def->ChildDefs(), field);
  }
}

// Every field owned before the call is kept, in its old order, behind the data fields made from
// the definitions.
void DataSet::CreateFields() {
  // Data fields come first, in definition order; the calculated and lookup
  // fields the application added stay behind them.
  std::vector<std::unique_ptr<Field>> calculated;
  for (auto& field : owned_) calculated.push_back(std::move(field));
  owned_.clear();
  CreateFieldsOf(fieldDefs_, nullptr);
  for (auto& field : calculated) owned_.push_back(std::move(field));
  defaultFields_ = true;
}

// Only data fields go; calculated and lookup fields stay in order. Rebinding drops the pointers to
// the destroyed fields from fieldList_ and fields_.
void DataSet::DestroyDataFields() {
  std::vector<std::unique_ptr<Field>> kept;
  for (auto& field : owned_) {
    if (field->kind_ != fkData) kept.push_back(std::move(field));
  }
  owned_ = std::move(kept);
  defaultFields_ = false;
  BindFields();
}

// Both lists are rebuilt from owned_. With objectView_ on, fields_ holds only top-level fields,
// otherwise every field. Calculated fields are numbered in order: the second and fourth fields, if
// calculated, get indexes 0 and 1, and the rest get -1.
void DataSet::BindFields() {
  fields_.clear();
  fieldList_.clear();
  calcFieldCount_ = 0;
  for (auto& field : owned_) {
    fieldList_.push_back(field.get());
    if (field->parent_ == nullptr || !objectView_) fields_.push_back(field.get());
    field->calcIndex_ = field->Calculated() ? calcFieldCount_++ : -1;
  }
}

// Allowed only while closed, because rebinding changes which fields fields_ shows.
void DataSet::SetObjectView(bool value) {
  if (value == objectView_) return;
  CheckInactive();
  objectView_ = value;
  BindFields();
}

// Only while closed; rebinding gives the new field its slot among the calculated values.
Field* DataSet::AddCalculatedField(const QString& name, FieldType type, int size) {
  CheckInactive();
  Field* field = AddField(std::make_unique<Field>(this, name, type, size, fkCalculated));
  BindFields();
  return field;
}

// GetCalcFields later reads keyFields here, looks them up in lookupDataSet by lookupKeyFields and
// stores lookupResultField.
Field* DataSet::AddLookupField(const QString& name, FieldType type, int size, DataSet* lookupDataSet,
                               const QString& keyFields, const QString& lookupKeyFields,
                               const QString& lookupResultField) {
  CheckInactive();
  Field* field = AddField(std::make_unique<Field>(this, name, type, size, fkLookup));
  field->lookupDataSet_ = lookupDataSet;
  field->keyFields_ = keyFields;
  field->lookupKeyFields_ = lookupKeyFields;
  field->lookupResultField_ = lookupResultField;
  BindFields();
  return field;
}

// Case-insensitive match on the full name over all fields, so a child field is found even when
// objectView_ hides it from fields_. The first match wins.
Field* DataSet::FindField(const QString& name) const {
  for (Field* field : fieldList_) {
    if (field->FullName().compare(name, Qt::CaseInsensitive) == 0) return field;
  }
  return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
  Field* field = FindField(name);
  if (field == nullptr) DatabaseError(QString::fromLatin1(msg::kFieldNotFound).arg(QuotedQText(name)), this);
  return field;
}

// One name gives that field's value; several give a list in the order named. Any unknown name
// raises.
QVariant DataSet::FieldValues(const QString& names) const {
  const QStringList list = SplitFieldNames(names);
  if (list.size() == 1) return FieldByName(list.front())->Value();
  QVariantList values;
  for (const QString& name : list) values << FieldByName(name)->Value();
  return values;
}

// --- buffers -------------------------------------------------------------------

std::unique_ptr<RecordBuffer> DataSet::NewRecordBuffer() const {
  // One calculated slot per field counted by BindFields, so the buffer must be made after binding.
  return std::make_unique<RecordBuffer>(GetRecordSize(), static_cast<std::size_t>(calcFieldCount_));
}

void DataSet::AllocateBuffers() {
  active_ = NewRecordBuffer();
  hasRecord_ = false;
}

void DataSet::FreeBuffers() {
  active_.reset();
  calcBuffer_ = nullptr;
  hasRecord_ = false;
  ++generation_;
}

// In calc state, reads go to the buffer being calculated. In other states a buffer set by
// ReadBufferScope takes precedence. Browse without a current record gives null.
RecordBuffer* DataSet::GetActiveRecBuf() {
  switch (state_) {
    case dsCalcFields:
      return calcBuffer_;
    case dsBrowse:
      if (readBuffer_ != nullptr) return readBuffer_;
      return hasRecord_ ? active_.get() : nullptr;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
      if (readBuffer_ != nullptr) return readBuffer_;
      return active_.get();
    default:
      return nullptr;
  }
}

namespace {

// Points a dataset's field reads at another buffer while it lives.
class ReadBufferScope {
 public:
  // Restores the previous pointer on destruction, so nested scopes and exceptions leave the
  // earlier buffer in place.
  ReadBufferScope(RecordBuffer*& slot, RecordBuffer* buffer) : slot_(slot), saved_(slot) { slot_ = buffer; }
  ~ReadBufferScope() { slot_ = saved_; }
  ReadBufferScope(const ReadBufferScope&) = delete;
  ReadBufferScope& operator=(const ReadBufferScope&) = delete;

 private:
  RecordBuffer*& slot_;
  RecordBuffer* saved_;
};

}  // namespace

QVariant DataSet::FieldValueIn(RecordBuffer& buffer, const Field& field) {
  ReadBufferScope scope(readBuffer_, &buffer);
  return field.Value();
}

// False when the record cannot be read. Otherwise every leaf data field of record recNo is
// compared with a freshly initialised record; calculated fields and fields with children are
// skipped.
bool DataSet::RecordIsInitial(int recNo) {
  std::unique_ptr<RecordBuffer> record = NewRecordBuffer();
  if (!ReadRecord(recNo, *record)) return false;
  std::unique_ptr<RecordBuffer> initial = NewRecordBuffer();
  InternalInitRecord(*initial);
  ClearCalcFields(*initial);
  for (const Field* field : fieldList_) {
    if (field->Kind() != fkData || !field->ChildFields().empty()) continue;
    if (FieldValueIn(*record, *field) != FieldValueIn(*initial, *field)) return false;
  }
  return true;
}

QVariant DataSet::FieldValuesIn(RecordBuffer& buffer, const QString& names) {
  ReadBufferScope scope(readBuffer_, &buffer);
  return FieldValues(names);
}

// --- calculated fields ---------------------------------------------------------

void DataSet::ClearCalcFields(RecordBuffer& buffer) { buffer.ClearCalc(); }

// Reads and writes go to buffer through calcBuffer_ while the state is dsCalcFields. Lookup fields
// are filled first, then OnCalcFields runs. A null or missing lookup result leaves the slot
// cleared. The previous state and buffer are restored on success and on failure.
void DataSet::GetCalcFields(RecordBuffer& buffer) {
  if (calcFieldCount_ == 0) return;
  const DataSetState saved = SetTempState(dsCalcFields);
  RecordBuffer* savedBuffer = calcBuffer_;
  calcBuffer_ = &buffer;
  const auto restore = [&] {
    calcBuffer_ = savedBuffer;
    RestoreState(saved);
  };
  try {
    ClearCalcFields(buffer);
    for (Field* field : fieldList_) {
      if (field->kind_ != fkLookup || field->lookupDataSet_ == nullptr) continue;
      const QVariant keys = FieldValues(field->keyFields_);
      const QVariant found =
          field->lookupDataSet_->Lookup(field->lookupKeyFields_, keys, field->lookupResultField_);
      if (found.isValid() && !found.isNull()) SetCalcFieldData(*field, &found);
    }
    Fire(FOnCalcFields);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Returns false when there is no buffer or the field has no calculated slot. In the reading
// states, an invalid slot also counts as no value.
bool DataSet::GetCalcFieldData(const Field& field, QVariant* value) {
  RecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr || field.calcIndex_ < 0) return false;
  switch (state_) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsCalcFields: {
      const QVariant& held = buffer->Calc()[static_cast<std::size_t>(field.calcIndex_)];
      if (!held.isValid()) return false;
      if (value != nullptr) *value = held;
      return true;
    }
    default:
      return true;
  }
}

// A null value pointer clears the slot; any other value is stored after the field's conversion.
void DataSet::SetCalcFieldData(Field& field, const QVariant* value) {
  RecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr || field.calcIndex_ < 0) return;
  buffer->Calc()[static_cast<std::size_t>(field.calcIndex_)] =
      value != nullptr ? field.Convert(*value) : QVariant();
}

// Base defaults: no refusal, no packed text, zero digits, an empty range and empty text.
void DataSet::RefuseTypedNumber(const Field&, const QString&) {}

bool DataSet::TakesPackedText(const Field&) { return false; }

int DataSet::NumberDigits(const Field&) { return 0; }

std::pair<QString, QString> DataSet::NumberRange(const Field&) { return {}; }

QString DataSet::FieldText(const Field&) { return {}; }

QString DataSet::FieldTextIn(RecordBuffer& buffer, const Field& field) {
  ReadBufferScope scope(readBuffer_, &buffer);
  return FieldText(field);
}

// A failed read always yields an invalid QVariant, whatever GetFieldData left in value.
QVariant DataSet::FieldValue(const Field& field) {
  QVariant value;
  if (!GetFieldData(field, &value)) value = QVariant();
  return value;
}

bool DataSet::GetFieldData(const Field& field, QVariant* value) {
  // A field number of zero or less is read from the calculated slots, not from record data.
  if (field.FieldNo() <= 0) return GetCalcFieldData(field, value);
  return GetDataFieldData(field, value);
}

// A change marks the record modified in edit or insert. When autoCalcFields_ is set and a record
// exists, the calculated fields are computed again first, so listeners see values that agree.
void DataSet::DataEventFieldChange(Field& field) {
  Q_UNUSED(field);
  if (state_ == dsEdit || state_ == dsInsert) modified_ = true;
  if (state_ == dsEdit || state_ == dsInsert || state_ == dsBrowse) {
    // The calculated fields follow the data fields of the record.
    if (active_ && (state_ != dsBrowse || hasRecord_) && autoCalcFields_) GetCalcFields(*active_);
    NotifyRecord();
  }
}

void DataSet::NotifyRecord() {
  // Emits only when there is a current record and a buffer holding it.
  if (hasRecord_ && active_) emit RecordChanged(active_->Info.RecNo);
}

}  // namespace kavrel::data
