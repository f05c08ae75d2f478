// The characters of a number's text, for the readers of numbers (internal).
#ifndef KAVREL_SRC_PLATFORM_NUMBER_CHARS_H
#define KAVREL_SRC_PLATFORM_NUMBER_CHARS_H

#include <string_view>

namespace kavrel::detail {

// The text without the blanks and control characters around it.
inline std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// An ASCII digit 0 to 9.
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_NUMBER_CHARS_H
