// UTF-16 text helpers shared by the whole engine.
//
// Engine text is UTF-16 (std::u16string). These helpers convert at the
// edges (file names, POSIX calls, exception what()) and format messages in
// the printf style the engine's message texts are written in.
#ifndef KAVREL_PLATFORM_TEXT_H
#define KAVREL_PLATFORM_TEXT_H

#include <cstddef>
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

// The text on one line: its control characters (U+0000 to U+001F, U+007F
// to U+009F) as the escapes C and the shell's $'...' take: \t, \n, \r,
// \x1b for the other ones below U+0080 (DEL too), \u0085 for those above.
// kDoubled also doubles each backslash, so that the escaped text reads back
// as the text it was; messages leave them single (a registry key reads
// better so).
enum class Backslashes { kSingle, kDoubled };
std::u16string EscapedControls(std::u16string_view text, Backslashes backslashes = Backslashes::kSingle);

// A caller's name or value as a message quotes it, in single quotes, its
// control characters escaped (EscapedControls), so that the message stays on
// one line and a U+0000 does not end what() early. Up to
// `shown` characters (UTF-16 units) it is quoted whole; a longer text only
// by its first ones, then its length: 'ABC...' (1000000 characters). A
// surrogate pair is never split, so the quote stays valid text. Every
// message that quotes what a caller gave uses it, so that no message grows
// with the text it names. Names and values show kQuotedTextLength
// characters; file names and registry keys, which are read whole in
// practice, kQuotedPathLength.
inline constexpr std::size_t kQuotedTextLength = 40;
inline constexpr std::size_t kQuotedPathLength = 240;
// A whole message named in a trace line (an error raised, a handler's
// failure): room for the engine's longest, which names two files and says
// why; a handler's own longer text is shortened.
inline constexpr std::size_t kQuotedMessageLength = 2 * kQuotedPathLength;
std::u16string QuotedText(std::u16string_view text, std::size_t shown = kQuotedTextLength);
// The same for UTF-8 text (file names, program arguments), in UTF-8; a
// sequence is never split, and the length counts characters as above.
std::string QuotedText(std::string_view utf8, std::size_t shown = kQuotedTextLength);
// For a message that names a caller's text without quotes: a short text
// as it is (its control characters escaped), a longer one as QuotedText
// gives it.
std::u16string ShortText(std::u16string_view text, std::size_t shown = kQuotedTextLength);
std::string ShortText(std::string_view utf8, std::size_t shown = kQuotedTextLength);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_TEXT_H
