#include "kavrel/platform/ansi_codepage.h"

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/text_gate.h"

namespace kavrel {
namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the control characters of the same value, so that any
// byte string survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for c; false when the code page has none.
bool ToAnsi(char16_t c, char& out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

bool IsPair(std::u16string_view text, std::size_t i) {
  return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
         text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
}

}  // namespace

std::string UnicodeToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character the code page cannot hold.
    if (IsPair(text, i)) ++i;
    char b = '?';
    if (!ToAnsi(text[i], b)) b = '?';
    out += b;
  }
  return out;
}

std::string UnicodeToAnsiChecked(std::u16string_view text, std::u16string_view what) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char b = 0;
    if (!IsPair(text, i) && ToAnsi(text[i], b)) {
      out += b;
      continue;
    }
    // A lone surrogate is no character at all: refused as such, by its
    // code unit (text_gate.h).
    CheckValidText(text);
    const std::size_t n = IsPair(text, i) ? 2 : 1;
    const unsigned code = n == 2 ? 0x10000u + ((unsigned(text[i]) - 0xD800u) << 10) +
                                       (unsigned(text[i + 1]) - 0xDC00u)
                                 : unsigned(text[i]);
    throw ConvertError(Format(u"%s %s: the character %s (U+%.4X) has no place in code page 1252.", what,
                              QuotedText(text), QuotedText(text.substr(i, n)), code));
  }
  return out;
}

std::u16string AnsiToUnicode(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += (u >= 0x80 && u < 0xA0) ? kHigh[u - 0x80] : static_cast<char16_t>(u);
  }
  return out;
}

}  // namespace kavrel
