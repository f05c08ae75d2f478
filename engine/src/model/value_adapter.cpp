// The value adapter's definition, its owner callbacks and the writing
// frame every setter goes through: convert by the target's row of the type
// table, check, lay out, hand to the owner. Erase and AssignValue live here
// too; the variant side is in value_adapter_variant.cpp.
#include "kavrel/model/value_adapter.h"

#include <cstdint>

#include "kavrel/core/exceptions.h"
#include "model/value_adapter_table.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/text_gate.h"

namespace kavrel {

using detail::HostColumn;
using detail::HostValue;

TKavrelValueAdapterQM::TKavrelValueAdapterQM() = default;

TKavrelValueAdapterQM::~TKavrelValueAdapterQM() {
  // The owner drops its value with us; a destructor must not throw, and the
  // owner is going away anyway.
  try {
    DoSetData(dtNullQM, KavrelDataType2TypeHandle(dtNullQM), nullptr, 0);
  } catch (...) {
  }
}

void TKavrelValueAdapterQM::SetDataType(TKavrelDataTypeQM type) {
  if (type != FDataType) {
    FDataType = type;
    FTypeHandle = KavrelDataType2TypeHandle(type);
  }
}

void TKavrelValueAdapterQM::SetTypeHandle(RFC_TYPEHANDLE code) {
  if (code != FTypeHandle) {
    FTypeHandle = code;
    FDataType = KavrelTypeHandle2DataType(code);
  }
}

TKavrelDataFormatQM* TKavrelValueAdapterQM::GetDataFormat() const {
  TKavrelDataFormatQM* format = nullptr;
  if (FOnGetDataFormat) {
    FOnGetDataFormat(format);
  }
  return format;
}

void TKavrelValueAdapterQM::DoGetData(TKavrelDataTypeQM& dataType, RFC_TYPEHANDLE& typeHandle,
                                      const void*& data, std::uint32_t& len) const {
  if (FRawReader != nullptr) {
    FRawReader(FRawOwner, typeHandle, data, len);
    dataType = KavrelTypeHandle2DataType(typeHandle);
  } else if (FOnGetData) {
    FOnGetData(typeHandle, data, len);
    dataType = KavrelTypeHandle2DataType(typeHandle);
  }
}

void TKavrelValueAdapterQM::DoSetData(TKavrelDataTypeQM dataType, RFC_TYPEHANDLE typeHandle,
                                      const void* data, std::uint32_t len) const {
  if (FOnSetData) {
    FOnSetData(dataType == dtStructureQM ? typeHandle : KavrelDataType2TypeHandle(dataType),
               data, len);
  }
}

detail::AdapterState TKavrelValueAdapterQM::State(TKavrelDataTypeQM type) const {
  detail::AdapterState s;
  s.size = FSize;
  s.decimals = FDecimals;
  s.valueFormat = FValueFormat;
  if (detail::UsesDataFormat(type)) s.dataFormat = GetDataFormat();
  return s;
}

bool TKavrelValueAdapterQM::TakeRaw(TKavrelDataTypeQM& type, detail::RawValue& raw) const {
  if (FRawReader == nullptr && !FOnGetData) {
    return false;
  }
  type = dtNullQM;
  RFC_TYPEHANDLE code = RFCTYPE_NULL;  // dtNullQM's code
  const void* data = nullptr;
  std::uint32_t len = 0;
  if (FRawReader != nullptr) {
    FRawReader(FRawOwner, code, data, len);
    type = KavrelTypeHandle2DataType(code);
  } else {
    DoGetData(type, code, data, len);
  }
  raw = {static_cast<const std::uint8_t*>(data), len};
  return data != nullptr;
}

Variant TKavrelValueAdapterQM::ConvertRaw(TKavrelDataTypeQM type,
                                          const detail::RawValue& raw) const {
  const detail::AdapterState state = State(type);
  std::int64_t currency = 0;
  if (type == dtBCDQM && detail::DirectPackedCurrency(state, raw, currency)) {
    return currency == 0 ? Variant::Null() : Variant::FromCurrency(currency);
  }
  return detail::RulesOf(type).read(state, raw);
}

void TKavrelValueAdapterQM::RethrowPlaced() const {
  if (!FOnGetPlace) {
    throw;
  }
  const auto failure = [this](const std::u16string& reason) {
    return TKavrelValueFailureQM(FOnGetPlace(), FDataType, FSize, FDecimals, reason);
  };
  const auto placed = [](const TKavrelValueFailureQM& f) {
    return f.Reason() + u" [" + f.Place().ToText() + u", type " + KavrelDataType2Str(f.DataType()) + u"]";
  };
  // A message that ends in a place was placed by an inner access already.
  const auto hasPlace = [](const std::u16string& message) { return !message.empty() && message.back() == u']'; };
  try {
    throw;
  } catch (const EKavrelCustomExceptionQM&) {
    throw;  // an ABAP exception of a called module, not a value's failure
  } catch (const TKavrelValueFailureQM&) {
    throw;  // placed by an inner access already
  } catch (const EKavrelNativeExceptionQM& e) {
    if (hasPlace(e.Message())) throw;
    const TKavrelValueFailureQM f = failure(e.Message());
    throw TKavrelPlacedQM<EKavrelNativeExceptionQM>(f, placed(f), e.RFCCode());
  } catch (const EKavrelExceptionQM& e) {
    if (hasPlace(e.Message())) throw;
    const TKavrelValueFailureQM f = failure(e.Message());
    throw TKavrelPlacedQM<EKavrelExceptionQM>(f, placed(f));
  } catch (const ConvertError& e) {
    if (hasPlace(e.Message())) throw;
    const TKavrelValueFailureQM f = failure(e.Message());
    throw TKavrelPlacedQM<ConvertError>(f, placed(f));
  }
}

Variant TKavrelValueAdapterQM::AsVariant() const {
  return Placed([this] { return ReadVariant(); });
}

Variant TKavrelValueAdapterQM::ReadVariant() const {
  TKavrelDataTypeQM type;
  detail::RawValue raw;
  if (!TakeRaw(type, raw)) {
    return Variant::Null();
  }
  return ConvertRaw(type, raw);
}

bool TKavrelValueAdapterQM::IsNull() const { return AsVariant().IsNull(); }

// --- writing -----------------------------------------------------------------

void TKavrelValueAdapterQM::CheckRO() const {
  if (FReadOnly) {
    KavrelRaiseException(detail::kMsgReadOnly);
  }
}

TKavrelDataTypeQM TKavrelValueAdapterQM::ConvToType(TKavrelDataTypeQM natural) const {
  return FDataType == dtNullQM ? natural : FDataType;
}

void TKavrelValueAdapterQM::CheckDataType(TKavrelDataTypeQM type, RFC_TYPEHANDLE handle) const {
  if (FDataType == dtStructureQM || FDataType == dtLineTypeQM) {
    if (handle != FTypeHandle) {
      KavrelRaiseException(Format(detail::kMsgHandleChange, static_cast<int>(FTypeHandle),
                                  static_cast<int>(handle)));
    }
  } else if (FDataType != dtNullQM && type != FDataType) {
    KavrelRaiseException(
        Format(detail::kMsgTypeChange, KavrelDataType2Str(FDataType), KavrelDataType2Str(type)));
  }
}

void TKavrelValueAdapterQM::SetHost(const HostValue& value, TKavrelDataTypeQM natural) {
  Placed([&] { WriteHost(value, natural); });
}

namespace {

// The gate of text into a value, whatever its type: text that is no valid
// UTF-16 is refused before any conversion could replace what it holds
// (the library and the partner would turn a lone surrogate into U+FFFD).
// Bytes given for a STRING or XMLDATA are its UTF-8 text, and bytes given
// for a CHAR its character units: valid text too.
// Whether any unit of the text is a surrogate (0xD800 to 0xDFFF): its high
// five bits are 11011 exactly then.
bool HoldsSurrogate(std::u16string_view text) {
  // No early exit: the compiler makes this loop a few vector steps, which
  // beats a scan that stops at the first surrogate on texts of every length.
  unsigned any = 0;
  for (const char16_t c : text) any |= static_cast<unsigned>((c & 0xF800) == 0xD800);
  return any != 0;
}

[[gnu::noinline]] void CheckHostText(const HostValue& value, TKavrelDataTypeQM target) {
  switch (value.column) {
    case HostColumn::String:
    case HostColumn::VarString:
      CheckValidText(value.text);
      break;
    case HostColumn::Bytes:
      if (target == dtStringQM || target == dtXMLDataQM) {
        if (const std::size_t at = InvalidUtf8At(value.bytes); at != 0) {
          throw ConvertError(InvalidUtf8Message(value.bytes, at));
        }
      } else if (target == dtCharQM) {
        CheckValidText(detail::UnitsToText(value.bytes));
      }
      break;
    default:
      break;
  }
}

}  // namespace

void TKavrelValueAdapterQM::WriteHost(const HostValue& value, TKavrelDataTypeQM natural) {
  const TKavrelDataTypeQM target = ConvToType(natural);
  const detail::TypeRules& rules = detail::RulesOf(target);
  const detail::AdapterState state = State(target);
  // Conversion errors come first: nothing reaches the owner before the
  // value is known to fit.
  // Only the setters of text and bytes pass it, and text only when it holds
  // a surrogate at all (one pass in line): the other writes keep their path
  // as short as it was.
  if (value.column == HostColumn::Bytes ||
      ((value.column == HostColumn::String || value.column == HostColumn::VarString) &&
       HoldsSurrogate(value.text))) {
    CheckHostText(value, target);
  }
  const std::optional<HostValue> form = rules.convert(state, value);
  if (!form) {
    KavrelRaiseException(Format(detail::kMsgNoConv, KavrelDataType2Str(natural)));
  }
  const RFC_TYPEHANDLE handle = target == dtStructureQM ? FTypeHandle : 0;
  CheckRO();
  CheckDataType(target, handle);
  const std::string raw = rules.layout(state, *form);
  DoSetData(target, handle, raw.data(), static_cast<std::uint32_t>(raw.size()));
}

namespace {

HostValue Text(HostColumn column, const std::u16string& text) {
  HostValue v;
  v.column = column;
  v.text = text;
  return v;
}

HostValue Bytes(HostColumn column, const std::string& bytes) {
  HostValue v;
  v.column = column;
  v.bytes = bytes;
  return v;
}

HostValue Signed(HostColumn column, std::int64_t i) {
  HostValue v;
  v.column = column;
  v.i = i;
  return v;
}

HostValue Real(HostColumn column, double x) {
  HostValue v;
  v.column = column;
  v.x = x;
  return v;
}

}  // namespace

void TKavrelValueAdapterQM::SetAsString(const std::u16string& value) {
  SetHost(Text(HostColumn::String, value), dtCharQM);
}
void TKavrelValueAdapterQM::SetAsVarString(const std::u16string& value) {
  SetHost(Text(HostColumn::VarString, value), dtStringQM);
}
void TKavrelValueAdapterQM::SetAsXMLString(const std::u16string& value) {
  SetHost(Text(HostColumn::VarString, value), dtXMLDataQM);
}
void TKavrelValueAdapterQM::SetAsBytes(const std::string& value) {
  SetHost(Bytes(HostColumn::Bytes, value), dtByteQM);
}
void TKavrelValueAdapterQM::SetAsVarBytes(const std::string& value) {
  SetHost(Bytes(HostColumn::Bytes, value), dtXStringQM);
}
void TKavrelValueAdapterQM::SetAsStruct(const std::string& value) {
  SetHost(Bytes(HostColumn::Struct, value), dtStructureQM);
}
void TKavrelValueAdapterQM::SetAsInteger(std::int32_t value) {
  SetHost(Signed(HostColumn::Integer, value), dtIntQM);
}
void TKavrelValueAdapterQM::SetAsWord(std::int16_t value) {
  SetHost(Signed(HostColumn::Integer, value), dtInt2QM);
}
void TKavrelValueAdapterQM::SetAsByte(std::int8_t value) {
  HostValue v = Signed(HostColumn::Integer, value);
  v.byteBits = true;
  SetHost(v, dtInt1QM);
}
void TKavrelValueAdapterQM::SetAsInt64(std::int64_t value) {
  SetHost(Signed(HostColumn::Int64, value), dtNumQM);
}
void TKavrelValueAdapterQM::SetAsNumber(std::uint64_t value) {
  HostValue v;
  v.column = HostColumn::Number;
  v.u = value;
  SetHost(v, dtNumQM);
}
void TKavrelValueAdapterQM::SetAsDouble(double value) {
  SetHost(Real(HostColumn::Double, value), dtFloatQM);
}
void TKavrelValueAdapterQM::SetAsDate(double value) {
  SetHost(Real(HostColumn::Date, value), dtDateQM);
}
void TKavrelValueAdapterQM::SetAsTime(double value) {
  SetHost(Real(HostColumn::Time, value), dtTimeQM);
}
void TKavrelValueAdapterQM::SetAsBCD(std::int64_t value) {
  // Into a packed number whose digits take the value exactly: laid out
  // directly, with the checks of WriteHost in the same order.
  std::string packed;
  if (ConvToType(dtBCDQM) == dtBCDQM &&
      detail::DirectCurrencyPacked(FSize, FDecimals, value, packed)) {
    Placed([&] {
      CheckRO();
      CheckDataType(dtBCDQM, 0);
      DoSetData(dtBCDQM, 0, packed.data(), static_cast<std::uint32_t>(packed.size()));
    });
    return;
  }
  SetHost(Signed(HostColumn::BCD, value), dtBCDQM);
}

void TKavrelValueAdapterQM::Erase() {
  Placed([this] { EraseValue(); });
}

void TKavrelValueAdapterQM::EraseValue() {
  CheckRO();
  if (FNilBuffAsNULL && FDataType != dtStructureQM) {
    DoSetData(FDataType == dtNullQM ? dtCharQM : FDataType, FTypeHandle, nullptr, 0);
    return;
  }
  switch (FDataType) {
    case dtNullQM:
      DoSetData(dtCharQM, FTypeHandle, nullptr, 0);
      break;
    case dtCharQM:
      SetAsString(u"");
      break;
    case dtDateQM:
    case dtTimeQM:
    case dtNumQM: {
      const std::string zeros = detail::TextToUnits(std::u16string(CharacterSize(), u'0'));
      DoSetData(FDataType, FTypeHandle, zeros.data(), static_cast<std::uint32_t>(zeros.size()));
      break;
    }
    case dtBCDQM:
      if (FValueFormat == vtTextQM) {
        // A packed field of a text row holds number text, often longer than
        // any packed buffer: its initial value is the text "0".
        std::u16string text(CharacterSize(), u' ');
        if (!text.empty()) text.back() = u'0';
        const std::string units = detail::TextToUnits(text);
        DoSetData(FDataType, FTypeHandle, units.data(), static_cast<std::uint32_t>(units.size()));
        break;
      }
      SetAsBCD(0);
      break;
    case dtByteQM:
      SetAsBytes({});
      break;
    case dtFloatQM:
      SetAsDouble(0);
      break;
    case dtIntQM:
      SetAsInteger(0);
      break;
    case dtInt2QM:
      SetAsWord(0);
      break;
    case dtInt1QM:
      SetAsByte(0);
      break;
    case dtStructureQM: {
      // Zero bytes, not blanks: the components of a structure are of every
      // type, and 0x20 bytes would read as U+2020 characters and 538976288
      // in them. Zero reads as the initial value of the numeric, date and
      // byte components and as the empty value of the character ones.
      const std::string zeros(FSize, '\0');
      DoSetData(dtStructureQM, FTypeHandle, zeros.data(), FSize);
      break;
    }
    case dtStringQM:
      SetAsVarString(u"");
      break;
    case dtXStringQM:
      SetAsVarBytes({});
      break;
    case dtXMLDataQM:
      SetAsXMLString(u"");
      break;
    case dtLineTypeQM:
      break;
  }
}

void TKavrelValueAdapterQM::AssignValue(const TKavrelValueAdapterQM* source) {
  Placed([&] { AssignFrom(source); });
}

void TKavrelValueAdapterQM::AssignFrom(const TKavrelValueAdapterQM* source) {
  CheckRO();
  if (source == nullptr || !source->FOnGetData || !FOnSetData) {
    return;
  }
  if (source->IsNull()) {
    Erase();
    return;
  }
  TKavrelDataTypeQM type = dtNullQM;
  RFC_TYPEHANDLE code = 0;
  const void* data = nullptr;
  std::uint32_t len = 0;
  source->DoGetData(type, code, data, len);
  switch (type) {
    case dtCharQM:
      SetAsString(source->AsString());
      break;
    case dtDateQM:
      SetAsDate(source->AsDate());
      break;
    case dtBCDQM:
      // Packed into packed goes through the exact decimal text: currency
      // would round beyond four decimals and overflow above 9.2e14.
      if (ConvToType(dtBCDQM) == dtBCDQM && data != nullptr) {
        const auto text = detail::PackedText(
            source->State(dtBCDQM), {static_cast<const std::uint8_t*>(data), len});
        if (text) {
          WriteHost(Text(HostColumn::String, *text), dtBCDQM);
          break;
        }
      }
      SetAsBCD(source->AsBCD());
      break;
    case dtTimeQM:
      SetAsTime(source->AsTime());
      break;
    case dtByteQM:
      SetAsBytes(source->AsBytes());
      break;
    case dtNumQM:
      SetAsNumber(source->AsNumber());
      break;
    case dtFloatQM:
      SetAsDouble(source->AsDouble());
      break;
    case dtIntQM:
      SetAsInteger(source->AsInteger());
      break;
    case dtInt2QM:
      SetAsWord(source->AsWord());
      break;
    case dtInt1QM:
      SetAsByte(source->AsByte());
      break;
    case dtStructureQM:
      SetAsStruct(source->AsStruct());
      break;
    case dtStringQM:
      SetAsVarString(source->AsVarString());
      break;
    case dtXStringQM:
      SetAsVarBytes(source->AsBytes());
      break;
    case dtXMLDataQM:
      SetAsXMLString(source->AsVarString());
      break;
    default:
      SetAsVariant(source->AsVariant());
      break;
  }
}

}  // namespace kavrel
