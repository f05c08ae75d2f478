// The value adapter's variant side: the typed getters, each the raw value as
// a variant converted to the host type (the empty value for null), AsNumber,
// and SetAsVariant, which dispatches on the variant's kind.
#include <cmath>
#include <limits>
#include <string>

#include "kavrel/core/exceptions.h"
#include "kavrel/model/value_adapter.h"
#include "model/value_adapter_table.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace {

bool IsRealKind(const Variant& v) {
  return v.Kind() == VariantKind::Double || v.Kind() == VariantKind::DateTime;
}

// A number as a refusal names it: floats in the invariant general format.
std::u16string ShownNumber(const Variant& v) {
  switch (v.Kind()) {
    case VariantKind::Double:
    case VariantKind::DateTime:
      return FloatToText(v.ToDouble(), InvariantFormatSettings());
    case VariantKind::UInt64:
      return FromUtf8(std::to_string(v.ToUInt64()));
    case VariantKind::Currency:
      return CurrToText(v.ToCurrency(), InvariantFormatSettings());
    default:
      return IntToStr(v.ToInt64());
  }
}

// A read value as a whole number within [low, high] for a getter of that
// range (what names it in the message): floats and dates rounded half to
// even, currency as the variant rounds it. A number outside raises a
// ConvertError naming it and the range; its low bits would be another
// number. Text goes through other, the variant's own conversion.
template <class Other>
std::int64_t WholeIn(const Variant& v, std::int64_t low, std::int64_t high, const char16_t* what,
                     Other other) {
  bool fits = false;
  std::int64_t i = 0;
  switch (v.Kind()) {
    case VariantKind::Double:
    case VariantKind::DateTime: {
      const double r = std::nearbyint(v.ToDouble());  // NaN never fits
      // high + 1 is exact as a double for the 32- and 64-bit tops.
      fits = r >= static_cast<double>(low) && r < static_cast<double>(high) + 1.0;
      if (fits) i = static_cast<std::int64_t>(r);
      break;
    }
    case VariantKind::UInt64:
      fits = high >= 0 && v.ToUInt64() <= static_cast<std::uint64_t>(high);
      if (fits) i = static_cast<std::int64_t>(v.ToUInt64());
      break;
    case VariantKind::Text:
    case VariantKind::Bytes:
      return other();
    default:
      i = v.ToInt64();
      fits = i >= low && i <= high;
      break;
  }
  if (!fits) {
    throw ConvertError(Format(detail::kMsgOutOfRange, ShownNumber(v), std::u16string(what),
                              static_cast<long long>(low), static_cast<long long>(high)));
  }
  return i;
}

}  // namespace

// The typed getters take the direct path of the types they are mostly used
// with (the text of a character value, machine integers and doubles, dates,
// times; packed numbers in ConvertRaw) and the variant of the read
// conversion otherwise; both give the same result.

std::u16string TKavrelValueAdapterQM::AsString() const {
  return Placed([this] {
    TKavrelDataTypeQM type;
    detail::RawValue raw;
    if (!TakeRaw(type, raw)) {
      return std::u16string();
    }
    if (type == dtCharQM) {
      return detail::CharText(raw);
    }
    const Variant v = ConvertRaw(type, raw);
    if (v.IsNull()) return std::u16string();
    // A time is its time of day in the long time format, which SetAsString
    // reads back; as a date-time it would carry the date 12/30/1899.
    if (type == dtTimeQM) return TimeToText(v.ToDouble(), *CurrentFormatSettings());
    return v.ToText();
  });
}

bool TKavrelValueAdapterQM::ReadPlain(const void* data, std::uint32_t len, TKavrelPlainValueQM& value) const {
  using Kind = TKavrelPlainValueQM::Kind;
  if (data == nullptr) return false;
  const detail::RawValue raw{static_cast<const std::uint8_t*>(data), len};
  return Placed([&] {
    switch (FDataType) {
      case dtCharQM:
        if (!detail::CharTextView(raw, value.text)) return false;
        value.kind = value.text.empty() ? Kind::Null : Kind::Text;
        return true;
      case dtIntQM:
        if (FValueFormat == vtTextQM) return false;
        value.number = detail::MachineInt32(State(dtIntQM), raw);
        value.kind = value.number == 0 ? Kind::Null : Kind::Integer;
        return true;
      case dtDateQM:
        // Day 0 stands for the initial value and for a date: the variant
        // tells them apart.
        if (!detail::DirectDate(raw, value.days) || value.days == 0) return false;
        value.kind = Kind::Days;
        return true;
      case dtBCDQM:
        if (!detail::DirectPackedCurrency(State(dtBCDQM), raw, value.number)) return false;
        value.kind = value.number == 0 ? Kind::Null : Kind::Currency;
        return true;
      default:
        return false;
    }
  });
}

std::u16string TKavrelValueAdapterQM::AsVarString() const { return AsString(); }

std::string TKavrelValueAdapterQM::AsBytes() const {
  return Placed([this] {
    const Variant v = ReadVariant();
    return v.IsNull() ? std::string() : v.ToBytes();
  });
}

std::string TKavrelValueAdapterQM::AsStruct() const { return AsBytes(); }

std::int32_t TKavrelValueAdapterQM::AsInteger() const {
  return Placed([this] {
    TKavrelDataTypeQM type;
    detail::RawValue raw;
    if (!TakeRaw(type, raw)) {
      return 0;
    }
    std::int32_t digits = 0;
    if (type == dtIntQM) {
      if (FValueFormat != vtTextQM) {
        return detail::MachineInt32(State(type), raw);
      }
      if (detail::DirectIntText(raw, digits)) {
        return digits;
      }
    }
    if (type == dtNumQM && detail::DirectDigits(raw, digits)) {
      return digits;
    }
    const Variant v = ConvertRaw(type, raw);
    if (v.IsNull()) return 0;
    return static_cast<std::int32_t>(WholeIn(v, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max(), u"a 32-bit integer",
                                              [&v] { return std::int64_t{v.ToInt32()}; }));
  });
}

std::int8_t TKavrelValueAdapterQM::AsByte() const {
  return static_cast<std::int8_t>(AsInteger());
}

std::int16_t TKavrelValueAdapterQM::AsWord() const {
  return static_cast<std::int16_t>(AsInteger());
}

double TKavrelValueAdapterQM::AsDouble() const {
  return Placed([this] {
    TKavrelDataTypeQM type;
    detail::RawValue raw;
    if (!TakeRaw(type, raw)) {
      return 0.0;
    }
    double x = 0;
    if (type == dtFloatQM && FValueFormat != vtTextQM) {
      return detail::MachineDouble(State(type), raw);
    }
    if ((type == dtDateQM && detail::DirectDate(raw, x)) ||
        (type == dtTimeQM && detail::DirectTime(raw, x))) {
      return x;
    }
    const Variant v = ConvertRaw(type, raw);
    return v.IsNull() ? 0.0 : v.ToDouble();
  });
}

double TKavrelValueAdapterQM::AsDate() const { return AsDouble(); }
double TKavrelValueAdapterQM::AsTime() const { return AsDouble(); }

std::int64_t TKavrelValueAdapterQM::AsBCD() const {
  return Placed([this] {
    TKavrelDataTypeQM type;
    detail::RawValue raw;
    if (!TakeRaw(type, raw)) {
      return std::int64_t{0};
    }
    std::int64_t currency = 0;
    if (type == dtBCDQM && detail::DirectPackedText(FValueFormat, raw, currency)) {
      return currency;
    }
    const Variant v = ConvertRaw(type, raw);
    return v.IsNull() ? std::int64_t{0} : v.ToCurrency();
  });
}

Variant TKavrelValueAdapterQM::NumberVariant() const {
  if (!FOnGetData) {
    return Variant::Null();
  }
  TKavrelDataTypeQM type = dtNullQM;
  RFC_TYPEHANDLE code = KavrelDataType2TypeHandle(dtNullQM);
  const void* data = nullptr;
  std::uint32_t len = 0;
  DoGetData(type, code, data, len);
  if (data == nullptr) {
    return Variant::Null();
  }
  const detail::RawValue raw{static_cast<const std::uint8_t*>(data), len};
  if (type == dtNumQM) {
    return Variant(TextToUInt64(detail::RawText(raw)));
  }
  const detail::AdapterState state = State(type);
  if (type == dtBCDQM && detail::FormatOf(state).MapBCD(static_cast<int>(len), FDecimals) == bmInt64) {
    // Packed numbers of 10 to 19 digits: a minus sign reads signed, as the
    // variant of such a value does.
    const auto text = detail::PackedText(state, raw);
    if (!text) {
      return Variant::Null();
    }
    if (text->front() == u'-') {
      return Variant(TextToInt64(*text));
    }
    return Variant(TextToUInt64(*text));
  }
  // Any other type as it reads: AsNumber and AsInt64 hold it to their own
  // ranges (a FLOAT of 3e9 is a 64-bit number, not an Int32 overflow).
  return detail::RulesOf(type).read(state, raw);
}

std::uint64_t TKavrelValueAdapterQM::AsNumber() const {
  return Placed([this] { return ReadNumber(); });
}

std::uint64_t TKavrelValueAdapterQM::ReadNumber() const {
  const Variant v = NumberVariant();
  if (v.IsNull()) {
    return 0;
  }
  if (v.Kind() == VariantKind::UInt64) {
    return v.ToUInt64();
  }
  if (IsRealKind(v)) {
    // Rounded as the other integer getters round; a negative float is
    // refused below as a negative integer is.
    const double r = std::nearbyint(v.ToDouble());
    if (r >= 0x1p63 && r < 0x1p64) return static_cast<std::uint64_t>(r);
    if (!(r >= -0x1p63 && r < 0x1p63)) {
      throw ConvertError(Format(detail::kMsgOutOfRangeUnsigned, ShownNumber(v),
                                std::u16string(u"an unsigned 64-bit number"),
                                std::u16string(u"18446744073709551615")));
    }
  }
  const std::int64_t i = WholeIn(v, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max(), u"a signed 64-bit number",
                                 [&v] { return v.ToInt64(); });
  if (i < 0) {
    // Its bits taken as unsigned would be a huge different number.
    throw ConvertError(Format(detail::kMsgNegativeNumber, IntToStr(i)));
  }
  return static_cast<std::uint64_t>(i);
}

std::int64_t TKavrelValueAdapterQM::AsInt64() const {
  return Placed([this] {
    const Variant v = NumberVariant();
    if (v.IsNull()) return std::int64_t{0};
    return WholeIn(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                   u"a signed 64-bit number", [&v] { return v.ToInt64(); });
  });
}

void TKavrelValueAdapterQM::SetAsVariant(const Variant& value) {
  Placed([&] { WriteVariant(value); });
}

void TKavrelValueAdapterQM::WriteVariant(const Variant& value) {
  CheckRO();
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
  switch (value.Kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
      Erase();
      break;
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Bool:
      SetAsInteger(value.ToInt32());
      break;
    case VariantKind::Int64: {
      // Through 32 bits only when the value fits: a wider one keeps all
      // its bits on the 64-bit path.
      const std::int64_t i = value.ToInt64();
      if (i >= kMin32 && i <= kMax32) {
        SetAsInteger(static_cast<std::int32_t>(i));
      } else {
        SetAsInt64(i);
      }
      break;
    }
    case VariantKind::UInt64: {
      const std::uint64_t u = value.ToUInt64();
      if (u <= static_cast<std::uint64_t>(kMax32)) {
        SetAsInteger(static_cast<std::int32_t>(u));
      } else {
        SetAsNumber(u);
      }
      break;
    }
    case VariantKind::UInt8:
      // 0 to 255 as it is: through SetAsByte's signed byte, 200 would
      // reach an I, s or N target as -56.
      SetAsInteger(value.ToInt32());
      break;
    case VariantKind::Double:
      SetAsDouble(value.ToDouble());
      break;
    case VariantKind::Currency:
      SetAsBCD(value.ToCurrency());
      break;
    case VariantKind::DateTime:
      SetAsDate(value.ToDouble());
      break;
    case VariantKind::Text:
      // Text into RAW or XSTRING follows SetAsString (its character units,
      // "AB" as 41 00 42 00), whether it comes as text or as a variant.
      switch (ConvToType(dtStringQM)) {
        case dtByteQM:
        case dtXStringQM:
          SetAsString(value.ToText());
          break;
        default:
          SetAsVarString(value.ToText());
          break;
      }
      break;
    case VariantKind::Bytes:
      // A byte string read from a byte-like value goes back as the same
      // bytes; as 8-bit text it would come back with every byte doubled.
      switch (ConvToType(dtCharQM)) {
        case dtByteQM:
          SetAsBytes(value.ToBytes());
          break;
        case dtXStringQM:
          SetAsVarBytes(value.ToBytes());
          break;
        case dtStructureQM:
          SetAsStruct(value.ToBytes());
          break;
        default:
          SetAsString(value.ToText());
          break;
      }
      break;
    default:
      KavrelRaiseException(Format(detail::kMsgVariantKind, value.VarType()));
  }
}

}  // namespace kavrel
