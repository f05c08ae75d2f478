// TKavrelvCustomTableQM: opening over an engine table, record buffers,
// navigation and editing through the engine cursor, bookmarks and field
// values.
#include "kavrel/components/custom_table.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine_field_values.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"

namespace kavrel {

using namespace data;

TKavrelvCustomTableQM::ScopedRecordBuffer::ScopedRecordBuffer(TKavrelTableQM* ATable, RecordBuffer* ABuffer,
                                                              TKavrelFieldsListQM* AComponents)
    : FFields(ATable != nullptr ? &ATable->Fields() : nullptr), FComponents(ATable != nullptr ? AComponents : nullptr) {
  void* image = ABuffer != nullptr ? ABuffer->Image() : nullptr;
  if (FFields != nullptr) FFields->SetExternalRecordBuffer(image);
  if (FComponents != nullptr) FComponents->SetExternalRecordBuffer(image);
}

TKavrelvCustomTableQM::ScopedRecordBuffer::~ScopedRecordBuffer() {
  // Never left pointing at a dataset buffer, whatever the access did.
  if (FFields != nullptr) FFields->SetExternalRecordBuffer(nullptr);
  if (FComponents != nullptr) FComponents->SetExternalRecordBuffer(nullptr);
}

TKavrelvCustomTableQM::TKavrelvCustomTableQM(QObject* AOwner) : DataSet(AOwner) {}

TKavrelvCustomTableQM::~TKavrelvCustomTableQM() {
  // The descendant closed the dataset already (FreeTable is its); what is
  // left is to leave the remote object's list.
  BeginDestroy();
  if (FRemoteObject != nullptr) {
    RemoveFreeNotification(FRemoteObject->HostComponent());
    FRemoteObject->RemoveTable(this);
  }
  FRemoteObject = nullptr;
  FTable = nullptr;
}

// --- properties ------------------------------------------------------------------

void TKavrelvCustomTableQM::SetRemoteObject(IKavrelvTableHostQM* AObject) {
  if (AObject == FRemoteObject) return;
  FOpenWhenRemoteObjectLoaded = false;
  if (!IsReading()) Close();
  if (FRemoteObject != nullptr) {
    RemoveFreeNotification(FRemoteObject->HostComponent());
    FRemoteObject->RemoveTable(this);
  }
  FRemoteObject = AObject;
  if (AObject == nullptr) return;
  AObject->AddTable(this);
  FreeNotification(AObject->HostComponent());
}

void TKavrelvCustomTableQM::Notification(Component* AComponent) {
  DataSet::Notification(AComponent);
  if (FRemoteObject == nullptr || AComponent != FRemoteObject->HostComponent()) return;
  // The component is going, and its list with it: it is only forgotten.
  FRemoteObject = nullptr;
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
}

void TKavrelvCustomTableQM::loaded() {
  Component* host = FRemoteObject != nullptr ? FRemoteObject->HostComponent() : nullptr;
  if (host == nullptr || !host->IsLoading() || !StreamedActive()) {
    DataSet::loaded();
    return;
  }
  // Leaves the loading state without opening; the remote object opens the
  // dataset once it is loaded itself.
  Component::loaded();
  FOpenWhenRemoteObjectLoaded = true;
}

void TKavrelvCustomTableQM::RemoteObjectLoaded() {
  if (!FOpenWhenRemoteObjectLoaded) return;
  FOpenWhenRemoteObjectLoaded = false;
  Open();
}

void TKavrelvCustomTableQM::SetReadOnly(bool AValue) {
  CheckInactive();
  FReadOnly = AValue;
}

TKavrelFieldQM* TKavrelvCustomTableQM::FieldIdToField(int AFieldID) {
  if (AFieldID <= 0 || FTable == nullptr) return nullptr;
  const auto index = static_cast<std::size_t>(AFieldID);
  if (!FFieldsByNo.empty()) return index < FFieldsByNo.size() ? FFieldsByNo[index] : nullptr;
  if (AFieldID > FTable->Fields().Count()) return nullptr;
  return FTable->Fields().Fields(AFieldID - 1);
}

// --- structures in structures ------------------------------------------------------

namespace {

// The components of the structure the cache installed under AType, as the
// cache lays them out; false when it holds no such structure.
bool DescribeInstalled(RFC_TYPEHANDLE AType, TKavrelFieldsListQM& AFields) {
  TKavrelEnvironmentQM* environment = FKavrelEnvironment();
  TKavrelStructureCacheQM* cache = environment != nullptr ? environment->StructureCache() : nullptr;
  if (cache == nullptr) return false;
  cache->Lock();
  try {
    for (int i = 0; i < cache->Count(); ++i) {
      TKavrelStructureCacheItemQM* item = cache->Items(i);
      if (item->TypeHandle() != AType) continue;
      // A table type shares its line type's handle; its one element names
      // the line type and gives no components.
      item->Elements().InitializeFieldList(AFields);
      if (AFields.Count() > 0) break;
    }
  } catch (...) {
    cache->Unlock();
    throw;
  }
  cache->Unlock();
  return AFields.Count() > 0;
}

}  // namespace

const std::vector<TKavrelFieldQM*>& TKavrelvCustomTableQM::Components(TKavrelFieldQM& AStructure) {
  static const std::vector<TKavrelFieldQM*> kNone;
  if (AStructure.DataType() != dtStructureQM || AStructure.TypeHandle() == RFCTYPE_STRUCTURE) return kNone;
  if (auto known = FComponentsOf.find(&AStructure); known != FComponentsOf.end()) return known->second;
  std::vector<TKavrelFieldQM*>& components = FComponentsOf[&AStructure];
  TKavrelFieldsListQM described(nullptr);
  if (!DescribeInstalled(AStructure.TypeHandle(), described)) return components;
  if (!FComponents) FComponents = std::make_unique<TKavrelFieldsListQM>(nullptr);
  // A table's field, or a component already placed: its offset is where
  // it lies in the record image.
  const std::uint32_t base = AStructure.Offset();
  for (int i = 0; i < described.Count(); ++i) {
    const TKavrelFieldQM* source = described.Fields(i);
    TKavrelFieldQM* component = FComponents->AddField();
    component->SetName(source->GetName());
    component->SetTypeHandle(source->TypeHandle());
    component->SetDataSize(source->DataSize());
    component->SetOffset(base + source->Offset());
    component->SetDecimals(source->Decimals());
    // A value that fails is placed as the structure's component
    // ("field ADDRESS.STREET" of the structure's parameter or table row).
    const TKavrelValueAdapterGetPlaceEventQM outer = AStructure.ValueAdapter().OnGetPlace();
    component->ValueAdapter().SetOnGetPlace([outer, component] {
      TKavrelValuePlaceQM place = outer ? outer() : TKavrelValuePlaceQM();
      place.Field = place.Field && !place.Field->empty() ? *place.Field + u"." + component->GetName()
                                                         : component->GetName();
      return place;
    });
    components.push_back(component);
  }
  return components;
}

void TKavrelvCustomTableQM::ClearComponents() {
  FComponentsOf.clear();
  FComponents.reset();
}

// --- opening and closing ---------------------------------------------------------

void TKavrelvCustomTableQM::InternalOpen() {
  FFieldsByNo.clear();
  FTable = AllocateTable();
  if (FTable == nullptr) DatabaseError(QStringLiteral("No table to show."), this);
  FRecordSize = FTable->RecordSize();
  FSlices.clear();
  ForgetRowMoves();
  SetTableRecNo(0);
}

void TKavrelvCustomTableQM::InternalClose() {
  TKavrelTableQM* table = FTable;
  FTable = nullptr;
  FRecordSize = 0;
  FSlices.clear();
  FFieldsByNo.clear();
  ForgetRowMoves();
  if (table != nullptr) FreeTable(table);
  ClearComponents();
}

bool TKavrelvCustomTableQM::IsCursorOpen() const { return FTable != nullptr && FTable->Active(); }

void TKavrelvCustomTableQM::InternalInitFieldDefs() {
  TKavrelTableQM* table = FTable;
  const bool temporary = table == nullptr;
  if (temporary) table = AllocateTable();
  const auto release = [&] {
    // What was found out about a temporary table goes with it.
    FFieldsByNo.clear();
    FreeTable(table);
    ClearComponents();
  };
  try {
    FieldDefinitions().Clear();
    FFieldsByNo.clear();
    FieldDefs* defs = &FieldDefinitions();
    int fieldNo = 1;
    for (int i = 0; i < table->Fields().Count(); ++i) AddFieldDesc(defs, table->Fields().Fields(i), fieldNo);
  } catch (...) {
    if (temporary) release();
    throw;
  }
  if (temporary) {
    release();
  } else if (FComponents) {
    // The components lie in the same record images as the table's fields.
    FComponents->SetRfcDataSize(static_cast<std::uint32_t>(FRecordSize));
  }
}

FieldDef* TKavrelvCustomTableQM::AddFieldDesc(FieldDefs*& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo) {
  return AddEngineFieldDesc(*AFieldDefs, AField, AFieldNo);
}

FieldDef* TKavrelvCustomTableQM::AddEngineFieldDesc(FieldDefs& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo) {
  const QString base = QString::fromStdU16String(AField->Name());
  QString name = base;
  for (int counter = 1; AFieldDefs.Find(name) != nullptr; ++counter) {
    name = QStringLiteral("%1_%2").arg(base).arg(counter);
  }
  const detail::DataSetFieldType type = detail::MapEngineField(*AField);
  FieldDef* def = AFieldDefs.Add(name, AFieldNo, type.Type, type.Size, type.Precision);
  const auto index = static_cast<std::size_t>(AFieldNo);
  if (FFieldsByNo.size() <= index) FFieldsByNo.resize(index + 1, nullptr);
  FFieldsByNo[index] = AField;
  ++AFieldNo;
  for (TKavrelFieldQM* component : Components(*AField)) AddEngineFieldDesc(def->ChildDefs(), component, AFieldNo);
  return def;
}

// --- record buffers --------------------------------------------------------------

void TKavrelvCustomTableQM::InternalInitRecord(RecordBuffer& Buffer) {
  // Also for a buffer that only shows what a new record starts with, while
  // the table browses (its fields read-only): that state stays.
  TKavrelFieldsListQM& fields = FTable->Fields();
  const bool readOnly = fields.ReadOnly();
  fields.SetReadOnly(false);
  try {
    ScopedRecordBuffer scope(FTable, &Buffer);
    fields.Erase();
  } catch (...) {
    fields.SetReadOnly(readOnly);
    throw;
  }
  fields.SetReadOnly(readOnly);
}

void TKavrelvCustomTableQM::InitRecord(RecordBuffer& Buffer) {
  FTable->Fields().SetReadOnly(false);
  DataSet::InitRecord(Buffer);
  Buffer.Info = RecordInfo{0, usInserted, bfInserted};
}

void TKavrelvCustomTableQM::CopyCurrentRow(RecordBuffer& Buffer) {
  FTable->CopyRecord(Buffer.Image());
  Buffer.Info = RecordInfo{FTable->RecNo(), usUnmodified, bfCurrent};
}

// --- navigation ------------------------------------------------------------------

void TKavrelvCustomTableQM::SetTableRecNo(int AValue) { FTable->SetRecNo(AValue); }

void TKavrelvCustomTableQM::InternalFirst() { SetTableRecNo(0); }

void TKavrelvCustomTableQM::InternalLast() { SetTableRecNo(FTable->RecordCount() + 1); }

GetResult TKavrelvCustomTableQM::GetRecord(RecordBuffer& Buffer, GetMode GetMode, bool DoCheck) {
  try {
    // The engine moves within 0 .. count + 1; the dataset decides by that
    // position alone. The engine's own Eof is also true on the last row
    // after Last, Refresh or deleting the last row, and would drop it.
    if (GetMode == gmNext) SetTableRecNo(FTable->RecNo() + 1);
    if (GetMode == gmPrior) SetTableRecNo(FTable->RecNo() - 1);
    const int position = FTable->RecNo();
    if (position > FTable->RecordCount()) return grEOF;
    if (position < 1) return grBOF;
    CopyCurrentRow(Buffer);
    GetCalcFields(Buffer);
    return grOK;
  } catch (...) {
    if (DoCheck) throw;
    return grError;
  }
}

bool TKavrelvCustomTableQM::ReadRecord(int ARecNo, RecordBuffer& ABuffer) {
  if (FTable == nullptr || !FTable->Active() || ARecNo < 1 || ARecNo > FTable->RecordCount()) return false;
  // Straight from the library's row: the engine cursor and the active
  // record stay where they are, also while a record is edited.
  TKavrelEnvironmentQM::itCpyLine(FTable->TableHandle(), static_cast<std::uint32_t>(ARecNo), ABuffer.Image());
  ABuffer.Info = RecordInfo{ARecNo, usUnmodified, bfCurrent};
  GetCalcFields(ABuffer);
  return true;
}

void TKavrelvCustomTableQM::InternalSetToRecord(RecordBuffer& Buffer) { SetTableRecNo(Buffer.Info.RecNo); }

void TKavrelvCustomTableQM::InternalGotoBookmark(const Bookmark& Bookmark) {
  SetTableRecNo(BookmarkRow(Bookmark).value_or(0));
}

int TKavrelvCustomTableQM::GetRecordCount() const {
  CheckActive();
  return FTable != nullptr ? FTable->RecordCount() : 0;
}

int TKavrelvCustomTableQM::GetRecNo() const {
  CheckActive();
  const RecordBuffer* buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (buffer == nullptr || (State() == dsBrowse && !HasRecord())) return 0;
  return buffer->Info.RecNo;
}

void TKavrelvCustomTableQM::DoSetRecNo(int Value) {
  CheckBrowseMode();
  if (Value == GetRecNo()) return;
  Fire(BeforeScroll());
  SetTableRecNo(Value);
  Resync();
  Fire(AfterScroll());
}

// --- editing ---------------------------------------------------------------------

void TKavrelvCustomTableQM::InternalEdit() { FTable->Edit(); }

void TKavrelvCustomTableQM::InternalInsert() { FTable->Insert(); }

void TKavrelvCustomTableQM::InternalPost() {
  const bool inserting = FTable->State() == rsInsertQM;
  const int rows = FTable->RecordCount();
  try {
    ScopedRecordBuffer scope(FTable, ActiveBuffer());
    FTable->Post();
  } catch (...) {
    FTable->FetchRow();
    throw;
  }
  if (inserting && FTable->RecordCount() > rows) NoteRowMove(FTable->RecNo(), true);
  FTable->FetchRow();
}

void TKavrelvCustomTableQM::InternalCancel() {
  // A failed post has already brought the engine table back to browsing.
  const TKavrelTableStateQM state = FTable->State();
  if (state == rsEditQM || state == rsInsertQM) FTable->Cancel();
}

void TKavrelvCustomTableQM::InternalDelete() {
  const int row = FTable->RecNo();
  const int rows = FTable->RecordCount();
  FTable->Delete();
  if (FTable->RecordCount() < rows) NoteRowMove(row, false);
}

void TKavrelvCustomTableQM::InternalRefresh() {
  ForgetRowMoves();
  FTable->Refresh();
}

bool TKavrelvCustomTableQM::GetCanModify() const { return FTable != nullptr && !FTable->ReadOnly() && !FReadOnly; }

// --- bookmarks -------------------------------------------------------------------

Bookmark TKavrelvCustomTableQM::GetBookmarkData(const RecordBuffer& Buffer) const {
  const std::int32_t row = Buffer.Info.RecNo;
  QByteArray bookmark(reinterpret_cast<const char*>(&row), sizeof row);
  bookmark.append(reinterpret_cast<const char*>(&FRowMoveStamp), sizeof FRowMoveStamp);
  return bookmark;
}

void TKavrelvCustomTableQM::SetBookmarkData(RecordBuffer& Buffer, const Bookmark& Bookmark) {
  if (Bookmark.size() >= static_cast<qsizetype>(sizeof(std::int32_t)))
    std::memcpy(&Buffer.Info.RecNo, Bookmark.constData(), sizeof(std::int32_t));
}

namespace {

// The row number a bookmark holds: the first four bytes of the eight a
// bookmark has (or of four, a record buffer's bookmark data).
bool RowOf(const Bookmark& B, std::int32_t& row) {
  if (B.size() != sizeof row && B.size() != sizeof row + sizeof(std::uint32_t)) return false;
  std::memcpy(&row, B.constData(), sizeof row);
  return true;
}

}  // namespace

std::optional<std::int32_t> TKavrelvCustomTableQM::BookmarkRow(const Bookmark& ABookmark) const {
  std::int32_t row = 0;
  if (!RowOf(ABookmark, row)) return std::nullopt;
  if (ABookmark.size() == sizeof row) return row;
  std::uint32_t stamp = 0;
  std::memcpy(&stamp, ABookmark.constData() + sizeof row, sizeof stamp);
  // A stamp this dataset never gave: bytes made elsewhere.
  if (stamp > FRowMoveStamp) return std::nullopt;
  if (stamp < FRowMovesKnownFrom) return row;
  for (const RowMove& move : FRowMoves) {
    if (move.Stamp <= stamp) continue;
    if (move.Inserted) {
      if (row >= move.Row) ++row;
    } else if (row == move.Row) {
      return std::nullopt;
    } else if (row > move.Row) {
      --row;
    }
  }
  return row;
}

void TKavrelvCustomTableQM::NoteRowMove(std::int32_t ARow, bool AInserted) {
  FRowMoves.push_back(RowMove{++FRowMoveStamp, ARow, AInserted});
}

void TKavrelvCustomTableQM::ForgetRowMoves() {
  FRowMoves.clear();
  FRowMovesKnownFrom = FRowMoveStamp;
}

bool TKavrelvCustomTableQM::BookmarkValid(const Bookmark& B) {
  if (FTable == nullptr || !FTable->Active()) return false;
  CursorPosChanged();
  const std::optional<std::int32_t> row = BookmarkRow(B);
  return row && *row >= 1 && *row <= FTable->RecordCount();
}

int TKavrelvCustomTableQM::CompareBookmarks(const Bookmark& B1, const Bookmark& B2) const {
  std::int32_t r1 = 0;
  std::int32_t r2 = 0;
  const bool has1 = RowOf(B1, r1);
  const bool has2 = RowOf(B2, r2);
  if (!has1 && !has2) return 0;
  if (!has1) return 1;
  if (!has2) return -1;
  return r1 < r2 ? -1 : (r1 == r2 ? 0 : 1);
}

// --- field values ----------------------------------------------------------------

const TKavrelvCustomTableQM::FieldSlice& TKavrelvCustomTableQM::FindSlice(int AFieldID) {
  static const FieldSlice kNone{};
  if (AFieldID <= 0) return kNone;
  if (FSlicesStamp != FTable->Fields().LayoutStamp()) {
    FSlices.clear();
    FSlicesStamp = FTable->Fields().LayoutStamp();
  }
  const auto index = static_cast<std::size_t>(AFieldID);
  if (index >= FSlices.size()) FSlices.resize(index + 1);
  FieldSlice& slice = FSlices[index];
  if (!slice.Known) {
    slice.Field = FieldIdToField(AFieldID);
    const TKavrelFieldsListQM* list = slice.Field != nullptr ? slice.Field->FieldsList() : nullptr;
    if (list != nullptr && (list == &FTable->Fields() || list == FComponents.get())) {
      const std::uint64_t offset = slice.Field->Offset();
      const std::uint32_t size = slice.Field->DataSize();
      slice.InRecord = offset + size <= FRecordSize;
      slice.Offset = static_cast<std::uint32_t>(offset);
      slice.Size = size;
    }
    slice.Known = true;
  }
  return slice;
}

QVariant TKavrelvCustomTableQM::FieldValue(const Field& Field) {
  // The usual columns straight from the record image, the value built in
  // the caller's place.
  if (RecordBuffer* buffer = GetActiveRecBuf(); buffer != nullptr && FTable != nullptr && Field.FieldNo() > 0) {
    const FieldSlice& slice = SliceOf(Field.FieldNo());
    if (slice.Field != nullptr && slice.InRecord) {
      TKavrelPlainValueQM plain;
      if (detail::ReadPlain(*slice.Field, Field, buffer->Image() + slice.Offset, slice.Size, plain)) {
        return detail::PlainVariant(plain, Field);
      }
    }
  }
  return DataSet::FieldValue(Field);
}

bool TKavrelvCustomTableQM::GetDataFieldData(const Field& Field, QVariant* Value) {
  RecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr || FTable == nullptr) return false;
  // FieldValue has read the usual columns from the record image already:
  // what comes here goes through the engine field.
  const FieldSlice& slice = SliceOf(Field.FieldNo());
  if (slice.Field == nullptr) return false;
  ScopedRecordBuffer scope(FTable, buffer, FComponents.get());
  if (Value == nullptr || Field.IsBlob()) return !slice.Field->IsNull();
  *Value = detail::ReadEngineValue(*slice.Field, Field);
  return Value->isValid();
}

bool TKavrelvCustomTableQM::TakesPackedText(const Field& Field) {
  const TKavrelFieldQM* engineField = Field.Calculated() ? nullptr : FieldIdToField(Field.FieldNo());
  return engineField != nullptr && engineField->DataType() == dtBCDQM;
}

int TKavrelvCustomTableQM::NumberDigits(const Field& Field) {
  const TKavrelFieldQM* engineField = Field.Calculated() ? nullptr : FieldIdToField(Field.FieldNo());
  if (engineField == nullptr || engineField->DataType() != dtNumQM) return 0;
  return static_cast<int>(engineField->CharacterSize());
}

QString TKavrelvCustomTableQM::FieldText(const Field& Field) {
  if (!TakesPackedText(Field)) return {};
  RecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr || FTable == nullptr) return {};
  const FieldSlice& slice = SliceOf(Field.FieldNo());
  if (slice.Field == nullptr) return {};
  ScopedRecordBuffer scope(FTable, buffer, FComponents.get());
  if (slice.Field->IsNull()) return {};
  return detail::PackedText(*slice.Field);
}

std::pair<QString, QString> TKavrelvCustomTableQM::NumberRange(const Field& Field) {
  const TKavrelFieldQM* engineField = Field.Calculated() ? nullptr : FieldIdToField(Field.FieldNo());
  if (engineField == nullptr) return {};
  return detail::EngineNumberRange(*engineField);
}

void TKavrelvCustomTableQM::RefuseTypedNumber(const Field& Field, const QString& Text) {
  const TKavrelFieldQM* engineField = Field.Calculated() ? nullptr : FieldIdToField(Field.FieldNo());
  if (engineField == nullptr || engineField->DataType() != dtBCDQM) return;
  ValueRefusal refusal{ValueRefusal::DoesNotFit, QString(), Field.DisplayName(), Text, true, QString()};
  const int decimals = std::max(0, static_cast<int>(engineField->Decimals()));
  // Two digits a byte, the last half byte holds the sign.
  const int digits = static_cast<int>(engineField->DataSize()) * 2 - 1;
  // A person's digits grouped as the locale does count as the number they
  // read as.
  const QString plain = TypedInput() ? detail::TypedNumberText(Text, NumberForm::Packed).value_or(Text) : Text;
  const std::optional<int> typed = detail::TypedDecimals(plain);
  // More digits before the point than the field holds do not fit either:
  // refused here, the message quotes the text, not the number it was read as.
  const std::optional<int> whole = detail::TypedWholeDigits(plain);
  if (!typed || (*typed <= decimals && (!whole || *whole <= digits - decimals))) return;
  RefuseValue(QString::fromLatin1(msg::kFieldDecimals)
                  .arg(QuotedQText(Text.trimmed()), Field.DisplayName())
                  .arg(std::max(0, digits - decimals))
                  .arg(decimals),
              refusal, this);
}

void TKavrelvCustomTableQM::SetFieldData(Field& Field, const QVariant* Value) {
  const DataSetState state = State();
  switch (state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      DatabaseError(QString::fromLatin1(msg::kNotEditing), this);
  }
  if (Field.Calculated()) {
    SetCalcFieldData(Field, Value);
  } else {
    if (state == dsCalcFields) DatabaseError(QString::fromLatin1(msg::kNotEditing), this);
    if (Field.ReadOnly() && state != dsSetKey && state != dsFilter) {
      DatabaseError(QString::fromLatin1(msg::kFieldReadOnly).arg(Field.DisplayName()), this);
    }
    Field.Validate(Value != nullptr ? *Value : QVariant());
    // Never cut: a value longer than the field is refused.
    if (Value != nullptr) {
      if (const QString refusal = Field.LengthRefusal(*Value); !refusal.isEmpty()) {
        RefuseValue(refusal, LengthRefusalOf(Field.DisplayName(), *Value, Field.Size()), this);
      }
    }
    RecordBuffer* buffer = GetActiveRecBuf();
    if (TKavrelFieldQM* engineField = FieldIdToField(Field.FieldNo()); engineField != nullptr && buffer != nullptr) {
      ScopedRecordBuffer scope(Field.Kind() == fkInternalCalc ? nullptr : FTable, buffer, FComponents.get());
      if (Value != nullptr) {
        detail::WriteEngineValue(*engineField, *Value, Field, this);
      } else {
        engineField->Erase();
      }
    }
  }
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue) DataEventFieldChange(Field);
}

std::unique_ptr<BlobStream> TKavrelvCustomTableQM::CreateBlobStream(data::Field* Field, BlobStreamMode Mode) {
  return std::make_unique<TKavrelvBlobStreamQM>(Field, Mode);
}

}  // namespace kavrel
