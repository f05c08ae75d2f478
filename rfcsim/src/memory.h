// Blocks the library hands to its callers: STRING values (zero-terminated
// UTF-8, freed with RfcFreeString) and XSTRING contents.
#ifndef RFCSIM_MEMORY_H
#define RFCSIM_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace rfcsim {

char* AllocString(std::size_t size);  // size + 1 zero bytes
char* AllocString(std::string_view text);
bool FreeString(char* block);  // false: not a block of ours (left alone)
bool ResizeXString(RFC_XSTRING* xstring, std::uint32_t length);

}  // namespace rfcsim

#endif  // RFCSIM_MEMORY_H
