// Generates wrapper units for demo functions of the simulated system into a
// folder, as the code generator dialog would: the build compiles a test
// program against them (see ../CMakeLists.txt).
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

void Section(TKavrelMemIniFileQM& AIni, const std::u16string& AObject, const std::u16string& AType,
             const std::u16string& AClass, const std::u16string& ABase, const std::u16string& AUnit) {
  const std::u16string section = AObject + u"_" + LowerCase(AType);
  AIni.WriteString(section, u"Type", AType);
  AIni.WriteString(section, u"Class", AClass);
  AIni.WriteString(section, u"BaseClass", ABase);
  AIni.WriteString(section, u"Unit", AUnit);
  AIni.WriteString(section, u"Gen", u"Y");
}

void Generate(const std::u16string& AFolder) {
  auto connection = std::make_unique<TKavrelClientConnectionQM>();
  connection->SetLoginPrompt(false);
  connection->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                            std::u16string(RFCSIM_DEMO_PASSWORD));
  connection->Open();

  TKavrelMemIniFileQM ini;
  Section(ini, u"ZKV_ALLTYPES", u"Str", u"TKavrelZKV_ALLTYPESStructureQM", u"TKavrelParameterQM", u"qmKavrelDemo");
  Section(ini, u"ZKV_ALLTYPES", u"Tab", u"TKavrelZKV_ALLTYPESTableQM", u"TKavrelTableQM", u"qmKavrelDemo");
  Section(ini, u"Z_KV_ECHO_ALL_TYPES", u"Fnc", u"TKavrelZ_KV_ECHO_ALL_TYPESFunctionQM", u"TKavrelFunctionQM",
          u"qmKavrelDemo");
  Section(ini, u"Z_KV_ECHO_STRUCT", u"Fnc", u"TKavrelZ_KV_ECHO_STRUCTFunctionQM", u"TKavrelFunctionQM",
          u"qmKavrelDemo");
  Section(ini, u"STFC_CONNECTION", u"Fnc", u"TKavrelSTFC_CONNECTIONFunctionQM", u"TKavrelFunctionQM",
          u"qmKavrelConnection");
  std::vector<TKavrelGeneratedUnitQM> units = {{u"qmKavrelDemo", {}}, {u"qmKavrelConnection", {}}};
  TKavrelFunctionCodeGeneratorQM::Gen(connection.get(), ini, units);

  std::vector<TKavrelUnitFileQM> files;
  for (TKavrelGeneratedUnitQM& unit : units) {
    files.push_back({KavrelUnitFilePath(AFolder, unit.Name), std::move(unit.Text)});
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
