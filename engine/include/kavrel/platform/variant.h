// Variant: the engine's tagged value (the values of AsVariant, dataset
// lookups and the explorer). Kinds carry the type codes the engine reports
// in its messages ("Variant value is of unsupported data type $%x.").
//
// Conversions follow one set of rules: text is parsed with the given (by
// default the current) format settings, a double becomes an integer by
// rounding half to even, a byte string is text in the ANSI code page
// (Windows-1252). A value that cannot be converted throws ConvertError.
#ifndef KAVREL_PLATFORM_VARIANT_H
#define KAVREL_PLATFORM_VARIANT_H

#include <cstdint>
#include <string>
#include <variant>

#include "kavrel/platform/format_settings.h"

namespace kavrel {

enum class VariantKind : std::uint16_t {
  Empty = 0,
  Null = 1,
  Int16 = 2,
  Int32 = 3,
  Double = 5,
  Currency = 6,    // signed 64-bit count of ten-thousandths
  DateTime = 7,    // days since 1899-12-30, time as the fraction
  Bool = 11,
  UInt8 = 17,
  Int64 = 20,
  UInt64 = 21,
  Bytes = 256,     // counted 8-bit string, any bytes
  Text = 258,      // UTF-16
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(std::u16string text) : kind_(VariantKind::Text), value_(std::move(text)) {}
  Variant(const char16_t* text) : Variant(std::u16string(text)) {}
  Variant(std::int32_t v) : kind_(VariantKind::Int32), value_(std::int64_t{v}) {}
  Variant(std::int16_t v) : kind_(VariantKind::Int16), value_(std::int64_t{v}) {}
  Variant(std::uint8_t v) : kind_(VariantKind::UInt8), value_(std::int64_t{v}) {}
  Variant(std::int64_t v) : kind_(VariantKind::Int64), value_(v) {}
  Variant(std::uint64_t v) : kind_(VariantKind::UInt64), value_(v) {}
  Variant(double v) : kind_(VariantKind::Double), value_(v) {}
  Variant(bool v) : kind_(VariantKind::Bool), value_(std::int64_t{v ? 1 : 0}) {}

  static Variant Null();
  static Variant FromBytes(std::string bytes);
  static Variant FromCurrency(std::int64_t tenThousandths);
  static Variant FromDateTime(double days);

  VariantKind Kind() const { return kind_; }
  // The numeric type code of the kind.
  unsigned VarType() const { return static_cast<unsigned>(kind_); }
  bool IsNull() const { return kind_ == VariantKind::Null; }
  bool IsEmpty() const { return kind_ == VariantKind::Empty; }
  bool IsNumeric() const;

  // Conversions. Empty gives the empty value of the target; Null throws.
  std::u16string ToText() const;
  std::u16string ToText(const FormatSettings& fs) const;
  std::string ToBytes() const;
  std::int32_t ToInt32() const;
  std::int64_t ToInt64() const;
  std::uint64_t ToUInt64() const;
  double ToDouble() const;
  std::int64_t ToCurrency() const;
  double ToDateTime() const { return ToDouble(); }
  bool ToBool() const;

  // Same kind and same value.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  VariantKind kind_ = VariantKind::Empty;
  // Integers (signed kinds, UInt8, Bool) as int64; UInt64 as uint64;
  // Double/DateTime as double; Currency as int64; Text; Bytes.
  std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::u16string, std::string>
      value_;
};

// The kind's name for messages ("Int32", "Text", ...).
const char16_t* VariantKindName(VariantKind kind);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_VARIANT_H
