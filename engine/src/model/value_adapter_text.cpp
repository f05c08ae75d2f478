// Rows of the character types: C (text), N (digits), D (YYYYMMDD) and T
// (HHMMSS), all held as UTF-16 characters.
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

// A text of a time of day in the long time format's order: hours, minutes
// and optionally seconds, separated by any non-digit characters.
bool TryTextToTime(std::u16string_view text, double& value) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t k = text.find_first_not_of(u' ');
  if (k == std::u16string_view::npos) {
    return false;
  }
  const std::size_t end = text.find_last_not_of(u' ') + 1;
  while (k < end) {
    if (count == 3 || text[k] < u'0' || text[k] > u'9') {
      return false;
    }
    int n = 0;
    std::size_t digits = 0;
    while (k < end && text[k] >= u'0' && text[k] <= u'9' && digits < 3) {
      n = n * 10 + (text[k++] - u'0');
      ++digits;
    }
    parts[count++] = n;
    if (k < end) {
      if (text[k] >= u'0' && text[k] <= u'9') {
        return false;
      }
      ++k;  // the separator
    }
  }
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
    return false;
  }
  value = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
  return true;
}

// Whether a date text goes on with a time of day (five or six groups of
// digits): a date alone is no time, and would be read as midnight.
bool HasTimeOfDay(std::u16string_view text) {
  int groups = 0;
  bool inDigits = false;
  for (const char16_t c : text) {
    const bool digit = c >= u'0' && c <= u'9';
    if (digit && !inDigits) ++groups;
    inDigits = digit;
  }
  return groups >= 5;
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

// A number that does not fit the field's digits, or one below zero, is
// refused with the range (-1 would otherwise be 18446744073709551615).
[[noreturn]] void RaiseNumOutOfRange(const std::u16string& shown, std::uint64_t high) {
  throw ConvertError(Format(kMsgOutOfRangeUnsigned, shown, KavrelDataType2Str(dtNumQM),
                            FromUtf8(std::to_string(high))));
}

std::optional<HostValue> ConvertNum(const AdapterState& s, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      form.u = TextToUInt64(v.text);
      break;
    case HostColumn::Bytes:
      FirstBytes(v.bytes, &form.u, sizeof form.u);
      break;
    case HostColumn::Struct:
      return std::nullopt;
    default:
      // Unsigned whichever setter the number comes from: a field of 19 or
      // 20 digits reaches beyond the signed range, and a refusal names the
      // field's own top.
      if (!HostToUnsigned(v, form.u) || form.u > NumHigh(s)) RaiseNumOutOfRange(HostShown(v), NumHigh(s));
      break;
  }
  return form;
}

std::string LayoutNum(const AdapterState& s, const HostValue& form) {
  return TextStep(s, FromUtf8(std::to_string(form.u)), u'0', true, kMsgNumberTooLong);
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
      const auto fs = CurrentFormatSettings();
      // A time also takes a date and time text by its time of day: the
      // text AsString gave before a time was written as its time alone
      // ("12/30/1899 08:00:00").
      const bool ok = time ? TryTextToTime(v.text, form.x) ||
                                 (HasTimeOfDay(v.text) && TryTextToDateTime(v.text, form.x, *fs))
                           : TryTextToDateTime(v.text, form.x, *fs);
      if (!ok) {
        throw ConvertError(
            Format(u"%s is not a valid %s", QuotedText(v.text), time ? u"time" : u"date"));
      }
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
