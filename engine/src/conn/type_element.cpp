#include "kavrel/conn/type_element.h"

#include "kavrel/platform/text.h"
#include "char_like.h"

namespace kavrel {

namespace {

// Only these types are moved to a multiple of their own length.
bool IsAligned(TKavrelDataTypeQM type) { return type == dtFloatQM || type == dtIntQM || type == dtInt2QM; }

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t multiple) {
  // A length of 0 cannot be aligned to; such values stay where they are.
  if (multiple == 0 || multiple == TKavrelTypeElementQM::KavrelDerived) return value;
  // A value still marked as derived keeps its marker rather than being rounded into a wrong
  // number.
  if (value == TKavrelTypeElementQM::KavrelDerived) return value;
  // Example: offset 6 with length 4 leaves rest 2, so the component moves to 8.
  const std::uint32_t rest = value % multiple;
  return rest == 0 ? value : value + (multiple - rest);
}

// The record's length in the engine's buffer layout.
#if KAVREL_SAP_UC_SIZE == 1
constexpr std::uint32_t TKavrelTypeElementQM::RfcElement::*kLength = &RFC_TYPE_ELEMENT::length;
#else
// In the Unicode build the engine's buffers use the two-byte layout, so the plain size and offset
// are the c2 values.
constexpr std::uint32_t TKavrelTypeElementQM::RfcElement::*kLength = &RFC_UNICODE_TYPE_ELEMENT::c2_length;
#endif

}  // namespace

// --- TKavrelTypeElementQM -------------------------------------------------------

TKavrelTypeElementQM::TKavrelTypeElementQM() {
  // New elements are characters; the marked values wait for CheckDefinition to derive them.
  FElement.type = RFCTYPE_CHAR;
#if KAVREL_SAP_UC_SIZE == 1
  FElement.offset = KavrelDerived;
#else
  FElement.c2_offset = KavrelDerived;
  FElement.c1_length = KavrelDerived;
  FElement.c1_offset = KavrelDerived;
  FElement.c4_length = KavrelDerived;
  FElement.c4_offset = KavrelDerived;
#endif
}

TKavrelTypeElementQM::~TKavrelTypeElementQM() { FElement.name = nullptr; }

void* TKavrelTypeElementQM::GetRfcData() {
  CheckDefinition();
  return &FElement;
}

void TKavrelTypeElementQM::SetName(const std::u16string& AName) {
  // An unchanged name makes no conversion and sends no change notices.
  if (AName == FNameCopy) return;
  // The library reads the name in its own characters.
  KavrelApiString apiName = KavrelToApiText(AName, u"Structure component name");
  ObjectDataChanging();
  FNameCopy = AName;
  FApiName = std::move(apiName);
  // The record points into FApiName, so that buffer must stay alive and unchanged while the
  // library may read the record.
  FElement.name = FApiName.empty() ? nullptr : FApiName.data();
  ObjectDataChanged();
}

void TKavrelTypeElementQM::SetValue(std::uint32_t& AField, std::uint32_t AValue) {
  // Equal values send no change notice.
  if (AField == AValue) return;
  ObjectDataChanging();
  AField = AValue;
  ObjectDataChanged();
}

void TKavrelTypeElementQM::SetDecimals(std::uint32_t AValue) { SetValue(FElement.decimals, AValue); }
#if KAVREL_SAP_UC_SIZE == 1
void TKavrelTypeElementQM::SetDataSize(std::uint32_t AValue) { SetValue(FElement.length, AValue); }
void TKavrelTypeElementQM::SetOffset(std::uint32_t AValue) { SetValue(FElement.offset, AValue); }
#else
void TKavrelTypeElementQM::SetDataSize1(std::uint32_t AValue) { SetValue(FElement.c1_length, AValue); }
void TKavrelTypeElementQM::SetOffset1(std::uint32_t AValue) { SetValue(FElement.c1_offset, AValue); }
void TKavrelTypeElementQM::SetDataSize(std::uint32_t AValue) { SetValue(FElement.c2_length, AValue); }
void TKavrelTypeElementQM::SetOffset(std::uint32_t AValue) { SetValue(FElement.c2_offset, AValue); }
void TKavrelTypeElementQM::SetDataSize4(std::uint32_t AValue) { SetValue(FElement.c4_length, AValue); }
void TKavrelTypeElementQM::SetOffset4(std::uint32_t AValue) { SetValue(FElement.c4_offset, AValue); }
#endif

TKavrelDataTypeQM TKavrelTypeElementQM::DataType() const { return KavrelTypeHandle2DataType(FElement.type); }

void TKavrelTypeElementQM::SetDataType(TKavrelDataTypeQM AValue) { SetTypeHandle(KavrelDataType2TypeHandle(AValue)); }

void TKavrelTypeElementQM::SetTypeHandle(RFC_TYPEHANDLE AValue) {
  ObjectDataChanging();
  FElement.type = AValue;
  // Setting a type overwrites the length with the size that type implies, so a size set before it
  // is lost.
  TypeChanged(KavrelTypeHandle2DataType(AValue));
  ObjectDataChanged();
}

void TKavrelTypeElementQM::TypeChanged(TKavrelDataTypeQM AType) {
  // Dates and times are characters: their size follows the character width.
  std::uint32_t& length = FElement.*kLength;
  switch (AType) {
    // Example: with two-byte characters a date takes 8 * 2 = 16 bytes and a time 6 * 2 = 12.
    case dtDateQM: length = 8 * KAVREL_SAP_UC_SIZE; break;
    case dtTimeQM: length = 6 * KAVREL_SAP_UC_SIZE; break;
    case dtFloatQM:
    case dtXStringQM: length = 8; break;
    case dtIntQM:
    case dtStringQM:
    case dtXMLDataQM: length = 4; break;
    case dtInt2QM: length = 2; break;
    case dtInt1QM: length = 1; break;
    default: break;
  }
  const char16_t letter = KavrelTypeHandle2ExID(AType, nullptr);
  // A type with no letter is kept as a blank.
  FExID = letter == 0 ? u' ' : letter;
}

void TKavrelTypeElementQM::CheckDefinition() {
#if KAVREL_SAP_UC_SIZE == 1
  // Only a marked offset is computed: it follows the end of the previous element, or is 0 for the
  // first element or one outside a list.
  if (FElement.offset != KavrelDerived) return;
  const TKavrelTypeElementQM* before = nullptr;
  if (List() != nullptr) {
    const int index = List()->IndexOf(this);
    if (index > 0) before = static_cast<const TKavrelTypeElementQM*>(List()->Items(index - 1));
  }
  FElement.offset = before == nullptr ? 0 : before->FElement.offset + before->FElement.length;
  ArrangeOffsets();
#else
  // Returns only when all five values are set; each value still marked is derived below and values
  // already set stay as they are.
  if (FElement.c2_offset != KavrelDerived && FElement.c1_length != KavrelDerived &&
      FElement.c1_offset != KavrelDerived && FElement.c4_length != KavrelDerived &&
      FElement.c4_offset != KavrelDerived) {
    return;
  }
  const TKavrelTypeElementQM* prior = nullptr;
  if (List() != nullptr) {
    const int index = List()->IndexOf(this);
    if (index > 0) prior = static_cast<const TKavrelTypeElementQM*>(List()->Items(index - 1));
  }
  const bool charLike = detail::IsCharLike(DataType());
  // The previous element's values are read as they stand, so earlier elements should be defined
  // first. Example: a prior c2 offset 8 with length 4 puts this one at 12.
  const auto follow = [prior](std::uint32_t RFC_UNICODE_TYPE_ELEMENT::*offset,
                              std::uint32_t RFC_UNICODE_TYPE_ELEMENT::*length) -> std::uint32_t {
    if (prior == nullptr) return 0;
    return prior->FElement.*offset + prior->FElement.*length;
  };
  if (FElement.c2_offset == KavrelDerived) {
    FElement.c2_offset = follow(&RFC_UNICODE_TYPE_ELEMENT::c2_offset, &RFC_UNICODE_TYPE_ELEMENT::c2_length);
  }
  // Character-like components halve for one byte and double for four; other types keep the
  // two-byte length. Example: c2 length 20 of characters gives c1 10 and c4 40.
  if (FElement.c1_length == KavrelDerived) FElement.c1_length = charLike ? FElement.c2_length / 2 : FElement.c2_length;
  if (FElement.c1_offset == KavrelDerived) {
    FElement.c1_offset = follow(&RFC_UNICODE_TYPE_ELEMENT::c1_offset, &RFC_UNICODE_TYPE_ELEMENT::c1_length);
  }
  if (FElement.c4_length == KavrelDerived) FElement.c4_length = charLike ? FElement.c2_length * 2 : FElement.c2_length;
  if (FElement.c4_offset == KavrelDerived) {
    FElement.c4_offset = follow(&RFC_UNICODE_TYPE_ELEMENT::c4_offset, &RFC_UNICODE_TYPE_ELEMENT::c4_length);
  }
  ArrangeOffsets();
#endif
}

void TKavrelTypeElementQM::ArrangeOffsets() {
  if (!IsAligned(DataType())) return;
#if KAVREL_SAP_UC_SIZE == 1
  FElement.offset = RoundUp(FElement.offset, FElement.length);
#else
  FElement.c2_offset = RoundUp(FElement.c2_offset, FElement.c2_length);
  FElement.c1_offset = RoundUp(FElement.c1_offset, FElement.c1_length);
  FElement.c4_offset = RoundUp(FElement.c4_offset, FElement.c4_length);
#endif
}

TKavrelFieldQM* TKavrelTypeElementQM::CreateField(TKavrelFieldsListQM& AFieldList) const {
  TKavrelFieldQM* field = AFieldList.AddField();
  field->SetName(FNameCopy);
  // The type first: it sets the size the type implies, which the element's
  // own size then replaces.
  field->SetTypeHandle(FElement.type);
  field->SetDataSize(DataSize());
  field->SetOffset(Offset());
  field->SetDecimals(static_cast<std::int32_t>(FElement.decimals));
  return field;
}

void TKavrelTypeElementQM::AssignElement(const TKavrelTypeElementQM& AOther) {
  ObjectDataChanging();
  // The name pointer must keep pointing at this element's own buffer, not the other element's;
  // SetName then copies the name into that buffer.
  auto* keep = FElement.name;
  FElement = AOther.FElement;
  FElement.name = keep;
  FExID = AOther.FExID;
  ObjectDataChanged();
  SetName(AOther.FNameCopy);
}

// --- TKavrelTypeElementsListQM ----------------------------------------------------

TKavrelListObjectClassQM TKavrelTypeElementsListQM::GetObjectClass() const {
  return KavrelClassOf<TKavrelTypeElementQM>();
}

TKavrelTypeElementQM* TKavrelTypeElementsListQM::AddElement() {
  return static_cast<TKavrelTypeElementQM*>(AddObject());
}

TKavrelTypeElementQM* TKavrelTypeElementsListQM::GetElement(int AIndex) const {
  return static_cast<TKavrelTypeElementQM*>(GetItems(AIndex));
}

TKavrelTypeElementQM* TKavrelTypeElementsListQM::FindElement(std::u16string_view AName) const {
  return static_cast<TKavrelTypeElementQM*>(FindObject(AName));
}

void TKavrelTypeElementsListQM::InitializeFieldList(TKavrelFieldsListQM& AFieldList) const {
  // Emptied first, so the list ends with exactly this list's components.
  AFieldList.Clear();
  for (int i = 0; i < Count(); ++i) {
    const TKavrelTypeElementQM* element = GetElement(i);
    // A line-type entry names a type rather than a component and gets no field.
    if (element->ExID() != u'L') element->CreateField(AFieldList);
  }
}

}  // namespace kavrel
