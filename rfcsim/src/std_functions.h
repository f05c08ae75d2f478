// The standard function modules every simulated system offers, one
// registration function per file.
#ifndef RFCSIM_STD_FUNCTIONS_H
#define RFCSIM_STD_FUNCTIONS_H

#include <string>

#include "repository.h"

namespace rfcsim {

void AddInterfaceFunctions(System& system);   // RFC_GET_FUNCTION_INTERFACE(_US)
void AddStructureFunctions(System& system);   // RFC_GET_STRUCTURE_DEFINITION, RFC_GET_UNICODE_STRUCTURE
void AddSearchFunctions(System& system);      // RFC_FUNCTION_SEARCH, RFC_GROUP_SEARCH
void AddReadTableFunction(System& system);    // RFC_READ_TABLE
void AddSystemInfoFunctions(System& system);  // RFC_SYSTEM_INFO, RFC_PING

// The structure (or table type) behind a dictionary name: dictionary types
// first, then the row types of database tables.
TypePtr LookupDictionary(const System& system, const std::string& name);
// Width index (layout.h) of the lengths RFC_GET_STRUCTURE_DEFINITION and
// RFC_GET_FUNCTION_INTERFACE report. To a caller of this 16-bit library the
// one-byte lengths (it doubles them itself); to a caller of the 8-bit one
// the partner's own bytes per character, which it divides by the width it
// detected through RFC_SYSTEM_INFO: two for a Unicode partner (RFCCHARTYP
// 4102 or 4103, the default), one for any other code page.
int DescriptionWidth();
// "*" matches any run of characters; an empty mask matches everything.
bool MatchMask(const std::string& mask, const std::string& name);

}  // namespace rfcsim

#endif  // RFCSIM_STD_FUNCTIONS_H
