// The characters of a number's text, for the readers of numbers (internal).
#ifndef KAVREL_SRC_PLATFORM_NUMBER_CHARS_H
#define KAVREL_SRC_PLATFORM_NUMBER_CHARS_H

#include <string_view>

namespace kavrel::detail {

// Blanks, tabs and line breaks: what may stand around a number's text. Any
// other control character (U+0000 among them) makes the text no number.
inline bool IsNumberBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The text without the blanks, tabs and line breaks around it.
inline std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsNumberBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsNumberBlank(s.back())) s.remove_suffix(1);
  return s;
}

// An ASCII digit 0 to 9.
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_NUMBER_CHARS_H
