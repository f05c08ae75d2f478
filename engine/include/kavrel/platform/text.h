// UTF-16 text helpers shared by the whole engine.
//
// Engine text is UTF-16 (std::u16string). These helpers convert at the
// edges (file names, POSIX calls, exception what()) and format messages in
// the printf style the engine's message texts are written in.
#ifndef KAVREL_PLATFORM_TEXT_H
#define KAVREL_PLATFORM_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace kavrel {

// UTF-16 <-> UTF-8. Unpaired surrogates and invalid UTF-8 become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ASCII-only case folding for lookups that ignore case, as the engine's
// names (parameters, fields, tables, aliases) are compared.
std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);
bool SameText(std::u16string_view a, std::u16string_view b);

namespace detail {

std::u16string FormatUtf8(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Arguments of Format: UTF-16 text is converted to UTF-8 for %s, everything
// else passes through to printf unchanged.
template <class T>
auto FormatArg(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    return ToUtf8(std::u16string_view(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else {
    return value;
  }
}

template <class T>
auto PrintfValue(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.c_str();
  } else {
    return value;
  }
}

}  // namespace detail

// printf-style formatting of a UTF-16 format text. %s takes UTF-16 or UTF-8
// text; numbers use the ordinary printf conversions ("%.8X" for handles).
template <class... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
  const std::string fmt = ToUtf8(format);
  auto converted = std::make_tuple(detail::FormatArg(args)...);
  return std::apply(
      [&fmt](const auto&... values) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        return detail::FormatUtf8(fmt.c_str(), detail::PrintfValue(values)...);
#pragma GCC diagnostic pop
      },
      converted);
}

// Integer to decimal UTF-16 text.
std::u16string IntToStr(std::int64_t value);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_TEXT_H
