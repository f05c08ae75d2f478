// Generates wrapper units for demo and fixture functions of the simulated
// system into a folder, one unit per function module as the code generator
// dialog would, and generated_units.h, which includes every unit and lists
// its function class: the build compiles a test program against them (see
// ../CMakeLists.txt).
//
// Usage: kavrel_codegen_units <folder>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "codegen/code_generator.h"
#include "codegen/code_text.h"
#include "codegen/mem_ini_file.h"
#include "codegen/unit_files.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "rfcsim/control.h"

namespace {

using namespace kavrel;

// One object of a unit, named with the dialog's default templates and base
// classes.
struct Object {
  std::u16string Name, Type;
};

// One unit as the dialog writes it for one function module: the module and
// the structured types of its interface, in the unit "qmKavrel" + module.
struct Unit {
  std::u16string Function;
  std::vector<Object> Objects;
};

// The class name the dialog's default templates give.
std::u16string ClassName(const Object& AObject) {
  if (AObject.Type == u"Str") return u"TKavrel" + AObject.Name + u"StructureQM";
  if (AObject.Type == u"Tab") return u"TKavrel" + AObject.Name + u"TableQM";
  return u"TKavrel" + AObject.Name + u"FunctionQM";
}

void Section(TKavrelMemIniFileQM& AIni, const Object& AObject, const std::u16string& AUnit) {
  std::u16string base = u"TKavrelFunctionQM";
  if (AObject.Type == u"Str") {
    base = u"TKavrelParameterQM";
  } else if (AObject.Type == u"Tab") {
    base = u"TKavrelTableQM";
  }
  const std::u16string section = AObject.Name + u"_" + LowerCase(AObject.Type);
  AIni.WriteString(section, u"Type", AObject.Type);
  AIni.WriteString(section, u"Class", ClassName(AObject));
  AIni.WriteString(section, u"BaseClass", base);
  AIni.WriteString(section, u"Unit", AUnit);
  AIni.WriteString(section, u"Gen", u"Y");
}

// AText as literals of letters and digits and of one escaped character
// each (u"A" u"\x002F" u"B"), written without the generator's own
// literal writer.
std::u16string PlainLiteral(const std::u16string& AText) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string result = u"u\"";
  for (char16_t c : AText) {
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
      result += c;
    } else {
      result += u"\" u\"\\x";
      for (int shift = 12; shift >= 0; shift -= 4) result += kHex[(c >> shift) & 0xF];
      result += u"\" u\"";
    }
  }
  return result + u"\"";
}

// generated_units.h: every unit, and a table of the function classes with
// the names of their function modules.
std::string UnitsHeader(const std::vector<Unit>& AUnits) {
  std::u16string text =
      u"// Written by kavrel_codegen_units: every generated unit, and the function\n"
      u"// class of each with the name of its function module.\n"
      u"#pragma once\n\n#include <memory>\n\n";
  for (const Unit& unit : AUnits) text += u"#include \"" + KavrelUnitFileName(u"qmKavrel" + unit.Function) + u"\"\n";
  text += u"\nnamespace kavrel::test {\n\n"
          u"struct TGeneratedFunctionClass {\n"
          u"  const char16_t* Function;\n"
          u"  std::unique_ptr<kavrel::TKavrelFunctionQM> (*Create)();\n"
          u"};\n\n"
          u"inline const TGeneratedFunctionClass GeneratedFunctionClasses[] = {\n";
  for (const Unit& unit : AUnits) {
    const std::u16string type = KavrelUnitNamespace(u"qmKavrel" + unit.Function) +
                                u"::" + KavrelDistinctIdentifier(ClassName({unit.Function, u"Fnc"}));
    text += u"    {" + PlainLiteral(unit.Function) +
            u", []() -> std::unique_ptr<kavrel::TKavrelFunctionQM> { return std::make_unique<" + type + u">(); }},\n";
  }
  text += u"};\n\n}  // namespace kavrel::test\n";
  return ToUtf8(text);
}

void Generate(const std::u16string& AFolder) {
  auto connection = std::make_unique<TKavrelClientConnectionQM>();
  connection->SetLoginPrompt(false);
  connection->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                            std::u16string(RFCSIM_DEMO_PASSWORD));
  connection->Open();

  // The first two share the structure ZKV_ALLTYPES: each unit declares its
  // own class of it. The others come from the generator's fixtures: names
  // and texts as a partner may send them. The defaults' and the direction
  // controls' fixtures hold characters outside code page 1252, which an
  // 8-bit engine refuses to read, so the 8-bit build leaves them out.
  const std::vector<Unit> units = {
      {u"Z_KV_ECHO_ALL_TYPES", {{u"ZKV_ALLTYPES", u"Str"}, {u"Z_KV_ECHO_ALL_TYPES", u"Fnc"}}},
      {u"Z_KV_ECHO_STRUCT", {{u"ZKV_ALLTYPES", u"Str"}, {u"ZKV_ALLTYPES", u"Tab"}, {u"Z_KV_ECHO_STRUCT", u"Fnc"}}},
      {u"STFC_CONNECTION", {{u"STFC_CONNECTION", u"Fnc"}}},
#if KAVREL_SAP_UC_SIZE == 2
      {u"Z_KV_CG_DEFAULTS", {{u"ZKV_CG_RET", u"Str"}, {u"Z_KV_CG_DEFAULTS", u"Fnc"}}},
#endif
      {u"Z_KV_CG_NAMES", {{u"ZKV_CG_NAMES", u"Str"}, {u"ZKV_CG_NAMES", u"Tab"}, {u"Z_KV_CG_NAMES", u"Fnc"}}},
      {u"Z_KV_CG_ENGINE_NAMES",
       {{u"ZKV_CG_ENGINE", u"Str"}, {u"ZKV_CG_ENGINE", u"Tab"}, {u"Z_KV_CG_ENGINE_NAMES", u"Fnc"}}},
      {u"Z_KV_CG_TEXTS", {{u"ZKV_CG_TEXTS", u"Str"}, {u"ZKV_CG_TEXTS", u"Tab"}, {u"Z_KV_CG_TEXTS", u"Fnc"}}},
#if KAVREL_SAP_UC_SIZE == 2
      {u"Z_KV_CG_BIDI",
       {{u"ZKV_CG_\u202EBIDI", u"Str"}, {u"ZKV_CG_\u202EBIDI", u"Tab"}, {u"Z_KV_CG_BIDI", u"Fnc"}}},
#endif
      // Two structures that give one identifier, in one unit; two function
      // modules that give one identifier, each in a unit of its own.
      {u"Z_KV_CG_TWINS",
       {{u"/KAV/CG_TWIN", u"Str"}, {u"_KAV_CG_TWIN", u"Str"}, {u"/KAV/CG_TWIN", u"Tab"}, {u"_KAV_CG_TWIN", u"Tab"},
        {u"Z_KV_CG_TWINS", u"Fnc"}}},
      {u"/KAV/CG_TWIN", {{u"/KAV/CG_TWIN", u"Fnc"}}},
      {u"_KAV_CG_TWIN", {{u"_KAV_CG_TWIN", u"Fnc"}}},
      {u"Z_KV_CG\"*/?\?/", {{u"Z_KV_CG\"*/?\?/", u"Fnc"}}},
  };
  std::vector<TKavrelUnitFileQM> files;
  for (const Unit& unit : units) {
    const std::u16string name = u"qmKavrel" + unit.Function;
    TKavrelMemIniFileQM ini;
    for (const Object& object : unit.Objects) Section(ini, object, name);
    std::vector<TKavrelGeneratedUnitQM> generated = {{name, {}, {}}};
    TKavrelFunctionCodeGeneratorQM::Gen(connection.get(), ini, generated);
    files.push_back({KavrelUnitFilePath(AFolder, name), std::move(generated[0].Text)});
  }
  files.push_back({KavrelUnitFilePath(AFolder, u"generated_units"), UnitsHeader(units)});
  KavrelWriteUnitFiles(files);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kavrel_codegen_units <folder>\n";
    return 2;
  }
  try {
    KavrelInitialize();
    Generate(FromUtf8(argv[1]));
    KavrelFinalize();
  } catch (const EKavrelExceptionQM& e) {
    std::cerr << "kavrel_codegen_units: " << ToUtf8(e.Message()) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kavrel_codegen_units: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
