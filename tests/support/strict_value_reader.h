// A strict reader of value text, written from docs/value-conversions.md
// alone and independent of the engine's own readers: what a number, date or
// time text means, or that it means nothing. The value tests and the value
// fuzz target compare every setter with it.
#ifndef KAVREL_TESTS_STRICT_VALUE_READER_H
#define KAVREL_TESTS_STRICT_VALUE_READER_H

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrel::test::strict {

// What the reader needs of the format settings.
struct Formats {
  char16_t decimal = u'.';
  char16_t group = 0;       // 0: none
  char16_t dateSep = u'/';  // between day, month and year
  char16_t timeSep = u':';
  std::u16string order = u"mdy";  // the short date's order of day, month, year
};

// A number's text: an optional sign (a packed number's may follow the
// digits instead), digits (a float's grouped by three from the right with
// the group separator, or not at all), one decimal separator with digits on
// at least one side of it, and for a float an exponent "E" or "e" with an
// optional sign and digits. Blanks, tabs and line breaks around it are no
// part of it.
struct Number {
  bool negative = false;
  std::string whole;     // no leading zeros
  std::string fraction;  // no trailing zeros
  int exponent = 0;      // where an exponent was written

  bool IsZero() const { return whole.empty() && fraction.empty(); }
  // "-1234.5e3" for from_chars.
  std::string Ascii() const {
    std::string s = negative ? "-" : "";
    s += whole.empty() ? "0" : whole;
    if (!fraction.empty()) s += "." + fraction;
    if (exponent != 0) s += "e" + std::to_string(exponent);
    return s;
  }
};

// Packed: a decimal number whose sign may also follow its digits ("12.5-").
enum class Form { Whole, Decimal, Packed, Float };

inline bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
inline bool IsDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }

inline std::u16string_view Trimmed(std::u16string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// Blanks, tabs and line breaks only: the text of a value's initial value.
inline bool IsEmpty(std::u16string_view t) { return Trimmed(t).empty(); }

inline std::optional<Number> ReadNumber(std::u16string_view text, const Formats& f, Form form) {
  std::u16string_view t = Trimmed(text);
  Number n;
  std::size_t i = 0;
  const bool leadingSign = i < t.size() && (t[i] == u'+' || t[i] == u'-');
  if (leadingSign) n.negative = t[i++] == u'-';
  // Whole part: runs of digits between group separators.
  std::string whole;
  std::size_t run = 0, groups = 0;
  bool firstRun = true;
  for (; i < t.size(); ++i) {
    if (IsDigitChar(t[i])) {
      whole += static_cast<char>(t[i]);
      ++run;
    } else if (form == Form::Float && f.group != 0 && t[i] == f.group) {
      if (run == 0 || (firstRun && run > 3) || (!firstRun && run != 3)) return std::nullopt;
      firstRun = false;
      run = 0;
      ++groups;
    } else {
      break;
    }
  }
  if (groups > 0 && run != 3) return std::nullopt;
  std::string fraction;
  bool separator = false;
  // A packed number also takes SAP's own point for its decimal point.
  if (form != Form::Whole && i < t.size() && (t[i] == f.decimal || (form == Form::Packed && t[i] == u'.'))) {
    separator = true;
    for (++i; i < t.size() && IsDigitChar(t[i]); ++i) fraction += static_cast<char>(t[i]);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (separator && groups > 0 && whole.empty()) return std::nullopt;
  if (form == Form::Float && i < t.size() && (t[i] == u'E' || t[i] == u'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negativeExponent = t[i++] == u'-';
    std::string digits;
    for (; i < t.size() && IsDigitChar(t[i]); ++i) digits += static_cast<char>(t[i]);
    if (digits.empty()) return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    n.exponent = digits.size() > 6 ? 999999 : std::stoi(digits);
    if (negativeExponent) n.exponent = -n.exponent;
  }
  if (form == Form::Packed && !leadingSign && i + 1 == t.size() && (t[i] == u'+' || t[i] == u'-'))
    n.negative = t[i++] == u'-';
  if (i != t.size()) return std::nullopt;
  const std::size_t lead = whole.find_first_not_of('0');
  n.whole = lead == std::string::npos ? "" : whole.substr(lead);
  const std::size_t tail = fraction.find_last_not_of('0');
  n.fraction = tail == std::string::npos ? "" : fraction.substr(0, tail + 1);
  return n;
}

// A whole number that fits [low, high].
inline std::optional<std::int64_t> ReadInteger(std::u16string_view text, const Formats& f, std::int64_t low,
                                               std::int64_t high) {
  const auto n = ReadNumber(text, f, Form::Whole);
  if (!n || n->whole.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : n->whole) v = v * 10 + (c - '0');
  if (n->negative) v = -v;
  if (v < low || v > high) return std::nullopt;
  return v;
}

// A finite double, the one nearest the text.
inline std::optional<double> ReadFloat(std::u16string_view text, const Formats& f) {
  const auto n = ReadNumber(text, f, Form::Float);
  if (!n) return std::nullopt;
  if (n->IsZero()) return n->negative ? -0.0 : 0.0;
  const std::string ascii = n->Ascii();
  double v = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return v;
}

// A packed number of `digits` digits (its sign before the digits or after
// them) with `decimals` decimals: the exact
// decimal text with a point ("-12.5", "0"), or nothing when the text is no
// number or needs more digits than the field has before its decimals.
// Decimals beyond the field's are rounded by the conversion; the reader
// gives the value only where there are none (rounded tells).
inline std::optional<std::string> ReadPacked(std::u16string_view text, const Formats& f, int digits, int decimals,
                                             bool& rounded) {
  const auto n = ReadNumber(text, f, Form::Packed);
  if (!n) return std::nullopt;
  if (static_cast<int>(n->whole.size()) > digits - decimals) return std::nullopt;
  rounded = static_cast<int>(n->fraction.size()) > decimals;
  std::string s = (n->negative && !n->IsZero()) ? "-" : "";
  s += n->whole.empty() ? "0" : n->whole;
  if (!n->fraction.empty()) s += "." + n->fraction;
  return s;
}

struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
};
struct Time {
  int hour = 0, minute = 0, second = 0;
  bool operator==(const Time&) const = default;
};

namespace detail {

inline int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// Digits at t[i]: at least min, at most max of them.
inline bool Digits(std::u16string_view t, std::size_t& i, int min, int max, int& value, int& count) {
  value = 0;
  count = 0;
  while (i < t.size() && IsDigitChar(t[i]) && count < max + 1) {
    value = value * 10 + (t[i++] - u'0');
    ++count;
  }
  return count >= min && count <= max;
}

inline bool Valid(const Date& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysIn(d.year, d.month);
}

// Hours, minutes and optional seconds separated by sep, from t[i] to the end.
inline std::optional<Time> ReadTimeAt(std::u16string_view t, std::size_t i, char16_t sep) {
  Time r;
  int count = 0;
  if (!Digits(t, i, 1, 2, r.hour, count)) return std::nullopt;
  if (i >= t.size() || t[i++] != sep) return std::nullopt;
  if (!Digits(t, i, 2, 2, r.minute, count)) return std::nullopt;
  if (i < t.size()) {
    if (t[i++] != sep || !Digits(t, i, 2, 2, r.second, count)) return std::nullopt;
  }
  if (i != t.size() || r.hour > 23 || r.minute > 59 || r.second > 59) return std::nullopt;
  return r;
}

}  // namespace detail

// A time of day: hours, minutes and optional seconds with the locale's time
// separator, or in ISO 8601 ("13:05:09", "13:05").
inline std::optional<Time> ReadTime(std::u16string_view text, const Formats& f) {
  const std::u16string_view t = Trimmed(text);
  if (auto r = detail::ReadTimeAt(t, 0, f.timeSep)) return r;
  return detail::ReadTimeAt(t, 0, u':');
}

// A date, and the time of day where a date and time was written: the short
// date in its order with its separator, or ISO 8601 YYYY-MM-DD; a time may
// follow after blanks and tabs (or a "T" after an ISO date). Years have four
// digits, or two (1950 to 2049).
inline std::optional<Date> ReadDate(std::u16string_view text, const Formats& f, std::optional<Time>* time = nullptr) {
  const std::u16string_view t = Trimmed(text);
  Date d;
  std::size_t i = 0;
  int value = 0, count = 0;
  bool iso = false;
  if (t.size() >= 5 && detail::Digits(t, i, 4, 4, value, count) && i < t.size() && t[i] == u'-') {
    iso = true;
    d.year = value;
    ++i;
    if (!detail::Digits(t, i, 2, 2, d.month, count) || i >= t.size() || t[i++] != u'-' ||
        !detail::Digits(t, i, 2, 2, d.day, count))
      return std::nullopt;
  } else {
    i = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      if (k > 0 && (i >= t.size() || t[i++] != f.dateSep)) return std::nullopt;
      const char16_t part = f.order[k];
      if (part == u'y') {
        if (!detail::Digits(t, i, 2, 4, value, count) || count == 3) return std::nullopt;
        d.year = count == 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
      } else if (!detail::Digits(t, i, 1, 2, part == u'd' ? d.day : d.month, count)) {
        return std::nullopt;
      }
    }
  }
  if (!detail::Valid(d)) return std::nullopt;
  if (time != nullptr) time->reset();
  if (i == t.size()) return d;
  if (iso && t[i] == u'T') {
    ++i;
  } else {
    if (t[i] != u' ' && t[i] != u'\t') return std::nullopt;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  }
  std::optional<Time> clock = detail::ReadTimeAt(t, i, f.timeSep);
  if (!clock) clock = detail::ReadTimeAt(t, i, u':');
  if (!clock) return std::nullopt;
  if (time != nullptr) *time = clock;
  return d;
}

}  // namespace kavrel::test::strict

#endif  // KAVREL_TESTS_STRICT_VALUE_READER_H
