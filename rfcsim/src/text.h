// Text helpers of the stand-in: the entry points speak zero-terminated
// text in the library's characters (UTF-16, or one byte per character in
// code page 1252 in the 8-bit flavour, librfc32.so), the control interface
// speaks UTF-16 in both flavours, and the simulation keeps its texts as
// UTF-8 std::string.
#ifndef RFCSIM_TEXT_H
#define RFCSIM_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace rfcsim {

// Bytes of one character in the caller's buffers, and the index of that
// width in the layouts of 1, 2 and 4 bytes per character (layout.h).
constexpr std::uint32_t kCharBytes = sizeof(SAP_UC);
constexpr int kOwnWidth = kCharBytes == 1 ? 0 : 1;
using ApiString = std::basic_string<SAP_UC>;
using ApiView = std::basic_string_view<SAP_UC>;

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
// Library text to UTF-8: every byte of code page 1252 has a character.
std::string FromApi(ApiView text);
// UTF-8 to the library's characters. A value must reach the caller intact:
// a character code page 1252 cannot hold throws ConversionError naming it.
ApiString ToApi(std::string_view text);
// The same for names and messages meant for people: "?" in place.
ApiString ToApiLenient(std::string_view text);
// Zero-terminated arguments; null reads as empty.
std::string ArgText(const char16_t* text);
#if KAVREL_SAP_UC_SIZE == 1
std::string ArgText(const SAP_UC* text);
#endif
// The first `count` characters of a counted name (RFC_PARAMETER/RFC_TABLE),
// stopping early at a zero.
std::string CountedText(const void* text, std::size_t count);
// Writes `text` into a fixed field of `size` characters (the last one kept
// for the terminator), zero-padding the rest; a character the field's code
// page cannot hold becomes "?" (these fields are names and messages).
void PutField(char16_t* field, std::size_t size, std::string_view text);
#if KAVREL_SAP_UC_SIZE == 1
void PutField(SAP_UC* field, std::size_t size, std::string_view text);
#endif
// Fills `bytes` bytes with blanks of the library's width (a trailing odd
// byte is zero).
void PutBlanks(unsigned char* dst, std::uint32_t bytes);
std::string Upper(std::string_view text);
std::string Trim(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace rfcsim

#endif  // RFCSIM_TEXT_H
