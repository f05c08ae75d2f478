/*
 * Converts text between UTF-8, used internally as std::string, and UTF-16 or the API character
 * type SAP_UC, whose width KAVREL_SAP_UC_SIZE fixes at compile time: with one-byte SAP_UC, API
 * text is code page 1252, otherwise UTF-16. Malformed UTF-8 or UTF-16 input becomes U+FFFD instead
 * of failing. Only ToApi throws ConversionError, for a character code page 1252 lacks;
 * ToApiLenient and the PutField overloads write '?' instead. The remaining helpers fill fixed-size
 * fields and blank buffers and do byte-wise case and whitespace handling.
 */
#include "text.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "types.h"

namespace rfcsim {

// A high surrogate followed by a low one becomes one code point, and a lone surrogate becomes
// U+FFFD; each code point is then written as one to four UTF-8 bytes. The pair D83D DE00 gives
// 0x1F600, written as F0 9F 98 80.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate cannot be encoded
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lead byte gives the sequence length and the first bits, and each continuation byte adds six
// more. A bad lead byte or continuation byte yields U+FFFD and decoding resumes at the next byte;
// code points from 0x10000 up are split into a surrogate pair, so 0x1F600 becomes D83D DE00.
std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      n = 4;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // A sequence cut off at the end of the input yields one U+FFFD and ends decoding, so A
    // followed by E2 82 gives A and U+FFFD.
    if (i + n > text.size()) {
      out += u'\uFFFD';
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

namespace {

// Code page 1252, bytes 0x80..0x9F. The five bytes it leaves undefined
// stand for the control characters of the same value, so that every byte
// a caller stores reads back as a character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code page 1252 byte of c; false when it has none.
[[maybe_unused]] bool ToCp1252(char32_t c, unsigned char* out) {
  // ASCII and 0xA0 to 0xFF map to the same byte; for 0x80 to 0x9F only the table is searched, so
  // U+2026 gives 0x85 while U+0085 has no byte and returns false.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<unsigned char>(c);
    return true;
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) {
      *out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

[[maybe_unused]] char16_t FromCp1252(unsigned char b) {
  // Inverse of ToCp1252: only 0x80 to 0x9F go through the table, so every byte yields a character.
  return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
}

// "U+4E2D": the character by its code point only, since the message
// itself reaches the caller in code page 1252, which lacks it.
[[maybe_unused]] std::string CodePointText(char32_t c) {
  char code[16];
  // At least four hex digits, so U+1F600 gives U+1F600 and 0x4E2D gives U+4E2D.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// Under one-byte SAP_UC, text goes through UTF-16 to code page 1252; surrogate pairs are joined
// again so a character beyond 0xFFFF yields one byte, not two.
ApiString Encode(std::string_view text, bool strict) {
#if KAVREL_SAP_UC_SIZE == 1
  const std::u16string wide = ToUtf16(text);
  ApiString out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    // ToCp1252 writes nothing on failure, so in lenient mode an unmapped character stays '?'.
    unsigned char b = '?';
    if (!ToCp1252(c, &b) && strict)
      throw ConversionError("the character " + CodePointText(c) + " has no place in code page 1252");
    out += static_cast<SAP_UC>(b);
  }
  return out;
#else
  (void)strict;  // UTF-16 holds every character
  return ToUtf16(text);
#endif
}

}  // namespace

std::string FromApi(ApiView text) {
#if KAVREL_SAP_UC_SIZE == 1
  std::u16string wide;
  wide.reserve(text.size());
  // Each byte maps through FromCp1252, so any byte sequence converts without error.
  for (SAP_UC c : text) wide += FromCp1252(static_cast<unsigned char>(c));
  std::string out = ToUtf8(wide);
  // The text may be a connection string with its password.
  ::explicit_bzero(wide.data(), wide.capacity() * sizeof(char16_t));
  return out;
#else
  return ToUtf8(text);
#endif
}

ApiString ToApi(std::string_view text) { return Encode(text, true); }

ApiString ToApiLenient(std::string_view text) { return Encode(text, false); }

// A null pointer gives an empty string; otherwise the text is read up to its terminating zero.
std::string ArgText(const char16_t* text) {
  if (text == nullptr) return {};
  return ToUtf8(std::u16string_view(text));
}

#if KAVREL_SAP_UC_SIZE == 1
std::string ArgText(const SAP_UC* text) {
  if (text == nullptr) return {};
  return FromApi(ApiView(text));
}
#endif

// Reads up to count units but stops at the first zero unit, so count 10 with a zero at index 3
// gives three characters; null gives an empty string.
std::string CountedText(const void* text, std::size_t count) {
  if (text == nullptr) return {};
  const SAP_UC* p = static_cast<const SAP_UC*>(text);
  std::size_t n = 0;
  while (n < count && p[n] != 0) ++n;
  return FromApi(ApiView(p, n));
}

// size counts units including the terminator: the whole field is zeroed and at most size - 1 units
// are copied, so the result always ends in a zero.
void PutField(char16_t* field, std::size_t size, std::string_view text) {
  std::u16string wide = ToUtf16(text);
  std::size_t n = std::min(wide.size(), size - 1);
  std::fill(field, field + size, u'\0');
  std::copy_n(wide.data(), n, field);
}

#if KAVREL_SAP_UC_SIZE == 1
void PutField(SAP_UC* field, std::size_t size, std::string_view text) {
  // Lenient encoding, so characters outside code page 1252 become '?' instead of throwing.
  ApiString narrow = ToApiLenient(text);
  std::size_t n = std::min(narrow.size(), size - 1);
  std::fill(field, field + size, SAP_UC(0));
  std::copy_n(narrow.data(), n, field);
}
#endif

// Writes a blank SAP_UC into every whole character of the buffer and zeroes any leftover bytes, so
// with two-byte characters five bytes give two blanks and one zero byte.
void PutBlanks(unsigned char* dst, std::uint32_t bytes) {
  const std::uint32_t chars = bytes / kCharBytes;
  const SAP_UC blank = ' ';
  for (std::uint32_t i = 0; i < chars; ++i) std::memcpy(dst + i * kCharBytes, &blank, kCharBytes);
  if (chars * kCharBytes < bytes) std::memset(dst + chars * kCharBytes, 0, bytes - chars * kCharBytes);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // Works byte by byte with std::toupper, so bytes of multibyte UTF-8 characters are passed to it
  // one at a time.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Strips std::isspace bytes from both ends; empty or all-whitespace input gives an empty string.
std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// Strings of different byte length are never equal; otherwise bytes are compared after
// std::toupper.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace rfcsim
