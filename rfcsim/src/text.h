// Text helpers of the stand-in: the entry points speak zero-terminated
// UTF-16, the simulation keeps its texts as UTF-8 std::string.
#ifndef RFCSIM_TEXT_H
#define RFCSIM_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace rfcsim {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
// A zero-terminated argument; null reads as empty.
std::string ArgText(const SAP_UC* text);
// The first `count` characters of a counted name (RFC_PARAMETER/RFC_TABLE),
// stopping early at a zero.
std::string CountedText(const void* text, std::size_t count);
// Writes `text` into a fixed field of `size` characters (the last one kept
// for the terminator), zero-padding the rest.
void PutField(SAP_UC* field, std::size_t size, std::string_view text);
std::string Upper(std::string_view text);
std::string Trim(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace rfcsim

#endif  // RFCSIM_TEXT_H
