// Row of the packed numbers (P): packed decimal bytes converted to and from
// text by the RFC library, or number text in a row read in text form. The
// text handed to the library always uses a point as decimal separator; the
// text shown to the host uses the locale's.
#include <algorithm>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/value_adapter_table.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/string_builder.h"
#include "kavrel/util/utils.h"

namespace kavrel::detail {

namespace {

// Room for the library's text of a packed number: 31 digits, a sign and a
// decimal point need 33 characters, more than the 32 one might expect.
constexpr int kPackedTextCapacity = 64;

std::u16string PackedToChar(const AdapterState& s, RawValue raw) {
  TKavrelStringBuilderQM text(kPackedTextCapacity);
  TKavrelEnvironmentQM::RfcConvertBCDToChar(raw.data, raw.len, s.decimals, text,
                                            static_cast<std::uint32_t>(text.Capacity()));
  return text.ToString();
}

bool AllZeroBytes(RawValue raw) {
  return std::all_of(raw.data, raw.data + raw.len, [](std::uint8_t b) { return b == 0; });
}

Variant ReadBCD(const AdapterState& s, RawValue raw) {
  const auto text = PackedText(s, raw);
  if (!text) {
    return Variant::Null();
  }
  const auto fs = CurrentFormatSettings();
  switch (FormatOf(s).MapBCD(static_cast<int>(raw.len), s.decimals)) {
    case bmInteger:
      return Variant(TextToInt32(*text));
    case bmInt64:
      // Negative numbers of 10 to 19 digits read as signed; the others keep
      // the unsigned kind.
      if (text->front() == u'-') {
        return Variant(TextToInt64(*text));
      }
      return Variant(TextToUInt64(*text));
    case bmCurrency:
      return Variant::FromCurrency(TextToCurr(*text, *fs));
    case bmDouble:
      return Variant(TextToFloat(*text, *fs));
    default:
      return Variant(*text);
  }
}

// Number text as the library reads it: the locale's decimal separator
// becomes a point, so text read under a "," locale can be written back.
std::u16string PointText(std::u16string text) {
  const char16_t separator = CurrentFormatSettings()->DecimalSeparator;
  if (separator != u'.') {
    const auto at = text.find(separator);
    if (at != std::u16string::npos && text.find(u'.') == std::u16string::npos) {
      text[at] = u'.';
    }
  }
  return text;
}

std::optional<HostValue> ConvertBCD(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      form.text = PointText(v.text);
      break;
    case HostColumn::Bytes:
      form.text = PointText(UnitsToText(v.bytes));
      break;
    case HostColumn::Struct:
      return std::nullopt;
    default:
      form.text = HostToPointText(v);
      break;
  }
  return form;
}

// RFC_BCD is the library's whole output buffer.
constexpr std::uint32_t kPackedBufferSize = sizeof(RFC_BCD);

std::string LayoutBCD(const AdapterState& s, const HostValue& form) {
  const std::uint32_t outLen = s.size != 0 ? s.size : 16;
  if (outLen > kPackedBufferSize) {
    // No packed number of SAP's is this long; the library would write past
    // its buffer.
    KavrelRaiseException(Format(kMsgNumberTooLong, static_cast<int>(outLen),
                                static_cast<int>(kPackedBufferSize)));
  }
  RFC_BCD buffer{};
  int decimals = s.decimals;  // what the library reports back is not used
  TKavrelEnvironmentQM::RfcConvertCharToBCD(
      form.text, static_cast<std::uint32_t>(form.text.size()), decimals, buffer, outLen);
  return std::string(reinterpret_cast<const char*>(buffer), outLen);
}

// Packed bytes end in a sign nibble (A to F). Number text held as UTF-16
// characters never does (its last byte is the high byte of a digit, blank
// or minus), so such bytes are never taken for text: packed 30 00 5C
// (30005) would otherwise read as the text "0" and packed 20 00 0C (20000)
// as a blank.
bool EndsInSign(RawValue raw) { return raw.len > 0 && (raw.data[raw.len - 1] & 0x0F) >= 0x0A; }

}  // namespace

std::optional<std::u16string> PackedText(const AdapterState& s, RawValue raw) {
  std::u16string text;
  if (EndsInSign(raw)) {
    text = PackedToChar(s, raw);
  } else {
    text = RawText(raw);
    // Zero-filled memory (an erased structure) is the initial value too.
    if (text.empty() || AllZeroBytes(raw)) {
      return std::nullopt;
    }
    if (!KavrelIsTextNum(text)) {
      text = PackedToChar(s, raw);  // packed bytes, not number text
    }
  }
  if (!KavrelTrimAll(text, u' ') || !KavrelIsTextNum(text) || KavrelIsNumEmpty(text)) {
    return std::nullopt;
  }
  return text;
}

const TKavrelDataFormatQM& FormatOf(const AdapterState& s) {
  // Without an owner's format the defaults apply: little-endian IEEE
  // numbers and the digit-count mapping of packed numbers.
  static const TKavrelDataFormatQM defaults;
  return s.dataFormat != nullptr ? *s.dataFormat : defaults;
}

const TypeRules kBCDRules{dtBCDQM, ReadBCD, ConvertBCD, LayoutBCD};

}  // namespace kavrel::detail
