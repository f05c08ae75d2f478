// Golden units: what the generator writes for fixture functions of the
// simulated system, line by line.
#include <string>
#include <vector>

#include "codegen/code_generator.h"
#include "codegen_test_support.h"

namespace kavrel::test {
namespace {

struct Section {
  std::u16string Object, Type, Class, Base, Unit, Gen;
};

struct GoldenCase {
  const char* Name;
  std::vector<Section> Sections;
  std::vector<std::u16string> Units;
};

const std::vector<GoldenCase>& Cases() {
  static const std::vector<GoldenCase> cases = {
      // Scalars of every letter, a structure and a changing parameter.
      {"all_types",
       {{u"ZKV_ALLTYPES", u"Str", u"TKavrelZKV_ALLTYPESStructureQM", u"TKavrelParameterQM", u"qmKavrelAllTypes", u"Y"},
        {u"Z_KV_ECHO_ALL_TYPES", u"Fnc", u"TKavrelZ_KV_ECHO_ALL_TYPESFunctionQM", u"TKavrelFunctionQM",
         u"qmKavrelAllTypes", u"Y"}},
       {u"qmKavrelAllTypes"}},
      // A structure used as a parameter and as a table line.
      {"echo_struct",
       {{u"Z_KV_ECHO_STRUCT", u"Fnc", u"TKavrelZ_KV_ECHO_STRUCTFunctionQM", u"TKavrelFunctionQM",
         u"qmKavrelEchoStruct", u"Y"},
        {u"ZKV_ALLTYPES", u"Str", u"TKavrelZKV_ALLTYPESStructureQM", u"TKavrelParameterQM", u"qmKavrelEchoStruct",
         u"Y"},
        {u"ZKV_ALLTYPES", u"Tab", u"TKavrelZKV_ALLTYPESTableQM", u"TKavrelTableQM", u"qmKavrelEchoStruct", u"Y"}},
       {u"qmKavrelEchoStruct"}},
      // Defaults of every kind, a parameter and a field named TYPE, an
      // exception row.
      {"defaults",
       {{u"Z_KV_CG_DEFAULTS", u"Fnc", u"TKavrelZ_KV_CG_DEFAULTSFunctionQM", u"TKavrelFunctionQM", u"qmKavrelDefaults",
         u"Y"},
        {u"ZKV_CG_RET", u"Str", u"TKavrelZKV_CG_RETStructureQM", u"TKavrelParameterQM", u"qmKavrelDefaults", u"Y"}},
       {u"qmKavrelDefaults"}},
      // An object that is only declared, and a unit that no section names.
      {"not_generated",
       {{u"STFC_CONNECTION", u"Fnc", u"TKavrelSTFC_CONNECTIONFunctionQM", u"TKavrelFunctionQM", u"qmKavrelStfc",
         u"N"}},
       {u"qmKavrelStfc", u"qmKavrelNothing"}},
      // Names of a name space become identifiers.
      {"namespaced",
       {{u"/KAV/NS_FUNC", u"Fnc", u"TKavrel/KAV/NS_FUNCFunctionQM", u"TKavrelFunctionQM", u"qmKavrel/KAV/NS_FUNC",
         u"Y"},
        {u"/KAV/NS_STRUCT", u"Str", u"TKavrel/KAV/NS_STRUCTStructureQM", u"TKavrelParameterQM",
         u"qmKavrel/KAV/NS_FUNC", u"Y"},
        {u"/KAV/NS_STRUCT", u"Tab", u"TKavrel/KAV/NS_STRUCTTableQM", u"TKavrelTableQM", u"qmKavrel/KAV/NS_FUNC",
         u"Y"}},
       {u"qmKavrel/KAV/NS_FUNC"}},
      // Parameter and field names that give one identifier, and a table
      // class put into another unit than its function's.
      {"names",
       {{u"ZKV_CG_NAMES", u"Str", u"TKavrelZKV_CG_NAMESStructureQM", u"TKavrelParameterQM", u"qmKavrelNames", u"Y"},
        {u"ZKV_CG_NAMES", u"Tab", u"TKavrelZKV_CG_NAMESTableQM", u"TKavrelTableQM", u"qmKavrelNameTypes", u"Y"},
        {u"Z_KV_CG_NAMES", u"Fnc", u"TKavrelZ_KV_CG_NAMESFunctionQM", u"TKavrelFunctionQM", u"qmKavrelNames",
         u"Y"}},
       {u"qmKavrelNames", u"qmKavrelNameTypes"}},
  };
  return cases;
}

using GoldenUnits = CodegenTest;

TEST_F(GoldenUnits, MatchTheirGoldenText) {
  for (const GoldenCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TKavrelMemIniFileQM ini;
    for (const Section& s : c.Sections) AddSection(ini, s.Object, s.Type, s.Class, s.Base, s.Unit, s.Gen);
    std::vector<TKavrelGeneratedUnitQM> units;
    for (const std::u16string& u : c.Units) units.push_back({u, {}, {}});
    TKavrelFunctionCodeGeneratorQM::Gen(FConnection.get(), ini, units);
    for (std::size_t i = 0; i < units.size(); ++i) {
      ExpectGolden(std::string(c.Name) + "_" + std::to_string(i) + ".h.golden", units[i].Text);
    }
  }
}

}  // namespace
}  // namespace kavrel::test
