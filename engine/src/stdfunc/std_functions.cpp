// The fixed definitions of the standard function modules.
#include "kavrel/stdfunc/std_functions.h"

#include <initializer_list>

#include "kavrel/conn/connection.h"
#include "kavrel/conn/interface_reader.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {

namespace {

// One parameter or field of a fixed definition: C(n), N(n), I, X(n).
struct Def {
  const char16_t* Name;
  TKavrelDataTypeQM Type;
  std::uint32_t Length;  // characters for C and N, bytes for X
};

constexpr Def C(const char16_t* name, std::uint32_t chars) { return {name, dtCharQM, chars}; }
constexpr Def N(const char16_t* name, std::uint32_t chars) { return {name, dtNumQM, chars}; }
constexpr Def I(const char16_t* name) { return {name, dtIntQM, 4}; }
constexpr Def X(const char16_t* name, std::uint32_t bytes) { return {name, dtByteQM, bytes}; }

// Characters take the library's width: one byte each in the 8-bit build.
std::uint32_t SizeOf(const Def& d) {
  // Example: C(u"FUNCNAME", 30) gives 30 bytes when KAVREL_SAP_UC_SIZE is 1 and 60 when it is 2.
  // I(u"POSITION") stays at 4 and X(u"UUID", 16) at 16 in every build.
  return d.Type == dtCharQM || d.Type == dtNumQM ? KAVREL_SAP_UC_SIZE * d.Length : d.Length;
}

// Appends one parameter per definition, in list order. Each gets its name, type and byte size from
// SizeOf, and every entry of one call shares the same parameter type. When no type is passed, that
// type is ptExportQM, and this holds for the input lists too.
void AddParams(TKavrelParametersListQM& AList, std::initializer_list<Def> ADefs,
               TKavrelParameterTypeQM AType = ptExportQM) {
  for (const Def& d : ADefs) {
    TKavrelParameterQM* param = AList.AddParameter();
    param->SetName(d.Name);
    param->SetDataType(d.Type);
    param->SetDataSize(SizeOf(d));
    param->SetParameterType(AType);
  }
}

// Builds the table's whole field list, in list order and with sizes from SizeOf, before Open is
// called. So the table is opened only once every field is in place.
void AddTable(TKavrelTablesListQM& AList, const char16_t* AName, const char16_t* AStruct,
              std::initializer_list<Def> AFields) {
  TKavrelTableQM* table = AList.AddTable();
  table->SetName(AName);
  table->SetStructName(AStruct);
  for (const Def& d : AFields) {
    TKavrelFieldQM* field = table->Fields().AddField();
    field->SetName(d.Name);
    field->SetDataType(d.Type);
    field->SetDataSize(SizeOf(d));
  }
  table->Open();
}

// Both interface modules (RFC_GET_FUNCTION_INTERFACE and its _US variant) describe their PARAMS
// table with this one RFC_FUNINT field list. A change here affects both.
const std::initializer_list<Def> kFunInt = {
    C(u"PARAMCLASS", 1), C(u"PARAMETER", 30), C(u"TABNAME", 30), C(u"FIELDNAME", 30),
    C(u"EXID", 1),       I(u"POSITION"),      I(u"OFFSET"),      I(u"INTLENGTH"),
    I(u"DECIMALS"),      C(u"DEFAULT", 21),   C(u"PARAMTEXT", 79)};

}  // namespace

// Every constructor below keeps the same order: name, parameters, tables, and ObjectDefined last,
// once the whole definition has been added.
TKavrelGetFunctionInterfaceQM::TKavrelGetFunctionInterfaceQM() {
  SetName(u"RFC_GET_FUNCTION_INTERFACE");
  AddParams(InParams(), {C(u"FUNCNAME", 30), C(u"LANGUAGE", 1)});
  AddTable(Tables(), u"PARAMS", u"RFC_FUNINT", kFunInt);
  ObjectDefined();
}

TKavrelGetFunctionInterfaceUSQM::TKavrelGetFunctionInterfaceUSQM() {
  SetName(u"RFC_GET_FUNCTION_INTERFACE_US");
  // Differs from the module above only by the extra NONE_UNICODE_LENGTH input.
  // CreateFunctionInterface picks this class when ACharLengths is true.
  AddParams(InParams(), {C(u"FUNCNAME", 30), C(u"LANGUAGE", 1), C(u"NONE_UNICODE_LENGTH", 1)});
  AddTable(Tables(), u"PARAMS", u"RFC_FUNINT", kFunInt);
  ObjectDefined();
}

TKavrelGetStructureDefinitionQM::TKavrelGetStructureDefinitionQM() {
  SetName(u"RFC_GET_STRUCTURE_DEFINITION");
  AddParams(InParams(), {C(u"TABNAME", 30)});
  AddParams(OutParams(), {I(u"TABLENGTH")});
  AddTable(Tables(), u"FIELDS", u"RFC_FIELDS",
           {C(u"TABNAME", 30), C(u"FIELDNAME", 30), I(u"POSITION"), I(u"OFFSET"), I(u"INTLENGTH"),
            I(u"DECIMALS"), C(u"EXID", 1)});
  ObjectDefined();
}

TKavrelGetUnicodeStructureQM::TKavrelGetUnicodeStructureQM() {
  SetName(u"RFC_GET_UNICODE_STRUCTURE");
  // This module, unlike the others, passes ptImportQM for its inputs and ptExportQM for its
  // outputs explicitly.
  AddParams(InParams(),
            {C(u"ALLOW_HALF_DEEP", 1), C(u"SKIP_UCS_4_INFO", 1), C(u"SKIP_UTF16_INFO", 1), C(u"TABNAME", 30)},
            ptImportQM);
  AddParams(OutParams(),
            {I(u"B1_TABLENGTH"), I(u"B2_TABLENGTH"), I(u"B4_TABLENGTH"), I(u"CHAR_LENGTH"), X(u"UUID", 16)},
            ptExportQM);
  // Each field carries an offset and a length for each of the B1, B2 and B4 layouts. EXID is 2
  // characters here but 1 in RFC_FIELDS.
  AddTable(Tables(), u"FIELDS", u"RFC_FLDS_U",
           {C(u"TABNAME", 30), C(u"FIELDNAME", 30), I(u"POSITION"), C(u"EXID", 2), I(u"DECIMALS"),
            I(u"OFFSET_B1"), I(u"LENGTH_B1"), I(u"OFFSET_B2"), I(u"LENGTH_B2"), I(u"OFFSET_B4"),
            I(u"LENGTH_B4")});
  ObjectDefined();
}

TKavrelFunctionSearchQM::TKavrelFunctionSearchQM() {
  SetName(u"RFC_FUNCTION_SEARCH");
  AddParams(InParams(), {C(u"FUNCNAME", 30), C(u"GROUPNAME", 26), C(u"LANGUAGE", 1)});
  AddTable(Tables(), u"FUNCTIONS", u"RFCFUNC",
           {C(u"FUNCNAME", 30), C(u"GROUPNAME", 26), C(u"APPL", 1), C(u"HOST", 32), C(u"STEXT", 74)});
  ObjectDefined();
}

TKavrelGroupSearchQM::TKavrelGroupSearchQM() {
  SetName(u"RFC_GROUP_SEARCH");
  AddParams(InParams(), {C(u"GROUPNAME", 26), C(u"LANGUAGE", 1)});
  AddTable(Tables(), u"GROUPS", u"RFCGROUP", {C(u"GROUPNAME", 26), C(u"STEXT", 40)});
  ObjectDefined();
}

TKavrelReadTableQM::TKavrelReadTableQM() {
  SetName(u"RFC_READ_TABLE");
  AddParams(InParams(),
            {C(u"QUERY_TABLE", 30), C(u"DELIMITER", 1), C(u"NO_DATA", 1), I(u"ROWCOUNT"), I(u"ROWSKIPS")});
  AddTable(Tables(), u"DATA", u"TAB512", {C(u"WA", 512)});
  // OFFSET and LENGTH are N fields, so they arrive as 6-character numeric text, not as integers.
  AddTable(Tables(), u"FIELDS", u"RFC_DB_FLD",
           {C(u"FIELDNAME", 30), N(u"OFFSET", 6), N(u"LENGTH", 6), C(u"TYPE", 1), C(u"FIELDTEXT", 60)});
  AddTable(Tables(), u"OPTIONS", u"RFC_DB_OPT", {C(u"TEXT", 72)});
  ObjectDefined();
}

TKavrelSystemInfoQM::TKavrelSystemInfoQM() {
  SetName(u"RFC_SYSTEM_INFO");
  AddParams(OutParams(), {I(u"CURRENT_RESOURCES"), C(u"DIALOG_USER_TYPE", 1), I(u"MAXIMAL_RESOURCES"),
                          I(u"RECOMMENDED_DELAY")});
  // The structure parameter is created from TKavrelSIStrQM, not from a Def. Its place between
  // RECOMMENDED_DELAY and RFC_LOGIN_COMPLETE follows from the order of these three calls.
  OutParams().AddParameterEx(KavrelClassOf<TKavrelSIStrQM>())->SetName(u"RFCSI_EXPORT");
  AddParams(OutParams(), {C(u"RFC_LOGIN_COMPLETE", 1)});
  ObjectDefined();
}

// --- TKavrelSIStrQM ----------------------------------------------------------------

TKavrelSIStrQM::TKavrelSIStrQM() {
  // Runs before SetStructName, so RFCSI is already in the structure cache when the name is set. It
  // raises if there is no environment or cache.
  InstallStructure();
  SetStructName(u"RFCSI");
}

void TKavrelSIStrQM::InstallStructure() {
  // Every RFCSI element is character data. Length is passed straight to SetCharacterSize as a
  // character count, without going through SizeOf.
  static const std::initializer_list<Def> kRfcsi = {
      C(u"RFCPROTO", 3),  C(u"RFCCHARTYP", 4), C(u"RFCINTTYP", 3), C(u"RFCFLOTYP", 3),  C(u"RFCDEST", 32),
      C(u"RFCHOST", 8),   C(u"RFCSYSID", 8),   C(u"RFCDATABS", 8), C(u"RFCDBHOST", 32), C(u"RFCDBSYS", 10),
      C(u"RFCSAPRL", 4),  C(u"RFCMACH", 5),    C(u"RFCOPSYS", 10), C(u"RFCTZONE", 6),   C(u"RFCDAYST", 1),
      C(u"RFCIPADDR", 15), C(u"RFCKERNRL", 4), C(u"RFCSI_RESV", 12)};
  TKavrelEnvironmentQM* environment = FKavrelEnvironment();
  TKavrelStructureCacheQM* cache = environment != nullptr ? environment->StructureCache() : nullptr;
  if (cache == nullptr) KavrelRaiseException(u"Structure RFCSI cannot be installed: no structure cache is available.");
  // The lookup and the add happen under one lock, so a second call finds RFCSI and adds nothing.
  cache->Lock();
  try {
    if (cache->FindStructure(std::u16string(u"RFCSI")) == nullptr) {
      TKavrelStructureCacheItemQM* item = cache->Add();
      try {
        item->SetStructName(u"RFCSI");
        for (const Def& d : kRfcsi) {
          TKavrelTypeElementQM* element = item->Elements().AddElement();
          element->SetName(d.Name);
          element->SetDataType(dtCharQM);
          element->SetCharacterSize(d.Length);
        }
        item->Install();
      } catch (...) {
        // Removes the half-built item so the cache never keeps an incomplete RFCSI, then rethrows
        // to the outer handler.
        cache->Delete(item);
        throw;
      }
    }
  } catch (...) {
    // Unlocks on any failure before rethrowing; the normal path unlocks below. Every Lock is
    // paired with exactly one Unlock.
    cache->Unlock();
    throw;
  }
  cache->Unlock();
}

// --- TKavrelFunctionFactoryQM -----------------------------------------------------------

std::unique_ptr<TKavrelFunctionQM> TKavrelFunctionFactoryQM::CreateGetStructureFunction(
    [[maybe_unused]] TKavrelCustomConnectionQM* AConnection, bool& AUnicode) {
#if KAVREL_SAP_UC_SIZE == 1
  // The 8-bit build has no layouts of several widths to describe.
  AUnicode = false;
#endif
  // AUnicode is both input and output: on return it tells the caller which module was built.
  // Example: in a UTF-16 build, with AUnicode true and a partner reported as older than 46D, it is
  // cleared and RFC_GET_STRUCTURE_DEFINITION is returned.
  if (AUnicode) {
    // Whether the partner knows the description of all layouts is a
    // property of the connection; guessing would pick the wrong module.
    if (AConnection == nullptr) {
      KavrelRaiseException(u"The structure description function cannot be chosen: no connection is given.");
    }
    if (AConnection->Attributes().IsPartnerOlder46D()) AUnicode = false;
  }
  if (AUnicode) return std::make_unique<TKavrelGetUnicodeStructureQM>();
  return std::make_unique<TKavrelGetStructureDefinitionQM>();
}

namespace {

// Functions read their interfaces, and the structure cache its structures,
// through these (the layer below cannot name the classes above it).
std::unique_ptr<TKavrelFunctionQM> CreateFunctionInterface(bool ACharLengths) {
  // ACharLengths true selects the RFC_GET_FUNCTION_INTERFACE_US module; false selects the plain
  // one.
  if (ACharLengths) return std::make_unique<TKavrelGetFunctionInterfaceUSQM>();
  return std::make_unique<TKavrelGetFunctionInterfaceQM>();
}

// Bundles the two factory functions. Being constexpr, the object has static storage and its
// address stays valid for KavrelRegisterInterfaceReader.
constexpr detail::TKavrelInterfaceReaderQM kInterfaceReader{&CreateFunctionInterface,
                                                             &TKavrelFunctionFactoryQM::CreateGetStructureFunction};

struct InterfaceReaderRegistration {
  InterfaceReaderRegistration() noexcept { detail::KavrelRegisterInterfaceReader(&kInterfaceReader); }
};
// Constructing this namespace-scope object registers the reader during static initialization,
// before main runs. Because the constructor is noexcept, a throwing registration would end the
// program.
const InterfaceReaderRegistration interfaceReaderRegistration;

}  // namespace

// The engine's archive asks the linker for this symbol in every program that
// links it (cmake/KavrelEngine.cmake), so this file, and with it the
// registration above, is part of each such program, whether or not the
// program names anything else in it.
extern "C" void kavrel_registers_interface_reader() {}

}  // namespace kavrel
