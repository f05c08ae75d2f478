// TKavrelValueAdapterQM: the conversion core between a raw RFC value and the
// host value types (text, currency, date-time, byte strings, integers,
// doubles, variants).
//
// The adapter owns no buffer. It reaches its owner's raw value through three
// callbacks - OnGetData reports the RFC type code, the bytes and their
// length; OnSetData takes a copy of new bytes; OnGetDataFormat names the data
// format in force - and asks them anew at every access, so nothing is cached.
// Reading takes the data type from the type code the owner reports; writing
// uses the adapter's own DataType / TypeHandle, which owners keep in step.
//
// Throws: EKavrelExceptionQM (through KavrelRaiseException) for read-only,
// size, type and unsupported-variant failures; ConvertError for text, dates
// and numbers that cannot be converted; the packed-decimal library
// conversions raise their own messages. A failing write leaves the owner's
// value as it was. With OnGetPlace assigned, every failure of an accessor
// says where the value lives: the message gets " [<place>, type <dtX>]"
// appended (function, parameter or table, row, field), so a user can find
// the bad cell; the exception keeps its class (and RFC code) and carries
// the place, the type and its own message as fields as well
// (TKavrelValueFailureQM, kavrel/model/value_place.h).
#ifndef KAVREL_MODEL_VALUE_ADAPTER_H
#define KAVREL_MODEL_VALUE_ADAPTER_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kavrel/model/value_place.h"
#include "kavrel/platform/variant.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

namespace detail {
struct HostValue;
struct AdapterState;
struct RawValue;
}  // namespace detail

// How the owner lays out its raw value: a parameter's own buffer (deep), a
// slice of a binary record (flat) or of a record read as text (text).
enum TKavrelValueFormatQM : std::uint8_t { vtDeepQM, vtFlatQM, vtTextQM };

// The owner reports its type code, its bytes (null: no value) and their
// length. The bytes stay valid until the owner's value changes.
using TKavrelValueAdapterGetEventQM =
    std::function<void(RFC_TYPEHANDLE& typeHandle, const void*& data, std::uint32_t& len)>;
// The owner copies len bytes from data as its new value; null data with
// length 0 means it has no value any more. data is valid only during the call.
using TKavrelValueAdapterSetEventQM =
    std::function<void(RFC_TYPEHANDLE typeHandle, const void* data, std::uint32_t len)>;
// The owner names its data format (not owned by the adapter).
using TKavrelValueAdapterGetDataFormatEventQM = std::function<void(TKavrelDataFormatQM*& format)>;
// OnGetData as a plain function of the owner (no std::function per read):
// owner is the pointer given with it.
using TKavrelValueAdapterRawReaderQM = void (*)(const void* owner, RFC_TYPEHANDLE& typeHandle,
                                                const void*& data, std::uint32_t& len);
// The owner says where its value lives ("function Z_ORDER, parameter ITEM";
// "table ITEMS, row 3, field PRICE"); asked only when an access fails.
using TKavrelValueAdapterGetPlaceEventQM = std::function<TKavrelValuePlaceQM()>;

// A value as the typed getters' shortcuts read it, without a variant or a
// copy of its text (see TKavrelValueAdapterQM::ReadPlain).
struct TKavrelPlainValueQM {
  enum class Kind : std::uint8_t {
    Null,      // the type's initial value
    Text,      // a character value: text
    Integer,   // a binary INT4: number
    Days,      // a valid date other than the initial one: days
    Currency,  // a packed number: number, in ten-thousandths
  };
  Kind kind = Kind::Null;
  std::int64_t number = 0;
  double days = 0;
  // Points into the owner's bytes, trailing blanks removed: valid until
  // the owner's value changes.
  std::u16string_view text;
};

class TKavrelValueAdapterQM {
 public:
  // dtNullQM, type handle 14, size 0, decimals 0, vtDeepQM, no callbacks.
  TKavrelValueAdapterQM();
  // Tells the owner to drop its value (type code 14, null, 0).
  ~TKavrelValueAdapterQM();
  TKavrelValueAdapterQM(const TKavrelValueAdapterQM&) = delete;
  TKavrelValueAdapterQM& operator=(const TKavrelValueAdapterQM&) = delete;

  // --- definition -------------------------------------------------------
  TKavrelDataTypeQM DataType() const { return FDataType; }
  // Also sets the type handle to the type's RFC code.
  void SetDataType(TKavrelDataTypeQM type);
  RFC_TYPEHANDLE TypeHandle() const { return FTypeHandle; }
  // Also sets the data type the code denotes.
  void SetTypeHandle(RFC_TYPEHANDLE code);
  // Bytes; 0 = not set.
  std::uint32_t DataSize() const { return FSize; }
  void SetDataSize(std::uint32_t size) { FSize = size; }
  // Characters of the library's width: DataSize / 2, or DataSize itself in
  // the 8-bit build.
  std::uint32_t CharacterSize() const { return FSize / KAVREL_SAP_UC_SIZE; }
  void SetCharacterSize(std::uint32_t chars) { FSize = KAVREL_SAP_UC_SIZE * chars; }
  TKavrelValueFormatQM ValueFormat() const { return FValueFormat; }
  void SetValueFormat(TKavrelValueFormatQM format) { FValueFormat = format; }
  std::int32_t Decimals() const { return FDecimals; }
  void SetDecimals(std::int32_t decimals) { FDecimals = decimals; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  // Erasing hands the owner an empty buffer instead of an initial value
  // (parameters set it; structures always get their initial bytes).
  bool NilBuffAsNULL() const { return FNilBuffAsNULL; }
  void SetNilBuffAsNULL(bool value) { FNilBuffAsNULL = value; }

  // --- owner callbacks --------------------------------------------------
  const TKavrelValueAdapterGetEventQM& OnGetData() const { return FOnGetData; }
  // Also drops a raw reader: the handler set last is the one asked.
  void SetOnGetData(TKavrelValueAdapterGetEventQM handler) {
    FOnGetData = std::move(handler);
    FRawReader = nullptr;
    FRawOwner = nullptr;
  }
  // Asked instead of OnGetData, which the owner keeps assigned with the
  // same answer (for callers that take OnGetData itself); reader null
  // drops it.
  void SetRawReader(TKavrelValueAdapterRawReaderQM reader, const void* owner) {
    FRawReader = reader;
    FRawOwner = reader != nullptr ? owner : nullptr;
  }
  const TKavrelValueAdapterSetEventQM& OnSetData() const { return FOnSetData; }
  void SetOnSetData(TKavrelValueAdapterSetEventQM handler) { FOnSetData = std::move(handler); }
  const TKavrelValueAdapterGetDataFormatEventQM& OnGetDataFormat() const {
    return FOnGetDataFormat;
  }
  void SetOnGetDataFormat(TKavrelValueAdapterGetDataFormatEventQM handler) {
    FOnGetDataFormat = std::move(handler);
  }
  const TKavrelValueAdapterGetPlaceEventQM& OnGetPlace() const { return FOnGetPlace; }
  void SetOnGetPlace(TKavrelValueAdapterGetPlaceEventQM handler) { FOnGetPlace = std::move(handler); }

  // The owner's data format, asked anew; null without a callback.
  TKavrelDataFormatQM* GetDataFormat() const;
  // The owner's raw value; data type derived from the reported code. Leaves
  // the arguments unchanged when OnGetData is unassigned.
  void DoGetData(TKavrelDataTypeQM& dataType, RFC_TYPEHANDLE& typeHandle, const void*& data,
                 std::uint32_t& len) const;
  // Hands bytes to the owner: with typeHandle for structures, else with the
  // RFC code of dataType. Nothing happens without OnSetData.
  void DoSetData(TKavrelDataTypeQM dataType, RFC_TYPEHANDLE typeHandle, const void* data,
                 std::uint32_t len) const;

  // --- reading ----------------------------------------------------------
  // The raw value as a variant; null for the type's initial value.
  Variant AsVariant() const;
  bool IsNull() const;
  std::u16string AsString() const;
  std::u16string AsVarString() const;
  std::u16string AsXMLString() const { return AsVarString(); }
  std::string AsBytes() const;
  std::string AsVarBytes() const { return AsBytes(); }
  std::string AsStruct() const;
  std::int32_t AsInteger() const;
  std::int8_t AsByte() const;
  std::int16_t AsWord() const;
  // N digits, packed numbers of 10 to 19 digits exactly, other values as a
  // whole number (floats, dates and currency rounded half to even). A
  // negative value raises ConvertError: its bits read as unsigned would be
  // another number; so does one beyond the unsigned 64-bit range.
  std::uint64_t AsNumber() const;
  // The same value signed; ConvertError, naming the value, outside the
  // signed 64-bit range.
  std::int64_t AsInt64() const;
  double AsDouble() const;
  double AsDate() const;
  double AsTime() const;
  std::int64_t AsBCD() const;  // currency: ten-thousandths
  // The value of a character field (16-bit-character build), a binary INT4,
  // a date or a packed number as AsVariant would give it, read from len
  // bytes at data laid out as this adapter's type (a copy of the owner's
  // bytes: a record image), when one of the typed getters' shortcuts
  // applies. A Text value is never empty (blank or zero-filled is Null), an
  // Integer or Currency never 0 (Null). False leaves the value to
  // AsVariant: another type, a text-row number, the initial date, or what
  // the library must convert.
  bool ReadPlain(const void* data, std::uint32_t len, TKavrelPlainValueQM& value) const;

  // --- writing ----------------------------------------------------------
  void SetAsString(const std::u16string& value);
  void SetAsVarString(const std::u16string& value);
  void SetAsXMLString(const std::u16string& value);
  void SetAsBytes(const std::string& value);
  void SetAsVarBytes(const std::string& value);
  void SetAsStruct(const std::string& value);
  void SetAsInteger(std::int32_t value);
  void SetAsWord(std::int16_t value);
  void SetAsByte(std::int8_t value);
  void SetAsNumber(std::uint64_t value);
  // A signed 64-bit number, with its sign: what a field's SetAsNumber and
  // a wide signed variant write. A target that takes no negative number
  // (N, b) refuses one, naming it.
  void SetAsInt64(std::int64_t value);
  void SetAsDouble(double value);
  void SetAsDate(double value);
  void SetAsTime(double value);
  void SetAsBCD(std::int64_t value);
  void SetAsVariant(const Variant& value);

  // The type's initial value (or no value, with NilBuffAsNULL).
  void Erase();
  // Copies source's value through the accessor pair of source's type; a
  // null source erases. Nothing happens without source, its OnGetData or
  // this adapter's OnSetData.
  void AssignValue(const TKavrelValueAdapterQM* source);

  // Raises "Object is read only." when read-only.
  void CheckRO() const;

 private:
  // Runs one access; a failure leaves with the value's place appended to
  // its message.
  template <class F>
  decltype(auto) Placed(F&& access) const {
    try {
      return access();
    } catch (...) {
      RethrowPlaced();
    }
  }
  // Inside a handler: rethrows the exception being handled, its message
  // extended by the place. An accessor made of others (AsString of
  // AsVariant, AssignValue of the source's getters) places it once: a
  // message that names a place already is left as it is.
  [[noreturn]] void RethrowPlaced() const;
  // The unplaced bodies of AsVariant, the setters, Erase and AssignValue.
  Variant ReadVariant() const;
  void WriteHost(const detail::HostValue& value, TKavrelDataTypeQM natural);
  void EraseValue();
  void AssignFrom(const TKavrelValueAdapterQM* source);
  std::uint64_t ReadNumber() const;
  void WriteVariant(const Variant& value);

  // What the conversions of type need; the owner's data format is asked
  // only for the types whose conversions depend on it (byte order of the
  // machine numbers, the mapping of packed numbers).
  detail::AdapterState State(TKavrelDataTypeQM type) const;
  // The owner's raw value and its type; false when there is none.
  bool TakeRaw(TKavrelDataTypeQM& type, detail::RawValue& raw) const;
  // The read conversion of type applied to raw, as AsVariant gives it.
  Variant ConvertRaw(TKavrelDataTypeQM type, const detail::RawValue& raw) const;
  TKavrelDataTypeQM ConvToType(TKavrelDataTypeQM natural) const;
  // Converts a setter's host value to the target type and writes it.
  void SetHost(const detail::HostValue& value, TKavrelDataTypeQM natural);
  void CheckDataType(TKavrelDataTypeQM type, RFC_TYPEHANDLE handle) const;
  // What AsNumber and AsInt64 read: null, N digits and wide packed numbers
  // as signed or unsigned 64-bit integers, other types as they read.
  Variant NumberVariant() const;

  TKavrelValueAdapterGetEventQM FOnGetData;
  TKavrelValueAdapterSetEventQM FOnSetData;
  TKavrelValueAdapterGetDataFormatEventQM FOnGetDataFormat;
  TKavrelValueAdapterGetPlaceEventQM FOnGetPlace;
  TKavrelValueAdapterRawReaderQM FRawReader = nullptr;
  const void* FRawOwner = nullptr;
  RFC_TYPEHANDLE FTypeHandle = 14;
  TKavrelDataTypeQM FDataType = dtNullQM;
  std::uint32_t FSize = 0;
  std::int32_t FDecimals = 0;
  bool FReadOnly = false;
  bool FNilBuffAsNULL = false;
  TKavrelValueFormatQM FValueFormat = vtDeepQM;
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_VALUE_ADAPTER_H
