// The bulk of the demo system's function modules: ten customer function
// groups of twenty modules each plus a Y namespace group, all generated
// from a few interface patterns so that searches and lists have volume.
#include <cstdio>

#include "call_context.h"
#include "demo.h"

namespace rfcsim {
namespace {

void Generated(FunctionCall& call, int factor) {
  call.Param("E_TEXT").Set(call.Param("I_TEXT").Text());
  call.Param("E_NUMBER").SetInt(call.Param("I_NUMBER").Int() * factor);
}

}  // namespace

void AddGeneratedFunctions(System& s) {
  TypePtr row = s.FindType("ZKV_ROW");
  TypePtr address = s.FindType("ZKV_ADDRESS");
  for (char g = 'A'; g <= 'J'; ++g) {
    std::string group = std::string("ZKV_GEN_") + g;
    s.groups[group] = std::string("Generated function group ") + g;
    for (int k = 1; k <= 20; ++k) {
      char name[40];
      std::snprintf(name, sizeof name, "Z_KV_GEN_%c_%03d", g, k);
      std::vector<ParamDef> params = {
          Imp("I_TEXT", Char(10 + k), "Text echoed in E_TEXT"),
          Imp("I_NUMBER", Int(), "Number multiplied by the module's factor"),
          Exp("E_TEXT", Char(10 + k)), Exp("E_NUMBER", Int())};
      if (k % 3 == 0) params.push_back(Tab("T_ROWS", row, "Rows passed through"));
      if (k % 4 == 0) params.push_back(Exp("E_ADDRESS", address, "An empty address"));
      if (k % 5 == 0) params.push_back(Exc("NOTHING_TO_DO"));
      int factor = k;
      s.AddFunction({name, group, std::string("Generated module ") + name + " (factor " +
                                      std::to_string(k) + ")",
                     params, [factor](FunctionCall& call) { Generated(call, factor); }});
    }
  }
  s.groups["YKV_TOOLS"] = "Generated tools in the Y namespace";
  for (int k = 1; k <= 20; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "Y_KV_TOOL_%03d", k);
    s.AddFunction({name, "YKV_TOOLS", std::string("Generated tool ") + name,
                   {Imp("I_TEXT", Char(40)), Imp("I_NUMBER", Int()), Exp("E_TEXT", Char(40)),
                    Exp("E_NUMBER", Int())},
                   [](FunctionCall& call) { Generated(call, 1); }});
  }
}

}  // namespace rfcsim
