// What the generator puts into its buffers for a function, table or
// structure class: the constructor lines, the typed accessors and the
// registration of a structure in the structure cache.
#include <cctype>
#include <memory>

#include "codegen/code_generator.h"
#include "codegen/code_text.h"
#include "codegen/type_maps.h"
#include "kavrel/conn/connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/field.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

namespace {

// Reads the named column of the table's current row as text. Text and Int read whichever row the
// caller's First/Next loop has reached.
std::u16string Text(const TKavrelTableQM& ATable, const char16_t* AField) {
  return ATable.FieldByName(AField)->AsString();
}

// Reads the named column of the current row as an integer.
int Int(const TKavrelTableQM& ATable, const char16_t* AField) { return ATable.FieldByName(AField)->AsInteger(); }

// Turns a name or value into C++ string literal source, so it can be written into the generated
// constructor.
std::u16string Lit(std::u16string_view AText) { return KavrelCppStringLiteral(AText); }

// The engine's accessor of item AIndex of a list: InParams().Parameters(0),
// Tables().Tables(1), Fields().Fields(2), SubFields().Fields(3).
std::u16string ItemOf(const std::u16string& AListName, int AIndex) {
  // Fields is the default item name, so both Fields and SubFields lists end up with Fields(i).
  // Only the parameter lists and Tables use other item names.
  std::u16string item = u"Fields";
  if (AListName == u"InParams" || AListName == u"OutParams") item = u"Parameters";
  if (AListName == u"Tables") item = u"Tables";
  return AListName + u"()." + item + u"(" + IntToStr(AIndex) + u")";
}

// Accepts an optional sign, then digits with at most one point, and needs at least one digit. For
// example, "-1.5" and "3." pass, while "+", "." and "1.2.3" fail (the second point falls through
// to the else branch). An empty text also fails.
bool IsNumberLiteral(std::u16string_view AText) {
  std::size_t i = 0;
  if (i < AText.size() && (AText[i] == u'-' || AText[i] == u'+')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < AText.size(); ++i) {
    if (AText[i] >= u'0' && AText[i] <= u'9') {
      digits = true;
    } else if (AText[i] == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// The value a DEFAULT of the interface stands for, when it is a literal:
// SPACE, a quoted text ('X', `X`, quotes inside doubled) or a number.
// Anything else (SY-DATUM, a constant) has a value only inside the SAP
// system: false.
bool DefaultLiteral(const std::u16string& ADefault, std::u16string& AValue) {
  // SPACE gives a single blank.
  if (ADefault == u"SPACE") {
    AValue = u" ";
    return true;
  }
  // A quoted text needs at least two characters, with the same quote character at both ends. The
  // quote may be a single quote or a backquote.
  if (ADefault.size() >= 2 && (ADefault.front() == u'\'' || ADefault.front() == u'`') &&
      ADefault.back() == ADefault.front()) {
    const char16_t quote = ADefault.front();
    AValue.clear();
    // Copies the characters between the quotes and skips the second of each doubled quote. For
    // example, 'it''s' gives it's. The i + 2 check keeps the closing quote from pairing with a
    // quote just before it, so '''' gives a single quote and '' gives empty text.
    for (std::size_t i = 1; i + 1 < ADefault.size(); ++i) {
      AValue += ADefault[i];
      if (ADefault[i] == quote && i + 2 < ADefault.size() && ADefault[i + 1] == quote) ++i;
    }
    return true;
  }
  // A number keeps its written form, sign and point included.
  if (IsNumberLiteral(ADefault)) {
    AValue = ADefault;
    return true;
  }
  return false;
}

// Returns the function that reads a function module's interface. In builds wider than one byte,
// when the data format reports two or four bytes per character, the US variant is used with
// NONE_UNICODE_LENGTH set to Y. Without a data format, or with auto-detect, the plain variant is
// used.
std::unique_ptr<TKavrelFunctionQM> InterfaceFunction([[maybe_unused]] TKavrelCustomConnectionQM& AConnection) {
#if KAVREL_SAP_UC_SIZE == 1
  // As the 8-bit engine reads interfaces: the partner's own lengths, which
  // the data format turns into one byte per character.
  return std::make_unique<TKavrelGetFunctionInterfaceQM>();
#else
  const TKavrelDataFormatQM* format = AConnection.DataFormat();
  const TKavrelBytesPerCharQM bpc = format != nullptr ? format->ActualBytesPerChar() : bcAutoDetect;
  if (bpc == bcTwo || bpc == bcFour) {
    auto function = std::make_unique<TKavrelGetFunctionInterfaceUSQM>();
    function->InParameterByName(u"NONE_UNICODE_LENGTH")->SetAsString(u"Y");
    return function;
  }
  return std::make_unique<TKavrelGetFunctionInterfaceQM>();
#endif
}

// Names reach the engine as C strings, which end at the first NUL: a name
// with a NUL would be written whole into the class ("N\0UL") and be cut
// short at run time ("N"). Such a name is refused, naming its owner (as
// "Function X" or "Structure X") and its kind; the NUL shows as \0.
void RefuseNameWithNul(const std::u16string& AName, const std::u16string& AOwner, const char16_t* AKind) {
  // Names without a NUL pass without any cost beyond the search.
  if (AName.find(u'\0') == std::u16string::npos) return;
  std::u16string shown;
  // Each NUL is shown as backslash-zero so the message stays readable.
  for (const char16_t c : AName) shown += c == u'\0' ? std::u16string(u"\\0") : std::u16string(1, c);
  KavrelRaiseException(Format(u"%s cannot be generated: the name of its %s %s holds a NUL character, which no "
                              u"name in the engine can hold.",
                              AOwner, AKind, QuotedText(shown)));
}

// Lets the connection's data format adjust a length for the data type of AExID. When the
// connection has no data format, a default-constructed format does the adjustment.
int AdjustIntLength(TKavrelCustomConnectionQM& AConnection, int ALength, std::u16string_view AExID) {
  const TKavrelDataTypeQM type = KavrelExID2TypeHandle(AExID, nullptr, true);
  if (const TKavrelDataFormatQM* format = AConnection.DataFormat()) return format->AdjustIntLength(ALength, type);
  return TKavrelDataFormatQM().AdjustIntLength(ALength, type);
}

}  // namespace

// Any FMyType other than fnc, tab or str generates nothing.
void TKavrelFunctionCodeGeneratorQM::GenType() {
  if (FMyType == u"fnc") {
    GenFunctionType();
  } else if (FMyType == u"tab") {
    GenTableType();
  } else if (FMyType == u"str") {
    GenStructureType();
  }
}

// --- function class -------------------------------------------------------------

void TKavrelFunctionCodeGeneratorQM::GenFunctionType() {
  // Reads the interface of FObjectName from the connected system, then writes one constructor
  // block and its accessors for each parameter row.
  TKavrelCustomConnectionQM& connection = RequireConnection();
  std::unique_ptr<TKavrelFunctionQM> function = InterfaceFunction(connection);
  function->SetConnection(&connection);
  function->InParameterByName(u"FUNCNAME")->SetAsString(FObjectName);
  if (!function->ExecFunction(true)) {
    // A silenced failure leaves PARAMS empty: the class would define a
    // function without parameters.
    KavrelRaiseException(Format(u"Cannot get the interface of function module %s.", FObjectName));
  }
  // PARAMS stays owned by function, which lives until the end of this method.
  GenFunctionParams(*function->TableByName(u"PARAMS"));
}

// The counters in, out and tables hold the next index in InParams, OutParams and Tables. The
// getters read items by these indexes, so they must rise exactly as the constructor adds items.
// The constructor code opens with SetName and ends with ObjectDefined.
void TKavrelFunctionCodeGeneratorQM::GenFunctionParams(TKavrelTableQM& APARAMS) {
  int in = 0;
  int out = 0;
  int tables = 0;
  AddImpl(1, u"  SetName(" + Lit(FObjectName) + u");");
  for (APARAMS.First(); !APARAMS.Eof(); APARAMS.Next()) {
    const std::u16string paramClass = Text(APARAMS, u"PARAMCLASS");
    // An empty PARAMCLASS becomes a blank, which reaches the default case and is refused.
    switch (paramClass.empty() ? u' ' : paramClass[0]) {
      case u'C':
        // A row of type L defines no parameter: the index of the next one
        // stays where it is.
        if (GenParameter(APARAMS, in, u"InParams", u"ptImportExportQM", true)) ++in;
        // A changing parameter is added to OutParams too, but without accessors, so it gets only
        // one Get/Set pair, which reads its InParams copy.
        if (GenParameter(APARAMS, out, u"OutParams", u"ptImportExportQM", false)) ++out;
        break;
      case u'E':
        if (GenParameter(APARAMS, out, u"OutParams", u"ptExportQM", true)) ++out;
        break;
      case u'I':
        if (GenParameter(APARAMS, in, u"InParams", u"ptImportQM", true)) ++in;
        break;
      case u'T':
        // Table rows have no L check, so each one takes the next Tables index.
        GenTableParameter(APARAMS, tables, u"Tables");
        ++tables;
        break;
      // X rows add no parameter and move no index.
      case u'X':
        break;
      default:
        KavrelRaiseException(Format(u"Unsupported parameter class %s in parameters description", QuotedText(paramClass)));
    }
  }
  AddImpl(1, u"  ObjectDefined();");
}

std::u16string TKavrelFunctionCodeGeneratorQM::TakeAccessorName(const std::u16string& AName) {
  // Get and Set + a name that one of the engine classes above the generated
  // class already has would hide or override its member: "_" goes before.
  const std::u16string base = KavrelClashesWithEngine(AName) ? u"_" + AName : AName;
  std::u16string name = base;
  // The insert records each accepted name in FAccessorNames. Later calls on this generator then
  // move on to _2, _3 and so on. A suffixed name that still clashes with the engine is also passed
  // over.
  for (int i = 2; KavrelClashesWithEngine(name) || !FAccessorNames.insert(name).second; ++i) {
    name = base + u"_" + IntToStr(i);
  }
  return name;
}

// Writes the Set and Get declarations into the interface buffer and their inline definitions into
// the implementation buffer. AItem is the source text that reaches the engine item, such as
// InParams().Parameters(0).
void TKavrelFunctionCodeGeneratorQM::GenScalarAccessors(const std::u16string& AName, const std::u16string& AItem,
                                                        std::u16string_view AExID, bool AField) {
  const std::u16string N = TakeAccessorName(AName);
  const std::u16string C = KavrelDistinctIdentifier(FClassName);
  const std::u16string T = ExIDToPascalType(AExID);
  const std::u16string A = ExIDToAccessorSuffix(AExID);
  // A static_cast is written in both directions only where the engine accessor's host type differs
  // from the declared type T.
  const bool cast = KavrelAccessorHostType(A, AField) != T;
  AddIntf(3, u"    void Set" + N + u"(const " + T + u"& AValue);");
  AddIntf(3, u"    " + T + u" Get" + N + u"() const;");
  AddImplSeparator();
  AddImpl(3, u"inline void " + C + u"::Set" + N + u"(const " + T + u"& AValue) {");
  AddImpl(3, u"  " + AItem + u"->SetAs" + A + u"(" +
                 (cast ? u"static_cast<" + KavrelAccessorHostType(A, AField) + u">(AValue)" : u"AValue") + u");");
  AddImpl(3, u"}");
  AddImplSeparator();
  AddImpl(3, u"inline " + T + u" " + C + u"::Get" + N + u"() const {");
  const std::u16string read = AItem + u"->As" + A + u"()";
  AddImpl(3, u"  return " + (cast ? u"static_cast<" + T + u">(" + read + u")" : read) + u";");
  AddImpl(3, u"}");
}

// Writes one InParams or OutParams entry and, when AWithProperty is set, its accessors. It returns
// false only for EXID L, before the NUL check and before anything is written, so the caller keeps
// its index.
bool TKavrelFunctionCodeGeneratorQM::GenParameter(TKavrelTableQM& APARAMS, int AIndex,
                                                  const std::u16string& AListName,
                                                  const std::u16string& AParameterType, bool AWithProperty) {
  const std::u16string P = Text(APARAMS, u"PARAMETER");
  const std::u16string N = SafeIdentifier(P);
  const std::u16string C = KavrelDistinctIdentifier(FClassName);
  const std::u16string exid = Text(APARAMS, u"EXID");
  if (exid == u"L") return false;
  RefuseNameWithNul(P, u"Function " + FObjectName, u"parameter");
  const std::u16string tabName = Text(APARAMS, u"TABNAME");

  // A structured EXID with a TABNAME becomes a parameter of the generated structure class, added
  // with AddParameterEx. Everything else is built as a scalar below.
  if (KavrelIsStructType(exid, Attributes()) && !tabName.empty()) {
    const std::u16string S = StructClassName(tabName, u"str");
    // A name is reserved only when a getter is written, so the OutParams copy of a changing
    // parameter takes no accessor name.
    const std::u16string G = AWithProperty ? TakeAccessorName(N) : N;
    if (AWithProperty) AddIntf(3, u"    " + S + u"& Get" + G + u"() const;");
    AddImpl(1, u"  {");
    AddImpl(1, u"    kavrel::TKavrelParameterQM& AParameter = *" + AListName +
                   u"().AddParameterEx(kavrel::KavrelClassOf<" + S + u">());");
    AddImpl(1, u"    AParameter.SetName(" + Lit(P) + u");");
    AddImpl(1, u"  }");
    if (AWithProperty) {
      AddImplSeparator();
      AddImpl(3, u"inline " + S + u"& " + C + u"::Get" + G + u"() const {");
      // The getter relies on AIndex matching the position at which the constructor added this
      // parameter.
      AddImpl(3, u"  return dynamic_cast<" + S + u"&>(*" + ItemOf(AListName, AIndex) + u");");
      AddImpl(3, u"}");
    }
    return true;
  }

  // In this order, so that an unsupported letter fails in the first map.
  ExIDToPascalType(exid);
  const std::u16string D = ExIDToDataTypeName(exid);
  const int F = ExIDToSizeFlags(exid);
  const int decimals = Int(APARAMS, u"DECIMALS");
  const std::u16string defaultText = Text(APARAMS, u"DEFAULT");
  ExIDToAccessorSuffix(exid);
  // The length uses the connection's data format, the same adjustment GenInstallStructure applies
  // to structure fields.
  const int length = AdjustIntLength(RequireConnection(), Int(APARAMS, u"INTLENGTH"), exid);

  // Accessors go into the interface and class-level buffers, and the constructor block into level
  // 1, so calling this first does not change the order of the constructor code.
  if (AWithProperty) GenScalarAccessors(N, ItemOf(AListName, AIndex), exid, false);
  AddImpl(1, u"  {");
  AddImpl(1, u"    kavrel::TKavrelParameterQM& AParameter = *" + AListName + u"().AddParameter();");
  AddImpl(1, u"    AParameter.SetName(" + Lit(P) + u");");
  AddImpl(1, u"    AParameter.SetDataType(kavrel::" + D + u");");
  // Character types get a size in characters: the adjusted length divided by KAVREL_SAP_UC_SIZE.
  // For example, 20 bytes become 10 characters where that constant is 2. Other sized types get
  // SetDataSize in bytes.
  if ((F & KavrelSizeFlagSize) != 0) {
    if ((F & KavrelSizeFlagCharacters) != 0) {
      AddImpl(1, u"    AParameter.SetCharacterSize(" + IntToStr(length / KAVREL_SAP_UC_SIZE) + u");");
    } else {
      AddImpl(1, u"    AParameter.SetDataSize(" + IntToStr(length) + u");");
    }
  }
  if ((F & KavrelSizeFlagDecimals) != 0) AddImpl(1, u"    AParameter.SetDecimals(" + IntToStr(decimals) + u");");
  AddImpl(1, u"    AParameter.SetParameterType(kavrel::" + AParameterType + u");");
  // A literal DEFAULT becomes the parameter's initial value when the class is constructed. Any
  // other DEFAULT is only noted as a comment in the generated code.
  if (!defaultText.empty()) {
    std::u16string value;
    if (DefaultLiteral(defaultText, value)) {
      AddImpl(1, u"    AParameter.SetAsString(" + Lit(value) + u");");
    } else {
      AddImpl(1, u"    // DEFAULT " + KavrelCommentSafe(defaultText) + u" has a value only inside the SAP system.");
    }
  }
  AddImpl(1, u"  }");
  return true;
}

// Table parameters always get a getter, which returns the generated table class for TABNAME. The
// generated constructor opens each table right after adding it.
void TKavrelFunctionCodeGeneratorQM::GenTableParameter(TKavrelTableQM& APARAMS, int AIndex,
                                                       const std::u16string& AListName) {
  const std::u16string P = Text(APARAMS, u"PARAMETER");
  RefuseNameWithNul(P, u"Function " + FObjectName, u"table parameter");
  const std::u16string N = TakeAccessorName(SafeIdentifier(P));
  const std::u16string C = KavrelDistinctIdentifier(FClassName);
  const std::u16string S = StructClassName(Text(APARAMS, u"TABNAME"), u"tab");
  AddIntf(3, u"    " + S + u"& Get" + N + u"() const;");
  AddImpl(1, u"  {");
  AddImpl(1, u"    kavrel::TKavrelTableQM& ATable = *" + AListName + u"().AddTableEx(kavrel::KavrelClassOf<" + S +
                 u">());");
  AddImpl(1, u"    ATable.SetName(" + Lit(P) + u");");
  AddImpl(1, u"    ATable.Open();");
  AddImpl(1, u"  }");
  AddImplSeparator();
  AddImpl(3, u"inline " + S + u"& " + C + u"::Get" + N + u"() const {");
  AddImpl(3, u"  return dynamic_cast<" + S + u"&>(*" + ItemOf(AListName, AIndex) + u");");
  AddImpl(3, u"}");
}

// --- table and structure classes -------------------------------------------------

std::unique_ptr<TKavrelFunctionQM> TKavrelFunctionCodeGeneratorQM::ReadStructureFields(
    TKavrelTableQM*& AFIELDS, TKavrelFieldQM*& AOffsetField, TKavrelFieldQM*& ALengthField) {
  TKavrelCustomConnectionQM& connection = RequireConnection();
  bool unicode = true;
  // The factory picks the structure description, and unicode tells afterwards which one it chose.
  std::unique_ptr<TKavrelFunctionQM> function = TKavrelFunctionFactoryQM::CreateGetStructureFunction(&connection, unicode);
  // The 8-bit build describes structures in one byte a character only; its
  // registration takes the engine's own layout (GenInstallStructure).
  if (!unicode && KAVREL_SAP_UC_SIZE == 2) {
    // The one-byte description gives neither the two-byte layout nor the
    // fields the registration is written from.
    KavrelRaiseException(Format(u"Structure %s cannot be generated: the SAP system is older than release 4.6D and "
                                u"does not describe the two-byte layout.",
                                FObjectName));
  }
  // Runs only after the two-byte check, so a build that cannot use the one-byte description never
  // calls the system.
  function->SetConnection(&connection);
  function->InParameterByName(u"TABNAME")->SetAsString(FObjectName);
  if (!function->ExecFunction(true)) {
    KavrelRaiseException(Format(u"Cannot get description for structure type %s.", FObjectName));
  }
  AFIELDS = function->TableByName(u"FIELDS");
  // The two-byte description gives lengths and offsets in LENGTH_B2 and OFFSET_B2. The one-byte
  // description gives them in INTLENGTH and OFFSET. The pointers point into the returned function,
  // so callers keep it alive while they use them.
  ALengthField = AFIELDS->FieldByName(unicode ? u"LENGTH_B2" : u"INTLENGTH");
  AOffsetField = AFIELDS->FieldByName(unicode ? u"OFFSET_B2" : u"OFFSET");
  return function;
}

// A table class lists its columns in Fields, and a structure class in SubFields. Apart from that,
// both are generated the same way.
void TKavrelFunctionCodeGeneratorQM::GenTableType() {
  TKavrelTableQM* fields = nullptr;
  TKavrelFieldQM* offset = nullptr;
  TKavrelFieldQM* length = nullptr;
  std::unique_ptr<TKavrelFunctionQM> function = ReadStructureFields(fields, offset, length);
  GenStructureFields(*fields, *offset, *length, u"Fields");
}

void TKavrelFunctionCodeGeneratorQM::GenStructureType() {
  TKavrelTableQM* fields = nullptr;
  TKavrelFieldQM* offset = nullptr;
  TKavrelFieldQM* length = nullptr;
  std::unique_ptr<TKavrelFunctionQM> function = ReadStructureFields(fields, offset, length);
  GenStructureFields(*fields, *offset, *length, u"SubFields");
}

void TKavrelFunctionCodeGeneratorQM::GenStructureFields(TKavrelTableQM& AFIELDS, TKavrelFieldQM& AOffsetField,
                                                        TKavrelFieldQM& ALengthField,
                                                        const std::u16string& AListName) {
  // Both passes walk from the current row with Eof and Next, so the table is rewound before each
  // one.
  AFIELDS.First();
  GenFieldProperties(AFIELDS, AListName);
  AFIELDS.First();
  GenInstallStructure(AFIELDS, AOffsetField, ALengthField);
}

// i counts only the rows that get accessors. GenInstallStructure skips the same L rows, so
// Fields(i) or SubFields(i) meets the element made from that row.
void TKavrelFunctionCodeGeneratorQM::GenFieldProperties(TKavrelTableQM& AFIELDS, const std::u16string& AListName) {
  int i = 0;
  for (; !AFIELDS.Eof(); AFIELDS.Next()) {
    const std::u16string exid = Text(AFIELDS, u"EXID");
    if (exid == u"L") continue;
    const std::u16string name = Text(AFIELDS, u"FIELDNAME");
    RefuseNameWithNul(name, u"Structure " + FObjectName, u"field");
    // Accessor names take the field name as it is (made of identifier
    // characters): a field TYPE has GetTYPE and SetTYPE.
    GenScalarAccessors(KavrelIdentifierChars(name), ItemOf(AListName, i), exid, true);
    // EXID u is a nested structure.
    if (exid == u"u") {
      // A documented limit: said at generation, not first at run time.
      FWarnings.push_back(Format(
          u"Field %s of structure %s is a nested structure: its accessors give and take it as bytes, and the "
          u"engine refuses the class when it is used (\"Field '%s' is not completely defined.\").",
          name, FObjectName, name));
    }
    ++i;
  }
}

// Writes a static InstallStructure that registers the structure's layout in the shared structure
// cache. The generated constructor calls it before SetStructName.
void TKavrelFunctionCodeGeneratorQM::GenInstallStructure(TKavrelTableQM& AFIELDS,
                                                         [[maybe_unused]] TKavrelFieldQM& AOffsetField,
                                                         [[maybe_unused]] TKavrelFieldQM& ALengthField) {
  TKavrelCustomConnectionQM& connection = RequireConnection();
  const std::u16string O = Lit(FObjectName);
  const std::u16string C = KavrelDistinctIdentifier(FClassName);
  AddImpl(1, u"  InstallStructure();");
  AddImpl(1, u"  SetStructName(" + O + u");");
  // The interface declares InstallStructure static, so it can run without an object of the class.
  AddIntf(1, u"    static void InstallStructure();");
  AddImplSeparator();
  AddImpl(3, u"inline void " + C + u"::InstallStructure() {");
  AddImpl(3, u"  kavrel::TKavrelEnvironmentQM* AEnvironment = kavrel::FKavrelEnvironment();");
  AddImpl(3, u"  if (AEnvironment == nullptr || AEnvironment->StructureCache() == nullptr) {");
  AddImpl(3, u"    kavrel::KavrelRaiseException(" +
                 Lit(u"Structure " + FObjectName + u" cannot be installed: no structure cache is available.") +
                 u");");
  AddImpl(3, u"  }");
  // The cache is shared by every thread: items are added under its lock,
  // and an item whose installation fails does not stay behind.
  AddImpl(3, u"  kavrel::TKavrelStructureCacheQM& ACache = *AEnvironment->StructureCache();");
  AddImpl(3, u"  ACache.Lock();");
  AddImpl(3, u"  try {");
  // Only the first call adds the structure. Later constructions find it in the cache and add
  // nothing.
  AddImpl(3, u"    if (ACache.FindStructure(" + O + u") == nullptr) {");
  AddImpl(3, u"      kavrel::TKavrelStructureCacheItemQM& AItem = *ACache.Add();");
  AddImpl(3, u"      try {");
  AddImpl(3, u"        AItem.SetStructName(" + O + u");");

#if KAVREL_SAP_UC_SIZE == 1
  // One byte a character: offsets and sizes as the engine of this build lays
  // the structure out when it describes it itself (the partner's lengths
  // adjusted, integers aligned), one element for each row of the
  // description.
  TKavrelEnvironmentQM* environment = FKavrelEnvironment();
  if (environment == nullptr || environment->StructureCache() == nullptr) {
    KavrelRaiseException(Format(u"Cannot get description for structure type %s.", FObjectName));
  }
  const TKavrelTypeElementsListQM& layout =
      environment->StructureCache()->LookupStructure(FObjectName, &connection)->Elements();
  int element = 0;
#else
  const TKavrelDataFormatQM* format = connection.DataFormat();
  int divisor = 1;
  // Two- or four-byte data formats divide character lengths. Any other format, or none, leaves
  // them as they are.
  switch (format != nullptr ? format->ActualBytesPerChar() : bcAutoDetect) {
    case bcTwo: divisor = 2; break;
    case bcFour: divisor = 4; break;
    default: break;
  }
#endif
  for (; !AFIELDS.Eof(); AFIELDS.Next()) {
    const std::u16string exid = Text(AFIELDS, u"EXID");
    if (exid == u"L") continue;
    const std::u16string D = ExIDToDataTypeName(exid);
    const int F = ExIDToSizeFlags(exid);
#if KAVREL_SAP_UC_SIZE == 1
    // A description with more non-L rows than the layout has elements is refused instead of being
    // read past its end.
    if (element >= layout.Count()) {
      KavrelRaiseException(Format(u"Cannot get description for structure type %s.", FObjectName));
    }
    const TKavrelTypeElementQM& described = *layout.GetElement(element++);
    const int offset = static_cast<int>(described.Offset());
    const int length = static_cast<int>(described.DataSize());
#else
    // Offsets are written as described. Character lengths are first divided by the partner's bytes
    // per character. For example, LENGTH_B2 20 with a two-byte format gives 10, which the
    // SetCharacterSize line then divides by KAVREL_SAP_UC_SIZE.
    const int offset = AOffsetField.AsInteger();
    int length = AdjustIntLength(connection, ALengthField.AsInteger(), exid);
    if ((F & KavrelSizeFlagCharacters) != 0) length /= divisor;
#endif
    AddImpl(3, u"        {");
    AddImpl(3, u"          kavrel::TKavrelTypeElementQM& AElement = *AItem.Elements().AddElement();");
    AddImpl(3, u"          AElement.SetName(" + Lit(Text(AFIELDS, u"FIELDNAME")) + u");");
    AddImpl(3, u"          AElement.SetDataType(kavrel::" + D + u");");
    AddImpl(3, u"          AElement.SetOffset(" + IntToStr(offset) + u");");
    if ((F & KavrelSizeFlagSize) != 0) {
      if ((F & KavrelSizeFlagCharacters) != 0) {
        AddImpl(3, u"          AElement.SetCharacterSize(" + IntToStr(length / KAVREL_SAP_UC_SIZE) + u");");
      } else {
        AddImpl(3, u"          AElement.SetDataSize(" + IntToStr(length) + u");");
      }
    }
    if ((F & KavrelSizeFlagDecimals) != 0) {
      AddImpl(3, u"          AElement.SetDecimals(" + IntToStr(Int(AFIELDS, u"DECIMALS")) + u");");
    }
    AddImpl(3, u"        }");
  }
  // Install runs only after every element has been added. If anything fails, the inner catch
  // removes the half-built item, and the outer catch releases the lock before rethrowing.
  AddImpl(3, u"        AItem.Install();");
  AddImpl(3, u"      } catch (...) {");
  AddImpl(3, u"        ACache.Delete(&AItem);");
  AddImpl(3, u"        throw;");
  AddImpl(3, u"      }");
  AddImpl(3, u"    }");
  AddImpl(3, u"  } catch (...) {");
  AddImpl(3, u"    ACache.Unlock();");
  AddImpl(3, u"    throw;");
  AddImpl(3, u"  }");
  AddImpl(3, u"  ACache.Unlock();");
  AddImpl(3, u"}");
}

}  // namespace kavrel
