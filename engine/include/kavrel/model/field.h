// Fields and record buffers.
//
// TKavrelFieldQM is one named, typed slice of a flat record: a component of
// a structure parameter or a column of an internal table's row. It owns no
// value: it reads and writes its bytes in the record through its value
// adapter (flat layout, or text layout for tables read as text).
//
// TKavrelFieldsListQM holds the fields of one record and supplies the
// record's memory:
//   - its own buffer, allocated with the record size on first use and
//     dropped (with its values) at every layout change;
//   - ExternalRecordBuffer, when set: a row that somebody else owns (the
//     table cursor's current row, a dataset's record buffer), at least
//     RfcDataSize bytes long, for as long as it stays set;
//   - for the sub-fields of a structure parameter (list owner a
//     TKavrelParameterQM), the parameter's value buffer.
// A field that does not lie wholly inside its record raises instead of
// touching bytes outside it.
//
// Offsets: a field without an explicit Offset lies right after the previous
// field; F, I and s fields are then aligned to a multiple of their size, as
// an installed structure aligns them, so that a structure defined from the
// fields has the same layout.
//
// Throws EKavrelExceptionQM: KavrelMsgFieldNotInList (field in no list),
// KavrelMsgFieldNotDefined/KavrelMsgFieldTypeUnsupported (field definition),
// KavrelMsgFieldListEmpty (empty list), KavrelMsgFieldNotFound (FieldByName),
// KavrelMsgTableMustBeInactive (layout change of an active table); conversion errors come from the
// value adapter.
#ifndef KAVREL_MODEL_FIELD_H
#define KAVREL_MODEL_FIELD_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kavrel/model/objects_list.h"
#include "kavrel/model/typed_value.h"
#include "kavrel/model/value_adapter.h"

namespace kavrel {

class TKavrelFieldsListQM;
class TKavrelParameterQM;

// Implemented by the internal table that owns a fields list.
class IKavrelFieldsOwnerQM {
 public:
  // True while the table is active: its row layout must not change.
  virtual bool IsFieldsLayoutLocked() const = 0;
  // True when the table is read in text form (numbers held as text).
  virtual bool IsTextRecord() const = 0;

 protected:
  ~IKavrelFieldsOwnerQM() = default;
};

class TKavrelFieldQM : public TKavrelListObjectQM, public TKavrelTypedValueQM<TKavrelFieldQM> {
 public:
  // Offset value meaning "right after the previous field".
  static constexpr std::uint32_t KavrelNoOffset = 0xFFFFFFFFu;

  // dtCharQM, DataSize 40, no name, no explicit offset, not read-only.
  TKavrelFieldQM();
  ~TKavrelFieldQM() override;

  // A field has no record of its own in a record array.
  static std::size_t ClassRfcDataSize() { return 0; }
  std::size_t GetRfcDataSize() const override { return 0; }
  // The address of the field's bytes in its record.
  void* GetRfcData() override;
  // DataSize bytes between the field's bytes and ABuf + Offset.
  void WriteToBuffer(void* ABuf) override;
  void ReadFromBuffer(const void* ABuf) override;
  // The value of a parameter or field (not the name).
  void Assign(const TKavrelDataObjectQM* AObj) override;
  void CheckDefinition() override;
  void ObjectDataChanging() override;
  void SetName(const std::u16string& AName) override { FName = AName; }
  std::u16string GetName() const override { return FName; }

  void Erase();

  // --- definition -----------------------------------------------------
  std::uint32_t Offset() const;
  void SetOffset(std::uint32_t AValue);
  std::uint32_t DataSize() const { return FValueAdapter->DataSize(); }
  void SetDataSize(std::uint32_t AValue);
  std::uint32_t CharacterSize() const { return FValueAdapter->CharacterSize(); }
  // Characters take KAVREL_SAP_UC_SIZE bytes (one in the 8-bit build).
  void SetCharacterSize(std::uint32_t AValue) { SetDataSize(KAVREL_SAP_UC_SIZE * AValue); }
  TKavrelDataTypeQM DataType() const { return FValueAdapter->DataType(); }
  // Also the size the type implies (date 16, time 12, ...).
  void SetDataType(TKavrelDataTypeQM AValue);
  RFC_TYPEHANDLE TypeHandle() const { return FValueAdapter->TypeHandle(); }
  void SetTypeHandle(RFC_TYPEHANDLE AValue);
  std::int32_t Decimals() const { return FValueAdapter->Decimals(); }
  void SetDecimals(std::int32_t AValue) { FValueAdapter->SetDecimals(AValue); }
  bool ReadOnly() const { return FValueAdapter->ReadOnly(); }
  void SetReadOnly(bool AValue) { FValueAdapter->SetReadOnly(AValue); }
  bool IsNull() const { return FValueAdapter->IsNull(); }

  // --- values ---------------------------------------------------------
  // The other typed accessors come from TKavrelTypedValueQM.
  // Signed: a negative packed number reads with its sign; an N value above
  // the signed range raises ConvertError instead of turning negative. A
  // negative number is written with its sign: a FLOAT or packed field
  // takes it, an N field refuses it.
  std::int64_t AsNumber() const { return FValueAdapter->AsInt64(); }
  void SetAsNumber(std::int64_t v) { FValueAdapter->SetAsInt64(v); }
  // A failing conversion is tried once more; the second failure propagates.
  std::int64_t AsBCD() const;

  TKavrelValueAdapterQM& ValueAdapter() const { return *FValueAdapter; }
  // Where the value lives, for error messages: its record's place (a
  // parameter, or a table and its current row) and "field X".
  std::u16string ValuePlace() const { return Place().ToText(); }
  TKavrelValuePlaceQM Place() const;
  TKavrelFieldsListQM* FieldsList() const;

 private:
  friend class TKavrelFieldsListQM;

  void GetRawData(RFC_TYPEHANDLE& ATypeHandle, const void*& ApData, std::uint32_t& ALen);
  // GetRawData as the adapter's plain-function reader.
  static void ReadRaw(const void* AField, RFC_TYPEHANDLE& ATypeHandle, const void*& ApData, std::uint32_t& ALen);
  void SetRawData(RFC_TYPEHANDLE ATypeHandle, const void* ApData, std::uint32_t ALen);
  // GetRfcData's full path: finds the record, checks that the field fits
  // into it and remembers the checked slice.
  void* ResolveRfcData();
  void SubmitDataFormat(TKavrelDataFormatQM*& ADataFormat) const;
  void SetFieldSize(TKavrelDataTypeQM AType);

  std::u16string FName;
  std::uint32_t FOffset = KavrelNoOffset;
  mutable std::uint32_t FCachedOffset = KavrelNoOffset;
  std::unique_ptr<TKavrelValueAdapterQM> FValueAdapter;
  // The slice of a table's row or the list's own record that the last
  // access checked (offset and size): valid while the field is in the
  // same list, the list's layout stamp and the field's size and type are
  // unchanged, so that walking rows does not ask the list for its record
  // size at every field.
  const TKavrelFieldsListQM* FSliceList = nullptr;
  std::uint64_t FSliceStamp = 0;
  std::uint32_t FSliceOffset = 0;
  std::uint32_t FSliceSize = 0;
  // The RFC type code of FCodeType, once known.
  RFC_TYPEHANDLE FCode = 0;
  TKavrelDataTypeQM FCodeType = dtNullQM;
  bool FCodeKnown = false;
};

using TKavrelFieldClassQM = TKavrelListObjectClassQM;

class TKavrelFieldsListQM : public TKavrelObjectsListQM {
 public:
  explicit TKavrelFieldsListQM(TKavrelObjectQM* AOwner);
  ~TKavrelFieldsListQM() override;

  TKavrelListObjectClassQM GetObjectClass() const override;

  TKavrelFieldQM* AddField();
  // Throws std::bad_cast when AClass does not make fields.
  TKavrelFieldQM* AddFieldEx(TKavrelFieldClassQM AClass);
  TKavrelFieldQM* Fields(int AIndex) const;
  TKavrelFieldQM* FindField(std::u16string_view AName) const;
  // Raises KavrelMsgFieldNotFound when no field has that name.
  TKavrelFieldQM* FieldByName(std::u16string_view AName) const;
  // Each field's initial value.
  void Erase();

  // The record: the external buffer when set, else the own one.
  void* GetRfcData() override;
  // The record size: the size set through SetRfcDataSize, or (0) the end
  // of the last field.
  std::size_t GetRfcDataSize() const override;
  void SetRfcDataSize(std::uint32_t AValue);
  std::uint32_t FieldsRfcDataSize() const;
  void FreeRfcData() override;
  // Refused (KavrelMsgTableMustBeInactive) while an owning table is active; drops the own record.
  void ListDataChanging() override;
  void CheckDefinition() override;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  void* ExternalRecordBuffer() const { return FExternalRecordBuffer; }
  // Changes whenever the fields, their sizes or offsets or the record size
  // change: what was found out about the layout holds while it stays.
  std::uint64_t LayoutStamp() const { return FLayoutStamp; }
  void SetExternalRecordBuffer(void* AValue) { FExternalRecordBuffer = AValue; }

 private:
  friend class TKavrelFieldQM;
  // Fills the cached offsets of the fields up to AIndex.
  void ComputeOffsets(int AIndex) const;

  // The record the fields lie in now: the external row or the own buffer.
  unsigned char* CurrentRecord() {
    if (FExternalRecordBuffer != nullptr) return static_cast<unsigned char*>(FExternalRecordBuffer);
    if (FRecordBuffer != nullptr) return FRecordBuffer.get();
    return static_cast<unsigned char*>(GetRfcData());
  }

  // The structure parameter whose value buffer is the record, or null. The
  // owner never changes, so it is told apart once, not at every access.
  TKavrelParameterQM* const FOwnerParameter;
  // Counts the layout changes (fields, their sizes and offsets, the record
  // size); a field's remembered slice is valid only for the stamp it was
  // checked at.
  std::uint64_t FLayoutStamp = 1;
  std::unique_ptr<unsigned char[]> FRecordBuffer;
  void* FExternalRecordBuffer = nullptr;
  bool FReadOnly = false;
  std::uint32_t FRecordSize = 0;
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_FIELD_H
