/*
 * Registers the standard function modules on a system and provides two helpers they share: a
 * dictionary lookup that falls back to a database table's row type, and case-insensitive matching
 * of names against masks that use `*` as a wildcard.
 */
#include "std_functions.h"

#include "text.h"

namespace rfcsim {

void AddStandardFunctions(System& system) {
  AddInterfaceFunctions(system);
  AddStructureFunctions(system);
  AddSearchFunctions(system);
  AddReadTableFunction(system);
  AddSystemInfoFunctions(system);
  // emplace leaves an existing group's text unchanged.
  system.groups.emplace("RFC1", "Standard RFC function modules");
  system.groups.emplace("SDTX", "Table reading over RFC");
}

TypePtr LookupDictionary(const System& system, const std::string& name) {
  // A dictionary type wins over a table of the same name.
  if (TypePtr t = system.FindType(name)) return t;
  auto it = system.tables.find(Upper(Trim(name)));
  return it == system.tables.end() ? nullptr : it->second.line;
}

bool MatchMask(const std::string& mask_in, const std::string& name_in) {
  std::string mask = Upper(Trim(mask_in));
  std::string name = Upper(name_in);
  // A blank mask matches every name. On a mismatch after a star, matching restarts one name
  // character further on; for example, "Z*" matches "ZTEST".
  if (mask.empty()) return true;
  // Iterative wildcard match with backtracking to the last star.
  std::size_t m = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++m;
      ++n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace rfcsim
