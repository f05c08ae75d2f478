// Parameters of a function module (or of a server function).
//
// A TKavrelParameterQM is at the same time the RFC_PARAMETER record the
// library reads and writes in a call; its list hands the records of all its
// parameters to the library as one zero-terminated array. The parameter owns
// what the record points to:
//   - the name: a zero-terminated copy;
//   - the value buffer (addr, leng): for STRING and XMLDATA a cell holding a
//     library string (RfcAllocString / RfcFreeString), for XSTRING an
//     RFC_XSTRING cell whose bytes the library manages (RfcResizeXString),
//     for every other type a block of exactly leng bytes, or nothing.
// Its typed value is reached through its value adapter (deep layout); a
// structure parameter also carries sub-fields that work inside its value
// buffer.
//
// Structures. A structure parameter needs an installed structure. Its
// CheckDefinition asks the structure cache through the process-wide
// IKavrelStructureProviderQM (installed by the structure cache), and, to
// describe a structure the cache does not hold yet, the connection of the
// function that owns its list (IKavrelParametersOwnerQM). Without a provider,
// or in a function without a connection, it raises a clear error instead.
//
// Throws EKavrelExceptionQM: KavrelMsgParameterNotFound (ParameterByName), KavrelMsgCannotAssign
// (Assign), the structure errors above; conversion errors come from the value adapter, allocation
// errors from the library wrappers.
#ifndef KAVREL_MODEL_PARAMETER_H
#define KAVREL_MODEL_PARAMETER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kavrel/model/field.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/model/typed_value.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/api_text.h"

namespace kavrel {

class TKavrelCustomConnectionQM;

// What a structure parameter learns about its installed structure.
struct TKavrelStructureRefQM {
  RFC_TYPEHANDLE TypeHandle = 0;
  std::uint32_t DataSize = 0;
};

// The structure cache as parameters see it (installed by the cache).
class IKavrelStructureProviderQM {
 public:
  // When the cache holds AName (case ignored): fills AFields with its
  // components (one field per component, line types skipped), sets ARef
  // and answers true; else false.
  virtual bool FindStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields,
                             TKavrelStructureRefQM& ARef) = 0;
  // The cached structure AName, or one described through AConnection and
  // installed; fills AFields as FindStructure does.
  virtual TKavrelStructureRefQM LookupStructure(const std::u16string& AName,
                                                TKavrelCustomConnectionQM& AConnection,
                                                TKavrelFieldsListQM& AFields) = 0;
  // The cached structure AName, or one installed from AFields.
  virtual TKavrelStructureRefQM DefineStructure(const std::u16string& AName,
                                                TKavrelFieldsListQM& AFields) = 0;

 protected:
  ~IKavrelStructureProviderQM() = default;
};

// Installs (or, with null, removes) the process-wide structure provider.
void KavrelSetStructureProvider(IKavrelStructureProviderQM* AProvider);
IKavrelStructureProviderQM* KavrelGetStructureProvider();

// Implemented by the function (TKavrelFunctionQM) that owns parameter
// lists; a server function does not implement it.
class IKavrelParametersOwnerQM {
 public:
  // The function module's name (prefix of names of structures defined from
  // sub-fields: "Z_ORDER_$_ITEM").
  virtual std::u16string GetParametersOwnerName() const = 0;
  // The connection that describes unknown structures; null when none.
  virtual TKavrelCustomConnectionQM* GetParametersOwnerConnection() const = 0;

 protected:
  ~IKavrelParametersOwnerQM() = default;
};

class TKavrelParameterQM : public TKavrelListObjectQM, public TKavrelTypedValueQM<TKavrelParameterQM> {
 public:
  // dtNullQM (type code 14), no name, no value buffer, empty sub-fields.
  TKavrelParameterQM();
  ~TKavrelParameterQM() override;

  static std::size_t ClassRfcDataSize() { return sizeof(RFC_PARAMETER); }
  std::size_t GetRfcDataSize() const override { return ClassRfcDataSize(); }
  void* GetRfcData() override { return &FParam; }
  // Takes the record back after a call and re-measures string lengths.
  void ReadFromBuffer(const void* ABuf) override;
  // From a parameter: name and value; from a field: the value.
  void Assign(const TKavrelDataObjectQM* AObj) override;
  // Completes a structure parameter (see the top of this file).
  void CheckDefinition() override;
  void SetName(const std::u16string& AName) override;
  std::u16string GetName() const override;

  // The initial value (or no value buffer, with NilBuffAsNULL); nothing
  // while a C, X, N or structure parameter has no size yet.
  void Erase();

  // --- definition -----------------------------------------------------
  std::uint32_t DataSize() const { return FValueAdapter->DataSize(); }
  void SetDataSize(std::uint32_t AValue);
  std::uint32_t CharacterSize() const { return FValueAdapter->CharacterSize(); }
  // Characters take KAVREL_SAP_UC_SIZE bytes (one in the 8-bit build).
  void SetCharacterSize(std::uint32_t AValue) { SetDataSize(KAVREL_SAP_UC_SIZE * AValue); }
  TKavrelDataTypeQM DataType() const;
  void SetDataType(TKavrelDataTypeQM AValue);
  RFC_TYPEHANDLE TypeHandle() const { return FParam.type; }
  void SetTypeHandle(RFC_TYPEHANDLE AValue);
  const std::u16string& StructName() const { return FStructName; }
  // A new name resets the type to dtNullQM.
  void SetStructName(const std::u16string& AValue);
  // Without a type and sub-fields yet: the sub-fields, type handle and size
  // of the installed structure StructName, when the structure cache holds
  // it (nothing is asked of a SAP system); else nothing happens.
  void TakeInstalledStructure();
  std::int32_t Decimals() const { return FValueAdapter->Decimals(); }
  void SetDecimals(std::int32_t AValue);
  TKavrelParameterTypeQM ParameterType() const { return FParameterType; }
  void SetParameterType(TKavrelParameterTypeQM AValue) { FParameterType = AValue; }
  // The record's leng and addr.
  std::uint32_t DataLength() const { return FParam.leng; }
  void* DataPtr() const { return FParam.addr; }
  bool IsNull() const { return FValueAdapter->IsNull(); }
  TKavrelFieldsListQM& SubFields() const { return *FSubFields; }

  // --- values ---------------------------------------------------------
  // The other typed accessors come from TKavrelTypedValueQM.
  std::uint64_t AsNumber() const { return FValueAdapter->AsNumber(); }
  void SetAsNumber(std::uint64_t v) { FValueAdapter->SetAsNumber(v); }
  std::int64_t AsBCD() const { return FValueAdapter->AsBCD(); }

  TKavrelValueAdapterQM& ValueAdapter() const { return *FValueAdapter; }
  // Where the value lives, for error messages: "function F, parameter P".
  std::u16string ValuePlace() const { return Place().ToText(); }
  TKavrelValuePlaceQM Place() const;

 private:
  void GetRawData(RFC_TYPEHANDLE& ATypeHandle, const void*& ApData, std::uint32_t& ALen);
  void SetRawData(RFC_TYPEHANDLE ATypeHandle, const void* ApData, std::uint32_t ALen);
  void SubmitDataFormat(TKavrelDataFormatQM*& ADataFormat) const;
  // After a change of type: structures size their sub-field record, other
  // types have none.
  void SyncSubFields();
  void ApplyStructure(const TKavrelStructureRefQM& ARef);
  IKavrelParametersOwnerQM* FunctionOwner() const;
  IKavrelStructureProviderQM& Provider() const;
  // Frees the value buffer (by the kind it was built as) and clears addr
  // and leng; the record is cleared before anything can fail.
  void ReleaseValue();

  // What addr points to. Kept apart from the type code, which a definition
  // change may rewrite while the old buffer is still held.
  enum class BufferKind : std::uint8_t { None, Block, StringCell, XStringCell };

  RFC_PARAMETER FParam{};
  BufferKind FBufferKind = BufferKind::None;
  std::u16string FNameCopy;
  KavrelApiString FApiName;  // FParam.name points here
  std::unique_ptr<TKavrelValueAdapterQM> FValueAdapter;
  std::unique_ptr<TKavrelFieldsListQM> FSubFields;
  TKavrelParameterTypeQM FParameterType = ptExportQM;
  std::u16string FStructName;
};

using TKavrelParameterClassQM = TKavrelListObjectClassQM;

class TKavrelParametersListQM : public TKavrelObjectsListQM {
 public:
  using TKavrelObjectsListQM::TKavrelObjectsListQM;

  TKavrelListObjectClassQM GetObjectClass() const override;
  // A parameter takes the list's NilBuffAsNULL, then the class check.
  TKavrelListObjectQM* Add(std::unique_ptr<TKavrelListObjectQM>&& AObj) override;

  TKavrelParameterQM* AddParameter();
  // Throws std::bad_cast when AClass does not make parameters.
  TKavrelParameterQM* AddParameterEx(TKavrelParameterClassQM AClass);
  TKavrelParameterQM* Parameters(int AIndex) const;
  TKavrelParameterQM* FindParameter(std::u16string_view AName) const;
  // Raises KavrelMsgParameterNotFound when no parameter has that name.
  TKavrelParameterQM* ParameterByName(std::u16string_view AName) const;
  void Erase();

  bool NilBuffAsNULL() const { return FNilBuffAsNULL; }
  void SetNilBuffAsNULL(bool AValue) { FNilBuffAsNULL = AValue; }

 private:
  bool FNilBuffAsNULL = false;
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_PARAMETER_H
