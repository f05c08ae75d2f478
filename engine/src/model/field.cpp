#include <cstring>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/text.h"

namespace kavrel {

TKavrelFieldQM::TKavrelFieldQM() : FValueAdapter(std::make_unique<TKavrelValueAdapterQM>()) {
  TKavrelValueAdapterQM& adapter = *FValueAdapter;
  adapter.SetNilBuffAsNULL(false);
  adapter.SetValueFormat(vtFlatQM);
  adapter.SetDataType(dtCharQM);
  adapter.SetTypeHandle(RFCTYPE_CHAR);
  adapter.SetDataSize(40);
  adapter.SetOnGetData([this](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) { GetRawData(h, p, n); });
  // Reads of the typed getters come through a plain function, not the
  // std::function above (which stays for callers that take OnGetData).
  adapter.SetRawReader(&TKavrelFieldQM::ReadRaw, this);
  adapter.SetOnSetData([this](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) { SetRawData(h, p, n); });
  adapter.SetOnGetDataFormat([this](TKavrelDataFormatQM*& f) { SubmitDataFormat(f); });
  adapter.SetOnGetPlace([this] { return Place(); });
}

TKavrelFieldQM::~TKavrelFieldQM() {
  // The adapter's farewell (an empty value) writes nothing into a record;
  // it goes while the field is still whole.
  FValueAdapter.reset();
}

TKavrelFieldsListQM* TKavrelFieldQM::FieldsList() const { return static_cast<TKavrelFieldsListQM*>(List()); }

void* TKavrelFieldQM::GetRfcData() {
  TKavrelFieldsListQM* list = FieldsList();
  // A row of a table or the list's own record: the slice checked before
  // still fits while nothing of the layout changed.
  if (list != nullptr && list == FSliceList && list->FLayoutStamp == FSliceStamp && DataSize() == FSliceSize) {
    return list->CurrentRecord() + FSliceOffset;
  }
  return ResolveRfcData();
}

void* TKavrelFieldQM::ResolveRfcData() {
  TKavrelFieldsListQM* list = FieldsList();
  FSliceList = nullptr;
  if (list == nullptr) KavrelRaiseException(KavrelMsgFieldNotInList);
  unsigned char* record = nullptr;
  std::size_t recordSize = 0;
  if (TKavrelParameterQM* param = list->FOwnerParameter) {
    // Sub-field of a structure parameter: the record is its value buffer.
    if (param->DataPtr() == nullptr) param->CheckDefinition();
    record = static_cast<unsigned char*>(param->DataPtr());
    recordSize = record != nullptr ? param->DataLength() : 0;
  } else {
    record = static_cast<unsigned char*>(list->GetRfcData());
    recordSize = list->GetRfcDataSize();
  }
  const std::uint64_t offset = Offset();
  // A field that reaches past its record would read or write bytes that
  // belong to something else.
  if (record == nullptr || offset + DataSize() > recordSize) {
    KavrelRaiseException(Format(u"Field %s (offset %u, size %u) does not fit into its record of %u bytes.",
                                QuotedText(FName), static_cast<unsigned>(offset), static_cast<unsigned>(DataSize()),
                                static_cast<unsigned>(recordSize)));
  }
  // A structure parameter's buffer can be replaced by a call without the
  // list noticing: only a table's row or the list's own record is
  // remembered.
  if (list->FOwnerParameter == nullptr) {
    FSliceList = list;
    FSliceStamp = list->FLayoutStamp;
    FSliceOffset = static_cast<std::uint32_t>(offset);
    FSliceSize = DataSize();
  }
  return record + offset;
}

TKavrelValuePlaceQM TKavrelFieldQM::Place() const {
  TKavrelValuePlaceQM place;
  if (TKavrelFieldsListQM* list = FieldsList()) {
    if (auto* param = dynamic_cast<TKavrelParameterQM*>(list->Owner())) {
      place = param->Place();
    } else if (auto* table = dynamic_cast<TKavrelTableQM*>(list->Owner())) {
      place = table->Place();
      place.Row = table->RecNo();
    }
  }
  place.Field = FName;
  return place;
}

std::uint32_t TKavrelFieldQM::Offset() const {
  if (FOffset != KavrelNoOffset) return FOffset;
  TKavrelFieldsListQM* list = FieldsList();
  if (list == nullptr) return 0;
  if (FCachedOffset == KavrelNoOffset) list->ComputeOffsets(list->IndexOf(this));
  return FCachedOffset == KavrelNoOffset ? 0 : FCachedOffset;
}

void TKavrelFieldQM::SetOffset(std::uint32_t AValue) {
  if (AValue == Offset()) return;
  ObjectDataChanging();
  FOffset = AValue;
  ObjectDataChanged();
}

void TKavrelFieldQM::ObjectDataChanging() {
  TKavrelListObjectQM::ObjectDataChanging();
  FCachedOffset = KavrelNoOffset;
}

void TKavrelFieldQM::SetFieldSize(TKavrelDataTypeQM AType) {
  const int size = KavrelDataTypeFieldSize(AType);
  if (size > 0) FValueAdapter->SetDataSize(static_cast<std::uint32_t>(size));
}

void TKavrelFieldQM::SetDataType(TKavrelDataTypeQM AValue) {
  if (AValue == DataType()) return;
  ObjectDataChanging();
  FValueAdapter->SetDataType(AValue);
  SetFieldSize(AValue);
  ObjectDataChanged();
}

void TKavrelFieldQM::SetTypeHandle(RFC_TYPEHANDLE AValue) {
  if (AValue == TypeHandle()) return;
  ObjectDataChanging();
  const TKavrelDataTypeQM type = KavrelTypeHandle2DataType(AValue);
  if (type != dtStructureQM) SetFieldSize(type);
  FValueAdapter->SetTypeHandle(AValue);
  ObjectDataChanged();
}

void TKavrelFieldQM::SetDataSize(std::uint32_t AValue) {
  if (AValue == DataSize()) return;
  ObjectDataChanging();
  FValueAdapter->SetDataSize(AValue);
  ObjectDataChanged();
}

void TKavrelFieldQM::ReadRaw(const void* AField, RFC_TYPEHANDLE& ATypeHandle, const void*& ApData,
                             std::uint32_t& ALen) {
  const_cast<TKavrelFieldQM*>(static_cast<const TKavrelFieldQM*>(AField))->GetRawData(ATypeHandle, ApData, ALen);
}

void TKavrelFieldQM::GetRawData(RFC_TYPEHANDLE& ATypeHandle, const void*& ApData, std::uint32_t& ALen) {
  ApData = GetRfcData();
  // The type code of a plain type is worked out once per type.
  const TKavrelDataTypeQM type = DataType();
  if (type == dtStructureQM) {
    ATypeHandle = TypeHandle();
  } else {
    if (type != FCodeType || !FCodeKnown) {
      FCode = KavrelDataType2TypeHandle(type);
      FCodeType = type;
      FCodeKnown = true;
    }
    ATypeHandle = FCode;
  }
  ALen = DataSize();
  if (ATypeHandle == RFCTYPE_STRING || ATypeHandle == RFCTYPE_XMLDATA) {
    // The text ends at its zero byte, but never past the field's slice.
    if (const void* end = std::memchr(ApData, 0, ALen)) {
      ALen = static_cast<std::uint32_t>(static_cast<const unsigned char*>(end) -
                                        static_cast<const unsigned char*>(ApData));
    }
  }
}

void TKavrelFieldQM::SetRawData(RFC_TYPEHANDLE /*ATypeHandle*/, const void* ApData, std::uint32_t ALen) {
  if (ALen == 0 || ApData == nullptr) return;
  const std::uint32_t size = ALen < DataSize() ? ALen : DataSize();
  std::memcpy(GetRfcData(), ApData, size);
}

void TKavrelFieldQM::SubmitDataFormat(TKavrelDataFormatQM*& ADataFormat) const { ADataFormat = GetDataFormat(); }

void TKavrelFieldQM::WriteToBuffer(void* ABuf) {
  std::memcpy(static_cast<unsigned char*>(ABuf) + Offset(), GetRfcData(), DataSize());
}

void TKavrelFieldQM::ReadFromBuffer(const void* ABuf) {
  Erase();
  std::memcpy(GetRfcData(), static_cast<const unsigned char*>(ABuf) + Offset(), DataSize());
}

void TKavrelFieldQM::Erase() { FValueAdapter->Erase(); }

void TKavrelFieldQM::Assign(const TKavrelDataObjectQM* AObj) {
  if (auto* param = dynamic_cast<const TKavrelParameterQM*>(AObj)) {
    FValueAdapter->AssignValue(&param->ValueAdapter());
  } else if (auto* field = dynamic_cast<const TKavrelFieldQM*>(AObj)) {
    FValueAdapter->AssignValue(&field->ValueAdapter());
  } else {
    TKavrelListObjectQM::Assign(AObj);
  }
}

void TKavrelFieldQM::CheckDefinition() {
  const TKavrelDataTypeQM type = DataType();
  if (type == dtNullQM) {
    KavrelRaiseException(Format(KavrelMsgFieldTypeUnsupported, QuotedText(FName)));
  }
  const bool sized = type == dtCharQM || type == dtBCDQM || type == dtByteQM || type == dtNumQM;
  // A component that is itself a structure is complete once it carries the
  // installed structure's type handle and size (a nested structure that the
  // structure cache described); the bare structure code is not.
  const bool openStructure = type == dtStructureQM && (TypeHandle() == RFCTYPE_STRUCTURE || DataSize() == 0);
  if (FName.empty() || openStructure || (sized && DataSize() == 0)) {
    KavrelRaiseException(Format(KavrelMsgFieldNotDefined, QuotedText(FName)));
  }
  if (TKavrelFieldsListQM* list = FieldsList()) {
    if (auto* owner = dynamic_cast<IKavrelFieldsOwnerQM*>(list->Owner()); owner != nullptr && owner->IsTextRecord()) {
      FValueAdapter->SetValueFormat(vtTextQM);
    }
  }
}

std::int64_t TKavrelFieldQM::AsBCD() const {
  try {
    return FValueAdapter->AsBCD();
  } catch (const std::exception&) {
    // A second attempt answers; only its failure reaches the caller.
    return FValueAdapter->AsBCD();
  }
}

}  // namespace kavrel
