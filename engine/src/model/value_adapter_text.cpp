// Rows of the character types: C (text), N (digits), D (YYYYMMDD) and T
// (HHMMSS), all held as UTF-16 characters.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kavrel/core/exceptions.h"
#include "model/value_adapter_table.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

namespace kavrel::detail {

namespace {

// Characters [from, from + count) as a decimal number of digits only.
int Digits(std::u16string_view text, std::size_t from, std::size_t count, const char16_t* what) {
  if (text.size() < from + count) {
    throw ConvertError(Format(u"%s is not a valid %s", QuotedText(std::u16string(text)), what));
  }
  int value = 0;
  for (std::size_t k = from; k < from + count; ++k) {
    if (text[k] < u'0' || text[k] > u'9') {
      throw ConvertError(Format(u"%s is not a valid %s", QuotedText(std::u16string(text)), what));
    }
    value = value * 10 + (text[k] - u'0');
  }
  return value;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

std::u16string Padded(int value, int width) {
  return KavrelPadLeft(IntToStr(value), width, u'0');
}

// --- C ----------------------------------------------------------------------

Variant ReadChar(const AdapterState&, RawValue raw) {
  std::u16string text = RawText(raw);
  if (text.empty() || AllNul(text)) {
    return Variant::Null();
  }
  return Variant(std::move(text));
}

std::optional<HostValue> ConvertChar(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      form.text = v.text;
      break;
    case HostColumn::Bytes:
    case HostColumn::Struct:
      form.text = UnitsToText(v.bytes);
      break;
    default:
      form.text = HostToLocaleText(v);
      break;
  }
  return form;
}

std::string LayoutChar(const AdapterState& s, const HostValue& form) {
  if (s.size / KAVREL_SAP_UC_SIZE == 0 && form.text.empty()) {
    RaiseSizeNotSet();
  }
  return TextStep(s, form.text, u' ', false, kMsgTextTooLong);
}

// --- N ----------------------------------------------------------------------

// The largest number of a field of n digits (0: no size, 20 or more
// digits): any unsigned 64-bit number within the field's length.
std::uint64_t NumHigh(const AdapterState& s) {
  const std::uint32_t digits = s.size / KAVREL_SAP_UC_SIZE;
  if (digits == 0 || digits > 19) return UINT64_MAX;
  std::uint64_t high = 9;
  for (std::uint32_t k = 1; k < digits; ++k) high = high * 10 + 9;
  return high;
}

// The largest number of the field as text: its digits all nines, or the
// largest unsigned 64-bit number for a field without a size.
std::u16string NumTop(const AdapterState& s) {
  const std::uint32_t digits = s.size / KAVREL_SAP_UC_SIZE;
  if (digits == 0) return FromUtf8(std::to_string(UINT64_MAX));
  return std::u16string(digits, u'9');
}

// A number that does not fit the field's digits, or one below zero, is
// refused with the field's range (-1 would otherwise be
// 18446744073709551615).
[[noreturn]] void RaiseNumOutOfRange(const std::u16string& shown, const AdapterState& s) {
  throw ConvertError(Format(kMsgOutOfRangeUnsigned, shown, KavrelDataType2Str(dtNumQM), NumTop(s)));
}

// Whole number text of ASCII digits alone, as an N field of 20 or more
// digits takes it beyond the 64-bit numbers.
bool AllDigits(std::u16string_view text) {
  return !text.empty() && text.find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

// A double beyond the unsigned 64-bit numbers for a field of more digits:
// its digits, when it lies within the field's nines.
bool WideDigits(const AdapterState& s, const HostValue& v, std::u16string& digits) {
  if (v.column != HostColumn::Double && v.column != HostColumn::Date && v.column != HostColumn::Time) return false;
  const std::uint32_t n = s.size / KAVREL_SAP_UC_SIZE;
  const double r = std::nearbyint(v.x);  // half to even; NaN never fits
  if (n <= 19 || !(r >= 0x1p64 && r < std::pow(10.0, n))) return false;
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", r);
  digits = FromUtf8(text);
  return true;
}

std::optional<HostValue> ConvertNum(const AdapterState& s, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString: {
      // Digits only (no sign), blanks, tabs and line breaks around them
      // ignored. Leading zeros take no place: a number beyond the field's
      // digits is refused with its range, as from every other setter.
      std::u16string_view digits = v.text;
      const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
      while (!digits.empty() && blank(digits.front())) digits.remove_prefix(1);
      while (!digits.empty() && blank(digits.back())) digits.remove_suffix(1);
      if (digits.empty()) break;
      if (!AllDigits(digits)) {
        throw ConvertError(Format(u"%s is not a valid unsigned integer value", QuotedText(v.text)));
      }
      const std::size_t first = digits.find_first_not_of(u'0');
      const std::u16string_view significant =
          first == std::u16string_view::npos ? std::u16string_view(u"0") : digits.substr(first);
      const std::uint32_t n = s.size / KAVREL_SAP_UC_SIZE;
      const bool fits64 = TryTextToUInt64(significant, form.u);
      if ((n != 0 && significant.size() > n) || (fits64 && form.u > NumHigh(s)) || (!fits64 && n <= 19)) {
        RaiseNumOutOfRange(ShortText(digits), s);
      }
      // Beyond the 64-bit numbers the digits are laid out as they are.
      if (!fits64) form.text = std::u16string(significant);
      break;
    }
    case HostColumn::Bytes:
      FirstBytes(v.bytes, &form.u, sizeof form.u);
      if (form.u > NumHigh(s)) RaiseNumOutOfRange(FromUtf8(std::to_string(form.u)), s);
      break;
    case HostColumn::Struct:
      return std::nullopt;
    default:
      // Unsigned whichever setter the number comes from: a field of 19 or
      // 20 digits reaches beyond the signed range, and a refusal names the
      // field's own top.
      if (HostToUnsigned(v, form.u) && form.u <= NumHigh(s)) break;
      if (!WideDigits(s, v, form.text)) RaiseNumOutOfRange(HostShown(v), s);
      break;
  }
  return form;
}

std::string LayoutNum(const AdapterState& s, const HostValue& form) {
  return TextStep(s, form.text.empty() ? FromUtf8(std::to_string(form.u)) : form.text, u'0', true, kMsgNumberTooLong);
}

// --- D and T ----------------------------------------------------------------

Variant ReadDate(const AdapterState&, RawValue raw) {
  const std::u16string text = RawText(raw);
  if (text.empty() || text.find_first_not_of(u'0') == std::u16string::npos || AllNul(text)) {
    return Variant::Null();
  }
  const int y = Digits(text, 0, 4, u"date");
  const int m = Digits(text, 4, 2, u"date");
  const int d = Digits(text, 6, 2, u"date");
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || y < 1) {
    throw ConvertError(Format(u"%s is not a valid date", QuotedText(text)));
  }
  return Variant::FromDateTime(EncodeDateTime(y, m, d));
}

Variant ReadTime(const AdapterState&, RawValue raw) {
  const std::u16string text = RawText(raw);
  if (text.empty() || text == u"000000" || AllNul(text)) {
    return Variant::Null();
  }
  const int h = Digits(text, 0, 2, u"time");
  const int n = Digits(text, 2, 2, u"time");
  const int sec = Digits(text, 4, 2, u"time");
  if (h > 23 || n > 59 || sec > 59) {
    throw ConvertError(Format(u"%s is not a valid time", QuotedText(text)));
  }
  return Variant::FromDateTime((h * 3600 + n * 60 + sec) / 86400.0);
}

std::optional<HostValue> ConvertDateTime(const HostValue& v, bool time) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString: {
      if (IsEmptyText(v.text)) {
        // The blank date and midnight, whose texts are empty.
        form.blank = !time;
        break;
      }
      // A time also takes a date and time text by its time of day: the
      // text AsString gave before a time was written as its time alone
      // ("12/30/1899 08:00:00").
      const auto fs = CurrentFormatSettings();
      form.x = time ? TextToTime(v.text, *fs) : TextToDate(v.text, *fs);
      break;
    }
    case HostColumn::Bytes:
      FirstBytes(v.bytes, &form.x, sizeof form.x);
      break;
    case HostColumn::Struct:
      return std::nullopt;
    default:
      form.x = HostToDouble(v);
      break;
  }
  return form;
}

std::optional<HostValue> ConvertDate(const AdapterState&, const HostValue& v) {
  return ConvertDateTime(v, false);
}
std::optional<HostValue> ConvertTime(const AdapterState&, const HostValue& v) {
  return ConvertDateTime(v, true);
}

std::string LayoutDate(const AdapterState&, const HostValue& form) {
  if (form.blank) return TextToUnits(u"00000000");
  int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0, ms = 0;
  DecodeDateTime(form.x, y, m, d, h, n, sec, ms);
  return TextToUnits(Padded(y, 4) + Padded(m, 2) + Padded(d, 2));
}

std::string LayoutTime(const AdapterState&, const HostValue& form) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0, ms = 0;
  DecodeDateTime(form.x, y, m, d, h, n, sec, ms);
  return TextToUnits(Padded(h, 2) + Padded(n, 2) + Padded(sec, 2));
}

}  // namespace

const TypeRules kCharRules{dtCharQM, ReadChar, ConvertChar, LayoutChar};
// N reads as its digits as they stand (leading zeros kept, never a number).
const TypeRules kNumRules{dtNumQM, ReadChar, ConvertNum, LayoutNum};
namespace {

// Character k of the raw bytes (digits and blanks are the same in code page
// 1252 and UTF-16).
char16_t RawChar(RawValue raw, std::size_t k) {
#if KAVREL_SAP_UC_SIZE == 1
  return static_cast<char16_t>(raw.data[k]);
#else
  return static_cast<char16_t>(raw.data[2 * k] | (raw.data[2 * k + 1] << 8));
#endif
}

// count digits from the raw bytes at character from; false for any other
// character.
bool RawDigits(RawValue raw, std::size_t from, std::size_t count, int& value) {
  value = 0;
  for (std::size_t k = from; k < from + count; ++k) {
    const char16_t c = RawChar(raw, k);
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

}  // namespace

bool DirectDigits(RawValue raw, std::int32_t& value) {
  // As ReadChar and the variant: trailing blanks go, no text reads as 0;
  // anything but digits before them (or more than nine) is left to the
  // variant.
  std::size_t n = raw.len / KAVREL_SAP_UC_SIZE;
  while (n > 0 && RawChar(raw, n - 1) == u' ') --n;
  if (n > 9) return false;
  int v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char16_t c = RawChar(raw, k);
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = v;
  return true;
}

bool DirectIntText(RawValue raw, std::int32_t& value) {
  // As ReadIntText and the variant: blanks around the number and one sign,
  // in front or behind; anything else (or more than nine digits) is left to
  // the variant.
  std::size_t begin = 0, end = raw.len / KAVREL_SAP_UC_SIZE;
  while (end > begin && RawChar(raw, end - 1) == u' ') --end;
  while (begin < end && RawChar(raw, begin) == u' ') ++begin;
  bool negative = false;
  if (begin < end && RawChar(raw, begin) == u'-') {
    negative = true;
    ++begin;
  } else if (begin < end && RawChar(raw, end - 1) == u'-') {
    negative = true;
    --end;
  }
  if (end == begin || end - begin > 9) return false;
  int v = 0;
  for (std::size_t k = begin; k < end; ++k) {
    const char16_t c = RawChar(raw, k);
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = negative ? -v : v;
  return true;
}

bool DirectDate(RawValue raw, double& days) {
  int y = 0, m = 0, d = 0;
  if (raw.len != 8 * KAVREL_SAP_UC_SIZE || !RawDigits(raw, 0, 4, y) || !RawDigits(raw, 4, 2, m) ||
      !RawDigits(raw, 6, 2, d)) {
    return false;
  }
  if (y == 0 && m == 0 && d == 0) {
    days = 0;  // "00000000", the initial value
    return true;
  }
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || y < 1) return false;
  days = EncodeDateTime(y, m, d);
  return true;
}

bool DirectTime(RawValue raw, double& days) {
  int h = 0, n = 0, sec = 0;
  if (raw.len != 6 * KAVREL_SAP_UC_SIZE || !RawDigits(raw, 0, 2, h) || !RawDigits(raw, 2, 2, n) ||
      !RawDigits(raw, 4, 2, sec)) {
    return false;
  }
  if (h > 23 || n > 59 || sec > 59) return false;
  days = (h * 3600 + n * 60 + sec) / 86400.0;  // "000000" gives 0, the initial value
  return true;
}

const TypeRules kDateRules{dtDateQM, ReadDate, ConvertDate, LayoutDate};
const TypeRules kTimeRules{dtTimeQM, ReadTime, ConvertTime, LayoutTime};

}  // namespace kavrel::detail
