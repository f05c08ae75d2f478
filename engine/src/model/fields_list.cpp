#include <typeinfo>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/text.h"

namespace kavrel {

// Owners create their list while they are constructed, after their bases:
// the cast already sees a parameter as one.
TKavrelFieldsListQM::TKavrelFieldsListQM(TKavrelObjectQM* AOwner)
    : TKavrelObjectsListQM(AOwner), FOwnerParameter(dynamic_cast<TKavrelParameterQM*>(AOwner)) {}

TKavrelFieldsListQM::~TKavrelFieldsListQM() = default;

TKavrelListObjectClassQM TKavrelFieldsListQM::GetObjectClass() const { return KavrelClassOf<TKavrelFieldQM>(); }

TKavrelFieldQM* TKavrelFieldsListQM::AddField() { return AddFieldEx(GetObjectClass()); }

// A class that does not produce a field raises std::bad_cast instead of returning null.
TKavrelFieldQM* TKavrelFieldsListQM::AddFieldEx(TKavrelFieldClassQM AClass) {
  auto* field = dynamic_cast<TKavrelFieldQM*>(AddObjectEx(AClass));
  if (field == nullptr) throw std::bad_cast();
  return field;
}

TKavrelFieldQM* TKavrelFieldsListQM::Fields(int AIndex) const { return static_cast<TKavrelFieldQM*>(GetItems(AIndex)); }

TKavrelFieldQM* TKavrelFieldsListQM::FindField(std::u16string_view AName) const {
  return static_cast<TKavrelFieldQM*>(FindObject(AName));
}

// Unlike FindField, an unknown name raises instead of returning null.
TKavrelFieldQM* TKavrelFieldsListQM::FieldByName(std::u16string_view AName) const {
  TKavrelFieldQM* field = FindField(AName);
  if (field == nullptr) KavrelRaiseException(Format(KavrelMsgFieldNotFound, QuotedText(AName)));
  return field;
}

void TKavrelFieldsListQM::Erase() {
  for (int i = 0; i < Count(); ++i) Fields(i)->Erase();
}

// Example: a char field of size 3 at 0, then an int of size 4: end is 3, 3 % 4 = 3, so the int
// gets offset 4. A field with a fixed offset keeps it, and the next one starts after it.
void TKavrelFieldsListQM::ComputeOffsets(int AIndex) const {
  std::uint32_t end = 0;
  for (int i = 0; i <= AIndex && i < Count(); ++i) {
    TKavrelFieldQM* field = Fields(i);
    if (field->FOffset == TKavrelFieldQM::KavrelNoOffset && field->FCachedOffset == TKavrelFieldQM::KavrelNoOffset) {
      std::uint32_t offset = end;
      // F, I and s lie on a multiple of their size, as in an installed
      // structure; otherwise the library and the fields would disagree on
      // where the value is.
      const TKavrelDataTypeQM type = field->DataType();
      const std::uint32_t size = field->DataSize();
      if ((type == dtFloatQM || type == dtIntQM || type == dtInt2QM) && size > 0 && offset % size != 0) {
        offset += size - offset % size;
      }
      field->FCachedOffset = offset;
    }
    end = field->Offset() + field->DataSize();
  }
}

// With the example above this gives 4 + 4 = 8; no padding is added after the last field.
std::uint32_t TKavrelFieldsListQM::FieldsRfcDataSize() const {
  if (Count() == 0) return 0;
  TKavrelFieldQM* last = Fields(Count() - 1);
  return last->Offset() + last->DataSize();
}

std::size_t TKavrelFieldsListQM::GetRfcDataSize() const {
  return FRecordSize != 0 ? FRecordSize : FieldsRfcDataSize();
}

// A value equal to the current size leaves FRecordSize as it was, so a list still following its
// fields keeps doing so.
void TKavrelFieldsListQM::SetRfcDataSize(std::uint32_t AValue) {
  ListDataChanging();
  if (AValue != GetRfcDataSize()) FRecordSize = AValue;
  ++FLayoutStamp;
}

void* TKavrelFieldsListQM::GetRfcData() {
  // An external buffer always wins; its size is not checked here.
  if (FExternalRecordBuffer != nullptr) return FExternalRecordBuffer;
  if (FRecordBuffer == nullptr) {
    const std::size_t size = GetRfcDataSize();
    // Zero-filled, so that a fresh record never shows stale heap bytes.
    FRecordBuffer = std::make_unique<unsigned char[]>(size > 0 ? size : 1);
  }
  return FRecordBuffer.get();
}

void TKavrelFieldsListQM::FreeRfcData() {
  TKavrelObjectsListQM::FreeRfcData();
  FRecordBuffer.reset();
}

// The raised stamp makes each field's remembered slice stale, so its next GetRfcData resolves
// again.
void TKavrelFieldsListQM::ListDataChanging() {
  if (auto* owner = dynamic_cast<IKavrelFieldsOwnerQM*>(Owner()); owner != nullptr && owner->IsFieldsLayoutLocked()) {
    KavrelRaiseException(KavrelMsgTableMustBeInactive);
  }
  FreeRfcData();
  ++FLayoutStamp;
  // Offsets behind a changed field move with it.
  for (int i = 0; i < Count(); ++i) Fields(i)->FCachedOffset = TKavrelFieldQM::KavrelNoOffset;
}

// All offsets are settled first, so each field's check sees its final place.
void TKavrelFieldsListQM::CheckDefinition() {
  if (Count() == 0) KavrelRaiseException(KavrelMsgFieldListEmpty);
  ComputeOffsets(Count() - 1);
  for (int i = 0; i < Count(); ++i) Fields(i)->CheckDefinition();
}

void TKavrelFieldsListQM::SetReadOnly(bool AValue) {
  if (AValue == FReadOnly) return;
  FReadOnly = AValue;
  for (int i = 0; i < Count(); ++i) Fields(i)->SetReadOnly(AValue);
}

}  // namespace kavrel
