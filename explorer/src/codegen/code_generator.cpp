// The generator object, its type maps and naming rules, and the layout of
// a generated unit.
#include "codegen/code_generator.h"

#include <ctime>

#include "codegen/code_text.h"
#include "codegen/type_maps.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/conn/connection.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/rfc_api.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace {

// One generator with the section it came from.
struct Generated {
  // The section name is kept so that the duplicate-class error can name both sections it comes
  // from.
  std::u16string Section;
  std::unique_ptr<TKavrelFunctionCodeGeneratorQM> Generator;
};

// Gives the text shown after "BPC:" in the unit's header comment; bcAutoDetect, and any value
// outside the four cases, falls through to "AutoDetect".
std::u16string BytesPerCharName(TKavrelBytesPerCharQM AValue) {
  switch (AValue) {
    case bcOne: return u"1";
    case bcTwo: return u"2";
    case bcFour: return u"4";
    case bcAutoDetect: break;
  }
  return u"AutoDetect";
}

// Builds the local wall-clock time with milliseconds for the header: tm_year counts from 1900 and
// tm_mon from 0, so both are shifted, and tv_nsec 123456789 gives 123 ms.
double LocalNow() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                        static_cast<int>(ts.tv_nsec / 1000000));
}

// The version text of the running program, as its version section gives
// it (empty without one).
std::u16string ProgramVersionText() {
  std::u16string description, version, versionText, legal, comments;
  // An empty text is returned when the program's module has no version information, and the header
  // then reads "generated automatically by " with nothing after it.
  if (!KavrelGetVersionInfo(KavrelGetModuleName(nullptr), description, version, versionText, legal, comments)) {
    return {};
  }
  return versionText;
}

// Only these three types yield a class, so only they need a class name and take part in the
// duplicate-name check; the test is case-sensitive, which is why Gen lower-cases Type first.
bool IsClassType(const std::u16string& AType) { return AType == u"fnc" || AType == u"tab" || AType == u"str"; }

// Lists the object names of one type in one unit in section order, as comment lines; "*** none
// ***" stands in for an empty list so that each heading always has an entry.
void WriteObjectList(std::string& AStream, const std::vector<Generated>& AGenerated, std::u16string_view ATitle,
                     std::u16string_view AType, const std::u16string& AUnit) {
  WriteCommentLine(AStream, ATitle);
  bool any = false;
  for (const Generated& g : AGenerated) {
    if (g.Generator->MyType() == AType && g.Generator->MyUnitName() == AUnit) {
      WriteCommentLine(AStream, u"  [" + g.Generator->MyObjectName() + u"]");
      any = true;
    }
  }
  if (!any) WriteCommentLine(AStream, u"  *** none ***");
}

void WriteTypes(std::string& AStream, const std::vector<Generated>& AGenerated, bool ADeclarations,
                const std::u16string& AUnit) {
  // Each call walks all generators, keeping only those of this unit whose type the filter accepts.
  auto write = [&](auto&& APick) {
    for (const Generated& g : AGenerated) {
      const TKavrelFunctionCodeGeneratorQM& gen = *g.Generator;
      if (!APick(gen.MyType()) || gen.MyUnitName() != AUnit) continue;
      if (ADeclarations) {
        WriteTypeDeclaration(gen, AStream);
      } else {
        WriteTypeImplementation(gen, AStream);
      }
    }
  };
  // Table and structure classes are written before function classes, each group in section order,
  // so both the declaration pass and the definition pass follow the same order.
  write([](const std::u16string& t) { return t == u"tab" || t == u"str"; });
  write([](const std::u16string& t) { return t == u"fnc"; });
}

// Builds one unit's complete text: the framed header comment, the includes, the character-width
// guard, then the unit's namespace holding every class declaration followed by every definition.
std::string WriteUnit(TKavrelCustomConnectionQM& AConnection, const std::vector<Generated>& AGenerated,
                      const std::u16string& AUnit, const std::u16string& AVersionText) {
  std::string s;
  const TKavrelConnectionAttributesQM& a = AConnection.Attributes();
  // Taken once, so that the date and the time in the header come from the same instant.
  const double now = LocalNow();
  const auto fs = CurrentFormatSettings();
  WriteLine(s, KavrelFrameLine(0));
  WriteCommentLine(s, u"Ostrevia\u00AE SAP R/3 type wrappers");
  WriteCommentLine(s, u"Quillmont Visual Component Library");
  WriteLine(s, u"");
  WriteCommentLine(s, u"");
  WriteLine(s, u"");
  WriteLine(s, KavrelFrameLine(0));
  WriteCommentLine(s, u"This code generated automatically by " + AVersionText);
  WriteCommentLine(s, u"Do not change it manually !");
  WriteLine(s, KavrelFrameLine(0));
  WriteCommentLine(s, u"SAP system: [" + a.User() + u"/" + a.Client() + u"/ " + a.SystemNumber() + u"/" +
                          a.PartnerHost() + u"]");
  WriteCommentLine(s, u"Encoding: [BPC:" + BytesPerCharName(AConnection.DetectedBytesPerChar()) + u"/Gen:" +
                          KavrelGeneratedEncodingName(KAVREL_SAP_UC_SIZE) + u"]");
  WriteCommentLine(s, u"Time: [" + DateToText(now, *fs) + u" " + TimeToText(now, *fs) + u"]");
  WriteObjectList(s, AGenerated, u"SAP functions:", u"fnc", AUnit);
  WriteObjectList(s, AGenerated, u"SAP structures as tables:", u"tab", AUnit);
  WriteObjectList(s, AGenerated, u"SAP structures as params:", u"str", AUnit);
  WriteLine(s, KavrelFrameLine(0));
  WriteLine(s, u"");
  // The unit line, the uses line and the character-width check: the check
  // needs the engine's headers first.
  WriteLine(s, u"#pragma once");
  WriteLine(s, u"");
  WriteLine(s, u"#include <cstdint>");
  WriteLine(s, u"#include <string>");
  WriteLine(s, u"");
  WriteLine(s, u"#include <kavrel/qmKavrelUtil.h>");
  WriteLine(s, u"#include <kavrel/qmKavrelBase.h>");
  WriteLine(s, u"#include <kavrel/qmKavrelStdObj.h>");
  WriteLine(s, u"");
  // The width of the engine this program runs on: the unit's layouts and
  // lengths are that engine's.
  WriteCharWidthGuard(s, KAVREL_SAP_UC_SIZE);
  WriteLine(s, u"");
  // The unit is a scope of its own: two units may declare classes of the
  // same name and still be included together.
  const std::u16string space = KavrelUnitNamespace(AUnit);
  WriteLine(s, u"namespace " + space + u" {");
  WriteLine(s, u"");
  // Remembers the length before the classes so that a trailing blank line is added only when at
  // least one class was written.
  const std::size_t classes = s.size();
  WriteTypes(s, AGenerated, true, AUnit);
  WriteTypes(s, AGenerated, false, AUnit);
  if (s.size() != classes) WriteLine(s, u"");
  WriteLine(s, u"}  // namespace " + space);
  return s;
}

}  // namespace

// --- generation ------------------------------------------------------------

void TKavrelFunctionCodeGeneratorQM::Gen(TKavrelCustomConnectionQM* AConnection, CustomIniFile& AParams,
                                         std::vector<TKavrelGeneratedUnitQM>& AUnits) {
  // Raised before any section is read, so a missing connection leaves AUnits untouched.
  if (AConnection == nullptr) KavrelRaiseException(u"Source code cannot be generated: no connection is given.");
  const std::u16string versionText = ProgramVersionText();

  std::vector<Generated> generated;
  // One generator per section, in the order ReadSections returns them; that order decides the
  // order of classes, object lists and warnings.
  for (const std::u16string& section : AParams.ReadSections()) {
    Generated& g = generated.emplace_back(Generated{section, std::make_unique<TKavrelFunctionCodeGeneratorQM>()});
    TKavrelFunctionCodeGeneratorQM& gen = *g.Generator;
    gen.FConnection = AConnection;
    // Drops the four-character suffix, for example "BAPI_USER_GET_DETAIL_fnc" becomes
    // "BAPI_USER_GET_DETAIL"; a section shorter than four characters gets an empty object name.
    gen.FObjectName = section.size() >= 4 ? section.substr(0, section.size() - 4) : std::u16string();
    gen.FClassName = AParams.ReadString(section, u"Class", u"");
    gen.FUnitName = AParams.ReadString(section, u"Unit", u"");
    // Lower-cased so that "FNC" or "Fnc" in the settings match the comparisons against "fnc",
    // "tab" and "str".
    gen.FMyType = LowerCase(AParams.ReadString(section, u"Type", u""));
    gen.FParentName = AParams.ReadString(section, u"BaseClass", u"");
    // Set before GenType, since StructClassName reads the Class and Unit keys of other sections
    // through this pointer.
    gen.FParams = &AParams;
    // Checked before GenType, so an empty class name fails before any call to the SAP system.
    if (IsClassType(gen.FMyType) && gen.FClassName.empty()) {
      KavrelRaiseException(Format(u"The class name of %s is empty.", section));
    }
    // Gen defaults to "N" and is compared case-insensitively; a section without "Y" keeps empty
    // buffers but is still listed and still gets an empty class in its unit.
    if (UpperCase(AParams.ReadString(section, u"Gen", u"N")) == u"Y") gen.GenType();
  }

  // Two classes of one unit must not come out as one identifier (the unit
  // would define it twice): names that had to be changed get a suffix of
  // their own, so only class names given alike come this far.
  for (std::size_t i = 0; i < generated.size(); ++i) {
    // Compares every pair once (j starts after i), only among class types in the same unit, and on
    // the normalized identifier that WriteTypeDeclaration will actually emit.
    const TKavrelFunctionCodeGeneratorQM& a = *generated[i].Generator;
    if (!IsClassType(a.FMyType)) continue;
    const std::u16string name = KavrelDistinctIdentifier(a.FClassName);
    for (std::size_t j = i + 1; j < generated.size(); ++j) {
      const TKavrelFunctionCodeGeneratorQM& b = *generated[j].Generator;
      if (!IsClassType(b.FMyType) || a.FUnitName != b.FUnitName) continue;
      if (name == KavrelDistinctIdentifier(b.FClassName)) {
        KavrelRaiseException(Format(u"The classes of %s and %s would both be %s in unit %s. Give them different "
                                    u"class names.",
                                    generated[i].Section, generated[j].Section, name, a.FUnitName));
      }
    }
  }

  // Assembled apart, so that the caller's units change only on success.
  std::vector<std::string> texts;
  // Every unit text is built before any is stored; if WriteUnit throws for a later unit, none of
  // AUnits has been changed.
  texts.reserve(AUnits.size());
  for (const TKavrelGeneratedUnitQM& unit : AUnits) {
    texts.push_back(WriteUnit(*AConnection, generated, unit.Name, versionText));
  }
  for (std::size_t i = 0; i < AUnits.size(); ++i) {
    // Both the text and the warnings are replaced rather than appended, so running Gen again on
    // the same list does not accumulate old results.
    AUnits[i].Text = std::move(texts[i]);
    AUnits[i].Warnings.clear();
    // A unit's warnings come from all generators assigned to it, in section order.
    for (const Generated& g : generated) {
      if (g.Generator->FUnitName != AUnits[i].Name) continue;
      const std::vector<std::u16string>& warnings = g.Generator->FWarnings;
      AUnits[i].Warnings.insert(AUnits[i].Warnings.end(), warnings.begin(), warnings.end());
    }
  }
}

void TKavrelFunctionCodeGeneratorQM::Gen(TKavrelvClientConnectionQM* AConnection, CustomIniFile& AParams,
                                         std::vector<TKavrelGeneratedUnitQM>& AUnits) {
  // A null component turns into a null engine connection, so it fails with the same message as the
  // other overload.
  Gen(AConnection != nullptr ? AConnection->RfcConnection() : nullptr, AParams, AUnits);
}

TKavrelFunctionCodeGeneratorQM::TKavrelFunctionCodeGeneratorQM() = default;
TKavrelFunctionCodeGeneratorQM::~TKavrelFunctionCodeGeneratorQM() = default;

void TKavrelFunctionCodeGeneratorQM::AddIntf(int AIndex, std::u16string_view ALine) {
  // at() throws std::out_of_range for an index outside 0..3, whereas AddImplSeparator always
  // targets buffer 3 directly.
  WriteLine(FIntfStreams.at(static_cast<std::size_t>(AIndex)), ALine);
}

void TKavrelFunctionCodeGeneratorQM::AddImpl(int AIndex, std::u16string_view ALine) {
  WriteLine(FImplStreams.at(static_cast<std::size_t>(AIndex)), ALine);
}

void TKavrelFunctionCodeGeneratorQM::AddImplSeparator() { WriteSeparator(FImplStreams[3]); }

// Null when there is no connection; the type maps then receive no partner attributes.
const TKavrelConnectionAttributesQM* TKavrelFunctionCodeGeneratorQM::Attributes() const {
  return FConnection != nullptr ? &FConnection->Attributes() : nullptr;
}

TKavrelCustomConnectionQM& TKavrelFunctionCodeGeneratorQM::RequireConnection() const {
  if (FConnection == nullptr) KavrelRaiseException(u"Source code cannot be generated: no connection is given.");
  return *FConnection;
}

// --- type maps and names ------------------------------------------------------

std::u16string TKavrelFunctionCodeGeneratorQM::ExIDToPascalType(std::u16string_view AExID) const {
  // Forwards to the shared type maps together with the partner attributes, so their results depend
  // on the connected system.
  return KavrelExIDToHostType(AExID, Attributes());
}

std::u16string TKavrelFunctionCodeGeneratorQM::ExIDToDataTypeName(std::u16string_view AExID) const {
  return KavrelExIDToDataTypeName(AExID, Attributes());
}

int TKavrelFunctionCodeGeneratorQM::ExIDToSizeFlags(std::u16string_view AExID) const {
  return KavrelExIDToSizeFlags(AExID, Attributes());
}

std::u16string TKavrelFunctionCodeGeneratorQM::ExIDToAccessorSuffix(std::u16string_view AExID) const {
  return KavrelExIDToAccessorSuffix(AExID, Attributes());
}

std::u16string TKavrelFunctionCodeGeneratorQM::StructClassName(const std::u16string& AName,
                                                               const std::u16string& AType) const {
  // The section is looked up by the lower-cased name plus type; for example, "BAPIRET2" with "str"
  // reads section "bapiret2_str".
  const std::u16string section = LowerCase(AName + u"_" + AType);
  std::u16string name;
  if (FParams != nullptr) name = FParams->ReadString(section, u"Class", u"");
  if (name.empty()) {
    std::u16string kind = LowerCase(AType);
    // Only the first letter of the kind is upper-cased, so the fallback for that example is
    // "TKavrelBAPIRET2StrQM".
    if (!kind.empty()) kind[0] = UpperCase(kind.substr(0, 1))[0];
    name = u"TKavrel" + AName + kind + u"QM";
  }
  // Normalized in the same way as the class name used by WriteTypeDeclaration, so a reference to
  // the class matches its declaration.
  name = KavrelDistinctIdentifier(name);
  // A class of another unit is named with that unit's namespace.
  const std::u16string unit = FParams != nullptr ? FParams->ReadString(section, u"Unit", u"") : std::u16string();
  // A class placed in a different unit is referred to through that unit's namespace; an empty Unit
  // key, or the generator's own unit, leaves the name unqualified.
  if (!unit.empty() && unit != FUnitName) name = KavrelUnitNamespace(unit) + u"::" + name;
  return name;
}

std::u16string TKavrelFunctionCodeGeneratorQM::SafeIdentifier(std::u16string_view AName) {
  return KavrelSafeIdentifier(AName);
}

// --- class layout ---------------------------------------------------------------

void WriteTypeDeclaration(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream) {
  // The same normalization as in the duplicate check in Gen, so a name that passed the check is
  // the name that is declared.
  const std::u16string name = KavrelDistinctIdentifier(AGenerator.MyClassName());
  const std::u16string base = KavrelQualifiedBaseClass(AGenerator.ParentClassName());
  const auto& intf = AGenerator.FIntfStreams;
  const auto& impl = AGenerator.FImplStreams;
  WriteCommentBox(AStream, name, 1);
  // Lines placed before the class header are followed by a blank line only when there are any.
  if (!intf[0].empty()) {
    AStream += intf[0];
    WriteLine(AStream, u"");
  }
  WriteLine(AStream, u"  class " + name + (base.empty() ? std::u16string() : u" : public " + base) + u" {");
  if (!intf[1].empty()) {
    WriteLine(AStream, u"  private:");
    AStream += intf[1];
  }
  if (!intf[2].empty()) {
    WriteLine(AStream, u"  protected:");
    AStream += intf[2];
  }
  // With no public members, no constructor and no destructor, the class is closed without a public
  // section.
  if (intf[3].empty() && impl[1].empty() && impl[2].empty()) {
    WriteLine(AStream, u"  };");
    WriteLine(AStream, u"");
    return;
  }
  WriteLine(AStream, u"  public:");
  // The constructor and destructor are declared only when they have a body; the same tests in
  // WriteTypeImplementation decide whether they are defined.
  if (!impl[1].empty()) WriteLine(AStream, u"    " + name + u"();");
  if (!impl[2].empty()) WriteLine(AStream, u"    ~" + name + u"() override;");
  AStream += intf[3];
  WriteLine(AStream, u"  };");
  WriteLine(AStream, u"");
}

void WriteTypeImplementation(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream) {
  // The definitions follow the declaration order: the leading lines, the constructor, the
  // destructor, then the remaining members.
  const std::u16string name = KavrelDistinctIdentifier(AGenerator.MyClassName());
  const auto& impl = AGenerator.FImplStreams;
  WriteLine(AStream, u"");
  WriteCommentBox(AStream, name, 0);
  bool written = false;
  if (!impl[0].empty()) {
    AStream += impl[0];
    written = true;
  }
  if (!impl[1].empty()) {
    // A separator is written only between two parts that are actually present, never before the
    // first one.
    if (written) WriteSeparator(AStream);
    WriteLine(AStream, u"inline " + name + u"::" + name + u"() {");
    AStream += impl[1];
    WriteLine(AStream, u"}");
    written = true;
  }
  if (!impl[2].empty()) {
    if (written) WriteSeparator(AStream);
    WriteLine(AStream, u"inline " + name + u"::~" + name + u"() {");
    AStream += impl[2];
    WriteLine(AStream, u"}");
  }
  // Buffer 3 is appended as it stands; its members bring their own separators through
  // AddImplSeparator.
  AStream += impl[3];
}

}  // namespace kavrel
