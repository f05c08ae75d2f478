/*
 * Converts between numbers, dates and their text under a FormatSettings record, with overloads
 * that fall back to CurrentFormatSettings(). Float and currency text is read through
 * ReadNumberText into ASCII with a "." and then parsed by from_chars; integer text takes a
 * stricter path of its own. Currency values are int64 counts of ten-thousandths, and date/time
 * values are doubles that count days from 1899-12-30, with the time of day as the fraction. Each
 * Try* reader returns false on bad input, while the matching plain reader throws ConvertError
 * through NotA.
 */
#include "kavrel/platform/number_text.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "platform/number_chars.h"

namespace kavrel {
namespace {

using detail::IsDigit;
using detail::TrimBlanks;

// Decimal number text in the settings' form -> ASCII with "." (for
// from_chars); false when it is not one.
bool ToAsciiNumber(std::u16string_view text, const FormatSettings& fs, std::string& out,
                   bool allowExponent) {
  // Without an exponent the Decimal form refuses "1.5E3", and TryTextToCurr counts on that refusal
  // to choose its double path.
  return ReadNumberText(text, fs, allowExponent ? NumberForm::WithExponent : NumberForm::Decimal, out);
}

// [[noreturn]] lets each TextTo* call this and then return its value without a dead return on the
// failing branch.
[[noreturn]] void NotA(std::u16string_view text, const char16_t* what) {
  throw ConvertError(Format(u"%s is not a valid %s value", QuotedText(std::u16string(text)), what));
}

// Takes only an optional sign and ASCII digits once the blanks are trimmed, with no separators of
// any kind. For example "  -42 " gives -42, while "1,000", "+" and "" give false. from_chars
// reports overflow, so "99999999999" gives false for int32.
template <class T>
bool TryInteger(std::u16string_view text, T& value) {
  text = TrimBlanks(text);
  std::string ascii;
  std::size_t i = 0;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
    if (text[0] == u'-') ascii += '-';
    i = 1;
  }
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    ascii += static_cast<char>(text[i]);
  }
  // from_chars refuses a '-' for unsigned types, so negatives are settled here. "-000" gives 0,
  // and "-5" gives false.
  if (std::is_unsigned_v<T> && !ascii.empty() && ascii[0] == '-') {
    // "-0" is zero; any other negative value does not fit.
    if (ascii.find_first_not_of("-0") != std::string::npos) return false;
    value = 0;
    return true;
  }
  T result{};
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return false;
  value = result;
  return true;
}

// Counts the days of the proleptic Gregorian calendar in 400-year eras of 146097 days. Each year
// is taken to start in March, so the leap day falls last. 719468 moves the origin to the same
// point that CivilFromDays takes away.
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: CivilFromDays(DaysFromCivil(y, m, d)) gives back y, m and d.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The day count of date value 0. EncodeDateTime subtracts it and DecodeDateTime adds it back.
const std::int64_t kDelta = DaysFromCivil(1899, 12, 30);

// Pads on the left only and never cuts, so Pad(2024, 2) stays "2024".
std::u16string Pad(int value, int width) {
  std::u16string s = IntToStr(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

// Expands a date/time pattern (see format_settings.h).
std::u16string Expand(std::u16string_view pattern, double value) {
  // Decodes once, then turns each run of one pattern letter, in either case, into a field. d, m,
  // h, n (minutes) and s print one digit for a run of one and two digits for longer runs. For y, a
  // run of one or two prints the year mod 100 as two digits, and a longer run prints four digits.
  // So "d/m/yy" gives "5/3/07" for day 5, month 3, year 2007. Out-of-range values throw from
  // DecodeDateTime.
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    const char16_t lc = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    std::size_t run = 1;
    while (i + run < pattern.size() && (pattern[i + run] == c || pattern[i + run] == lc ||
                                        pattern[i + run] == lc - 32))
      ++run;
    switch (lc) {
      case u'd': out += Pad(d, run >= 2 ? 2 : 1); break;
      case u'm': out += Pad(mo, run >= 2 ? 2 : 1); break;
      case u'y': out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4); break;
      case u'h': out += Pad(h, run >= 2 ? 2 : 1); break;
      case u'n': out += Pad(mi, run >= 2 ? 2 : 1); break;
      case u's': out += Pad(s, run >= 2 ? 2 : 1); break;
      // Any other character, such as a separator, is copied as often as it repeats.
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace

// -0 also gives "0", because it compares equal to 0.
std::u16string FloatToText(double value, const FormatSettings& fs) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  if (value == 0) return u"0";
  // The shortest digits that read back as the value: up to 17, and the same
  // 15 or fewer that rounding to 15 digits gives wherever those suffice.
  char buf[32];
  // Scientific form with no precision gives the shortest digits that read back, e.g. 1234.5 gives
  // "1.2345e+03".
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
  const bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t epos = text.find('e');
  char digits[24];
  std::size_t count = 0;
  // The digits without their point: "12345", and exponent 3.
  for (char c : text.substr(0, epos))
    if (c != '.') digits[count++] = c;
  int exponent = 0;
  std::string_view e = text.substr(epos + 1);
  if (e.front() == '+') e.remove_prefix(1);
  std::from_chars(e.data(), e.data() + e.size(), exponent);
  const std::string_view d(digits, count);
  char16_t out[48];
  std::size_t n = 0;
  const auto put = [&](std::string_view s) {
    for (char c : s) out[n++] = static_cast<char16_t>(c);
  };
  if (negative) out[n++] = u'-';
  // Fixed notation for decimal exponents -5 to 14 (1E-5 is 0.00001).
  if (exponent < -5 || exponent >= 15) {
    // For example 1e20 gives "1E20" and 1.5e-7 gives "1.5E-7"; the exponent gets no '+' and no
    // padding.
    out[n++] = static_cast<char16_t>(d[0]);
    if (d.size() > 1) {
      out[n++] = fs.DecimalSeparator;
      put(d.substr(1));
    }
    out[n++] = u'E';
    char ebuf[8];
    const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exponent);
    put(std::string_view(ebuf, static_cast<std::size_t>(er.ptr - ebuf)));
  } else if (exponent >= 0) {
    // There are exponent + 1 whole digits. 1234.5 gives "1234" + separator + "5", and 1e3 has the
    // one digit "1", padded to "1000".
    const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
    if (d.size() <= intLen) {
      put(d);
      for (std::size_t k = d.size(); k < intLen; ++k) out[n++] = u'0';
    } else {
      put(d.substr(0, intLen));
      out[n++] = fs.DecimalSeparator;
      put(d.substr(intLen));
    }
  } else {
    // For example 0.00123 (exponent -3) gives "0", the separator, two zeros and then "123".
    out[n++] = u'0';
    out[n++] = fs.DecimalSeparator;
    for (int k = -exponent - 1; k > 0; --k) out[n++] = u'0';
    put(d);
  }
  return std::u16string(out, n);
}

std::u16string FloatToText(double value) { return FloatToText(value, *CurrentFormatSettings()); }

std::u16string CurrToText(std::int64_t value, const FormatSettings& fs) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN exact.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Built from the right: the decimals without trailing zeros and the
  // separator, the whole part (at most 15 digits), the sign.
  char16_t buffer[24];
  char16_t* const end = buffer + std::size(buffer);
  char16_t* p = end;
  // For example 123450 has fraction 3450. Its trailing zero goes, leaving "345", and the whole
  // part 12 gives "12.345".
  unsigned frac = static_cast<unsigned>(magnitude % 10000);
  if (frac != 0) {
    int digits = 4;
    for (; frac % 10 == 0; frac /= 10) --digits;
    for (; digits > 0; --digits, frac /= 10) *--p = static_cast<char16_t>(u'0' + frac % 10);
    *--p = fs.DecimalSeparator;
  }
  std::uint64_t whole = magnitude / 10000;
  // do/while writes "0" when the whole part is zero, so 5 gives "0.0005".
  do {
    *--p = static_cast<char16_t>(u'0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = u'-';
  return std::u16string(p, end);
}

std::u16string CurrToText(std::int64_t value) { return CurrToText(value, *CurrentFormatSettings()); }

bool TryTextToFloat(std::u16string_view text, double& value, const FormatSettings& fs) {
  std::string ascii;
  if (!ToAsciiNumber(text, fs, ascii, true)) return false;
  double result = 0;
  // from_chars sets an error for out-of-range text such as "1E999", and that gives false.
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return false;
  value = result;
  return true;
}

double TextToFloat(std::u16string_view text, const FormatSettings& fs) {
  double value = 0;
  if (!TryTextToFloat(text, value, fs)) NotA(text, u"floating point");
  return value;
}

double TextToFloat(std::u16string_view text) { return TextToFloat(text, *CurrentFormatSettings()); }

// Stores the value times 10000 as an int64, so "1.5" is stored as 15000.
bool TryTextToCurr(std::u16string_view text, std::int64_t& value, const FormatSettings& fs) {
  std::string ascii;
  if (!ToAsciiNumber(text, fs, ascii, false)) {
    // Exponent forms go through a double; the result is still range checked.
    double d = 0;
    if (!TryTextToFloat(text, d, fs)) return false;
    // std::round rounds halves away from zero. "1.5E3" becomes 1500.0, which scales to 15000000.
    const double scaled = std::round(d * 10000.0);
    // The bound is 2^63. The negated < also refuses NaN.
    if (!(std::fabs(scaled) < 9.2233720368547758e18)) return false;
    value = static_cast<std::int64_t>(scaled);
    return true;
  }
  // Exact decimal: integer part, then the fraction rounded to 4 places.
  const bool negative = !ascii.empty() && ascii[0] == '-';
  // Only the fifth decimal decides the rounding: "0.00005" gives 1, and "0.000049" gives 0.
  std::string_view s(ascii);
  if (negative) s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  const std::string_view intPart = s.substr(0, dot);
  std::string frac = dot == std::string_view::npos ? "" : std::string(s.substr(dot + 1));
  const bool roundUp = frac.size() > 4 && frac[4] >= '5';
  frac.resize(4, '0');
  unsigned __int128 magnitude = 0;
  for (char c : intPart) {
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    // The early stop keeps long digit strings from overflowing. Even 2^64 times 10^4 for the
    // fraction digits still fits in 128 bits.
    if (magnitude > (static_cast<unsigned __int128>(1) << 64)) return false;
  }
  for (char c : frac) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  if (roundUp) magnitude += 1;
  // A negative value may reach one past INT64_MAX, so "-922337203685477.5808" reads as INT64_MIN.
  const unsigned __int128 limit =
      static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  value = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(magnitude))
                   : static_cast<std::int64_t>(magnitude);
  return true;
}

std::int64_t TextToCurr(std::u16string_view text, const FormatSettings& fs) {
  std::int64_t value = 0;
  if (!TryTextToCurr(text, value, fs)) NotA(text, u"currency");
  return value;
}

std::int64_t TextToCurr(std::u16string_view text) { return TextToCurr(text, *CurrentFormatSettings()); }

// These integer readers ignore the format settings: neither group nor decimal separators are
// accepted.
bool TryTextToInt32(std::u16string_view text, std::int32_t& value) { return TryInteger(text, value); }
bool TryTextToInt64(std::u16string_view text, std::int64_t& value) { return TryInteger(text, value); }
bool TryTextToUInt64(std::u16string_view text, std::uint64_t& value) { return TryInteger(text, value); }

std::int32_t TextToInt32(std::u16string_view text) {
  std::int32_t value = 0;
  if (!TryTextToInt32(text, value)) NotA(text, u"integer");
  return value;
}

std::int64_t TextToInt64(std::u16string_view text) {
  std::int64_t value = 0;
  if (!TryTextToInt64(text, value)) NotA(text, u"integer");
  return value;
}

std::uint64_t TextToUInt64(std::u16string_view text) {
  std::uint64_t value = 0;
  if (!TryTextToUInt64(text, value)) NotA(text, u"unsigned integer");
  return value;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
  // A date before 1899-12-30 gives negative days.
  const double days = static_cast<double>(DaysFromCivil(year, month, day) - kDelta);
  // The fraction of a day in milliseconds: 12:00 gives 0.5 and 06:00 gives 0.25.
  const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
  // Before 1899-12-30 the fraction still counts forward from midnight.
  return days >= 0 ? days + time : days - time;
}

void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  // Years 1 to 9999 only: the day count of any other value (or of NaN and
  // the infinities) has no calendar date and would overflow the integers
  // below.
  if (!(value > -693594.0 && value < 2958466.0)) {
    throw ConvertError(Format(u"%s is not a valid date and time value", FloatToText(value)));
  }
  // trunc goes toward zero and the fraction is taken unsigned. So -1.25 gives day -1 and 21600000
  // ms, which is 06:00, matching EncodeDateTime.
  const double whole = std::trunc(value);
  long long ms = std::llround(std::fabs(value - whole) * 86400000.0);
  // A fraction that rounds up to a whole day would give hour 24, so it stays at 23:59:59.999.
  if (ms >= 86400000) ms = 86399999;
  CivilFromDays(static_cast<std::int64_t>(whole) + kDelta, year, month, day);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

std::u16string DateToText(double value, const FormatSettings& fs) {
  return Expand(fs.ShortDateFormat, value);
}

std::u16string TimeToText(double value, const FormatSettings& fs) {
  return Expand(fs.LongTimeFormat, value);
}

std::u16string DateTimeToText(double value, const FormatSettings& fs) {
  std::u16string out = DateToText(value, fs);
  // A whole value, which is midnight, shows its date alone.
  if (value != std::trunc(value)) out += u" " + TimeToText(value, fs);
  return out;
}

std::u16string DateTimeToText(double value) { return DateTimeToText(value, *CurrentFormatSettings()); }

}  // namespace kavrel
