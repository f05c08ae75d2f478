// Generates wrapper units for demo and fixture functions of the simulated
// system into a folder, one unit per function module as the code generator
// dialog would: the build compiles a test program against them (see
// ../CMakeLists.txt).
//
// Usage: kavrel_codegen_units <folder>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "codegen/code_generator.h"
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

void Section(TKavrelMemIniFileQM& AIni, const Object& AObject, const std::u16string& AUnit) {
  std::u16string kind = u"Function";
  std::u16string base = u"TKavrelFunctionQM";
  if (AObject.Type == u"Str") {
    kind = u"Structure";
    base = u"TKavrelParameterQM";
  } else if (AObject.Type == u"Tab") {
    kind = u"Table";
    base = u"TKavrelTableQM";
  }
  const std::u16string section = AObject.Name + u"_" + LowerCase(AObject.Type);
  AIni.WriteString(section, u"Type", AObject.Type);
  AIni.WriteString(section, u"Class", u"TKavrel" + AObject.Name + kind + u"QM");
  AIni.WriteString(section, u"BaseClass", base);
  AIni.WriteString(section, u"Unit", AUnit);
  AIni.WriteString(section, u"Gen", u"Y");
}

void Generate(const std::u16string& AFolder) {
  auto connection = std::make_unique<TKavrelClientConnectionQM>();
  connection->SetLoginPrompt(false);
  connection->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                            std::u16string(RFCSIM_DEMO_PASSWORD));
  connection->Open();

  // The first two share the structure ZKV_ALLTYPES: each unit declares its
  // own class of it. The last two come from the generator's fixtures; the
  // defaults' fixture holds a character outside code page 1252, which an
  // 8-bit engine refuses to read, so the 8-bit build leaves it out.
  const std::vector<Unit> units = {
      {u"Z_KV_ECHO_ALL_TYPES", {{u"ZKV_ALLTYPES", u"Str"}, {u"Z_KV_ECHO_ALL_TYPES", u"Fnc"}}},
      {u"Z_KV_ECHO_STRUCT", {{u"ZKV_ALLTYPES", u"Str"}, {u"ZKV_ALLTYPES", u"Tab"}, {u"Z_KV_ECHO_STRUCT", u"Fnc"}}},
      {u"STFC_CONNECTION", {{u"STFC_CONNECTION", u"Fnc"}}},
#if KAVREL_SAP_UC_SIZE == 2
      {u"Z_KV_CG_DEFAULTS", {{u"ZKV_CG_RET", u"Str"}, {u"Z_KV_CG_DEFAULTS", u"Fnc"}}},
#endif
      {u"Z_KV_CG_NAMES", {{u"ZKV_CG_NAMES", u"Str"}, {u"ZKV_CG_NAMES", u"Tab"}, {u"Z_KV_CG_NAMES", u"Fnc"}}},
  };
  std::vector<TKavrelUnitFileQM> files;
  for (const Unit& unit : units) {
    const std::u16string name = u"qmKavrel" + unit.Function;
    TKavrelMemIniFileQM ini;
    for (const Object& object : unit.Objects) Section(ini, object, name);
    std::vector<TKavrelGeneratedUnitQM> generated = {{name, {}}};
    TKavrelFunctionCodeGeneratorQM::Gen(connection.get(), ini, generated);
    files.push_back({KavrelUnitFilePath(AFolder, name), std::move(generated[0].Text)});
  }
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
