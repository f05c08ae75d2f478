// TKavrelvParamsQM: the import and export parameters of a function
// component as one record, and the map from its field numbers to the
// parameters.
#include <QChar>
#include <algorithm>
#include <cstring>

#include "kavrel/components/form_store.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

using namespace data;

KAVREL_REGISTER_COMPONENT(TKavrelvParamsQM);

// --- the map ---------------------------------------------------------------------

TKavrelvParamsMapItemQM& TKavrelvParamsMapQM::Add(int AFieldNo, TKavrelParameterQM* AParam,
                                                  TKavrelFieldQM* ASubField, TKavrelFieldQM* AField,
                                                  TKavrelvParamSetKindQM AKind) {
  FItems.emplace_back(AFieldNo, AParam, ASubField, AField, AKind);
  return FItems.back();
}

const TKavrelvParamsMapItemQM& TKavrelvParamsMapQM::FindByField(const TKavrelFieldQM* AField) const {
  for (const TKavrelvParamsMapItemQM& item : FItems)
    if (item.DestField() == AField) return item;
  KavrelRaiseException(Format(u"Field %s was not found in map.", QuotedText(AField != nullptr ? AField->GetName() : u"")));
}

const TKavrelvParamsMapItemQM& TKavrelvParamsMapQM::FindByFieldNo(int AFieldNo) const {
  for (const TKavrelvParamsMapItemQM& item : FItems)
    if (item.DestFieldNo() == AFieldNo) return item;
  KavrelRaiseException(Format(u"FieldNo %d was not found in map.", AFieldNo));
}

const TKavrelvParamsMapItemQM& TKavrelvParamsMapQM::FindByParam(const TKavrelParameterQM* AParam,
                                                               const TKavrelFieldQM* ASubField) const {
  for (const TKavrelvParamsMapItemQM& item : FItems)
    if (item.SrcParam() == AParam && item.SrcSubField() == ASubField) return item;
  const std::u16string param = AParam != nullptr ? AParam->GetName() : u"";
  if (ASubField != nullptr) {
    KavrelRaiseException(
        Format(u"Param %s with sub field %s was not found in map.", QuotedText(param), QuotedText(ASubField->GetName())));
  }
  KavrelRaiseException(Format(u"Param %s was not found in map.", QuotedText(param)));
}

// --- the dataset -------------------------------------------------------------------

TKavrelvParamsQM::TKavrelvParamsQM(QObject* AOwner)
    : TKavrelvCustomTableQM(AOwner), FParamKinds(ipIn | ipOut), FMap(std::make_unique<TKavrelvParamsMapQM>()) {}

TKavrelvParamsQM::~TKavrelvParamsQM() {
  BeginDestroy();
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
  FMap->Clear();
  FParamsTable.reset();
}

TKavrelvFunctionQM* TKavrelvParamsQM::Func() const {
  IKavrelvTableHostQM* host = RemoteObject();
  return host != nullptr ? qobject_cast<TKavrelvFunctionQM*>(host->HostComponent()) : nullptr;
}

void TKavrelvParamsQM::SetFunc(TKavrelvFunctionQM* AValue) { SetRemoteObject(AValue); }

void TKavrelvParamsQM::SetParamKinds(TKavrelvParamKindsQM AValue) {
  if (AValue == FParamKinds) return;
  if (!IsReading()) Close();
  FParamKinds = AValue;
}

// --- building the table and the map --------------------------------------------------

namespace {

// STRING, XMLDATA and XSTRING values lie in the dataset's own table as a
// counted cell: a 32-bit length, then the bytes (UTF-8 text or the byte
// string). The engine's flat slot would pad the value to its size, and a
// byte string ending in zero bytes could then not be told from a shorter
// one (nor an untouched XSTRING from eight zero bytes).
constexpr std::uint32_t kCountBytes = sizeof(std::uint32_t);
// What a cell holds: as many characters as the grid's text fields (three
// UTF-8 bytes at most for each UTF-16 unit), more for an XML document, the
// grid's bytes for a byte string.
constexpr std::uint32_t kStringUnits = 8192;
constexpr std::uint32_t kXmlUnits = 65536;
constexpr std::uint32_t kXStringBytes = 8192;

bool IsReferenceType(TKavrelDataTypeQM AType) {
  return AType == dtStringQM || AType == dtXMLDataQM || AType == dtXStringQM;
}

// The units (text) or bytes an export value is shortened to when it is
// longer than its cell.
std::uint32_t ShownLimit(TKavrelDataTypeQM AType) {
  return AType == dtXStringQM ? kXStringBytes : AType == dtXMLDataQM ? kXmlUnits : kStringUnits;
}

std::uint32_t CellCapacity(TKavrelDataTypeQM AType) {
  return AType == dtXStringQM ? kXStringBytes : 3 * ShownLimit(AType);
}

void ReadCell(const void* AOwner, RFC_TYPEHANDLE& AType, const void*& AData, std::uint32_t& ALen) {
  auto* field = const_cast<TKavrelFieldQM*>(static_cast<const TKavrelFieldQM*>(AOwner));
  const auto* cell = static_cast<const unsigned char*>(field->GetRfcData());
  std::uint32_t length = 0;
  std::memcpy(&length, cell, kCountBytes);
  AType = KavrelDataType2TypeHandle(field->DataType());
  AData = cell + kCountBytes;
  ALen = std::min(length, field->DataSize() - kCountBytes);
}

void MakeCountedCell(TKavrelFieldQM& AField, std::uint32_t ACapacity) {
  AField.SetDataSize(kCountBytes + ACapacity);
  TKavrelValueAdapterQM& adapter = AField.ValueAdapter();
  // The value as it is, never padded or cut by the adapter.
  adapter.SetValueFormat(vtDeepQM);
  TKavrelFieldQM* field = &AField;
  adapter.SetOnGetData([field](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) { ReadCell(field, h, p, n); });
  adapter.SetRawReader(&ReadCell, field);
  adapter.SetOnSetData([field](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) {
    // The adapter's farewell as the field goes: nothing to keep.
    if (h == KavrelDataType2TypeHandle(dtNullQM)) return;
    const std::uint32_t capacity = field->DataSize() - kCountBytes;
    if (n > capacity) {
      KavrelRaiseException(Format(u"Value of field %s is too long: %u bytes, at most %u.", QuotedText(field->GetName()),
                                  static_cast<unsigned>(n), static_cast<unsigned>(capacity)));
    }
    auto* cell = static_cast<unsigned char*>(field->GetRfcData());
    std::memcpy(cell, &n, kCountBytes);
    if (n > 0) std::memcpy(cell + kCountBytes, p, n);
  });
}

// An engine field laid out like a parameter or a parameter's component.
template <class Source>
TKavrelFieldQM* AddFieldLike(TKavrelTableQM& ATable, const Source& ASource) {
  TKavrelFieldQM* field = ATable.Fields().AddField();
  field->SetName(ASource.GetName());
  field->SetDataType(ASource.DataType());
  // A nested structure keeps the type the system described.
  if (ASource.DataType() == dtStructureQM) field->SetTypeHandle(ASource.TypeHandle());
  field->SetDataSize(ASource.DataSize());
  field->SetDecimals(ASource.Decimals());
  return field;
}

// The value of a reference-type export, shortened to what its cell holds
// (never splitting a character): the dataset shows it, the parameter keeps
// it whole.
void LoadShortened(TKavrelFieldQM& AField, const TKavrelParameterQM& AParam) {
  const std::uint32_t limit = ShownLimit(AField.DataType());
  if (AField.DataType() == dtXStringQM) {
    std::string bytes = AParam.AsBytes();
    if (bytes.size() > limit) bytes.resize(limit);
    AField.SetAsBytes(bytes);
    return;
  }
  std::u16string text = AParam.AsVarString();
  if (text.size() > limit) {
    std::size_t cut = limit;
    if (QChar::isHighSurrogate(text[cut - 1])) --cut;
    text.resize(cut);
  }
  AField.SetAsVarString(text);
}

}  // namespace

void TKavrelvParamsQM::AddComponents(TKavrelFieldQM& AStructure, TKavrelParameterQM* AParam,
                                     TKavrelFieldQM* ASubField, TKavrelvParamKindQM AKind, int& AFieldNo) {
  for (TKavrelFieldQM* component : Components(AStructure)) {
    FMap->Add(AFieldNo++, AParam, ASubField, component, AKind);
    AddComponents(*component, AParam, ASubField, AKind, AFieldNo);
  }
}

void TKavrelvParamsQM::AddParams(TKavrelTableQM& ATable, TKavrelParametersListQM& AList, TKavrelvParamKindQM AKind,
                                 int& AFieldNo) {
  for (int i = 0; i < AList.Count(); ++i) {
    TKavrelParameterQM* param = AList.Parameters(i);
    if (param->DataType() == dtStructureQM) {
      FMap->Add(AFieldNo++, param, nullptr, nullptr, AKind);
      TKavrelFieldsListQM& subFields = param->SubFields();
      for (int j = 0; j < subFields.Count(); ++j) {
        TKavrelFieldQM* subField = subFields.Fields(j);
        TKavrelFieldQM* field = AddFieldLike(ATable, *subField);
        // A value that fails names the parameter's component, not a row
        // of the dataset's own table.
        field->ValueAdapter().SetOnGetPlace([subField] { return subField->Place(); });
        FMap->Add(AFieldNo++, param, subField, field, AKind);
        // A structure in the structure: its components follow it, at
        // every level.
        AddComponents(*field, param, subField, AKind, AFieldNo);
      }
    } else {
      TKavrelFieldQM* field = AddFieldLike(ATable, *param);
      field->ValueAdapter().SetOnGetPlace([param] { return param->Place(); });
      if (IsReferenceType(param->DataType())) {
        // An import keeps what it holds now, however long; an export is
        // shown shortened when longer.
        const std::uint32_t capacity = CellCapacity(param->DataType());
        MakeCountedCell(*field, AKind == ipIn ? std::max(capacity, param->DataLength()) : capacity);
      }
      FMap->Add(AFieldNo++, param, nullptr, field, AKind);
    }
  }
}

TKavrelTableQM* TKavrelvParamsQM::AllocateTable() {
  TKavrelvFunctionQM* function = Func();
  if (function == nullptr) data::DatabaseError(QStringLiteral("RFC Function property is not defined."), this);
  function->SetPrepared(true);
  TKavrelFunctionQM* engine = function->RFCFunction();
  if (engine == nullptr) data::DatabaseError(QStringLiteral("RFC Function property is not defined."), this);

  // A temporary table for field definitions of a closed dataset replaces
  // nothing: there is no other table then.
  FMap->Clear();
  ClearComponents();
  FParamsTable = TKavrelTableQM::CreateStandalone(engine);
  TKavrelTableQM& table = *FParamsTable;
  try {
    int fieldNo = 1;
    if (FParamKinds.testFlag(ipIn)) AddParams(table, engine->InParams(), ipIn, fieldNo);
    if (FParamKinds.testFlag(ipOut)) AddParams(table, engine->OutParams(), ipOut, fieldNo);
    if (table.Fields().Count() == 0) {
      // Nothing to show: an empty dataset that cannot be modified. The
      // published ReadOnly is left alone, so that it is not stored and does
      // not outlive this opening.
      FOpenedWithoutFields = true;
    } else {
      table.Open();
      LoadParamValues(&table);
    }
  } catch (...) {
    FOpenedWithoutFields = false;
    FMap->Clear();
    ClearComponents();
    FParamsTable.reset();
    throw;
  }
  return &table;
}

void TKavrelvParamsQM::FreeTable(TKavrelTableQM* ATable) {
  FOpenedWithoutFields = false;
  FMap->Clear();
  ClearComponents();
  if (ATable == FParamsTable.get()) FParamsTable.reset();
}

// --- field definitions and numbers ----------------------------------------------------

namespace {

// A definition and the definitions nested in it.
void SetReadOnlyDefs(FieldDef& ADef) {
  ADef.SetReadOnly(true);
  if (!ADef.HasChildDefs()) return;
  for (int i = 0; i < ADef.ChildDefs().Count(); ++i) SetReadOnlyDefs(*ADef.ChildDefs().Items(i));
}

}  // namespace

FieldDef* TKavrelvParamsQM::AddFieldDesc(FieldDefs*& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo) {
  const TKavrelvParamsMapItemQM* item = &FMap->FindByFieldNo(AFieldNo);
  // A structure's own entry takes a number and a definition of its own; its
  // components follow as its children. A structure without components
  // (nothing to nest) is passed over to the next entry.
  while (item->DestField() == nullptr) {
    const QString base = QString::fromStdU16String(item->SrcParam()->GetName());
    QString name = base;
    for (int counter = 1; AFieldDefs->Find(name) != nullptr; ++counter) {
      name = QStringLiteral("%1_%2").arg(base).arg(counter);
    }
    FieldDef* structure = AFieldDefs->Add(name, AFieldNo, ftADT, 0, 0);
    if (item->Kind() == ipOut) structure->SetReadOnly(true);
    ++AFieldNo;
    if (item->SrcParam()->SubFields().Count() > 0) AFieldDefs = &structure->ChildDefs();
    item = &FMap->FindByFieldNo(AFieldNo);
  }
  const TKavrelvParamsMapItemQM& entry = *item;
  FieldDef* def = TKavrelvCustomTableQM::AddFieldDesc(AFieldDefs, AField, AFieldNo);
  if (entry.Kind() == ipOut) SetReadOnlyDefs(*def);
  if (entry.SrcSubField() != nullptr) {
    const TKavrelFieldsListQM& subFields = entry.SrcParam()->SubFields();
    if (entry.SrcSubField() == subFields.Fields(subFields.Count() - 1) && AFieldDefs->ParentDef() != nullptr) {
      AFieldDefs = AFieldDefs->ParentDef()->Collection();
    }
  }
  return def;
}

TKavrelFieldQM* TKavrelvParamsQM::FieldIdToField(int AFieldID) { return FMap->FindByFieldNo(AFieldID).DestField(); }

TKavrelvParamSetKindQM TKavrelvParamsQM::FieldIdToParam(int AFieldID, TKavrelParameterQM*& AParam,
                                                        TKavrelFieldQM*& ASubField) {
  const TKavrelvParamsMapItemQM& item = FMap->FindByFieldNo(AFieldID);
  AParam = item.SrcParam();
  ASubField = item.SrcSubField();
  return item.Kind();
}

// --- state and editing -------------------------------------------------------------------

bool TKavrelvParamsQM::IsCursorOpen() const {
  return TKavrelvCustomTableQM::IsCursorOpen() || FOpenedWithoutFields;
}

bool TKavrelvParamsQM::GetCanModify() const {
  return !FOpenedWithoutFields && TKavrelvCustomTableQM::GetCanModify();
}

void TKavrelvParamsQM::InternalRefresh() {
  TKavrelTableQM* table = RFCTable();
  if (table == nullptr || !table->Active()) return;
  LoadParamValues(table);
  TKavrelvCustomTableQM::InternalRefresh();
}

void TKavrelvParamsQM::InternalPost() {
  TKavrelvCustomTableQM::InternalPost();
  SaveParamValues(RFCTable());
}

void TKavrelvParamsQM::DoBeforeInsert() { gui::Abort(); }

void TKavrelvParamsQM::DoBeforeDelete() { gui::Abort(); }

void TKavrelvParamsQM::LoadParamValues(TKavrelTableQM* ATable) {
  // The one row: Edit appends it to an empty table.
  if (ATable->RecordCount() > 0) ATable->SetRecNo(1);
  ATable->Edit();
  try {
    TKavrelFieldsListQM& fields = ATable->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
      TKavrelFieldQM* field = fields.Fields(i);
      const TKavrelvParamsMapItemQM& item = FMap->FindByField(field);
      if (item.SrcSubField() != nullptr) {
        field->Assign(item.SrcSubField());
      } else if (item.Kind() == ipOut && IsReferenceType(field->DataType())) {
        LoadShortened(*field, *item.SrcParam());
      } else {
        field->Assign(item.SrcParam());
      }
    }
    ATable->Post();
  } catch (...) {
    const TKavrelTableStateQM state = ATable->State();
    if (state == rsEditQM || state == rsInsertQM) ATable->Cancel();
    throw;
  }
}

void TKavrelvParamsQM::SaveParamValues(TKavrelTableQM* ATable) {
  TKavrelFieldsListQM& fields = ATable->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TKavrelFieldQM* field = fields.Fields(i);
    const TKavrelvParamsMapItemQM& item = FMap->FindByField(field);
    // Exports are read-only here, and may be shown shortened: the
    // parameters keep what the call returned.
    if (item.Kind() == ipOut) continue;
    if (item.SrcSubField() != nullptr) {
      item.SrcSubField()->Assign(field);
    } else {
      item.SrcParam()->Assign(field);
    }
  }
}

}  // namespace kavrel
