// Rows of the machine numbers: F (8-byte double), I (4-byte), s (2-byte)
// and b (1-byte unsigned) integers, in the partner's byte order, or as
// number text in a row read in text form.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "model/value_adapter_table.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

namespace kavrel::detail {

namespace {

bool FloatsReversed(const AdapterState& s) { return FormatOf(s).ActualFloatType() == ftIBM370; }
bool IntsReversed(const AdapterState& s) { return FormatOf(s).ActualIntType() == itBigEndian; }

// A text-form row holds number text; blank or non-numeric text is read in
// machine form from the same bytes.
bool TakeNumberText(const AdapterState& s, RawValue raw, std::u16string& text) {
  if (s.valueFormat != vtTextQM) {
    return false;
  }
  text = RawText(raw);
  return !text.empty() && KavrelIsTextNum(text);
}

Variant ReadFloat(const AdapterState& s, RawValue raw) {
  std::u16string text;
  if (TakeNumberText(s, raw, text)) {
    // Zero is null however it is spelled ("0.0", "0,0", "0.0E+00").
    const double x = TextToFloat(text);
    return x == 0 ? Variant::Null() : Variant(x);
  }
  double x = 0;
  ReadMachine(raw, &x, sizeof x, false);
  if (x == 0) {  // before the swap: both zeros of the stored form
    return Variant::Null();
  }
  if (FloatsReversed(s)) {
    ReadMachine(raw, &x, sizeof x, true);
  }
  return Variant(x);
}

// The integer types read text the same way: a 32-bit integer.
bool ReadIntText(const AdapterState& s, RawValue raw, Variant& result) {
  std::u16string text;
  if (!TakeNumberText(s, raw, text)) {
    return false;
  }
  const std::int32_t i = TextToInt32(text);
  result = i == 0 ? Variant::Null() : Variant(i);
  return true;
}

// I and s: number text, else the machine integer in the partner's byte
// order.
template <class TInt>
Variant ReadInt(const AdapterState& s, RawValue raw) {
  Variant result;
  if (ReadIntText(s, raw, result)) {
    return result;
  }
  TInt i = 0;
  ReadMachine(raw, &i, sizeof i, IntsReversed(s));
  return i == 0 ? Variant::Null() : Variant(i);
}

Variant ReadInt1(const AdapterState& s, RawValue raw) {
  Variant result;
  if (ReadIntText(s, raw, result)) {
    return result;
  }
  std::uint8_t b = 0;
  ReadMachine(raw, &b, sizeof b, false);
  return b == 0 ? Variant::Null() : Variant(b);
}

// Number text beyond the type's range (1e400 into a FLOAT, 23 digits into
// an INT4) is refused with the range, as a number beyond it from any other
// setter is, not as text that is no number; the text is named as given.
std::u16string_view WithoutBlanks(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void RaiseTextOutOfRange(std::u16string_view text, TKavrelDataTypeQM type, const std::u16string& low,
                                      const std::u16string& high) {
  text = WithoutBlanks(text);
  throw ConvertError(Format(kMsgOutOfRangeText, ShortText(text), KavrelDataType2Str(type), low, high));
}

double FloatText(const std::u16string& text) {
  double x = 0;
  const auto formats = CurrentFormatSettings();
  if (TryTextToFloat(text, x, *formats)) return x;
  std::string ascii;
  if (ReadNumberText(text, *formats, NumberForm::WithExponent, ascii)) {
    const std::u16string top = FloatToText(std::numeric_limits<double>::max(), InvariantFormatSettings());
    RaiseTextOutOfRange(text, dtFloatQM, u"-" + top, top);
  }
  return TextToFloat(text);  // raises: no number
}

// Whole number text: an optional sign and digits; beyond the 64-bit
// numbers it is refused with the type's range.
std::int64_t WholeText(const std::u16string& text, TKavrelDataTypeQM type, std::int64_t low, std::int64_t high) {
  std::int64_t i = 0;
  if (TryTextToInt64(text, i)) return i;
  std::u16string_view digits = WithoutBlanks(text);
  if (!digits.empty() && (digits.front() == u'+' || digits.front() == u'-')) digits.remove_prefix(1);
  if (!digits.empty() && digits.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
    RaiseTextOutOfRange(text, type, IntToStr(low), IntToStr(high));
  }
  return TextToInt64(text);  // raises: no whole number
}

std::optional<HostValue> ConvertFloat(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      form.x = IsEmptyText(v.text) ? 0.0 : FloatText(v.text);
      break;
    case HostColumn::Bytes:
      FirstBytes(v.bytes, &form.x, sizeof form.x);
      break;
    case HostColumn::Struct:
      return std::nullopt;
    default:
      form.x = HostToDouble(v);
      break;
  }
  // A float's text reads back as the same float; infinities and NaN have
  // no text that does.
  if (!std::isfinite(form.x)) {
    throw ConvertError(Format(u"Value %s is not a finite number", FloatToText(form.x)));
  }
  return form;
}

// I, s and b: the form holds the value, which must fit the type's range
// whichever setter or text it comes from: cut to its low bits it would be
// another number (300 into a b would store 44, 70000 into an s 4464, 1e10
// into an I 1410065408). Only SetAsByte into a b gives its byte as it is.
std::optional<HostValue> ConvertInteger(const HostValue& v, std::size_t width, TKavrelDataTypeQM type) {
  // b is read back unsigned (0 to 255), I and s signed.
  const std::int64_t high = (std::int64_t{1} << (8 * width - (width == 1 ? 0 : 1))) - 1;
  const std::int64_t low = width == 1 ? 0 : -high - 1;
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString: {
      HostValue number;
      number.column = HostColumn::Int64;
      // Read wide, so that text beyond 32 bits is refused with the range.
      number.i = IsEmptyText(v.text) ? 0 : WholeText(v.text, type, low, high);
      form.i = HostToRoundedIn(number, type, low, high);
      break;
    }
    case HostColumn::Bytes: {
      std::uint8_t bytes[4] = {};
      FirstBytes(v.bytes, bytes, width);
      form.i = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                         (static_cast<std::uint32_t>(bytes[3]) << 24));
      break;
    }
    case HostColumn::Struct:
      return std::nullopt;
    default:
      if (v.byteBits && width == 1) {
        form.i = v.i & 0xFF;
      } else {
        form.i = HostToRoundedIn(v, type, low, high);
      }
      break;
  }
  return form;
}

std::optional<HostValue> ConvertInt(const AdapterState&, const HostValue& v) {
  return ConvertInteger(v, 4, dtIntQM);
}
std::optional<HostValue> ConvertInt2(const AdapterState&, const HostValue& v) {
  return ConvertInteger(v, 2, dtInt2QM);
}
std::optional<HostValue> ConvertInt1(const AdapterState&, const HostValue& v) {
  return ConvertInteger(v, 1, dtInt1QM);
}

std::string LayoutFloat(const AdapterState& s, const HostValue& form) {
  return MachineBytes(&form.x, sizeof form.x, FloatsReversed(s));
}

// I and s: the value in the partner's byte order.
template <class TInt>
std::string LayoutInt(const AdapterState& s, const HostValue& form) {
  const auto i = static_cast<TInt>(static_cast<std::make_unsigned_t<TInt>>(form.i));
  return MachineBytes(&i, sizeof i, IntsReversed(s));
}

std::string LayoutInt1(const AdapterState&, const HostValue& form) {
  const auto b = static_cast<std::uint8_t>(form.i);
  return MachineBytes(&b, sizeof b, false);
}

}  // namespace

std::int32_t MachineInt32(const AdapterState& s, RawValue raw) {
  std::int32_t i = 0;
  ReadMachine(raw, &i, sizeof i, IntsReversed(s));
  return i;
}

double MachineDouble(const AdapterState& s, RawValue raw) {
  double x = 0;
  ReadMachine(raw, &x, sizeof x, false);
  if (x == 0) {  // as ReadFloat: both zeros of the stored form are initial
    return 0.0;
  }
  if (FloatsReversed(s)) {
    ReadMachine(raw, &x, sizeof x, true);
  }
  return x;
}

const TypeRules kFloatRules{dtFloatQM, ReadFloat, ConvertFloat, LayoutFloat};
const TypeRules kIntRules{dtIntQM, ReadInt<std::int32_t>, ConvertInt, LayoutInt<std::int32_t>};
const TypeRules kInt2Rules{dtInt2QM, ReadInt<std::int16_t>, ConvertInt2, LayoutInt<std::int16_t>};
const TypeRules kInt1Rules{dtInt1QM, ReadInt1, ConvertInt1, LayoutInt1};

}  // namespace kavrel::detail
