// Text as the RFC library takes and gives it.
//
// Host text is UTF-16 in both builds. The library's text (SAP_UC) is UTF-16
// in the 16-bit-character build and one byte per character, in code page
// 1252, in the 8-bit-character build; these routines are the one place
// where the engine crosses between the two.
#ifndef KAVREL_PLATFORM_API_TEXT_H
#define KAVREL_PLATFORM_API_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace kavrel {

using KavrelApiString = std::basic_string<SAP_UC>;

// Host text as library text. In the 8-bit build a character that code page
// 1252 cannot hold throws ConvertError naming `what` and the character: a
// "?" in its place would reach SAP as a different value.
KavrelApiString KavrelToApiText(std::u16string_view text, std::u16string_view what);
// A message for people (an exception text, an abort reason): in the 8-bit
// build a character the code page cannot hold becomes "?", so that the
// message still reaches the partner rather than failing in its turn.
KavrelApiString KavrelMessageToApiText(std::u16string_view text);
// Library text as host text: up to the first zero; null reads as empty.
std::u16string KavrelFromApiText(const SAP_UC* text);
// At most count characters, up to the first zero; null reads as empty.
std::u16string KavrelFromApiText(const SAP_UC* text, std::size_t count);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_API_TEXT_H
