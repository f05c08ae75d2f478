// TKavrelFunctionQM: lists, preparation (reading the interface from the
// SAP system), changing parameters and the rewriting of index errors.
#include "kavrel/conn/function.h"
#include "kavrel/conn/interface_reader.h"

#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Engine exceptions and PlainError supply their own message text; for anything else the what()
// text is converted from UTF-8.
std::u16string MessageOf(const std::exception& E) {
  if (const auto* engine = dynamic_cast<const EKavrelExceptionQM*>(&E)) return engine->Message();
  if (const auto* plain = dynamic_cast<const PlainError*>(&E)) return plain->Message();
  return FromUtf8(E.what());
}

}  // namespace

// Before the function is prepared its lists are empty unless its interface
// is defined in code: a name not found then says so rather than blame the
// name.
void TKavrelFunctionQM::CheckNameLookup(std::u16string_view AKind, std::u16string_view AName) const {
  // The error applies only when the function is unprepared and all three lists are empty; in every
  // other case the lookup falls through to the list's own not-found error.
  if (!Prepared() && FInParams->Count() + FOutParams->Count() + FTables->Count() == 0)
    KavrelRaiseException(Format(KavrelMsgNotPreparedNotFound, AKind, QuotedText(AName), QuotedText(Name())));
}

// The cheap lookup comes first, so a name that exists never pays for the check.
TKavrelParameterQM* TKavrelFunctionQM::InParameterByName(std::u16string_view AName) const {
  if (TKavrelParameterQM* p = FInParams->FindParameter(AName)) return p;
  CheckNameLookup(u"Parameter", AName);
  return FInParams->ParameterByName(AName);
}

TKavrelParameterQM* TKavrelFunctionQM::OutParameterByName(std::u16string_view AName) const {
  if (TKavrelParameterQM* p = FOutParams->FindParameter(AName)) return p;
  CheckNameLookup(u"Parameter", AName);
  return FOutParams->ParameterByName(AName);
}

TKavrelTableQM* TKavrelFunctionQM::TableByName(std::u16string_view AName) const {
  if (TKavrelTableQM* t = FTables->FindTable(AName)) return t;
  CheckNameLookup(u"Table", AName);
  return FTables->TableByName(AName);
}

TKavrelFunctionQM::TKavrelFunctionQM()
    : FInParams(std::make_unique<TKavrelParametersListQM>(this)),
      FOutParams(std::make_unique<TKavrelParametersListQM>(this)),
      FTables(std::make_unique<TKavrelTablesListQM>(this)) {
  // Only the two parameter lists get this setting; the tables list keeps its own.
  FInParams->SetNilBuffAsNULL(false);
  FOutParams->SetNilBuffAsNULL(false);
}

// Unpreparing here, while the object is still a function, lets InternalUnprepare clear or erase
// the lists; the base destructor only detaches.
TKavrelFunctionQM::~TKavrelFunctionQM() {
  try {
    SetConnection(nullptr);
  } catch (...) {
    // The base destructor detaches in any case.
  }
}

// The function is its own error handler, which sends list errors to OnError below.
IKavrelErrorHandlerQM* TKavrelFunctionQM::GetErrorHandler() const {
  return const_cast<TKavrelFunctionQM*>(this);
}

void TKavrelFunctionQM::CheckDefinition() {
  FInParams->CheckDefinition();
  FOutParams->CheckDefinition();
  FTables->CheckDefinition();
}

// Only input and output parameters take their installed structure; tables are not visited.
void TKavrelFunctionQM::ObjectDefined() {
  TKavrelRemoteObjectQM::ObjectDefined();
  for (TKavrelParametersListQM* list : {FInParams.get(), FOutParams.get()}) {
    for (int i = 0; i < list->Count(); ++i) list->Parameters(i)->TakeInstalledStructure();
  }
}

// --- preparation --------------------------------------------------------------------

void TKavrelFunctionQM::InternalPrepare() {
  TraceEnter(u"InternalPrepare");
  // The first preparation decides the mode: a function with any entries defined in code is static,
  // and one with none is dynamic and reads its interface from the system.
  if (DefinitionState() == dsUncheckedQM) {
    const bool defined = FInParams->Count() > 0 || FOutParams->Count() > 0 || FTables->Count() > 0;
    SetDefinitionState(defined ? dsCheckedStaticQM : dsCheckedDynamicQM);
  }
  // The state is set before the reading, so a failure partway through can still go through
  // Unprepare, which requires the prepared state, and drop what was added.
  SetPreparedState(true);
  try {
    if (DefinitionState() == dsCheckedDynamicQM) ReadInterface();
    CheckDefinition();
  } catch (const std::exception& e) {
    Trace(u"InternalPrepare: Exception: " + MessageOf(e));
    if (Prepared()) {
      try {
        Unprepare();
      } catch (...) {
        // The preparation's own failure is the one to report.
      }
    }
    // The definition state returns to unchecked, so the next preparation decides the mode again.
    SetDefinitionState(dsUncheckedQM);
    throw;
  }
  TraceExit(u"InternalPrepare");
}

void TKavrelFunctionQM::InternalUnprepare() {
  // FCallRunning blocks every path to unprepare, and so also renaming and moving to another
  // connection, since those unprepare first.
  if (FCallRunning) {
    // The library still holds the parameter and table arrays that clearing
    // or erasing the lists would free.
    KavrelRaiseException(
        Format(u"Function %s cannot be unprepared, renamed or moved while its call is running.", QuotedText(Name())));
  }
  // Dynamic lists are cleared, while static and fixed-static lists are erased; an unchecked state
  // touches no list.
  if (DefinitionState() == dsCheckedDynamicQM) {
    FInParams->Clear();
    FOutParams->Clear();
    FTables->Clear();
  } else if (DefinitionState() == dsCheckedStaticQM || DefinitionState() == dsFixedStaticQM) {
    FInParams->Erase();
    FOutParams->Erase();
    FTables->Erase();
  }
  SetPreparedState(false);
}

void TKavrelFunctionQM::ReadInterface() {
#if KAVREL_SAP_UC_SIZE == 1
  // The 8-bit build reads the interface as the partner reports it; the
  // data format adjusts the lengths to one byte per character.
  const bool charLengths = false;
#else
  // This build always holds text in two bytes per character, so the
  // interface is asked for with one-byte lengths, which the data format
  // then adjusts.
  TKavrelDataFormatQM* format = Connection()->GetDataFormat();
  // When no data format is available, two bytes are assumed, so character lengths are requested.
  const TKavrelBytesPerCharQM bytes = format != nullptr ? format->ActualBytesPerChar() : bcTwo;
  const bool charLengths = bytes == bcTwo || bytes == bcFour;
#endif
  // The reader's interface function is itself a function; it runs synchronously on this connection
  // and is freed when this method returns.
  std::unique_ptr<TKavrelFunctionQM> interface = detail::KavrelInterfaceReader().CreateFunctionInterface(charLengths);
  // NONE_UNICODE_LENGTH is set only in the character-length case; otherwise it keeps its default.
  if (charLengths) interface->InParameterByName(u"NONE_UNICODE_LENGTH")->SetAsString(u"Y");
  interface->SetAsync(false);
  interface->SetConnection(Connection());
  interface->InParameterByName(u"FUNCNAME")->SetAsString(Name());
  interface->ExecFunction(true);

  TKavrelTableQM& params = *interface->TableByName(u"PARAMS");
  // Each row of PARAMS adds one entry, or two for class C.
  for (params.First(); !params.Eof(); params.Next()) {
    const std::u16string paramClass = params.FieldByName(u"PARAMCLASS")->AsString();
    // The class is read from its first character, and an empty text becomes a space, which falls
    // to the unsupported error.
    switch (paramClass.empty() ? u' ' : paramClass[0]) {
      // A class C parameter goes into both lists as import-export; SyncChangingParams later pairs
      // the two entries by name.
      case u'C':
        DefineParam(params, *FInParams, ptImportExportQM);
        DefineParam(params, *FOutParams, ptImportExportQM);
        break;
      case u'E': DefineParam(params, *FOutParams, ptExportQM); break;
      case u'I': DefineParam(params, *FInParams, ptImportQM); break;
      case u'T': DefineTable(params, *FTables); break;
      // Class X rows add nothing.
      case u'X': break;
      default:
        KavrelRaiseException(Format(KavrelMsgParameterClassUnsupported, QuotedText(paramClass)));
    }
  }
}

namespace {

// A missing environment and a missing cache both raise the same error.
TKavrelStructureCacheQM& Cache() {
  TKavrelEnvironmentQM* environment = FKavrelEnvironment();
  TKavrelStructureCacheQM* cache = environment != nullptr ? environment->StructureCache() : nullptr;
  if (cache == nullptr) KavrelRaiseException(u"No structure cache is available.");
  return *cache;
}

}  // namespace

// The parameter is added before its type is checked, so a dtNullQM raise leaves it in the list
// until the failed preparation unprepares and clears it.
void TKavrelFunctionQM::DefineParam(TKavrelTableQM& APARAMS, TKavrelParametersListQM& AList,
                                    TKavrelParameterTypeQM APType) {
  TKavrelParameterQM* param = AList.AddParameter();
  param->SetName(APARAMS.FieldByName(u"PARAMETER")->AsString());
  param->SetDescription(APARAMS.FieldByName(u"PARAMTEXT")->AsString());
  const TKavrelDataTypeQM type =
      KavrelExID2TypeHandle(APARAMS.FieldByName(u"EXID")->AsString(), &Connection()->Attributes(), true);
  param->SetDataType(type);
  // A structure parameter takes its name, type handle, subfields and size from the cache entry;
  // INTLENGTH and DECIMALS are not read for it.
  if (type == dtStructureQM) {
    TKavrelStructureCacheItemQM* item =
        Cache().LookupStructure(APARAMS.FieldByName(u"TABNAME")->AsString(), Connection());
    param->SetStructName(item->StructName());
    param->SetTypeHandle(item->TypeHandle());
    item->Elements().InitializeFieldList(param->SubFields());
    param->SetDataSize(item->DataSize());
    Trace(Format(u"DefineParam: Name='%s', PType=%s, StrName=%s, THndl=$%.8X, DtSize=%d, Fields=%d", param->Name(),
                 KavrelParameterType2Str(APType), param->StructName(), param->TypeHandle(),
                 static_cast<int>(param->DataSize()), param->SubFields().Count()));
  } else {
    if (type == dtNullQM) {
      KavrelRaiseException(Format(KavrelMsgParameterTypeUnsupported, QuotedText(param->Name())));
    }
    // With no data format the raw INTLENGTH becomes the size; otherwise AdjustIntLength converts
    // it for this type.
    param->SetDecimals(APARAMS.FieldByName(u"DECIMALS")->AsInteger());
    const int length = APARAMS.FieldByName(u"INTLENGTH")->AsInteger();
    TKavrelDataFormatQM* format = Connection()->GetDataFormat();
    param->SetDataSize(static_cast<std::uint32_t>(format != nullptr ? format->AdjustIntLength(length, type) : length));
    Trace(Format(u"DefineParam: Name='%s', PType=%s, DtType=%s, DtSize=%d, Dec=%d", param->Name(),
                 KavrelParameterType2Str(APType), KavrelDataType2Str(type), static_cast<int>(param->DataSize()),
                 param->Decimals()));
  }
  // The parameter type is set last, only after every earlier step has succeeded.
  param->SetParameterType(APType);
}

void TKavrelFunctionQM::DefineTable(TKavrelTableQM& APARAMS, TKavrelTablesListQM& AList) {
  // Looked up first: a structure that cannot be described adds no table.
  TKavrelStructureCacheItemQM* item =
      Cache().LookupStructure(APARAMS.FieldByName(u"TABNAME")->AsString(), Connection());
  TKavrelTableQM* table = AList.AddTable();
  table->SetName(APARAMS.FieldByName(u"PARAMETER")->AsString());
  table->SetDescription(APARAMS.FieldByName(u"PARAMTEXT")->AsString());
  table->SetStructName(item->StructName());
  table->SetTypeHandle(item->TypeHandle());
  item->Elements().InitializeFieldList(table->Fields());
  // The record size comes from the cache entry, not from the PARAMS row.
  table->SetRecordSize(item->DataSize());
  table->Trace(Format(u"DefineTable: Name='%s', StrName=%s, THndl=$%.8X, DtSize=%d, Fields=%d", table->Name(),
                      table->StructName(), table->TypeHandle(), static_cast<int>(table->RecordSize()),
                      table->Fields().Count()));
}

// --- changing parameters and index errors ---------------------------------------------

void TKavrelFunctionQM::SyncChangingParams(bool AToOut) {
  // AToOut true copies input to output; false copies output back to input.
  TKavrelParametersListQM& source = AToOut ? *FInParams : *FOutParams;
  TKavrelParametersListQM& dest = AToOut ? *FOutParams : *FInParams;
  for (int i = 0; i < source.Count(); ++i) {
    TKavrelParameterQM* from = source.Parameters(i);
    // Only import-export parameters are copied, and a name with no counterpart in the other list
    // is skipped.
    if (from->ParameterType() != ptImportExportQM) continue;
    TKavrelParameterQM* to = dest.FindParameter(from->Name());
    if (to == nullptr) continue;
    // The raw value (type code, bytes and length) through the parameters'
    // own data callbacks.
    RFC_TYPEHANDLE handle = 0;
    const void* data = nullptr;
    std::uint32_t length = 0;
    // The value moves as a type handle, pointer and length, from the source's get callback
    // straight into the destination's set callback.
    from->ValueAdapter().OnGetData()(handle, data, length);
    to->ValueAdapter().OnSetData()(handle, data, length);
  }
}

// A null sender is left to the default handling. The three own lists get fixed names, and any
// other sender, such as a fields list, gets an empty name that RaiseListAccessError may resolve.
bool TKavrelFunctionQM::OnError(const std::exception& E, TKavrelObjectsListQM* ASender) {
  if (ASender == nullptr) return false;
  std::u16string listName;
  if (ASender == FInParams.get()) {
    listName = u"InParams";
  } else if (ASender == FOutParams.get()) {
    listName = u"OutParams";
  } else if (ASender == FTables.get()) {
    listName = u"Tables";
  }
  return detail::RaiseListAccessError(E, ASender, listName, Prepared());
}

namespace detail {

bool RaiseListAccessError(const std::exception& E, TKavrelObjectsListQM* ASender, std::u16string listName,
                          bool prepared) {
  // Only ListError is rewritten; every other exception returns false and keeps its normal
  // handling.
  if (dynamic_cast<const ListError*>(&E) == nullptr || ASender == nullptr) return false;
  // A fields list without a name is named after its owning parameter or table; any other owner
  // leaves the name empty.
  if (listName.empty() && dynamic_cast<TKavrelFieldsListQM*>(ASender) != nullptr) {
    if (const auto* param = dynamic_cast<const TKavrelParameterQM*>(ASender->Owner())) {
      listName = u"subfields of " + param->Name() + u" parameter";
    } else if (const auto* table = dynamic_cast<const TKavrelTableQM*>(ASender->Owner())) {
      listName = u"fields " + table->Name() + u" table";
    }
  }
  // A sender still without a name returns false, so the original error stands.
  if (listName.empty()) return false;
  std::u16string message = Format(u"Cannot access %s (number of items = %d) due to error '%s'.", listName,
                                  ASender->Count(), MessageOf(E));
  // The hint is added only while the function is unprepared, when its lists may not have been
  // filled yet.
  if (!prepared) message += u"\r\nHint: try to set the function's property Prepared to True.";
  // The rewritten message replaces the original error, which appears only as quoted text inside
  // it.
  KavrelRaiseException(message);
}

}  // namespace detail

}  // namespace kavrel
