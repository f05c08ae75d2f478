// Row of the packed numbers (P): packed decimal bytes converted to and from
// text by the RFC library, or number text in a row read in text form. The
// text handed to the library always uses a point as decimal separator; the
// text shown to the host uses the locale's.
#include <algorithm>
#include <cstdint>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "model/value_adapter_table.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/string_builder.h"
#include "kavrel/util/utils.h"

namespace kavrel::detail {

namespace {

// RFC_BCD is the library's whole output buffer.
constexpr std::uint32_t kPackedBufferSize = sizeof(RFC_BCD);

// Room for the library's text of a packed number: 31 digits, a sign and a
// decimal point need 33 characters, more than the 32 one might expect.
constexpr int kPackedTextCapacity = 64;

// The largest number a packed field of size bytes holds with its
// decimals, written with a point: 99999.99 for 4 bytes and 2 decimals.
std::u16string PackedLimit(std::uint32_t size, std::int32_t decimals) {
  const std::int64_t digits = 2 * static_cast<std::int64_t>(size) - 1;
  const std::int64_t fraction = std::clamp<std::int64_t>(decimals, 0, digits);
  std::u16string limit(static_cast<std::size_t>(std::max<std::int64_t>(digits - fraction, 1)), u'9');
  if (digits == fraction) limit = u"0";
  if (fraction > 0) limit.append(1, u'.').append(static_cast<std::size_t>(fraction), u'9');
  return limit;
}

std::u16string PackedToChar(const AdapterState& s, RawValue raw) {
  TKavrelStringBuilderQM text(kPackedTextCapacity);
  // The wrapper needs room for out_len characters and a terminating zero:
  // out_len one below the capacity keeps it from growing the buffer.
  TKavrelEnvironmentQM::RfcConvertBCDToChar(raw.data, raw.len, s.decimals, text,
                                            static_cast<std::uint32_t>(text.Capacity() - 1));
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
      // the unsigned kind. Nineteen nines with a minus are below the
      // smallest signed 64-bit number: those keep their exact text.
      if (text->front() == u'-') {
        std::int64_t value = 0;
        return TryTextToInt64(*text, value) ? Variant(value) : Variant(*text);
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
      // Zero reads as empty text, and empty text as zero. The library reads
      // the text up to its first U+0000: a control character (other than the
      // blanks, tabs and line breaks around a number) makes it no number.
      if (std::any_of(v.text.begin(), v.text.end(), [](char16_t c) {
            return (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r') || c == u'\x7F';
          })) {
        throw ConvertError(Format(kMsgPackedNotANumber, QuotedText(v.text)));
      }
      if (IsEmptyText(v.text)) {
        form.text = u"0";
        break;
      }
      {
        // The blanks, tabs and line breaks around the text are no part of it.
        const std::size_t first = v.text.find_first_not_of(u" \t\n\r");
        const std::u16string_view given =
            std::u16string_view(v.text).substr(first, v.text.find_last_not_of(u" \t\n\r") - first + 1);
        if (std::string ascii; ReadNumberText(v.text, *CurrentFormatSettings(), NumberForm::Packed, ascii)) {
          // The one reading of a packed number's text, which the datasets and
          // the call tools share: the library gets its digits with a point.
          form.text.assign(ascii.begin(), ascii.end());
        } else {
          // No number: the library refuses it in its own class and code.
          form.text = PointText(std::u16string(given));
        }
        // A refusal names the text as given where the library gets another.
        if (form.text != given) form.bytes = ToUtf8(given);
      }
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
  // A refusal names the text as it was given, not as the library got it.
  const auto shown = [&form] { return form.bytes.empty() ? form.text : FromUtf8(form.bytes); };
  try {
    TKavrelEnvironmentQM::RfcConvertCharToBCD(
        form.text, static_cast<std::uint32_t>(form.text.size()), decimals, buffer, outLen);
  } catch (const EKavrelNativeExceptionQM& e) {
    // The library words its failures in its own argument names ("out_len"
    // too small): said again with the value and what the field takes, in
    // the same class and with the same code.
    const std::u16string_view message = e.Message();
    if (message.ends_with(u"\"out_len\" too small.")) {
      const std::u16string limit = PackedLimit(outLen, s.decimals);
      throw EKavrelNativeExceptionQM(Format(kMsgPackedOutOfRange, ShortText(shown()), static_cast<int>(2 * outLen - 1),
                                            std::max(s.decimals, 0), limit, limit),
                                     e.RFCCode());
    }
    if (message.ends_with(u"Invalid character in \"in\".")) {
      throw EKavrelNativeExceptionQM(Format(kMsgPackedNotANumber, QuotedText(shown())), e.RFCCode());
    }
    throw;
  } catch (const ConvertError&) {
    // The 8-bit build hands the library code page 1252 text: a character
    // that code page lacks (a full-width digit) is no digit either.
    throw ConvertError(Format(kMsgPackedNotANumber, QuotedText(shown())));
  }
  return std::string(reinterpret_cast<const char*>(buffer), outLen);
}

// Packed bytes end in a sign nibble (A to F). Number text held as UTF-16
// characters never does (its last byte is the high byte of a digit, blank
// or minus), so such bytes are never taken for text: packed 30 00 5C
// (30005) would otherwise read as the text "0" and packed 20 00 0C (20000)
// as a blank.
bool EndsInSign(RawValue raw) { return raw.len > 0 && (raw.data[raw.len - 1] & 0x0F) >= 0x0A; }

// Whether the bytes are taken for packed digits without looking at them as
// text first. Number text of one byte per character can end in a sign
// nibble too: a text row writes a negative number with a trailing "-"
// (0x2D). In the 8-bit build such a value of a text row is read as text.
bool TakenAsPacked([[maybe_unused]] const AdapterState& s, RawValue raw) {
#if KAVREL_SAP_UC_SIZE == 1
  if (s.valueFormat == vtTextQM && raw.len > 0 && raw.data[raw.len - 1] == '-') return false;
#endif
  return EndsInSign(raw);
}

}  // namespace

std::optional<std::u16string> PackedText(const AdapterState& s, RawValue raw) {
  std::u16string text;
  if (TakenAsPacked(s, raw)) {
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

namespace {

// Ten to the power 0 to 4: currency's decimals over a packed number's.
constexpr std::int64_t kScale[] = {10000, 1000, 100, 10, 1};

// The library's conversions write trace lines while tracing is on, and
// both take the locale's decimal separator into account: the digits are
// worked directly only when neither can make a difference.
bool DirectAllowed(std::int32_t decimals) {
  return decimals >= 0 && decimals <= 4 && !TKavrelEnvironmentQM::Tracing() && CurrentDecimalSeparator() == u'.';
}

}  // namespace

bool DirectPackedCurrency(const AdapterState& s, RawValue raw, std::int64_t& value) {
  if (raw.len == 0 || raw.len > 16 || !TakenAsPacked(s, raw) || !DirectAllowed(s.decimals) ||
      FormatOf(s).MapBCD(static_cast<int>(raw.len), s.decimals) != bmCurrency) {
    return false;
  }
  unsigned __int128 magnitude = 0;
  for (std::uint32_t n = 0; n + 1 < 2 * raw.len; ++n) {
    const unsigned digit = n % 2 == 0 ? raw.data[n / 2] >> 4 : raw.data[n / 2] & 0x0F;
    if (digit > 9) return false;  // the library reports the invalid digit
    magnitude = magnitude * 10 + digit;
  }
  magnitude *= kScale[s.decimals];
  const unsigned sign = raw.data[raw.len - 1] & 0x0F;
  const bool negative = sign == 0x0B || sign == 0x0D;
  if (magnitude > static_cast<unsigned __int128>(INT64_MAX) || (negative && magnitude == 0)) {
    return false;
  }
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool DirectPackedText(TKavrelValueFormatQM format, RawValue raw, std::int64_t& value) {
  AdapterState s;
  s.valueFormat = format;
  std::int32_t number = 0;
  if (TakenAsPacked(s, raw) || !DirectIntText(raw, number)) return false;
  value = std::int64_t{number} * kScale[0];
  return true;
}

bool DirectCurrencyPacked(std::uint32_t size, std::int32_t decimals, std::int64_t value,
                          std::string& bytes) {
  const std::uint32_t outLen = size != 0 ? size : 16;
  // A value with digits below the target's decimals is rounded by the
  // library: told apart before the tracing and locale checks, which cost more.
  if (outLen > kPackedBufferSize || decimals < 0 || decimals > 4 || value == INT64_MIN ||
      value % kScale[decimals] != 0 || !DirectAllowed(decimals)) {
    return false;
  }
  std::uint64_t digits = static_cast<std::uint64_t>(value < 0 ? -value : value) /
                         static_cast<std::uint64_t>(kScale[decimals]);
  bytes.assign(outLen, '\0');
  // Nibbles from the right: the sign (C, or D for a negative number), then
  // the digits.
  std::uint32_t nibble = 2 * outLen - 1;
  auto put = [&](unsigned v) {
    char& byte = bytes[nibble / 2];
    byte = static_cast<char>(nibble % 2 == 0 ? (byte & 0x0F) | (v << 4) : (byte & 0xF0) | v);
  };
  put(value < 0 ? 0x0D : 0x0C);
  while (digits != 0) {
    if (nibble == 0) return false;  // more digits than the target holds
    --nibble;
    put(static_cast<unsigned>(digits % 10));
    digits /= 10;
  }
  return true;
}

const TypeRules kBCDRules{dtBCDQM, ReadBCD, ConvertBCD, LayoutBCD};

}  // namespace kavrel::detail
