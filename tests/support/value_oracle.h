// The value tests' and the value fuzz target's comparison of a setter with
// the strict reader (strict_value_reader.h): what a text written into a type
// must give, and what a value holds, each as one comparable line.
#ifndef KAVREL_TESTS_VALUE_ORACLE_H
#define KAVREL_TESTS_VALUE_ORACLE_H

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/platform/text.h"
#include "kavrel/platform/variant.h"
#include "kavrel/types/data_types.h"
#include "oracle_locale.h"
#include "strict_value_reader.h"

namespace kavrel::test::oracle {

// The reader's formats: the process's locale as the oracle reads it
// itself (oracle_locale.h), never the library's reading of it.
inline strict::Formats ReaderFormats() { return oracle_locale::CurrentLocaleFormats(); }

// The day number of a date, 1899-12-30 being day 0, by the oracle's own
// arithmetic (the Julian day number of the proleptic Gregorian calendar,
// Fliegel and Van Flandern's formula), not the engine's.
inline double DayNumber(int year, int month, int day) {
  const long long y = year, m = month, d = day;
  const long long a = (m - 14) / 12;
  const long long julian =
      (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 - (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
  return static_cast<double>(julian - 2415019);  // 1899-12-30 is Julian day 2415019
}

struct TypeCase {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t characters;  // C, N: characters; P: bytes; X: bytes
  std::int32_t decimals;
};

inline bool IsChars(TKavrelDataTypeQM t) { return t == dtCharQM || t == dtNumQM; }

// The data size of a value of the type, in bytes (0: the type's own).
inline std::uint32_t SizeOf(const TypeCase& c) {
  switch (c.type) {
    case dtFloatQM: return 8;
    case dtIntQM: return 4;
    case dtInt2QM: return 2;
    case dtInt1QM: return 1;
    case dtDateQM: return 8 * KAVREL_SAP_UC_SIZE;
    case dtTimeQM: return 6 * KAVREL_SAP_UC_SIZE;
    default: return IsChars(c.type) ? c.characters * KAVREL_SAP_UC_SIZE : c.characters;
  }
}

inline std::string HexOf(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// What the value is, bit for bit where the type holds a number.
template <class V>
std::string Identity(V& v, TKavrelDataTypeQM type) {
  std::ostringstream s;
  s << (v.IsNull() ? "null " : "");
  switch (type) {
    case dtFloatQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsDouble()); break;
    case dtDateQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsDate()); break;
    case dtTimeQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsTime()); break;
    case dtIntQM: case dtInt2QM: case dtInt1QM: s << v.AsInteger(); break;
    case dtByteQM: case dtXStringQM: s << HexOf(v.AsBytes()); break;
    default: s << ToUtf8(v.AsString()); break;
  }
  return s.str();
}

// Whether the text holds a surrogate that is not half of a pair (a lone
// high or low one, a pair in reverse order): no valid UTF-16 text.
inline bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch < 0xD800 || ch > 0xDFFF) continue;
    if (ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

// Whether a character value holds each character of the text: every one
// in the 16-bit engine; in the 8-bit engine those of code page 1252.
inline bool InCharSet(std::u16string_view text) {
  if (KAVREL_SAP_UC_SIZE == 2) return true;
  static const std::u16string_view high = u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
  for (const char16_t ch : text) {
    if (ch >= 0x80 && ch < 0xA0) return false;
    if (ch > 0xFF && high.find(ch) == std::u16string_view::npos) return false;
  }
  return true;
}

// What the reader gives for a text written into a type, as Identity shows it,
// or nothing when the text must be refused. rounded: the packed value was
// rounded, so only its acceptance is compared.
inline std::optional<std::string> Expected(const TypeCase& c, std::u16string_view text, const strict::Formats& f,
                                    bool& rounded) {
  rounded = false;
  // Text that is no valid UTF-16 is refused by every type.
  if (HasLoneSurrogate(text)) return std::nullopt;
  const bool empty = strict::IsEmpty(text);
  const auto bits = [](double x) {
    std::ostringstream s;
    s << (x == 0 ? "null " : "") << std::hex << std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x);
    return s.str();
  };
  switch (c.type) {
    case dtIntQM: case dtInt2QM: case dtInt1QM: {
      if (empty) return "null 0";
      const std::int64_t high = c.type == dtInt1QM ? 255 : c.type == dtInt2QM ? 32767 : 2147483647;
      const auto i = strict::ReadInteger(text, f, c.type == dtInt1QM ? 0 : -high - 1, high);
      if (!i) return std::nullopt;
      return (*i == 0 ? "null " : "") + std::to_string(*i);
    }
    case dtFloatQM: {
      if (empty) return bits(0);
      const auto x = strict::ReadFloat(text, f);
      if (!x || !std::isfinite(*x)) return std::nullopt;
      return bits(*x);
    }
    case dtBCDQM: {
      if (empty) return "null ";
      const auto p = strict::ReadPacked(text, f, static_cast<int>(2 * c.characters - 1), c.decimals, rounded);
      if (!p) return std::nullopt;
      if (*p == "0") return "null ";
      // The oracle's own text of the number: the exact decimal, without
      // trailing zeros, with the locale's separator.
      std::string shown = *p;
      if (f.decimal != u'.') {
        const auto dot = shown.find('.');
        if (dot != std::string::npos) shown.replace(dot, 1, ToUtf8(std::u16string(1, f.decimal)));
      }
      return shown;
    }
    case dtDateQM: {
      if (empty) return bits(0);
      const auto d = strict::ReadDate(text, f);
      if (!d) return std::nullopt;
      // Every day is a date, 1899-12-30 (day 0) too; only the blank date is
      // the initial value.
      const std::string day = bits(DayNumber(d->year, d->month, d->day));
      return day.starts_with("null ") ? day.substr(5) : day;
    }
    case dtTimeQM: {
      if (empty) return bits(0);
      std::optional<strict::Time> clock;
      auto t = strict::ReadTime(text, f);
      if (!t && strict::ReadDate(text, f, &clock) && clock) t = clock;
      if (!t) return std::nullopt;
      return bits((t->hour * 3600 + t->minute * 60 + t->second) / 86400.0);
    }
    case dtNumQM: {
      if (empty) return std::string(c.characters, '0');
      // Digits only: no sign, not even before zero.
      const std::u16string_view digits = strict::Trimmed(text);
      if (digits.front() == u'+' || digits.front() == u'-') return std::nullopt;
      const auto i = strict::ReadNumber(text, f, strict::Form::Whole);
      if (!i || i->whole.size() > c.characters) return std::nullopt;
      return std::string(c.characters - i->whole.size(), '0') + i->whole;
    }
    case dtCharQM: {
      // As given, its trailing blanks dropped; each character one place.
      if (text.size() > c.characters || !InCharSet(text)) return std::nullopt;
      std::u16string kept(text);
      kept.erase(kept.find_last_not_of(u' ') + 1);
      return kept.empty() ? "null " : ToUtf8(kept);
    }
    case dtStringQM: case dtXMLDataQM:
      if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
      return text.empty() ? "null " : ToUtf8(text);
    case dtByteQM: case dtXStringQM:
      // The text's character units: only whether it is taken is compared.
      rounded = true;
      if (!InCharSet(text) || (c.type == dtByteQM && text.size() * KAVREL_SAP_UC_SIZE > c.characters))
        return std::nullopt;
      return "";
    default:
      return std::nullopt;
  }
}

// The identity the table compares: as Identity, the blank date as null.
template <class V>
std::string Taken(V& v, TKavrelDataTypeQM type) {
  if (type == dtBCDQM) return v.IsNull() ? "null " : ToUtf8(v.AsString());
  if (type == dtFloatQM || type == dtDateQM || type == dtTimeQM) {
    const double x = type == dtFloatQM ? v.AsDouble() : type == dtDateQM ? v.AsDate() : v.AsTime();
    std::ostringstream s;
    s << (v.IsNull() ? "null " : "") << std::hex << std::bit_cast<std::uint64_t>(x);
    return s.str();
  }
  return Identity(v, type);
}

// A value of the type that is not its initial one, as text every locale
// reads: a refusal that resets the value shows against it.
inline const char16_t* StartText(const TypeCase& c) {
  switch (c.type) {
    case dtDateQM: return u"2001-02-03";
    case dtTimeQM: return u"01:02:03";
    case dtCharQM: case dtStringQM: return u"start";
    default: return u"7";
  }
}

// Sets the starting value; its identity, or a line saying that it did not
// take.
template <class V>
std::string Start(V& v, const TypeCase& c, std::optional<std::string>& failure) {
  v.SetAsString(u"");
  const std::string initial = Taken(v, c.type);
  v.SetAsString(StartText(c));
  const std::string before = Taken(v, c.type);
  if (before == initial) failure = c.name + std::string(": the starting value is the initial one, ") + before;
  return before;
}

// The UTF-8 form of U+FFFD: a refusal of text that is no valid text never
// shows it in place of what it names.
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One text written by `write` (SetAsString unless told), compared with the
// reader: the difference as a line, or nothing. The value is first set to a
// known one other than the initial one, which a refused text must leave in
// place. expected: what the text must give (nothing: refused); named: what
// a refusal must name.
template <class V, class Write>
std::optional<std::string> CheckWrite(V& v, const TypeCase& c, const std::string& shown,
                                      const std::optional<std::string>& expected, bool rounded, Write write,
                                      const char* named = nullptr) {
  std::optional<std::string> failure;
  const std::string before = Start(v, c, failure);
  if (failure) return failure;
  bool accepted = true;
  std::string why;
  try {
    write();
  } catch (const std::exception& e) {
    accepted = false;
    why = e.what();
  }
  const std::string now = Taken(v, c.type);
  if (accepted && !expected) return shown + ": taken as " + now + ", the reader refuses it";
  if (!accepted && expected) return shown + ": refused (" + why + "), the reader gives " + *expected;
  if (accepted && !rounded && now != *expected) return shown + ": holds " + now + ", the reader gives " + *expected;
  if (!accepted && now != before) return shown + ": refused but the value changed from " + before + " to " + now;
  if (!accepted && named != nullptr && (why.find(named) == std::string::npos || why.find(kReplacementUtf8) != std::string::npos))
    return shown + ": refused as '" + why + "', which does not name " + named + " alone";
  return std::nullopt;
}

// A text as a difference shows it: control characters and surrogates
// escaped, so that the whole text shows.
inline std::string Printable(std::u16string_view text) {
  std::string out;
  for (const char16_t ch : text) {
    if (ch < 0x20 || ch == 0x7F || (ch >= 0xD800 && ch <= 0xDFFF)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, ch < 0x100 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(ch));
      out += escape;
    } else {
      out += ToUtf8(std::u16string(1, ch));
    }
  }
  return out;
}

// One text written through SetAsString, compared with the reader.
template <class V>
std::optional<std::string> CheckText(V& v, const TypeCase& c, const std::u16string& text, const strict::Formats& f) {
  bool rounded = false;
  const auto expected = Expected(c, text, f, rounded);
  return CheckWrite(v, c, c.name + std::string(" '") + Printable(text) + "'", expected, rounded,
                    [&] { v.SetAsString(text); });
}

// --- text that is no valid text ---------------------------------------------

// Rows every text type and every path runs: text that is no valid UTF-16
// (refused, naming the code unit and its place), U+FFFD itself (a
// character like any other), and bytes given as text that are no valid
// UTF-8 (refused, naming the byte and its place).
struct UnsoundText {
  const char* name;
  std::u16string text;  // given as text
  std::string bytes;    // given as bytes claiming to be UTF-8 (empty: a text row)
  const char* named;    // what the refusal names; nullptr: valid, judged by Expected
};

inline const std::vector<UnsoundText>& UnsoundTexts() {
  static const std::vector<UnsoundText> rows = {
      {"lone high surrogate", u"1\xD800" u"2", "", "U+D800 at character 2"},
      {"lone low surrogate", u"1\xDC00" u"2", "", "U+DC00 at character 2"},
      {"high surrogate at the end", u"12\xDBFF", "", "U+DBFF at character 3"},
      {"reversed pair", u"1\xDC00\xD800" u"2", "", "U+DC00 at character 2"},
      {"U+FFFD", u"1\xFFFD" u"2", "", nullptr},
      {"a pair", u"1\xD83D\xDE00", "", nullptr},
      {"byte FF", u"", "1\xFF" "2", "0xFF at byte 2"},
      {"sequence cut short", u"", "12\xE2\x82", "0xE2 at byte 3"},
      {"encoded surrogate", u"", "1\xED\xA0\x80", "0xED at byte 2"},
  };
  return rows;
}

// The text types and the others whose text may hold any character: each
// takes the rows through every setter of text.
inline const std::vector<TypeCase>& TextTypes() {
  static const std::vector<TypeCase> types = {
      {"CHAR10", dtCharQM, 10, 0}, {"NUMC6", dtNumQM, 6, 0},   {"STRING", dtStringQM, 0, 0},
      {"XMLDATA", dtXMLDataQM, 0, 0}, {"DATE", dtDateQM, 0, 0}, {"TIME", dtTimeQM, 0, 0},
      {"RAW10", dtByteQM, 10, 0},  {"XSTRING", dtXStringQM, 0, 0}, {"INT4", dtIntQM, 0, 0},
      {"P(8,3)", dtBCDQM, 8, 3},   {"FLOAT", dtFloatQM, 0, 0},
  };
  return types;
}

// One row through a writer: a text row as text, a bytes row as its bytes
// (refused where they are no UTF-8, else as the text they are).
template <class V, class Write>
std::optional<std::string> CheckUnsound(V& v, const TypeCase& c, const UnsoundText& row, const strict::Formats& f,
                                        const char* setter, Write write) {
  bool rounded = false;
  std::optional<std::string> expected;
  if (row.named == nullptr) expected = Expected(c, row.text, f, rounded);
  const std::string shown = c.name + std::string(" ") + setter + " of the " + row.name;
  return CheckWrite(v, c, shown, expected, rounded, write, row.named);
}

// --- numbers into the setters --------------------------------------------------

// A number handed to a typed setter, directly or as a variant of the
// setter's kind.
struct NumberInput {
  // Number is the unsigned SetAsNumber of a parameter and of the value
  // adapter; SignedNumber the signed one of a field (the adapter's SetAsInt64).
  enum Setter { Integer, Number, Double, BCD, Date, Time, SignedNumber } setter = Integer;
  std::int64_t i = 0;   // Integer (32 bits), BCD (ten-thousandths), SignedNumber
  std::uint64_t u = 0;  // Number
  double x = 0;         // Double, Date, Time
  bool variant = false;

  std::string Shown() const {
    static const char* names[] = {"Integer", "Number", "Double", "BCD", "Date", "Time", "Number"};
    std::ostringstream s;
    s << (variant ? "SetAsVariant of " : "SetAs") << names[setter] << "(";
    if (setter == Number) s << u;
    else if (setter == Integer || setter == BCD || setter == SignedNumber)
      s << i << (setter == BCD ? " / 10000" : setter == SignedNumber ? " signed" : "");
    else s << std::hexfloat << x;
    return s.str() + ")";
  }

  template <class V>
  void WriteInto(V& v) const {
    if (variant) {
      switch (setter) {
        case Integer: v.SetAsVariant(Variant(static_cast<std::int32_t>(i))); break;
        case Number: v.SetAsVariant(Variant(u)); break;
        case Double: v.SetAsVariant(Variant(x)); break;
        case BCD: v.SetAsVariant(Variant::FromCurrency(i)); break;
        case Date: case Time: v.SetAsVariant(Variant::FromDateTime(x)); break;
        case SignedNumber: v.SetAsVariant(Variant(i)); break;
      }
      return;
    }
    switch (setter) {
      case Integer: v.SetAsInteger(static_cast<std::int32_t>(i)); break;
      case Number: v.SetAsNumber(u); break;
      case Double: v.SetAsDouble(x); break;
      case BCD: v.SetAsBCD(i); break;
      case Date: v.SetAsDate(x); break;
      case Time: v.SetAsTime(x); break;
      case SignedNumber:
        if constexpr (requires { v.SetAsSignedNumber(i); }) v.SetAsSignedNumber(i);
        else v.SetAsInt64(i);
        break;
    }
  }
};

// The exact decimal value of the input, as the strict reader's Number; a
// double's is its shortest text that reads back as it. Nothing for
// infinities and NaN.
inline std::optional<strict::Number> ExactOf(const NumberInput& n) {
  const auto digits = [](auto magnitude) {
    std::string d;
    for (; magnitude != 0; magnitude /= 10) d.insert(d.begin(), static_cast<char>('0' + magnitude % 10));
    return d;
  };
  strict::Number r;
  switch (n.setter) {
    case NumberInput::Integer:
    case NumberInput::SignedNumber:
      r.negative = n.i < 0;
      r.whole = digits(n.i < 0 ? 0 - static_cast<std::uint64_t>(n.i) : static_cast<std::uint64_t>(n.i));
      return r;
    case NumberInput::Number:
      r.whole = digits(n.u);
      return r;
    case NumberInput::BCD: {
      r.negative = n.i < 0;
      std::string all = digits(n.i < 0 ? 0 - static_cast<std::uint64_t>(n.i) : static_cast<std::uint64_t>(n.i));
      all.insert(0, 5 - std::min<std::size_t>(all.size(), 5), '0');
      r.whole = all.substr(0, all.size() - 4);
      r.fraction = all.substr(all.size() - 4);
      break;
    }
    default: {
      if (!std::isfinite(n.x)) return std::nullopt;
      if (std::fabs(n.x) >= 0x1p53) {
        // A whole number beyond the doubles' exact integers: its shortest
        // text ends in zeros that stand for digits it holds; a type with room
        // for them takes them all.
        char whole[400];
        const auto end = std::to_chars(whole, whole + sizeof whole, std::fabs(n.x), std::chars_format::fixed, 0).ptr;
        r.negative = n.x < 0;
        r.whole.assign(whole, end);
        break;
      }
      char buffer[40];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, n.x, std::chars_format::scientific).ptr;
      std::string_view t(buffer, static_cast<std::size_t>(end - buffer));
      r.negative = t.front() == '-';
      if (r.negative) t.remove_prefix(1);
      const std::size_t e = t.find('e');
      std::string mantissa;
      for (char c : t.substr(0, e)) if (c != '.') mantissa += c;
      int exponent = 0;
      std::string_view et = t.substr(e + 1);
      if (et.front() == '+') et.remove_prefix(1);
      std::from_chars(et.data(), et.data() + et.size(), exponent);
      // mantissa is d.ddd: the point goes exponent + 1 digits in.
      const int point = exponent + 1;
      if (point <= 0) {
        r.fraction = std::string(static_cast<std::size_t>(-point), '0') + mantissa;
      } else if (static_cast<std::size_t>(point) >= mantissa.size()) {
        r.whole = mantissa + std::string(static_cast<std::size_t>(point) - mantissa.size(), '0');
      } else {
        r.whole = mantissa.substr(0, static_cast<std::size_t>(point));
        r.fraction = mantissa.substr(static_cast<std::size_t>(point));
      }
      break;
    }
  }
  const std::size_t lead = r.whole.find_first_not_of('0');
  r.whole = lead == std::string::npos ? "" : r.whole.substr(lead);
  const std::size_t tail = r.fraction.find_last_not_of('0');
  r.fraction = tail == std::string::npos ? "" : r.fraction.substr(0, tail + 1);
  return r;
}

// The number rounded to a whole one, halves to the even neighbour.
inline strict::Number RoundedWhole(strict::Number n) {
  if (n.fraction.empty()) return n;
  const bool up = n.fraction > "5" || (n.fraction == "5" && !n.whole.empty() && (n.whole.back() - '0') % 2 == 1);
  n.fraction.clear();
  if (up) {
    std::string& w = n.whole;
    int k = static_cast<int>(w.size()) - 1;
    for (; k >= 0 && w[static_cast<std::size_t>(k)] == '9'; --k) w[static_cast<std::size_t>(k)] = '0';
    if (k < 0) w.insert(w.begin(), '1');
    else ++w[static_cast<std::size_t>(k)];
  }
  return n;
}

// Plain decimal text with the decimal separator: the form the text oracle
// reads.
inline std::u16string PlainText(const strict::Number& n, const strict::Formats& f) {
  std::string s = n.negative ? "-" : "";
  s += n.whole.empty() ? "0" : n.whole;
  std::u16string t(s.begin(), s.end());
  if (!n.fraction.empty()) t += f.decimal + std::u16string(n.fraction.begin(), n.fraction.end());
  return t;
}

// What a number written into a type must give, as Taken shows it, or nothing
// when the type cannot hold it; judged by what the type can hold: integers
// and NUMC take it rounded half to even and within their range, a FLOAT the
// double nearest it, a packed number its digits (decimals beyond its own
// rounded), a DATE its day and a TIME its time of day. rounded: only
// whether it is taken is compared, or nothing at all (judged false).
inline std::optional<std::string> ExpectedNumber(const TypeCase& c, const NumberInput& in, const strict::Formats& f,
                                                 bool& rounded, bool& judged) {
  rounded = false;
  judged = true;
  const auto exact = ExactOf(in);
  if (!exact) return std::nullopt;
  switch (c.type) {
    case dtIntQM: case dtInt2QM: case dtInt1QM: case dtNumQM: {
      strict::Number whole = RoundedWhole(*exact);
      if (whole.IsZero()) whole.negative = false;
      return Expected(c, PlainText(whole, f), f, rounded);
    }
    case dtFloatQM: {
      if (in.setter == NumberInput::Double || in.setter == NumberInput::Date || in.setter == NumberInput::Time) {
        std::ostringstream s;
        s << (in.x == 0 ? "null " : "") << std::hex << std::bit_cast<std::uint64_t>(in.x == 0 ? 0.0 : in.x);
        return s.str();
      }
      auto e = Expected(c, PlainText(*exact, f), f, rounded);
      // A currency beyond 2^53 ten-thousandths is a double before it is
      // divided: within a unit of the last place.
      if (in.setter == NumberInput::BCD && (in.i > (std::int64_t{1} << 53) || in.i < -(std::int64_t{1} << 53)))
        rounded = true;
      return e;
    }
    case dtBCDQM: {
      bool over = false;
      auto e = Expected(c, PlainText(*exact, f), f, over);
      if (over) {
        // Rounding may carry into one more digit where the whole part is
        // all nines: not judged there.
        rounded = true;
        const int whole = static_cast<int>(2 * c.characters - 1) - c.decimals;
        if (static_cast<int>(exact->whole.size()) == whole && exact->whole.find_first_not_of('9') == std::string::npos)
          judged = false;
      }
      return e;
    }
    case dtDateQM: case dtTimeQM: {
      // Whole days and whole seconds only; anything else is not judged.
      const double days = in.setter == NumberInput::Integer || in.setter == NumberInput::SignedNumber
                              ? static_cast<double>(in.i)
                          : in.setter == NumberInput::Number ? static_cast<double>(in.u)
                          : in.setter == NumberInput::BCD    ? static_cast<double>(in.i) / 10000.0
                                                             : in.x;
      // The day is the whole part, the time of day the fraction, also
      // before 1899-12-30 (-1.25 is 29 December, 06:00).
      const double day = std::trunc(days);
      if (!(days >= -693593.0 && days < 2958466.0)) return std::nullopt;
      const double seconds = std::fabs(days - day) * 86400.0;
      if (seconds != std::round(seconds) || (c.type == dtDateQM && days != day)) judged = false;
      std::ostringstream s;
      // Every day is a date; midnight is the initial time.
      const double value = c.type == dtDateQM ? day : seconds / 86400.0;
      s << (c.type == dtTimeQM && value == 0 ? "null " : "") << std::hex
        << std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
      return s.str();
    }
    default:
      return std::nullopt;
  }
}

// One number written through its setter, compared as CheckText compares
// a text.
template <class V>
std::optional<std::string> CheckNumber(V& v, const TypeCase& c, const NumberInput& in, const strict::Formats& f) {
  std::optional<std::string> failure;
  const std::string before = Start(v, c, failure);
  if (failure) return failure;
  bool rounded = false, judged = true;
  const auto expected = ExpectedNumber(c, in, f, rounded, judged);
  if (!judged) return std::nullopt;
  bool accepted = true;
  std::string why;
  try {
    in.WriteInto(v);
  } catch (const std::exception& e) {
    accepted = false;
    why = e.what();
  }
  const std::string now = Taken(v, c.type);
  const std::string shown = c.name + std::string(" ") + in.Shown();
  if (accepted && !expected) return shown + ": taken as " + now + ", the type cannot hold it";
  if (!accepted && expected) return shown + ": refused (" + why + "), the type holds " + *expected;
  if (accepted && !rounded && now != *expected) return shown + ": holds " + now + ", expected " + *expected;
  if (!accepted && now != before) return shown + ": refused but the value changed from " + before + " to " + now;
  return std::nullopt;
}

}  // namespace kavrel::test::oracle

#endif  // KAVREL_TESTS_VALUE_ORACLE_H
