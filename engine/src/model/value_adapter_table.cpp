// The value adapter's table keyed by data type, and the helpers its rows
// share: taking raw bytes apart, turning host values into text, doubles and
// machine bytes, and the size-checked text and byte steps.
#include "model/value_adapter_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel::detail {

namespace {

Variant ReadNothing(const AdapterState&, RawValue) { return Variant::Null(); }
std::optional<HostValue> ConvertNothing(const AdapterState&, const HostValue&) {
  return std::nullopt;
}
std::string LayoutNothing(const AdapterState&, const HostValue&) { return {}; }

// dtNullQM and dtLineTypeQM: no value to read, nothing to convert to.
const TypeRules kNoValueRules{dtNullQM, ReadNothing, ConvertNothing, LayoutNothing};
const TypeRules kLineTypeRules{dtLineTypeQM, ReadNothing, ConvertNothing, LayoutNothing};

// Indexed by TKavrelDataTypeQM.
const TypeRules* const kRules[KavrelDataTypeCount] = {
    &kNoValueRules,   &kCharRules,  &kDateRules,   &kBCDRules,       &kTimeRules,
    &kByteRules,      &kNumRules,   &kFloatRules,  &kIntRules,       &kInt2Rules,
    &kInt1Rules,      &kStructureRules, &kStringRules, &kXStringRules, &kXMLDataRules,
    &kLineTypeRules,
};

}  // namespace

const TypeRules& RulesOf(TKavrelDataTypeQM type) {
  const auto index = static_cast<unsigned>(type);
  return index < static_cast<unsigned>(KavrelDataTypeCount) ? *kRules[index] : kNoValueRules;
}

// --- taking raw bytes apart -------------------------------------------------

namespace {

// The number of bytes of raw left when its trailing blanks (blank units of
// unit bytes each) go. Eight bytes of blanks at a time first: a fixed-width
// field is mostly padding, and eight bytes of blanks read the same in
// either byte order.
std::size_t WithoutTrailingBlanks(RawValue raw, std::size_t unit, std::uint64_t eightBlanks) {
  std::size_t n = raw.len - raw.len % unit;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, raw.data + n - 8, sizeof word);
    if (word != eightBlanks) break;
    n -= 8;
  }
  while (n >= unit) {
    char16_t c = 0;
    if (unit == 1) {
      c = raw.data[n - 1];
    } else {
      std::memcpy(&c, raw.data + n - 2, sizeof c);
    }
    if (c != u' ') break;
    n -= unit;
  }
  return n;
}

}  // namespace

std::u16string RawText(RawValue raw) {
#if KAVREL_SAP_UC_SIZE == 1
  // One byte per character in code page 1252; trailing blanks go.
  const std::size_t n = WithoutTrailingBlanks(raw, 1, 0x2020202020202020ULL);
  return AnsiToUnicode(std::string_view(reinterpret_cast<const char*>(raw.data), n));
#else
  // The trailing blanks are found in the raw bytes, so the text is copied
  // once at its final length.
  const std::size_t bytes = WithoutTrailingBlanks(raw, 2, 0x0020002000200020ULL);
  const std::size_t n = bytes / 2;
  if (n == 0) return std::u16string();
  if (reinterpret_cast<std::uintptr_t>(raw.data) % alignof(char16_t) == 0) {
    // Built from its characters at once (a resize would first fill it).
    return std::u16string(reinterpret_cast<const char16_t*>(raw.data), n);
  }
  // The bytes need not be aligned.
  std::u16string text(n, u'\0');
  std::memcpy(text.data(), raw.data, bytes);
  return text;
#endif
}

bool AllNul(std::u16string_view text) {
  return !text.empty() && text.find_first_not_of(u'\0') == std::u16string_view::npos;
}

bool CharTextView(RawValue raw, std::u16string_view& text) {
#if KAVREL_SAP_UC_SIZE == 1
  (void)raw;
  (void)text;
  return false;  // 8-bit text becomes UTF-16 only in a copy
#else
  if (reinterpret_cast<std::uintptr_t>(raw.data) % alignof(char16_t) != 0) return false;
  text = std::u16string_view(reinterpret_cast<const char16_t*>(raw.data),
                             WithoutTrailingBlanks(raw, 2, 0x0020002000200020ULL) / 2);
  if (AllNul(text)) text = {};
  return true;
#endif
}

std::u16string CharText(RawValue raw) {
  std::u16string text = RawText(raw);
  if (AllNul(text)) text.clear();
  return text;
}

void ReadMachine(RawValue raw, void* value, std::size_t width, bool reverse) {
  // Owners report the full width; a shorter value is read as far as it goes
  // and never past its end.
  auto* out = static_cast<std::uint8_t*>(value);
  std::memset(out, 0, width);
  const std::size_t n = std::min<std::size_t>(width, raw.len);
  std::memcpy(out, raw.data, n);
  if (reverse) {
    std::reverse(out, out + width);
  }
}

// --- host values ------------------------------------------------------------

bool IsEmptyText(std::u16string_view text) {
  // Blanks, tabs and line breaks alone, as the number and date readers trim
  // them; any other control character is no part of a value's text.
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

std::u16string HostToLocaleText(const HostValue& v) {
  const auto fs = CurrentFormatSettings();
  switch (v.column) {
    case HostColumn::Integer:
    case HostColumn::Int64:
      return IntToStr(v.i);
    case HostColumn::Number:
      return FromUtf8(std::to_string(v.u));
    case HostColumn::Double:
      return FloatToText(v.x, *fs);
    case HostColumn::Date:
      return DateToText(v.x, *fs);
    case HostColumn::Time:
      return TimeToText(v.x, *fs);
    case HostColumn::BCD:
      return CurrToText(v.i, *fs);
    default:
      return v.text;
  }
}

std::u16string PlainDecimalText(double x) {
  if (!std::isfinite(x)) {
    throw ConvertError(Format(u"Value %s is not a finite number", FloatToText(x)));
  }
  // The shortest text that reads back as x, in fixed notation: 1e15 is
  // "1000000000000000" and 1e-5 "0.00001". An exponent would be refused by
  // the packed conversion, which then decides alone what does not fit.
  char buffer[400];  // the longest fixed form of a double is 325 characters
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  return FromUtf8(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::u16string HostToPointText(const HostValue& v) {
  const FormatSettings& fs = InvariantFormatSettings();
  switch (v.column) {
    case HostColumn::Double:
    case HostColumn::Date:
    case HostColumn::Time:
      return PlainDecimalText(v.x);
    case HostColumn::BCD:
      return CurrToText(v.i, fs);
    default:
      return HostToLocaleText(v);
  }
}

double HostToDouble(const HostValue& v) {
  switch (v.column) {
    case HostColumn::Integer:
    case HostColumn::Int64:
      return static_cast<double>(v.i);
    case HostColumn::Number:
      return static_cast<double>(v.u);
    case HostColumn::BCD:
      return static_cast<double>(v.i) / 10000.0;
    default:
      return v.x;
  }
}

namespace {

// Currency to an integer: ten-thousandths rounded half to even.
std::int64_t RoundCurrency(std::int64_t cy) {
  std::int64_t q = cy / 10000;
  const std::int64_t r = cy % 10000;
  if (r > 5000 || (r == 5000 && (q & 1) != 0)) {
    ++q;
  } else if (r < -5000 || (r == -5000 && (q & 1) != 0)) {
    --q;
  }
  return q;
}

}  // namespace

std::u16string HostShown(const HostValue& v) {
  switch (v.column) {
    case HostColumn::BCD:
      return CurrToText(v.i, InvariantFormatSettings());
    case HostColumn::Integer:
    case HostColumn::Int64:
      return IntToStr(v.i);
    case HostColumn::Number:
      return FromUtf8(std::to_string(v.u));
    default:
      return FloatToText(v.x, InvariantFormatSettings());
  }
}

std::int64_t HostToRoundedIn(const HostValue& v, TKavrelDataTypeQM type, std::int64_t low,
                             std::int64_t high) {
  std::int64_t i = 0;
  bool fits = false;
  switch (v.column) {
    case HostColumn::BCD:
      i = RoundCurrency(v.i);
      fits = i >= low && i <= high;
      break;
    case HostColumn::Integer:
    case HostColumn::Int64:
      i = v.i;
      fits = i >= low && i <= high;
      break;
    case HostColumn::Number:
      fits = low <= 0 && v.u <= static_cast<std::uint64_t>(high);
      if (fits) i = static_cast<std::int64_t>(v.u);
      break;
    default: {
      const double r = std::nearbyint(v.x);  // half to even; NaN never fits
      // high + 1 is exact as a double even for the signed 64-bit top, which
      // high itself is not.
      fits = r >= static_cast<double>(low) && r < static_cast<double>(high) + 1.0;
      if (fits) i = static_cast<std::int64_t>(r);
      break;
    }
  }
  if (!fits) {
    throw ConvertError(Format(kMsgOutOfRange, HostShown(v), KavrelDataType2Str(type),
                              static_cast<long long>(low), static_cast<long long>(high)));
  }
  return i;
}

bool HostToUnsigned(const HostValue& v, std::uint64_t& u) {
  switch (v.column) {
    case HostColumn::Number:
      u = v.u;
      return true;
    case HostColumn::BCD:
    case HostColumn::Integer:
    case HostColumn::Int64: {
      const std::int64_t i = v.column == HostColumn::BCD ? RoundCurrency(v.i) : v.i;
      u = static_cast<std::uint64_t>(i);
      return i >= 0;
    }
    default: {
      const double r = std::nearbyint(v.x);  // NaN never fits
      if (!(r >= 0 && r < 0x1p64)) return false;
      u = static_cast<std::uint64_t>(r);
      return true;
    }
  }
}

std::string HostToMachineBytes(const HostValue& v) {
  switch (v.column) {
    case HostColumn::Integer: {
      const auto i = static_cast<std::int32_t>(v.i);
      return MachineBytes(&i, sizeof i, false);
    }
    case HostColumn::Int64:
    case HostColumn::BCD:
      return MachineBytes(&v.i, sizeof v.i, false);
    case HostColumn::Number:
      return MachineBytes(&v.u, sizeof v.u, false);
    default:
      return MachineBytes(&v.x, sizeof v.x, false);
  }
}

std::string TextToUnits(std::u16string_view text) {
#if KAVREL_SAP_UC_SIZE == 1
  // A "?" in place of a character would reach SAP as another value; the
  // adapter adds where the value is to the error.
  return UnicodeToAnsiChecked(text, u"The value");
#else
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t k = 0; k < text.size(); ++k) {
    bytes[2 * k] = static_cast<char>(text[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>(text[k] >> 8);
  }
  return bytes;
#endif
}

std::u16string UnitsToText(std::string_view bytes) {
#if KAVREL_SAP_UC_SIZE == 1
  return AnsiToUnicode(bytes);
#else
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t k = 0; k < text.size(); ++k) {
    text[k] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                    (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
  }
  return text;
#endif
}

void FirstBytes(const std::string& bytes, void* value, std::size_t n) {
  std::memset(value, 0, n);
  std::memcpy(value, bytes.data(), std::min(n, bytes.size()));
}

// --- laying out -------------------------------------------------------------

namespace {

constexpr std::uint32_t kUnsizedLimit = 65535;

// Too long for the size (or for 65535 bytes while no size is set).
void CheckLength(const AdapterState& s, std::size_t n, const char16_t* message) {
  const std::uint32_t limit = s.size != 0 ? s.size : kUnsizedLimit;
  if (n > limit) {
    KavrelRaiseException(Format(message, static_cast<int>(std::min<std::size_t>(n, INT32_MAX)),
                                static_cast<int>(limit)));
  }
}

}  // namespace

std::string TextStep(const AdapterState& s, const std::u16string& text, char16_t fill,
                     bool fillLeft, const char16_t* message) {
  const std::size_t n = KAVREL_SAP_UC_SIZE * text.size();
  CheckLength(s, n, message);
  // The text is converted before it is padded, so that a refusal of the
  // conversion quotes the caller's value, not the padded field.
  std::string units = TextToUnits(text);
  if (s.size != 0 && n < s.size) {
    const std::size_t chars = s.size / KAVREL_SAP_UC_SIZE;
    const std::string fillUnits = TextToUnits(std::u16string(chars - text.size(), fill));
    return fillLeft ? fillUnits + units : units + fillUnits;
  }
  return units;
}

std::string ByteStep(const AdapterState& s, const std::string& bytes, char fill,
                     const char16_t* message) {
  CheckLength(s, bytes.size(), message);
  if (s.size != 0 && bytes.size() < s.size) {
    std::string padded(bytes);
    padded.resize(s.size, fill);
    return padded;
  }
  return bytes;
}

void RaiseSizeNotSet() { KavrelRaiseException(kMsgSizeNotSet); }

std::string LayoutFixedBytes(const AdapterState& s, const HostValue& form) {
  if (s.size == 0 && form.bytes.empty()) {
    RaiseSizeNotSet();
  }
  return ByteStep(s, form.bytes, '\0', kMsgBytesTooLong);
}

std::string MachineBytes(const void* value, std::size_t width, bool reverse) {
  std::string bytes(static_cast<const char*>(value), width);
  if (reverse) {
    std::reverse(bytes.begin(), bytes.end());
  }
  return bytes;
}

}  // namespace kavrel::detail
