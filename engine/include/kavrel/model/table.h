// Internal tables: table parameters of a function module.
//
// A TKavrelTableQM is the RFC_TABLE record its list hands to the library in
// a call, and a cursor over the rows of the library's internal table. Its
// fields describe one row:
//   - browsing, they look straight into the library's current row (read
//     only), or, without a current row, at their own record of initial
//     values;
//   - editing or inserting, they work on their own record (or on a record
//     buffer a dataset sets as ExternalRecordBuffer), which Post copies into
//     the library's row.
// The fields never keep looking at a row that may have moved or gone: every
// operation that deletes, adds or reallocates rows, and handing the table
// to the library for a call (the tables list's GetRfcData), first takes the
// fields off the library's row; the next fetch puts them on again.
//
// A table starts closed (inactive): rows are read, appended or changed only
// after Open, and an operation on rows of a closed table is refused with a
// message that names the table (KavrelMsgTableNotOpen, or
// KavrelMsgFunctionTableNotOpen in a function's list). The tables of a
// function prepared from the SAP system's interface start closed too (a
// call opens those still closed before it sends them); the classes of the
// code generator open theirs in their constructors.
//
// Ownership: the table owns its fields and its name copy, and the internal
// table when it created it (Open without a handle); a handle supplied by
// the library (a server call) is only used and forgotten, never deleted.
// Such a handle must have rows of RecordSize bytes, or Open refuses it.
//
// No locks: one thread at a time.
//
// Throws EKavrelExceptionQM: KavrelMsgTableMustBeInactive to KavrelMsgTableReadOnly (state checks),
// KavrelMsgTableNotFound (TableByName), a refused supplied handle; the library wrappers' own
// messages; PlainError "Assertion failure" when opened with record size 0.
#ifndef KAVREL_MODEL_TABLE_H
#define KAVREL_MODEL_TABLE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kavrel/model/field.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

class IKavrelParametersOwnerQM;

enum TKavrelTableStateQM { rsInactiveQM, rsBrowseQM, rsEditQM, rsInsertQM };

class TKavrelTableQM : public TKavrelListObjectQM, public IKavrelFieldsOwnerQM {
 public:
  // No name, dtCharQM rows, by reference, binary, inactive, no handle, an
  // empty read-only field list.
  TKavrelTableQM();
  // A table in no list that takes its data format from AOwner (not owned).
  static std::unique_ptr<TKavrelTableQM> CreateStandalone(TKavrelObjectQM* AOwner);
  // Closes an active table; a failure there is swallowed.
  ~TKavrelTableQM() override;

  TKavrelDataFormatQM* GetDataFormat() const override;
  TKavrelDataFormatQM* GetParentDataFormat() const override;
  static std::size_t ClassRfcDataSize() { return sizeof(RFC_TABLE); }
  std::size_t GetRfcDataSize() const override { return ClassRfcDataSize(); }
  void* GetRfcData() override { return &FTable; }
  // Completes the row structure (cache lookup or definition) and checks the
  // fields.
  void CheckDefinition() override;
  void SetName(const std::u16string& AName) override;
  std::u16string GetName() const override { return FNameCopy; }

  // IKavrelFieldsOwnerQM
  bool IsFieldsLayoutLocked() const override { return FState != rsInactiveQM; }
  bool IsTextRecord() const override { return FTableFormat == rtText; }

  // --- definition -----------------------------------------------------
  TKavrelFieldsListQM& Fields() const { return *FFields; }
  TKavrelFieldQM* FieldByName(std::u16string_view AName) const { return FFields->FieldByName(AName); }
  TKavrelFieldQM* FindField(std::u16string_view AName) const { return FFields->FindField(AName); }
  bool ReadOnly() const { return FReadOnly; }
  // KavrelMsgTableMustNotBeEditing while editing.
  void SetReadOnly(bool AValue);
  TKavrelDataTypeQM TableType() const;
  void SetTableType(TKavrelDataTypeQM AValue);
  RFC_TYPEHANDLE TypeHandle() const { return FTable.type; }
  void SetTypeHandle(RFC_TYPEHANDLE AValue);
  const std::u16string& StructName() const { return FStructName; }
  // A new name resets TableType to dtNullQM.
  void SetStructName(const std::u16string& AValue);
  TKavrelReadTableFormatQM TableFormat() const { return FTableFormat; }
  void SetTableFormat(TKavrelReadTableFormatQM AValue);
  RFC_ITMODE TableMode() const { return FTable.itmode; }
  void SetTableMode(RFC_ITMODE AValue);
  // Set by Open, or by the library through the record (ReadFromBuffer of a
  // server call's table array): Open then uses it without owning it.
  ITAB_H TableHandle() const { return FTable.ithandle; }
  std::int32_t PreallocRows() const { return FPreallocRows; }
  void SetPreallocRows(std::int32_t AValue) { FPreallocRows = AValue; }
  std::uint32_t RecordSize() const { return static_cast<std::uint32_t>(FFields->RfcDataSize()); }
  // KavrelMsgTableMustBeInactive while active.
  void SetRecordSize(std::uint32_t AValue) { FFields->SetRfcDataSize(AValue); }

  // --- state and cursor -------------------------------------------------
  TKavrelTableStateQM State() const { return FState; }
  bool Active() const { return FState != rsInactiveQM; }
  void SetActive(bool AValue);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  std::int32_t RecNo() const { return FRowPosition; }
  // Where the table lives, for error messages: "function F, table T".
  std::u16string ValuePlace() const { return Place().ToText(); }
  // The same as fields, without a row (Row 0).
  TKavrelValuePlaceQM Place() const;
  void SetRecNo(std::int32_t AValue);
  std::int32_t RecordCount() const { return FRowCount; }

  void Open();
  void Close();
  void First();
  void Prior();
  void Next();
  void Last();
  // Takes over the row count after a call.
  void Refresh();
  void FetchRow();
  void FetchRowDisable() { ++FFetchRowDisabledCount; }
  void FetchRowEnable();
  bool FetchRowEnabled() const { return FFetchRowDisabledCount == 0; }

  // --- editing ----------------------------------------------------------
  void InitBuffer();
  void Edit();
  void Append();
  void Insert();
  void Post();
  void Cancel();
  void Delete();
  // Deletes every row of an active table.
  void Erase();
  // Copies the current row (RecordSize bytes) to ABuffer.
  void CopyRecord(void* ABuffer);

  // Takes the fields off the library's row (they show their own record of
  // initial values until the next fetch). Called before anything that may
  // move or free the library's rows.
  void ReleaseRow();

  void CheckInactive() const;
  void CheckBrowsing() const;
  void CheckEditing() const;
  void CheckNotEditing() const;
  void CheckRO() const;

 private:
  // Fields back on their own record of initial values, read only.
  void ShowInitialRecord();
  // The function owning the tables list, if any.
  IKavrelParametersOwnerQM* FunctionOwner() const;
  void ApplyStructure(RFC_TYPEHANDLE ATypeHandle, std::uint32_t ADataSize);
  void CheckSuppliedHandle();

  RFC_TABLE FTable{};
  std::u16string FNameCopy;
  KavrelApiString FApiName;  // FTable.name points here
  std::unique_ptr<TKavrelFieldsListQM> FFields;
  bool FEof = true;
  bool FBof = true;
  TKavrelTableStateQM FState = rsInactiveQM;
  std::int32_t FPreallocRows = 0;
  std::int32_t FRowPosition = 1;
  std::int32_t FRowCount = 0;
  bool FReadOnly = false;
  std::int32_t FFetchRowDisabledCount = 0;
  TKavrelObjectQM* FOwner = nullptr;
  bool FOwnHandle = false;
  std::u16string FStructName;
  TKavrelReadTableFormatQM FTableFormat = rtBinary;
  // The library row the fields were put on by the last fetch, or null.
  void* FRow = nullptr;
  // The position and record size FRow was fetched with.
  std::int32_t FRowLine = 0;
  std::uint32_t FRowSize = 0;
};

using TKavrelTableClassQM = TKavrelListObjectClassQM;

class TKavrelTablesListQM : public TKavrelObjectsListQM {
 public:
  explicit TKavrelTablesListQM(TKavrelObjectQM* AOwner);
  ~TKavrelTablesListQM() override;

  TKavrelListObjectClassQM GetObjectClass() const override;
  // The RFC_TABLE array for a call. The library may change the tables'
  // rows during the call, so every table's fields are taken off their row
  // first (Refresh after the call puts them on again).
  void* GetRfcData() override;

  TKavrelTableQM* AddTable();
  // Throws std::bad_cast when AClass does not make tables.
  TKavrelTableQM* AddTableEx(TKavrelTableClassQM AClass);
  TKavrelTableQM* Tables(int AIndex) const;
  TKavrelTableQM* FindTable(std::u16string_view AName) const;
  // KavrelMsgTableNotFound when no table has that name.
  TKavrelTableQM* TableByName(std::u16string_view AName) const;
  // Erase of every table in order.
  void Erase();
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_TABLE_H
