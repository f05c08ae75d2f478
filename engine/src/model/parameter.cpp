/*
 * Implements function parameters that keep their value in a library record, FParam, holding name,
 * type handle, address and length. Each parameter exposes that value through a value adapter whose
 * callbacks read and write the record via GetRawData and SetRawData. String values live in a
 * malloc'ed cell holding a library string, made and freed through library entry points; other
 * values are kept as a malloc'ed copy. FBufferKind records which form is in use, and ReleaseValue
 * relies on it. Structured parameters get their layout from a process-wide structure provider:
 * CheckDefinition finds the structure, has it described over the function's connection, or defines
 * it from the sub-fields, and then applies its type handle and size. Definition setters bracket
 * each change with ObjectDataChanging and ObjectDataChanged, so the owning list drops its cached
 * array.
 */
#include "kavrel/model/parameter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {
// Not owned here. The atomic only makes setting and reading the pointer from different threads a
// plain exchange.
std::atomic<IKavrelStructureProviderQM*> g_structureProvider{nullptr};

bool IsStringType(TKavrelDataTypeQM type) {
  // XML data is stored like a plain library string.
  return type == dtStringQM || type == dtXStringQM || type == dtXMLDataQM;
}

// Library strings need the library's own entry points; without a bound
// library they cannot be made, and there is nothing left to free them with.
void RequireEntryPoint(const void* entry, const char16_t* name) {
  // The check applies only when FKavrelLibVersion is at least 60; otherwise a missing entry point
  // passes here.
  if (entry == nullptr && FKavrelLibVersion >= 60) {
    KavrelRaiseException(Format(u"The RFC library is not loaded: cannot call %s.", std::u16string(name)));
  }
}

struct FreeDeleter {
  // Pairs with the calloc and malloc calls in this file, so every cell and block is freed with
  // std::free.
  void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
std::unique_ptr<T, FreeDeleter> AllocCell() {
  // calloc zero-fills the cell, so a new cell holds a null string or an empty XSTRING, and
  // ReleaseValue treats that as nothing to free in the library.
  auto* cell = static_cast<T*>(std::calloc(1, sizeof(T)));
  if (cell == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T, FreeDeleter>(cell);
}
}  // namespace

void KavrelSetStructureProvider(IKavrelStructureProviderQM* AProvider) { g_structureProvider = AProvider; }

IKavrelStructureProviderQM* KavrelGetStructureProvider() { return g_structureProvider; }

// --- construction -------------------------------------------------------------

TKavrelParameterQM::TKavrelParameterQM()
    : FValueAdapter(std::make_unique<TKavrelValueAdapterQM>()),
      FSubFields(std::make_unique<TKavrelFieldsListQM>(this)) {
  // The parameter starts untyped and empty.
  FParam.type = RFCTYPE_NULL;
  TKavrelValueAdapterQM& adapter = *FValueAdapter;
  // This default is replaced by the list's own setting when the parameter is added to a
  // TKavrelParametersListQM.
  adapter.SetNilBuffAsNULL(true);
  adapter.SetValueFormat(vtDeepQM);
  adapter.SetDataType(dtNullQM);
  adapter.SetDataSize(0);
  // The callbacks capture this, so the adapter must not call them after the parameter is gone; the
  // destructor resets the adapter before the parameter's members go.
  adapter.SetOnGetData([this](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) { GetRawData(h, p, n); });
  adapter.SetOnSetData([this](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) { SetRawData(h, p, n); });
  adapter.SetOnGetDataFormat([this](TKavrelDataFormatQM*& f) { SubmitDataFormat(f); });
  adapter.SetOnGetPlace([this] { return Place(); });
}

TKavrelParameterQM::~TKavrelParameterQM() {
  FNameCopy.clear();
  // FParam.name points into FApiName, so the record's name is cleared together with the copies.
  FParam.name = nullptr;
  FParam.nlen = 0;
  // The value goes here rather than through the adapter's farewell call: a
  // failing library call must not escape a destructor.
  FValueAdapter->SetOnSetData(nullptr);
  try {
    ReleaseValue();
  } catch (...) {
    // The library refused to free its string; nothing more can be done.
  }
  FValueAdapter.reset();
  FSubFields.reset();
}

// --- record and raw value -----------------------------------------------------

void TKavrelParameterQM::ReleaseValue() {
  // The record is emptied before anything is freed. Even if a library call throws below, the
  // parameter is left holding no address.
  void* addr = FParam.addr;
  const BufferKind kind = FBufferKind;
  FParam.addr = nullptr;
  FParam.leng = 0;
  FBufferKind = BufferKind::None;
  if (addr == nullptr) return;
  switch (kind) {
    case BufferKind::StringCell: {
      // The unique_ptr frees the cell itself even when the library call throws.
      std::unique_ptr<RFC_STRING, FreeDeleter> cell(static_cast<RFC_STRING*>(addr));
      // A null string, or no bound RfcFreeString, frees only the cell.
      if (*cell != nullptr && kavrel::RfcFreeString != nullptr) TKavrelLibraryCallsQM::RfcFreeString(*cell);
      break;
    }
    case BufferKind::XStringCell: {
      std::unique_ptr<RFC_XSTRING, FreeDeleter> cell(static_cast<RFC_XSTRING*>(addr));
      if ((cell->content != nullptr || cell->length != 0) && kavrel::RfcResizeXString != nullptr) {
        // Resizing to 0 is how the library string's content is released here; an empty XSTRING
        // needs no call.
        TKavrelLibraryCallsQM::RfcResizeXString(*cell, 0);
      }
      break;
    }
    case BufferKind::Block:
    // An address recorded with kind None is freed as a plain block.
    case BufferKind::None:
      std::free(addr);
      break;
  }
}

void TKavrelParameterQM::SetRawData(RFC_TYPEHANDLE ATypeHandle, const void* ApData, std::uint32_t ALen) {
  ObjectDataChanging();
  const TKavrelDataTypeQM type = KavrelTypeHandle2DataType(ATypeHandle);
  void* newAddr = nullptr;
  std::uint32_t newLeng = 0;
  BufferKind newKind = BufferKind::None;
  // The new value is built before the old one goes, so a failing
  // allocation leaves the parameter as it was.
  if ((ALen > 0 && ApData != nullptr) || IsStringType(type)) {
    if (type == dtStringQM || type == dtXMLDataQM) {
      auto cell = AllocCell<RFC_STRING>();
      // A length of 0 with non-null data means a zero-terminated text: for "abc", newLeng becomes
      // 3. Null data gives an empty string of length 0.
      if (ApData != nullptr) newLeng = ALen != 0 ? ALen : static_cast<std::uint32_t>(std::strlen(static_cast<const char*>(ApData)));
      // The cell is allocated first. If the entry point is missing, the exception frees it through
      // its unique_ptr.
      RequireEntryPoint(reinterpret_cast<const void*>(kavrel::RfcAllocString), u"RfcAllocString");
      RFC_STRING text = TKavrelLibraryCallsQM::RfcAllocString(newLeng);
      if (newLeng > 0) std::memcpy(text, ApData, newLeng);
      *cell = text;
      newAddr = cell.release();
      newKind = BufferKind::StringCell;
    } else if (type == dtXStringQM) {
      auto cell = AllocCell<RFC_XSTRING>();
      RequireEntryPoint(reinterpret_cast<const void*>(kavrel::RfcResizeXString), u"RfcResizeXString");
      TKavrelLibraryCallsQM::RfcResizeXString(*cell, ALen);
      // At most the length the library actually gave the XSTRING is copied, and that length
      // becomes the recorded length.
      if (ALen > 0 && ApData != nullptr && cell->content != nullptr) std::memcpy(cell->content, ApData, cell->length < ALen ? cell->length : ALen);
      newLeng = cell->length;
      newAddr = cell.release();
      newKind = BufferKind::XStringCell;
    } else if (type != dtNullQM) {
      void* block = std::malloc(ALen);
      if (block == nullptr) throw std::bad_alloc();
      std::memcpy(block, ApData, ALen);
      newAddr = block;
      newLeng = ALen;
      newKind = BufferKind::Block;
    }
  }
  // An error from releasing the old value is held until the new value is in place, so the record
  // never keeps a freed address. It is rethrown after the change notice.
  std::exception_ptr releaseError;
  try {
    ReleaseValue();
  } catch (...) {
    releaseError = std::current_exception();
  }
  // The type handle is stored even when no value was built.
  FParam.type = ATypeHandle;
  FParam.addr = newAddr;
  FParam.leng = newLeng;
  FBufferKind = newKind;
  ObjectDataChanged();
  if (releaseError) std::rethrow_exception(releaseError);
}

void TKavrelParameterQM::GetRawData(RFC_TYPEHANDLE& ATypeHandle, const void*& ApData, std::uint32_t& ALen) {
  ATypeHandle = FParam.type;
  ApData = FParam.addr;
  ALen = FParam.leng;
  if (FParam.addr == nullptr) return;
  // For string cells the caller gets the string itself rather than the cell. For an XSTRING it
  // gets the content and the length stored in the cell.
  if (FBufferKind == BufferKind::StringCell) {
    ApData = *static_cast<RFC_STRING*>(FParam.addr);
  } else if (FBufferKind == BufferKind::XStringCell) {
    const auto* cell = static_cast<RFC_XSTRING*>(FParam.addr);
    ApData = cell->content;
    ALen = cell->length;
  }
}

void TKavrelParameterQM::SubmitDataFormat(TKavrelDataFormatQM*& ADataFormat) const { ADataFormat = GetDataFormat(); }

void TKavrelParameterQM::ReadFromBuffer(const void* ABuf) {
  // The whole record, name and type included, is taken from the list's array. FBufferKind is kept,
  // so the address is still read as the same kind of cell.
  std::memcpy(&FParam, ABuf, sizeof(FParam));
  if (FParam.addr == nullptr) return;
  if (FBufferKind == BufferKind::StringCell) {
    const RFC_STRING text = *static_cast<RFC_STRING*>(FParam.addr);
    // The length is taken again from the string now in the cell: strlen for a plain string, or the
    // XSTRING's own length.
    FParam.leng = text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
  } else if (FBufferKind == BufferKind::XStringCell) {
    FParam.leng = static_cast<RFC_XSTRING*>(FParam.addr)->length;
  }
}

// --- name and definition ------------------------------------------------------

std::u16string TKavrelParameterQM::GetName() const {
  if (FParam.name == nullptr) return {};
  return KavrelFromApiText(static_cast<const SAP_UC*>(FParam.name), FParam.nlen);
}

void TKavrelParameterQM::SetName(const std::u16string& AName) {
  // The old name is cleared as one change, and the new name is set as a second one; an empty name
  // leaves the parameter nameless.
  if (AName == GetName()) return;
  if (FParam.name != nullptr) {
    ObjectDataChanging();
    FNameCopy.clear();
    FApiName.clear();
    FParam.name = nullptr;
    FParam.nlen = 0;
    ObjectDataChanged();
  }
  if (!AName.empty()) {
    // The library reads the name in its own characters.
    KavrelApiString apiName = KavrelToApiText(AName, u"Parameter name");
    ObjectDataChanging();
    FNameCopy = AName;
    FApiName = std::move(apiName);
    // The record points into FApiName, so FApiName must stay unchanged while the record is in use.
    FParam.name = FApiName.data();
    FParam.nlen = static_cast<std::uint32_t>(FApiName.size());
    ObjectDataChanged();
  }
}

TKavrelDataTypeQM TKavrelParameterQM::DataType() const { return KavrelTypeHandle2DataType(FParam.type); }

void TKavrelParameterQM::SyncSubFields() {
  // A structure's sub-fields get the parameter's data size; any other type has its sub-fields
  // removed.
  if (FValueAdapter->DataType() == dtStructureQM) {
    FSubFields->SetRfcDataSize(DataSize());
  } else {
    FSubFields->Clear();
  }
}

void TKavrelParameterQM::SetDataType(TKavrelDataTypeQM AValue) {
  if (AValue == FValueAdapter->DataType()) return;
  // The adapter changes type first, and the record takes the adapter's type handle. Sub-fields are
  // then resized or cleared, and the value is erased to suit the new type.
  ObjectDataChanging();
  FValueAdapter->SetDataType(AValue);
  FParam.type = FValueAdapter->TypeHandle();
  SyncSubFields();
  Erase();
  ObjectDataChanged();
}

void TKavrelParameterQM::SetTypeHandle(RFC_TYPEHANDLE AValue) {
  if (AValue == FValueAdapter->TypeHandle()) return;
  ObjectDataChanging();
  FValueAdapter->SetTypeHandle(AValue);
  FParam.type = AValue;
  SyncSubFields();
  Erase();
  ObjectDataChanged();
}

void TKavrelParameterQM::SetDataSize(std::uint32_t AValue) {
  if (AValue == DataSize()) return;
  ObjectDataChanging();
  FValueAdapter->SetDataSize(AValue);
  // Only structures pass the new size to their sub-fields.
  if (FValueAdapter->DataType() == dtStructureQM) FSubFields->SetRfcDataSize(AValue);
  Erase();
  ObjectDataChanged();
}

void TKavrelParameterQM::SetDecimals(std::int32_t AValue) {
  if (AValue == Decimals()) return;
  ObjectDataChanging();
  FValueAdapter->SetDecimals(AValue);
  ObjectDataChanged();
}

void TKavrelParameterQM::SetStructName(const std::u16string& AValue) {
  if (AValue == FStructName) return;
  FStructName = AValue;
  // Resetting the type leaves the parameter untyped, so the next CheckDefinition looks the new
  // structure name up.
  SetDataType(dtNullQM);
}

void TKavrelParameterQM::Erase() {
  const TKavrelDataTypeQM type = FValueAdapter->DataType();
  const bool sized = type == dtCharQM || type == dtByteQM || type == dtNumQM || type == dtStructureQM;
  // For a char, byte, num or structure type whose size is still 0, there is nothing to erase into.
  if (DataSize() == 0 && sized) return;  // not completely defined yet
  FValueAdapter->Erase();
  // Erasing a parameter without type hands back the code of C: the record
  // keeps saying "no type yet", so that a structure name set later is still
  // looked up.
  if (type == dtNullQM) FParam.type = RFCTYPE_NULL;
  // A structure also erases each sub-field.
  if (type == dtStructureQM) FSubFields->Erase();
}

void TKavrelParameterQM::Assign(const TKavrelDataObjectQM* AObj) {
  // A parameter copies its name and value, and a field copies only its value; anything else goes
  // to the base Assign, which raises.
  if (auto* param = dynamic_cast<const TKavrelParameterQM*>(AObj)) {
    SetName(param->GetName());
    FValueAdapter->AssignValue(&param->ValueAdapter());
  } else if (auto* field = dynamic_cast<const TKavrelFieldQM*>(AObj)) {
    FValueAdapter->AssignValue(&field->ValueAdapter());
  } else {
    TKavrelListObjectQM::Assign(AObj);
  }
}

TKavrelValuePlaceQM TKavrelParameterQM::Place() const {
  TKavrelValuePlaceQM place;
  // The function name is filled in only when the parameter's list belongs to a parameters owner.
  if (IKavrelParametersOwnerQM* function = FunctionOwner()) place.Function = function->GetParametersOwnerName();
  place.Parameter = GetName();
  return place;
}

// --- structures ---------------------------------------------------------------

IKavrelParametersOwnerQM* TKavrelParameterQM::FunctionOwner() const {
  if (List() == nullptr) return nullptr;
  // The owner of the containing list, if that owner is a parameters owner; otherwise null.
  return dynamic_cast<IKavrelParametersOwnerQM*>(List()->Owner());
}

IKavrelStructureProviderQM& TKavrelParameterQM::Provider() const {
  IKavrelStructureProviderQM* provider = KavrelGetStructureProvider();
  if (provider == nullptr) {
    // Raised only at the point where a structure must be resolved.
    KavrelRaiseException(
        Format(u"Structure of parameter %s cannot be resolved: no structure cache is available.", QuotedText(GetName())));
  }
  return *provider;
}

void TKavrelParameterQM::ApplyStructure(const TKavrelStructureRefQM& ARef) {
  SetTypeHandle(ARef.TypeHandle);
  SetDataSize(ARef.DataSize);
}

void TKavrelParameterQM::TakeInstalledStructure() {
  // The quiet counterpart of CheckDefinition: it only looks in the provider's cache. It never
  // describes or defines a structure, and without a provider it returns silently.
  const bool untyped = FParam.type == RFCTYPE_NULL || FParam.type == RFCTYPE_STRUCTURE;
  if (!untyped || FSubFields->Count() != 0 || FStructName.empty()) return;
  IKavrelStructureProviderQM* provider = KavrelGetStructureProvider();
  if (provider == nullptr) return;
  TKavrelStructureRefQM ref;
  if (provider->FindStructure(FStructName, *FSubFields, ref)) ApplyStructure(ref);
}

void TKavrelParameterQM::CheckDefinition() {
  const auto untyped = [this] { return FParam.type == RFCTYPE_NULL || FParam.type == RFCTYPE_STRUCTURE; };
  if (untyped() && FSubFields->Count() == 0 && !FStructName.empty()) {
    // Resolution order: the provider's cache, then a description fetched over the function's
    // connection.
    IKavrelStructureProviderQM& provider = Provider();
    TKavrelStructureRefQM ref;
    bool found = provider.FindStructure(FStructName, *FSubFields, ref);
    // A parameter outside any function stays untyped here; it can still be typed below from
    // sub-fields that were defined by hand.
    if (!found) {
      if (IKavrelParametersOwnerQM* function = FunctionOwner()) {
        TKavrelCustomConnectionQM* connection = function->GetParametersOwnerConnection();
        // Describing needs an SAP system to ask.
        if (connection == nullptr) {
          KavrelRaiseException(Format(u"Structure %s of parameter %s is not known yet and cannot be "
                                      u"described: the function has no connection.",
                                      QuotedText(FStructName), QuotedText(GetName())));
        }
        ref = provider.LookupStructure(FStructName, *connection, *FSubFields);
        found = true;
      }
    }
    if (found) ApplyStructure(ref);
  }
  // Whatever the sub-fields came from, they are checked.
  if (FSubFields->Count() > 0) {
    FSubFields->CheckDefinition();
    if (untyped()) {
      std::u16string name = FStructName;
      if (name.empty() && !GetName().empty()) {
        if (IKavrelParametersOwnerQM* function = FunctionOwner()) {
          // For function F and parameter P with no structure name, the generated name is "F_$_P".
          name = function->GetParametersOwnerName() + u"_$_" + GetName();
        }
      }
      ApplyStructure(Provider().DefineStructure(name, *FSubFields));
    }
  }
}

// --- TKavrelParametersListQM --------------------------------------------------

TKavrelListObjectClassQM TKavrelParametersListQM::GetObjectClass() const { return KavrelClassOf<TKavrelParameterQM>(); }

TKavrelListObjectQM* TKavrelParametersListQM::Add(std::unique_ptr<TKavrelListObjectQM>&& AObj) {
  // The list's FNilBuffAsNULL setting is applied before the base Add checks the class, which
  // refuses anything that is not a parameter.
  if (auto* param = dynamic_cast<TKavrelParameterQM*>(AObj.get())) param->ValueAdapter().SetNilBuffAsNULL(FNilBuffAsNULL);
  return TKavrelObjectsListQM::Add(std::move(AObj));
}

TKavrelParameterQM* TKavrelParametersListQM::AddParameter() { return AddParameterEx(GetObjectClass()); }

TKavrelParameterQM* TKavrelParametersListQM::AddParameterEx(TKavrelParameterClassQM AClass) {
  auto* param = dynamic_cast<TKavrelParameterQM*>(AddObjectEx(AClass));
  if (param == nullptr) throw std::bad_cast();
  return param;
}

TKavrelParameterQM* TKavrelParametersListQM::Parameters(int AIndex) const {
  // The static_cast relies on Add having accepted only parameters. The result is null when an
  // error handler swallows a bad index.
  return static_cast<TKavrelParameterQM*>(GetItems(AIndex));
}

TKavrelParameterQM* TKavrelParametersListQM::FindParameter(std::u16string_view AName) const {
  return static_cast<TKavrelParameterQM*>(FindObject(AName));
}

TKavrelParameterQM* TKavrelParametersListQM::ParameterByName(std::u16string_view AName) const {
  TKavrelParameterQM* param = FindParameter(AName);
  // Unlike FindParameter, a missing name raises instead of returning null.
  if (param == nullptr) KavrelRaiseException(Format(KavrelMsgParameterNotFound, QuotedText(AName)));
  return param;
}

void TKavrelParametersListQM::Erase() {
  // A single change bracket surrounds the whole pass, rather than one per parameter.
  ListDataChanging();
  for (int i = 0; i < Count(); ++i) Parameters(i)->Erase();
  ListDataChanged();
}

}  // namespace kavrel
