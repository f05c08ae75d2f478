// A catalogue of a few thousand small function modules in sixty groups, so
// that listing every function module of the demo system costs what it costs
// on a real system of modest size.
#include <cstdio>

#include "call_context.h"
#include "demo.h"

namespace rfcsim {

void AddCatalogueFunctions(System& s) {
  static const char kAppl[] = "SFMCHP";
  const TypePtr text = Char(20);
  for (int g = 1; g <= kCatalogueGroups; ++g) {
    char group[32];
    std::snprintf(group, sizeof group, "ZKV_CAT_%02d", g);
    s.groups[group] = "Catalogue group " + std::to_string(g);
    const std::string appl(1, kAppl[g % (sizeof kAppl - 1)]);
    for (int k = 1; k <= kCatalogueGroupSize; ++k) {
      char name[40];
      std::snprintf(name, sizeof name, "Z_KV_CAT_%02d_%03d", g, k);
      s.AddFunction({name, group, std::string("Catalogue module ") + name,
                     {Imp("I_TEXT", text, "Text echoed in E_TEXT"), Exp("E_TEXT", text)},
                     [](FunctionCall& call) { call.Param("E_TEXT").Set(call.Param("I_TEXT").Text()); }});
      s.applications[name] = appl;
    }
  }
}

}  // namespace rfcsim
