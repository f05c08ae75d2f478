// Internal to the value adapter: one row per data type holding its read
// conversion (raw bytes -> variant), its write conversion (a setter's host
// value -> the form the type is laid out from) and its layout (that form ->
// the raw bytes handed to the owner). The accessors of
// TKavrelValueAdapterQM go through this table only; the rows live in one
// source file per type family (text, numbers, packed, bytes, strings).
#ifndef KAVREL_MODEL_VALUE_ADAPTER_TABLE_H
#define KAVREL_MODEL_VALUE_ADAPTER_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/variant.h"

namespace kavrel::detail {

// The setter a host value comes from: the columns of the write conversions.
// Int64 carries signed 64-bit numbers: SetAsInt64 and variants wider than
// 32 bits.
enum class HostColumn : std::uint8_t {
  String,     // SetAsString
  VarString,  // SetAsVarString, SetAsXMLString
  Bytes,      // SetAsBytes, SetAsVarBytes
  Struct,     // SetAsStruct
  Integer,    // SetAsInteger, SetAsWord, SetAsByte (widened with sign)
  Number,     // SetAsNumber of the adapter and a parameter (unsigned)
  Double,     // SetAsDouble
  Date,       // SetAsDate
  Time,       // SetAsTime
  BCD,        // SetAsBCD (currency)
  Int64,      // SetAsInt64 (a field's SetAsNumber), wide signed variants
};

// One value on its way to the owner: a setter's host value, and after the
// conversion the form the target type is laid out from (text for C and P,
// date-time for D and T, unsigned for N, double for F, integer for I, s, b,
// bytes for the byte and string types). A packed number's form given as
// text also keeps that text, without the blanks around it, as UTF-8 in
// bytes: its refusals name the text as given, not the digits with a point
// the library gets.
struct HostValue {
  HostColumn column = HostColumn::String;
  std::u16string text;
  std::string bytes;
  std::int64_t i = 0;   // Integer, BCD, Int64
  std::uint64_t u = 0;  // Number
  double x = 0;         // Double, Date, Time
  // SetAsByte: its 8 bits are the byte of a b target (AsByte reads 200 as
  // -56, and -56 writes 200 back); every other target takes the value.
  bool byteBits = false;
  // Empty text into a date: the blank date, which no day count stands for.
  bool blank = false;
};

// What the conversions read of the adapter, taken once per access.
struct AdapterState {
  std::uint32_t size = 0;
  std::int32_t decimals = 0;
  TKavrelValueFormatQM valueFormat = vtDeepQM;
  const TKavrelDataFormatQM* dataFormat = nullptr;  // may be null
};

// The owner's raw value.
struct RawValue {
  const std::uint8_t* data = nullptr;
  std::uint32_t len = 0;
};

struct TypeRules {
  TKavrelDataTypeQM type;
  // Raw bytes -> variant; Null for the type's initial value.
  Variant (*read)(const AdapterState&, RawValue);
  // Setter's host value -> the form of this type; nullopt when the type has
  // no conversion from that setter ("Cannot convert value to type %s.").
  std::optional<HostValue> (*convert)(const AdapterState&, const HostValue&);
  // The form -> the bytes handed to the owner (size checks included).
  std::string (*layout)(const AdapterState&, const HostValue&);
};

// The row of a data type.
const TypeRules& RulesOf(TKavrelDataTypeQM type);
// Whether the conversions of a type read AdapterState::dataFormat: only the
// machine numbers (byte order) and the packed numbers (their mapping).
constexpr bool UsesDataFormat(TKavrelDataTypeQM type) {
  return type == dtFloatQM || type == dtIntQM || type == dtInt2QM || type == dtInt1QM ||
         type == dtBCDQM;
}

// The rows, one per family source file.
extern const TypeRules kCharRules, kNumRules, kDateRules, kTimeRules;
extern const TypeRules kFloatRules, kIntRules, kInt2Rules, kInt1Rules;
extern const TypeRules kBCDRules;
extern const TypeRules kByteRules, kXStringRules;
extern const TypeRules kStructureRules, kStringRules, kXMLDataRules;

// The decimal text of a packed value (in the locale's form), or nullopt when
// it is null. Exact: no rounding, any number of digits.
std::optional<std::u16string> PackedText(const AdapterState& s, RawValue raw);
// The resolved data format, or the defaults when the owner names none.
const TKavrelDataFormatQM& FormatOf(const AdapterState& s);

// --- taking raw bytes apart ---------------------------------------------

// The first len / 2 UTF-16 characters, trailing blanks removed.
std::u16string RawText(RawValue raw);
// True when the text is not empty and made only of U+0000: zero-filled
// memory, which counts as the initial value of every character type.
bool AllNul(std::u16string_view text);
// What a character value reads as through AsString: RawText, and no text
// for zero-filled memory. Returned as built, so the caller's string is the
// one made here.
std::u16string CharText(RawValue raw);
// CharText without the copy, in the 16-bit-character build and for
// aligned bytes only (false otherwise): the view points into raw.
bool CharTextView(RawValue raw, std::u16string_view& text);
// Copies at most width bytes into a zero-filled machine value; reverses the
// bytes when asked (big-endian integers, IBM/370 floats).
void ReadMachine(RawValue raw, void* value, std::size_t width, bool reverse);

// --- direct reads -------------------------------------------------------
// The typed getters' shortcuts around the variant. Each gives what the
// type's read conversion and the variant would give; the ones that return
// false leave the value to that general path (which also raises the errors).

// A machine integer or double of a binary row (0 for the initial value).
std::int32_t MachineInt32(const AdapterState& s, RawValue raw);
double MachineDouble(const AdapterState& s, RawValue raw);
// A date (eight digits) or time (six digits) of the library's width that is
// valid or initial.
// Number text of at most nine digits (an N value), trailing blanks allowed.
bool DirectDigits(RawValue raw, std::int32_t& value);
// Number text of an I value in a text row: at most nine digits, blanks
// around them, a minus sign in front or behind.
bool DirectIntText(RawValue raw, std::int32_t& value);
bool DirectDate(RawValue raw, double& days);
bool DirectTime(RawValue raw, double& days);
// A packed number mapped to currency, decoded from its digits while
// tracing is off (the library's conversion and its trace lines otherwise):
// valid digits and sign, at most four decimals, within currency's range,
// and a locale whose decimal separator is a point.
bool DirectPackedCurrency(const AdapterState& s, RawValue raw, std::int64_t& value);
// The currency value of a packed field that holds number text (a text
// row's column) of the form DirectIntText reads: a whole number, so its
// ten-thousandths whatever the field's decimals or mapping. Packed bytes
// and other text are left to the variant.
bool DirectPackedText(TKavrelValueFormatQM format, RawValue raw, std::int64_t& value);
// The packed bytes of a currency value for a packed target of s.size bytes
// (16 when 0), while tracing is off: only when the value has no digits
// below the target's decimals and fits.
bool DirectCurrencyPacked(std::uint32_t size, std::int32_t decimals, std::int64_t value,
                          std::string& bytes);

// --- host values --------------------------------------------------------

// Text that is empty or only blanks, tabs and line breaks: it reads as the
// initial value of a number, date or time, the value whose text is empty.
bool IsEmptyText(std::u16string_view text);

// Integer, Number, Double, Date, Time, BCD, Int64 as text in the locale's
// formats (C, STRING, XMLDATA targets).
std::u16string HostToLocaleText(const HostValue& v);
// The same numbers with a point as decimal separator (packed targets).
std::u16string HostToPointText(const HostValue& v);
// Numbers as a double (date-time, float targets).
double HostToDouble(const HostValue& v);
// A number of any setter (integers as they are, floats, date-times and
// currency rounded half to even); ConvertError naming the value, the type
// and its range when it lies outside [low, high]: cut to the target's low
// bits it would be another number (300 into a b would store 44).
std::int64_t HostToRoundedIn(const HostValue& v, TKavrelDataTypeQM type, std::int64_t low,
                             std::int64_t high);
// A number of any setter as a refusal names it: integers and currency as
// they are, floats, dates and times in the invariant general format.
std::u16string HostShown(const HostValue& v);
// A number of any setter as an unsigned 64-bit number (floats, date-times
// and currency rounded half to even); false when it is negative or beyond
// the unsigned range.
bool HostToUnsigned(const HostValue& v, std::uint64_t& u);
// A double as plain decimal text with a point, never an exponent (packed
// targets); ConvertError for infinities and NaN.
std::u16string PlainDecimalText(double x);
// Numbers as their machine bytes (X and XSTRING targets): 4 for Integer,
// 8 for the others.
std::string HostToMachineBytes(const HostValue& v);
// Text as UTF-8 for a STRING or XMLDATA: ConvertError naming the position
// of a U+0000, which would end the value the library passes. Byte targets
// (zeroAllowed) carry U+0000 as a zero byte. The text has passed the gate
// of every setter (WriteHost): it holds no lone surrogate.
std::string StringTextToUtf8(std::u16string_view text, bool zeroAllowed = false);
// Text as its UTF-16 code units, two bytes each, little-endian.
std::string TextToUnits(std::u16string_view text);
// Bytes read as UTF-16 characters, two bytes each (an odd last byte drops).
std::u16string UnitsToText(std::string_view bytes);
// The leading n bytes of a byte string as a machine value; missing bytes
// are zero.
void FirstBytes(const std::string& bytes, void* value, std::size_t n);

// --- laying out ---------------------------------------------------------

// The text step: checks the length against the size (message with the
// byte counts) and pads with fill on the right or the left up to the size.
std::string TextStep(const AdapterState& s, const std::u16string& text, char16_t fill,
                     bool fillLeft, const char16_t* message);
// The byte step: the same for bytes, padded with fill on the right.
std::string ByteStep(const AdapterState& s, const std::string& bytes, char fill,
                     const char16_t* message);
// Raises "Parameter DataSize is not set".
[[noreturn]] void RaiseSizeNotSet();
// The layout of X and u: the bytes padded with 0x00 up to the size; an
// empty value needs a size to be laid out.
std::string LayoutFixedBytes(const AdapterState& s, const HostValue& form);
// A copy of the machine value's bytes, reversed when asked.
std::string MachineBytes(const void* value, std::size_t width, bool reverse);

// Messages raised by the adapter (texts of the engine's message table).
inline constexpr char16_t kMsgReadOnly[] = u"Object is read only.";
inline constexpr char16_t kMsgNoConv[] = u"Cannot convert value to type %s.";
inline constexpr char16_t kMsgTypeChange[] = u"Cannot change value data type from %s to %s.";
inline constexpr char16_t kMsgHandleChange[] = u"Cannot change value data type from %d to %d.";
inline constexpr char16_t kMsgSizeNotSet[] = u"Parameter DataSize is not set";
inline constexpr char16_t kMsgTextTooLong[] =
    u"Character string is too long. Value length = %d. Maximum allowed = %d.";
inline constexpr char16_t kMsgNumberTooLong[] =
    u"Number is too long. Value length = %d. Maximum allowed = %d.";
inline constexpr char16_t kMsgBytesTooLong[] =
    u"Byte string is too long. Value length = %d. Maximum allowed = %d.";
inline constexpr char16_t kMsgOutOfRange[] = u"Value %s is out of the range of %s (%lld to %lld).";
// The same with the range's ends as text (a FLOAT's).
inline constexpr char16_t kMsgOutOfRangeText[] = u"Value %s is out of the range of %s (%s to %s).";
// The same for an unsigned range whose top need not fit a signed 64-bit
// number (the digits of an N field).
inline constexpr char16_t kMsgOutOfRangeUnsigned[] = u"Value %s is out of the range of %s (0 to %s).";
// A packed conversion that fails: the value, and the digits and decimals
// the field takes.
inline constexpr char16_t kMsgPackedOutOfRange[] =
    u"Value %s does not fit a packed number of %d digits with %d decimals (-%s to %s).";
inline constexpr char16_t kMsgPackedNotANumber[] =
    u"Value %s is not a number: a packed number takes digits, one decimal point and a sign.";
inline constexpr char16_t kMsgNegativeNumber[] =
    u"Value %s is negative and cannot be read as an unsigned number.";
inline constexpr char16_t kMsgZeroInString[] =
    u"The text holds U+0000 at %s %d: a STRING or XMLDATA value ends at U+0000 and cannot carry it.";
inline constexpr char16_t kMsgVariantKind[] = u"Variant value is of unsupported data type $%X.";

}  // namespace kavrel::detail

#endif  // KAVREL_MODEL_VALUE_ADAPTER_TABLE_H
