// Where text and bytes from outside become a value: the one check every
// setter, dataset field and tool passes its text through. Text is valid
// UTF-16 (every surrogate half of a pair) and bytes given as text are valid
// UTF-8; anything else is refused, never replaced by U+FFFD, and the
// refusal names the code unit or byte and its position without writing it.
#ifndef KAVREL_PLATFORM_TEXT_GATE_H
#define KAVREL_PLATFORM_TEXT_GATE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace kavrel {

// The position (from 1) of the first surrogate that is not half of a pair
// (a lone high or low one, or the two of a pair in reverse order), or 0.
std::size_t LoneSurrogateAt(std::u16string_view text) noexcept;
// ConvertError "The text holds the lone surrogate U+DC00 at character 2: it
// is no valid UTF-16 text." when the text holds one.
void CheckValidText(std::u16string_view text);
// The position (from 1) of the first byte that is no part of a valid UTF-8
// sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, beyond U+10FFFF), or 0.
std::size_t InvalidUtf8At(std::string_view bytes) noexcept;
// Bytes given as text, as UTF-16: ConvertError "The text holds the byte
// 0xFF at byte 2: it is no valid UTF-8 text." where they are not UTF-8.
std::u16string TextOfUtf8(std::string_view bytes);
// The message of that refusal, for callers that raise in their own words.
std::u16string InvalidUtf8Message(std::string_view bytes, std::size_t at);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_TEXT_GATE_H
