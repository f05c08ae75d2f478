// The one check of text and bytes from outside (text_gate.h).
#include "kavrel/platform/text_gate.h"

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Surrogates come as a high unit (D800–DBFF) followed by a low unit (DC00–DFFF), and each range is
// 1024 units wide.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Returns the 1-based position of the first surrogate that is not part of a high-then-low pair, or
// 0 when there is none. For example, "a" followed by U+DC00 gives 2, and a high surrogate as the
// last unit is lone too.
std::size_t LoneSurrogateAt(std::u16string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      // Skips the low half so the next pass does not test it again as a lone low surrogate.
      ++i;
      continue;
    }
    return i + 1;
  }
  return 0;
}

void CheckValidText(std::u16string_view text) {
  const std::size_t at = LoneSurrogateAt(text);
  if (at == 0) return;
  throw ConvertError(Format(u"The text holds the lone surrogate U+%.4X at character %d: it is no valid UTF-16 text.",
                            static_cast<unsigned>(text[at - 1]), static_cast<int>(at)));
}

// Returns the 1-based position of the lead byte of the first bad sequence, or 0 for valid input.
// Stray continuation bytes, lead bytes 0xF8 and above, cut sequences, overlong forms, values past
// U+10FFFF and encoded surrogates all fail.
std::size_t InvalidUtf8At(std::string_view bytes) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) return i + 1;
    char32_t cp = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      // A sequence cut short is named by its first byte.
      if (i + k >= bytes.size() || (byte(i + k) & 0xC0) != 0x80) return i + 1;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // For example, C0 80 decodes to 0 in two bytes, which is below 0x80, so it is overlong and
    // reported at its lead byte.
    const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i + 1;
    i += len;
  }
  return 0;
}

std::u16string InvalidUtf8Message(std::string_view bytes, std::size_t at) {
  return Format(u"The text holds the byte 0x%.2X at byte %d: it is no valid UTF-8 text.",
                static_cast<unsigned>(static_cast<unsigned char>(bytes[at - 1])), static_cast<int>(at));
}

// The check runs before FromUtf8, so a bad byte throws with its value and 1-based offset instead
// of being converted.
std::u16string TextOfUtf8(std::string_view bytes) {
  const std::size_t at = InvalidUtf8At(bytes);
  if (at != 0) throw ConvertError(InvalidUtf8Message(bytes, at));
  return FromUtf8(bytes);
}

}  // namespace kavrel
