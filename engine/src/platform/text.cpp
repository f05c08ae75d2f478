/*
 * Converts between UTF-16 and UTF-8, changes and compares the case of ASCII letters, and makes
 * text fit for messages. Ill-formed input never fails: a lone surrogate or a bad UTF-8 sequence
 * becomes U+FFFD. FormatUtf8 formats in UTF-8 and then decodes the result. EscapedControls,
 * QuotedText and ShortText escape control characters and stray surrogates and shorten long text,
 * and the UTF-8 overloads go through the UTF-16 ones.
 */
#include "kavrel/platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kavrel {

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, which takes four bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char b0 = byte(i);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    // A continuation byte or a lead byte of 0xF8 and above keeps U+FFFD with len 1.
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4;
    }
    // A sequence that is cut short or has a bad continuation byte uses up only its lead byte, so
    // decoding starts again at the next byte.
    if (len > 1) {
      bool ok = i + len <= text.size();
      for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
      if (ok) {
        cp = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                              (len == 4 && cp < 0x10000);
        // Overlong forms, values above 0x10FFFF and encoded surrogates become one U+FFFD but use
        // up their whole length. For example, C0 80 would decode to 0 and is overlong.
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      } else {
        cp = 0xFFFD;
        len = 1;
      }
    }
    // Split into a surrogate pair: 0x1F600 - 0x10000 = 0xF600, so the high unit is D800 + 0x3D and
    // the low unit is DC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Only ASCII letters change case, as in LowerCase and SameText.
std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
    if (x != y) return false;
  }
  return true;
}

namespace detail {

std::u16string FormatUtf8(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up its va_list, so it measures with a copy and the second call writes
  // with the original.
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // When the result is empty or vsnprintf fails (needed <= 0), the result is an empty string.
  if (needed > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  va_end(args);
  return FromUtf8(out);
}

}  // namespace detail

std::u16string IntToStr(std::int64_t value) {
  const std::string s = std::to_string(value);
  // Digits and '-' are ASCII, so widening each byte gives the same text.
  return std::u16string(s.begin(), s.end());
}

namespace {

// This covers C0 controls, DEL and C1 controls.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendEscaped(std::u16string& out, char16_t c) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  switch (c) {
    case u'\t': out += u"\\t"; return;
    case u'\n': out += u"\\n"; return;
    case u'\r': out += u"\\r"; return;
    default: break;
  }
  // C1 characters are two bytes in UTF-8: \u0085, not the byte \x85.
  out += c >= 0x80 ? u"\\u00" : u"\\x";
  out.push_back(kDigits[(c >> 4) & 15]);
  out.push_back(kDigits[c & 15]);
}

// A surrogate that is not half of a pair has no UTF-8 form (it would show
// as U+FFFD): written as the escape of its code unit, \udc00.
void AppendSurrogate(std::u16string& out, char16_t c) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(c >> shift) & 15]);
}

}  // namespace

std::u16string EscapedControls(std::u16string_view text, Backslashes backslashes) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A valid pair is copied unchanged, and the index steps past its low half.
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        out.push_back(c);
        out.push_back(text[++i]);
      } else {
        AppendSurrogate(out, c);
      }
    } else if (IsControl(c)) {
      AppendEscaped(out, c);
    } else {
      // Doubling makes a backslash in the text distinguishable from the start of an escape.
      if (c == u'\\' && backslashes == Backslashes::kDoubled) out.push_back(c);
      out.push_back(c);
    }
  }
  return out;
}

std::u16string QuotedText(std::u16string_view text, std::size_t shown) {
  if (text.size() <= shown) return u"'" + EscapedControls(text) + u"'";
  // shown counts UTF-16 units. When the cut would leave a high surrogate without its low half,
  // that unit is dropped too. For example, 10 units with shown 4 give 'abcd...' (10 characters).
  if (shown > 0 && text[shown - 1] >= 0xD800 && text[shown - 1] <= 0xDBFF) --shown;
  return u"'" + EscapedControls(text.substr(0, shown)) + u"...' (" + IntToStr(static_cast<std::int64_t>(text.size())) +
         u" characters)";
}

// Invalid UTF-8 bytes are already U+FFFD before quoting, and the count in the message is in UTF-16
// units.
std::string QuotedText(std::string_view utf8, std::size_t shown) { return ToUtf8(QuotedText(FromUtf8(utf8), shown)); }

std::u16string ShortText(std::u16string_view text, std::size_t shown) {
  // Text that fits is only escaped and not quoted; longer text is cut and quoted as by QuotedText.
  return text.size() <= shown ? EscapedControls(text) : QuotedText(text, shown);
}

std::string ShortText(std::string_view utf8, std::size_t shown) { return ToUtf8(ShortText(FromUtf8(utf8), shown)); }

}  // namespace kavrel
