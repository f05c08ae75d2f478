// A strict reader of value text, written from docs/value-conversions.md
// alone and independent of the engine's own readers: what a number, date or
// time text means, or that it means nothing. The value tests and the value
// fuzz target compare every setter with it.
#ifndef KAVREL_TESTS_STRICT_VALUE_READER_H
#define KAVREL_TESTS_STRICT_VALUE_READER_H

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::test::strict {

// What the reader needs of the format settings.
struct Formats {
  char16_t decimal = u'.';
  char16_t group = 0;       // 0: none
  char16_t dateSep = u'/';  // between day, month and year
  char16_t timeSep = u':';
  std::u16string order = u"mdy";  // the short date's order of day, month, year
  // The text around the fields where a separator is more than one
  // character or a field has a unit ("2024年02月29日"): before the first
  // field, between the first and second, the second and third, after the
  // third; empty arrays: dateSep and timeSep alone.
  std::array<std::u16string, 4> dateLiterals{};
  std::array<std::u16string, 4> timeLiterals{};
  // The locale's short date or long time is ISO 8601's or stands in for one
  // the formats cannot write: ISO 8601 alone, strictly.
  bool isoDateOnly = false;
  bool isoTimeOnly = false;
};

// A program's number text: an optional sign (a packed number's may follow
// the digits instead), plain digits, never grouped, one decimal separator
// (for a float or a packed number the locale's or SAP's point) with digits
// on at least one side of it, and for a float an exponent "E" or "e" with
// an optional sign and digits. Blanks, tabs and line breaks around it are
// no part of it. Text a person types may also group the whole part by
// three from the right with the group separator (ReadTypedNumber).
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

inline std::optional<Number> ReadNumber(std::u16string_view text, const Formats& f, Form form, bool grouped = false) {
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
    } else if (grouped && f.group != 0 && t[i] == f.group) {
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
  // A program's float or packed number also takes SAP's own point for its
  // decimal point; typed text grouped by the point does not.
  const bool point = !grouped && (form == Form::Packed || form == Form::Float);
  if (form != Form::Whole && i < t.size() && (t[i] == f.decimal || (point && t[i] == u'.'))) {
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

// Text a person types: the numbers it reads as, once each (a program's
// reading, then the one with the whole part grouped by the locale).
inline std::vector<Number> ReadTypedNumber(std::u16string_view text, const Formats& f, Form form) {
  std::vector<Number> readings;
  if (auto n = ReadNumber(text, f, form)) readings.push_back(*n);
  if (f.group != 0) {
    auto g = ReadNumber(text, f, form, true);
    if (g && (readings.empty() || g->negative != readings[0].negative || g->whole != readings[0].whole ||
              g->fraction != readings[0].fraction || g->exponent != readings[0].exponent))
      readings.push_back(*g);
  }
  return readings;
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

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

inline std::u16string EndsTrimmed(std::u16string l, bool front, bool back) {
  while (back && !l.empty() && IsSpace(l.back())) l.pop_back();
  while (front && !l.empty() && IsSpace(l.front())) l.erase(0, 1);
  return l;
}

inline bool Literal(std::u16string_view t, std::size_t& i, const std::u16string& l) {
  if (t.substr(i, l.size()) != l) return false;
  i += l.size();
  return true;
}

// ISO 8601 HH:MM:SS or HH:MM, each part of two digits, from t[i] to the end.
inline std::optional<Time> ReadIsoTimeAt(std::u16string_view t, std::size_t i) {
  Time r;
  int count = 0;
  if (!Digits(t, i, 2, 2, r.hour, count) || !Literal(t, i, u":") || !Digits(t, i, 2, 2, r.minute, count))
    return std::nullopt;
  if (i < t.size() && (!Literal(t, i, u":") || !Digits(t, i, 2, 2, r.second, count))) return std::nullopt;
  if (i != t.size() || r.hour > 23 || r.minute > 59 || r.second > 59) return std::nullopt;
  return r;
}

// The locale's time from t[i] to the end: its literals around hours of
// one or two digits, minutes and seconds of two; without seconds, the
// seconds' unit goes with them where each field has a unit of its own.
inline std::optional<Time> ReadLocaleTimeAt(std::u16string_view t, std::size_t i, const Formats& f) {
  std::array<std::u16string, 4> l = f.timeLiterals;
  if (l[1].empty()) l = {u"", std::u16string(1, f.timeSep), std::u16string(1, f.timeSep), u""};
  const std::u16string head = EndsTrimmed(l[0], true, false);
  const auto read = [&](bool seconds) -> std::optional<Time> {
    std::size_t at = i;
    Time r;
    int count = 0;
    if (!Literal(t, at, head) || !Digits(t, at, 1, 2, r.hour, count) || !Literal(t, at, l[1]) ||
        !Digits(t, at, 2, 2, r.minute, count))
      return std::nullopt;
    if (seconds) {
      if (!Literal(t, at, l[2]) || !Digits(t, at, 2, 2, r.second, count) || !Literal(t, at, EndsTrimmed(l[3], false, true)))
        return std::nullopt;
    } else {
      const bool units = !l[3].empty() && l[2] != l[1];
      if (!Literal(t, at, EndsTrimmed(units ? l[2] : l[3], false, true))) return std::nullopt;
    }
    if (at != t.size() || r.hour > 23 || r.minute > 59 || r.second > 59) return std::nullopt;
    return r;
  };
  if (auto r = read(true)) return r;
  return read(false);
}

inline std::optional<Time> ReadTimeAt(std::u16string_view t, std::size_t i, const Formats& f) {
  if (!f.isoTimeOnly) {
    if (auto r = ReadLocaleTimeAt(t, i, f)) return r;
  }
  return ReadIsoTimeAt(t, i);
}

// The date at the start of t, by ISO 8601 or by the locale's short date;
// i is where it ends.
inline std::optional<Date> ReadDateStart(std::u16string_view t, std::size_t& i, const Formats& f, bool iso) {
  Date d;
  int value = 0, count = 0;
  i = 0;
  if (iso) {
    if (Digits(t, i, 4, 4, d.year, count) && Literal(t, i, u"-") && Digits(t, i, 2, 2, d.month, count) &&
        Literal(t, i, u"-") && Digits(t, i, 2, 2, d.day, count) && Valid(d))
      return d;
    return std::nullopt;
  }
  if (f.isoDateOnly) return std::nullopt;
  std::array<std::u16string, 4> l = f.dateLiterals;
  if (l[1].empty()) l = {u"", std::u16string(1, f.dateSep), std::u16string(1, f.dateSep), u""};
  l[0] = EndsTrimmed(l[0], true, false);
  l[3] = EndsTrimmed(l[3], false, true);
  if (!Literal(t, i, l[0])) return std::nullopt;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0 && !Literal(t, i, l[k])) return std::nullopt;
    const char16_t part = f.order[k];
    if (part == u'y') {
      if (!Digits(t, i, 2, 4, value, count) || count == 3) return std::nullopt;
      d.year = count == 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
    } else if (!Digits(t, i, 1, 2, part == u'd' ? d.day : d.month, count)) {
      return std::nullopt;
    }
  }
  if (!Literal(t, i, l[3]) || !Valid(d)) return std::nullopt;
  return d;
}

}  // namespace detail

// A time of day: the locale's long time, with or without its seconds, or
// ISO 8601 ("13:05:09", "13:05").
inline std::optional<Time> ReadTime(std::u16string_view text, const Formats& f) {
  return detail::ReadTimeAt(Trimmed(text), 0, f);
}

// A date, and the time of day where a date and time was written: the short
// date in its order with its separators, or ISO 8601 YYYY-MM-DD; a time may
// follow after blanks and tabs (or a "T" after an ISO date). Years have four
// digits, or two (1950 to 2049).
inline std::optional<Date> ReadDate(std::u16string_view text, const Formats& f, std::optional<Time>* time = nullptr) {
  const std::u16string_view t = Trimmed(text);
  // ISO 8601 first, then the locale's own.
  for (const bool iso : {true, false}) {
    std::size_t i = 0;
    const std::optional<Date> d = detail::ReadDateStart(t, i, f, iso);
    if (!d) continue;
    if (time != nullptr) time->reset();
    if (i == t.size()) return d;
    if (iso && t[i] == u'T') {
      ++i;
    } else {
      if (!detail::IsBlank(t[i])) continue;
      while (i < t.size() && detail::IsBlank(t[i])) ++i;
    }
    std::optional<Time> clock = detail::ReadTimeAt(t, i, f);
    if (!clock) continue;
    if (time != nullptr) *time = clock;
    return d;
  }
  return std::nullopt;
}

}  // namespace kavrel::test::strict

#endif  // KAVREL_TESTS_STRICT_VALUE_READER_H
