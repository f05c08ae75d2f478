#include "kavrel/platform/variant.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// Both helpers are noreturn, so the switch cases below that call them need no return or break.
[[noreturn]] void CannotConvert(VariantKind from, const char16_t* to) {
  throw ConvertError(Format(u"Could not convert variant of type (%s) into type (%s)",
                            std::u16string(VariantKindName(from)), std::u16string(to)));
}

[[noreturn]] void Overflow(VariantKind from, const char16_t* to) {
  throw ConvertError(Format(u"Overflow while converting variant of type (%s) into type (%s)",
                            std::u16string(VariantKindName(from)), std::u16string(to)));
}

// Half to even, as the platform rounds doubles to integers.
bool RoundToInt64(double d, std::int64_t& out) {
  if (!std::isfinite(d)) return false;
  // nearbyint rounds in the current floating-point mode, which ties to even by default: 2.5 gives
  // 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);
  // The bounds are -2^63 and 2^63: -2^63 itself fits and 2^63 does not, while NaN and infinity
  // were refused above.
  if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

}  // namespace

// Bool is reported as "Boolean", and a value outside the enum gives "Unknown".
const char16_t* VariantKindName(VariantKind kind) {
  switch (kind) {
    case VariantKind::Empty: return u"Empty";
    case VariantKind::Null: return u"Null";
    case VariantKind::Int16: return u"Int16";
    case VariantKind::Int32: return u"Int32";
    case VariantKind::Double: return u"Double";
    case VariantKind::Currency: return u"Currency";
    case VariantKind::DateTime: return u"DateTime";
    case VariantKind::Bool: return u"Boolean";
    case VariantKind::UInt8: return u"UInt8";
    case VariantKind::Int64: return u"Int64";
    case VariantKind::UInt64: return u"UInt64";
    case VariantKind::Bytes: return u"Bytes";
    case VariantKind::Text: return u"Text";
  }
  return u"Unknown";
}

// The named constructors set kind_ and the matching alternative of value_ together. The std::get
// calls in the conversions rely on this, since a mismatch would throw std::bad_variant_access.
Variant Variant::Null() {
  Variant v;
  v.kind_ = VariantKind::Null;
  return v;
}

Variant Variant::FromBytes(std::string bytes) {
  Variant v;
  v.kind_ = VariantKind::Bytes;
  v.value_ = std::move(bytes);
  return v;
}

// Currency is stored as a count of ten-thousandths: 12.3456 is held as 123456.
Variant Variant::FromCurrency(std::int64_t tenThousandths) {
  Variant v;
  v.kind_ = VariantKind::Currency;
  v.value_ = tenThousandths;
  return v;
}

Variant Variant::FromDateTime(double days) {
  Variant v;
  v.kind_ = VariantKind::DateTime;
  v.value_ = days;
  return v;
}

// Bool counts as numeric, while Empty, Null, DateTime, Bytes and Text do not.
bool Variant::IsNumeric() const {
  switch (kind_) {
    case VariantKind::Int16: case VariantKind::Int32: case VariantKind::Int64:
    case VariantKind::UInt8: case VariantKind::UInt64: case VariantKind::Double:
    case VariantKind::Currency: case VariantKind::Bool:
      return true;
    default:
      return false;
  }
}

// Uses the current format settings, which decide how Double, Currency and DateTime are written.
std::u16string Variant::ToText() const { return ToText(*CurrentFormatSettings()); }

std::u16string Variant::ToText(const FormatSettings& fs) const {
  switch (kind_) {
    // Empty converts to empty text, but Null cannot be converted at all.
    case VariantKind::Empty: return {};
    case VariantKind::Null: CannotConvert(kind_, u"Text");
    case VariantKind::Int16: case VariantKind::Int32: case VariantKind::Int64:
    case VariantKind::UInt8:
      return IntToStr(std::get<std::int64_t>(value_));
    case VariantKind::UInt64: {
      // std::to_string writes ASCII digits, which widen one to one into UTF-16.
      const std::string s = std::to_string(std::get<std::uint64_t>(value_));
      return std::u16string(s.begin(), s.end());
    }
    case VariantKind::Bool: return std::get<std::int64_t>(value_) ? u"True" : u"False";
    case VariantKind::Double: return FloatToText(std::get<double>(value_), fs);
    case VariantKind::Currency: return CurrToText(std::get<std::int64_t>(value_), fs);
    case VariantKind::DateTime: return DateTimeToText(std::get<double>(value_), fs);
    // Bytes are read as text in the ANSI code page.
    case VariantKind::Bytes: return AnsiToUnicode(std::get<std::string>(value_));
    case VariantKind::Text: return std::get<std::u16string>(value_);
  }
  CannotConvert(kind_, u"Text");
}

// Bytes come back unchanged. Other kinds except Null go through ToText with the current settings
// and then into the ANSI code page.
std::string Variant::ToBytes() const {
  if (kind_ == VariantKind::Bytes) return std::get<std::string>(value_);
  if (kind_ == VariantKind::Null) CannotConvert(kind_, u"Bytes");
  return UnicodeToAnsi(ToText());
}

std::int64_t Variant::ToInt64() const {
  std::int64_t out = 0;
  switch (kind_) {
    case VariantKind::Empty: return 0;
    case VariantKind::Null: CannotConvert(kind_, u"Int64");
    case VariantKind::Int16: case VariantKind::Int32: case VariantKind::Int64:
    case VariantKind::UInt8: case VariantKind::Bool:
      return std::get<std::int64_t>(value_);
    case VariantKind::UInt64: {
      const std::uint64_t u = std::get<std::uint64_t>(value_);
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        Overflow(kind_, u"Int64");
      return static_cast<std::int64_t>(u);
    }
    case VariantKind::Double: case VariantKind::DateTime:
      if (!RoundToInt64(std::get<double>(value_), out)) Overflow(kind_, u"Int64");
      return out;
    case VariantKind::Currency: {
      // Whole units, half to even.
      const std::int64_t c = std::get<std::int64_t>(value_);
      std::int64_t q = c / 10000;
      const std::int64_t r = c % 10000;
      // C++ division truncates toward zero, so r keeps the sign of c. 35000 gives q 3 and r 5000,
      // and since 3 is odd the result is 4. 25000 stays 2, and -35000 gives -4.
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return q;
    }
    case VariantKind::Bytes: case VariantKind::Text: {
      const std::u16string text = ToText();
      // Text is first read as a whole number, then as a float rounded half to even, so "2.5" gives
      // 2.
      if (TryTextToInt64(text, out)) return out;
      double d = 0;
      if (TryTextToFloat(text, d, *CurrentFormatSettings()) && RoundToInt64(d, out)) return out;
      CannotConvert(kind_, u"Int64");
    }
  }
  CannotConvert(kind_, u"Int64");
}

std::int32_t Variant::ToInt32() const {
  std::int64_t v = 0;
  // Any ConvertError from ToInt64 is raised again under the name Int32. Text, Bytes and Null are
  // reported as a failed conversion, and other kinds as an overflow.
  try {
    v = ToInt64();
  } catch (const ConvertError&) {
    if (kind_ == VariantKind::Text || kind_ == VariantKind::Bytes || kind_ == VariantKind::Null)
      CannotConvert(kind_, u"Int32");
    Overflow(kind_, u"Int32");
  }
  // For example, a Double 3e9 passes ToInt64 but overflows here.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    Overflow(kind_, u"Int32");
  return static_cast<std::int32_t>(v);
}

std::uint64_t Variant::ToUInt64() const {
  if (kind_ == VariantKind::UInt64) return std::get<std::uint64_t>(value_);
  // Text is first parsed as unsigned, so values above the int64 maximum such as
  // "18446744073709551615" are accepted. Otherwise ToInt64 decides, and a negative result
  // overflows.
  if (kind_ == VariantKind::Text || kind_ == VariantKind::Bytes) {
    std::uint64_t u = 0;
    if (TryTextToUInt64(ToText(), u)) return u;
  }
  const std::int64_t v = ToInt64();
  if (v < 0) Overflow(kind_, u"UInt64");
  return static_cast<std::uint64_t>(v);
}

double Variant::ToDouble() const {
  switch (kind_) {
    case VariantKind::Empty: return 0;
    case VariantKind::Null: CannotConvert(kind_, u"Double");
    case VariantKind::Int16: case VariantKind::Int32: case VariantKind::Int64:
    case VariantKind::UInt8: case VariantKind::Bool:
      return static_cast<double>(std::get<std::int64_t>(value_));
    case VariantKind::UInt64: return static_cast<double>(std::get<std::uint64_t>(value_));
    case VariantKind::Double: case VariantKind::DateTime: return std::get<double>(value_);
    // Currency 123456 gives 12.3456.
    case VariantKind::Currency: return static_cast<double>(std::get<std::int64_t>(value_)) / 10000.0;
    case VariantKind::Bytes: case VariantKind::Text: {
      const std::u16string text = ToText();
      const auto fs = CurrentFormatSettings();
      double d = 0;
      if (TryTextToFloat(text, d, *fs)) return d;
      // A date (and time) text gives its day count.
      if (TryTextToDateTime(text, d, *fs)) return d;
      CannotConvert(kind_, u"Double");
    }
  }
  CannotConvert(kind_, u"Double");
}

std::int64_t Variant::ToCurrency() const {
  switch (kind_) {
    case VariantKind::Currency: return std::get<std::int64_t>(value_);
    case VariantKind::Null: CannotConvert(kind_, u"Currency");
    case VariantKind::Text: case VariantKind::Bytes: {
      std::int64_t c = 0;
      if (TryTextToCurr(ToText(), c, *CurrentFormatSettings())) return c;
      CannotConvert(kind_, u"Currency");
    }
    case VariantKind::UInt64: case VariantKind::Double: case VariantKind::DateTime: {
      std::int64_t c = 0;
      if (!RoundToInt64(ToDouble() * 10000.0, c)) Overflow(kind_, u"Currency");
      return c;
    }
    // Empty, Bool and the integer kinds except UInt64 arrive here. The bound check keeps v * 10000
    // inside int64, so values past about 9.2e14 units overflow.
    default: {
      const std::int64_t v = ToInt64();
      if (v > std::numeric_limits<std::int64_t>::max() / 10000 ||
          v < std::numeric_limits<std::int64_t>::min() / 10000)
        Overflow(kind_, u"Currency");
      return v * 10000;
    }
  }
}

bool Variant::ToBool() const {
  switch (kind_) {
    case VariantKind::Empty: return false;
    case VariantKind::Null: CannotConvert(kind_, u"Boolean");
    // Text is matched against "True" and "False" by SameText, then read as a number where nonzero
    // is true: "0.0" gives false and "2" gives true.
    case VariantKind::Text: case VariantKind::Bytes: {
      const std::u16string text = ToText();
      if (SameText(text, u"True")) return true;
      if (SameText(text, u"False")) return false;
      double d = 0;
      if (TryTextToFloat(text, d, *CurrentFormatSettings())) return d != 0;
      CannotConvert(kind_, u"Boolean");
    }
    case VariantKind::UInt64: return std::get<std::uint64_t>(value_) != 0;
    case VariantKind::Double: case VariantKind::DateTime: return std::get<double>(value_) != 0;
    default: return std::get<std::int64_t>(value_) != 0;
  }
}

// Values are equal only with the same kind and stored value: Int32 5 and Int64 5 differ, and a NaN
// Double is never equal to itself.
bool operator==(const Variant& a, const Variant& b) {
  return a.kind_ == b.kind_ && a.value_ == b.value_;
}

}  // namespace kavrel
