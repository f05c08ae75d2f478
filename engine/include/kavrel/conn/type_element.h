// Structure elements: one component of a structure installed in the RFC
// library.
//
// TKavrelTypeElementQM is at the same time the RFC_UNICODE_TYPE_ELEMENT
// record the library takes: the component's name, type code, decimals and
// its length and offset in the layouts with 1, 2 and 4 bytes per character.
// The 2-byte layout (DataSize, Offset) is the one of the engine's record
// buffers. Values left at KavrelDerived (all bits set) are derived by
// CheckDefinition from the element before it in its list: offsets follow
// the previous component, one-byte and four-byte lengths follow from the
// type, and F, I and s components are aligned to a multiple of their size.
//
// In the 8-bit-character build the record is RFC_TYPE_ELEMENT instead: name,
// type code, length, decimals and offset of the one layout (one byte per
// character); only the offset is derived, and there are no one-byte and
// four-byte values.
//
// TKavrelTypeElementsListQM owns the elements of one structure; its record
// array is the zero-terminated element array handed to the library.
//
// No locks: elements and their lists are changed only under the structure
// cache's lock (kavrel/conn/structure_cache.h).
#ifndef KAVREL_CONN_TYPE_ELEMENT_H
#define KAVREL_CONN_TYPE_ELEMENT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/model/field.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

class TKavrelTypeElementQM : public TKavrelListObjectQM {
 public:
#if KAVREL_SAP_UC_SIZE == 1
  using RfcElement = RFC_TYPE_ELEMENT;
#else
  using RfcElement = RFC_UNICODE_TYPE_ELEMENT;
#endif
  // "Derive this value" marker of lengths and offsets.
  static constexpr std::uint32_t KavrelDerived = 0xFFFFFFFFu;

  // Character type, no decimals, DataSize 0, ExID U+0000, every other
  // length and offset derived.
  TKavrelTypeElementQM();
  ~TKavrelTypeElementQM() override;

  static std::size_t ClassRfcDataSize() { return sizeof(RfcElement); }
  std::size_t GetRfcDataSize() const override { return ClassRfcDataSize(); }
  // Derives the missing values first.
  void* GetRfcData() override;
  void CheckDefinition() override;
  void SetName(const std::u16string& AName) override;
  std::u16string GetName() const override { return FNameCopy; }

  // Rounds the offsets of F, I and s components up to a multiple of their
  // length in each layout.
  void ArrangeOffsets();
  // Appends a field with this element's name, type, 2-byte size, offset
  // and decimals to AFieldList.
  TKavrelFieldQM* CreateField(TKavrelFieldsListQM& AFieldList) const;

  // Setting the type also sets the size the type implies and the letter.
  TKavrelDataTypeQM DataType() const;
  void SetDataType(TKavrelDataTypeQM AValue);
  RFC_TYPEHANDLE TypeHandle() const { return FElement.type; }
  void SetTypeHandle(RFC_TYPEHANDLE AValue);
  char16_t ExID() const { return FExID; }
  // The letter as the structure description reported it.
  void SetExID(char16_t AValue) { FExID = AValue; }
  std::uint32_t Decimals() const { return FElement.decimals; }
  void SetDecimals(std::uint32_t AValue);
#if KAVREL_SAP_UC_SIZE == 1
  std::uint32_t DataSize() const { return FElement.length; }
  void SetDataSize(std::uint32_t AValue);
  std::uint32_t Offset() const { return FElement.offset; }
  void SetOffset(std::uint32_t AValue);
  std::uint32_t CharacterSize() const { return DataSize(); }
  void SetCharacterSize(std::uint32_t AValue) { SetDataSize(AValue); }
#else
  std::uint32_t DataSize1() const { return FElement.c1_length; }
  void SetDataSize1(std::uint32_t AValue);
  std::uint32_t Offset1() const { return FElement.c1_offset; }
  void SetOffset1(std::uint32_t AValue);
  std::uint32_t DataSize() const { return FElement.c2_length; }
  void SetDataSize(std::uint32_t AValue);
  std::uint32_t Offset() const { return FElement.c2_offset; }
  void SetOffset(std::uint32_t AValue);
  std::uint32_t DataSize4() const { return FElement.c4_length; }
  void SetDataSize4(std::uint32_t AValue);
  std::uint32_t Offset4() const { return FElement.c4_offset; }
  void SetOffset4(std::uint32_t AValue);
  std::uint32_t CharacterSize() const { return DataSize() / 2; }
  void SetCharacterSize(std::uint32_t AValue) { SetDataSize(2 * AValue); }
#endif

  // Copies every value (name included) of AOther.
  void AssignElement(const TKavrelTypeElementQM& AOther);

 private:
  void SetValue(std::uint32_t& AField, std::uint32_t AValue);
  void TypeChanged(TKavrelDataTypeQM AType);

  RfcElement FElement{};
  std::u16string FNameCopy;
  KavrelApiString FApiName;  // FElement.name points here
  char16_t FExID = 0;
};

class TKavrelTypeElementsListQM : public TKavrelObjectsListQM {
 public:
  explicit TKavrelTypeElementsListQM(TKavrelObjectQM* AOwner = nullptr) : TKavrelObjectsListQM(AOwner) {}

  TKavrelListObjectClassQM GetObjectClass() const override;

  TKavrelTypeElementQM* AddElement();
  TKavrelTypeElementQM* Elements(int AIndex) const { return GetElement(AIndex); }
  TKavrelTypeElementQM* GetElement(int AIndex) const;
  // First element named AName (case ignored), or null.
  TKavrelTypeElementQM* FindElement(std::u16string_view AName) const;
  // Empties AFieldList, then one field per element that is no line type.
  void InitializeFieldList(TKavrelFieldsListQM& AFieldList) const;
};

}  // namespace kavrel

#endif  // KAVREL_CONN_TYPE_ELEMENT_H
