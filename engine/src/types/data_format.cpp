/*
 * A data format holds five options, each either assigned locally or inherited from a parent format
 * reached through its owner. Setters store a value, mark it assigned and surround the change with
 * notifications. Getters walk up the parent chain to the first format that assigned the option, or
 * to the root. The Actual methods resolve auto-detect values through the connection object of the
 * root owner, with fixed fallbacks when there is none. MapBCD and AdjustIntLength derive a target
 * type and a buffer length from interface data.
 */
#include "kavrel/types/data_format.h"

namespace kavrel {

TKavrelDataFormatQM::TKavrelDataFormatQM(IKavrelDataFormatOwnerQM* owner) : owner_(owner) {
  // A new format starts with nothing assigned, so it inherits every option from its parent.
  RestoreDefaults();
}

TKavrelDataFormatQM::~TKavrelDataFormatQM() = default;

void TKavrelDataFormatQM::RestoreDefaults() {
  assigned_ = TKavrelDataFormatValuesQM();
  // At a root format the getters return these zeros, cast to each option's enum.
  mapBCDToType_ = intType_ = floatType_ = bytesPerChar_ = readTable_ = 0;
}

// Copies only the options the source assigned itself, not values it inherits. It goes through the
// setters, so the change notifications fire. Options the source never assigned keep this format's
// current state.
void TKavrelDataFormatQM::Assign(const TKavrelDataFormatQM& source) {
  if (&source == this) return;
  const TKavrelDataFormatValuesQM values = source.assigned_;
  if (values.Contains(fvMapBCD)) SetMapBCDToType(static_cast<TKavrelMapBCDToTypeQM>(source.mapBCDToType_));
  if (values.Contains(fvIntType)) SetIntType(static_cast<TKavrelIntTypeQM>(source.intType_));
  if (values.Contains(fvFloatType)) SetFloatType(static_cast<TKavrelFloatTypeQM>(source.floatType_));
  if (values.Contains(fvBytesPerChar))
    SetBytesPerChar(static_cast<TKavrelBytesPerCharQM>(source.bytesPerChar_));
  if (values.Contains(fvReadTable)) SetReadTable(static_cast<TKavrelReadTableFormatQM>(source.readTable_));
}

TKavrelDataFormatQM* TKavrelDataFormatQM::GetParentFormat() const {
  return owner_ ? owner_->GetParentDataFormat() : nullptr;
}

// A root format owns every option; a format with a parent owns only those it assigned.
bool TKavrelDataFormatQM::IsValueOwn(TKavrelDataFormatValueQM value) const {
  return GetParentFormat() == nullptr || assigned_.Contains(value);
}

// Each getter walks up the chain until a format owns the option. The walk is
// iterative so that a long chain costs no stack.
#define KAVREL_INHERITED_GETTER(Getter, Type, option, field)        \
  Type TKavrelDataFormatQM::Getter() const {                         \
    const TKavrelDataFormatQM* format = this;                        \
    for (;;) {                                                       \
      TKavrelDataFormatQM* parent = format->GetParentFormat();       \
      if (!parent || format->assigned_.Contains(option))             \
        return static_cast<Type>(format->field);                     \
      format = parent;                                               \
    }                                                                \
  }

// Example: if a child assigned nothing and its parent assigned fvIntType, the child's IntType
// returns the parent's intType_. A root returns its own field even when that field was never
// assigned.
KAVREL_INHERITED_GETTER(MapBCDToType, TKavrelMapBCDToTypeQM, fvMapBCD, mapBCDToType_)
KAVREL_INHERITED_GETTER(IntType, TKavrelIntTypeQM, fvIntType, intType_)
KAVREL_INHERITED_GETTER(FloatType, TKavrelFloatTypeQM, fvFloatType, floatType_)
KAVREL_INHERITED_GETTER(BytesPerChar, TKavrelBytesPerCharQM, fvBytesPerChar, bytesPerChar_)
KAVREL_INHERITED_GETTER(ReadTable, TKavrelReadTableFormatQM, fvReadTable, readTable_)
#undef KAVREL_INHERITED_GETTER

void TKavrelDataFormatQM::DoChanging() {
  if (onChanging_) onChanging_(this);
}

void TKavrelDataFormatQM::DoChanged() {
  if (onChanged_) onChanged_(this);
}

void TKavrelDataFormatQM::SetOption(TKavrelDataFormatValueQM option, std::uint8_t& own,
                                    std::uint8_t value) {
  // DoChanging fires on every call, but DoChanged fires only on a new value or a first assignment.
  // Setting the inherited value again still marks the option assigned and stops inheritance from
  // then on.
  DoChanging();
  if (assigned_.Contains(option) && own == value) return;
  own = value;
  assigned_.Include(option);
  DoChanged();
}

void TKavrelDataFormatQM::SetMapBCDToType(TKavrelMapBCDToTypeQM value) {
  SetOption(fvMapBCD, mapBCDToType_, value);
}
void TKavrelDataFormatQM::SetIntType(TKavrelIntTypeQM value) { SetOption(fvIntType, intType_, value); }
void TKavrelDataFormatQM::SetFloatType(TKavrelFloatTypeQM value) {
  SetOption(fvFloatType, floatType_, value);
}
void TKavrelDataFormatQM::SetBytesPerChar(TKavrelBytesPerCharQM value) {
  SetOption(fvBytesPerChar, bytesPerChar_, value);
}
void TKavrelDataFormatQM::SetReadTable(TKavrelReadTableFormatQM value) {
  SetOption(fvReadTable, readTable_, value);
}

// Climbs to the root format and returns its owner as a connection. The result is null if the
// starting format, or any parent on the way, has no owner.
IKavrelFormatConnectionQM* TKavrelDataFormatQM::GetConnectionObject() const {
  IKavrelDataFormatOwnerQM* owner = owner_;
  const TKavrelDataFormatQM* format = this;
  while (owner) {
    TKavrelDataFormatQM* parent = format->GetParentFormat();
    if (!parent) break;
    format = parent;
    owner = parent->owner_;
  }
  return owner ? owner->AsFormatConnection() : nullptr;
}

TKavrelIntTypeQM TKavrelDataFormatQM::ActualIntType() const {
  const TKavrelIntTypeQM value = IntType();
  if (value != itAutoDetect) return value;
  const IKavrelFormatConnectionQM* connection = GetConnectionObject();
  // With no connection found, auto-detect falls back to little-endian.
  return connection ? connection->DetectedIntType() : itLittleEndian;
}

TKavrelFloatTypeQM TKavrelDataFormatQM::ActualFloatType() const {
  const TKavrelFloatTypeQM value = FloatType();
  if (value != ftAutoDetect) return value;
  const IKavrelFormatConnectionQM* connection = GetConnectionObject();
  return connection ? connection->DetectedFloatType() : ftIEEE;
}

// Only the 8-bit build consults the option and the connection; the UTF-16 build ignores both.
TKavrelBytesPerCharQM TKavrelDataFormatQM::ActualBytesPerChar() const {
#if KAVREL_SAP_UC_SIZE == 1
  const TKavrelBytesPerCharQM value = BytesPerChar();
  if (value != bcAutoDetect) return value;
  const IKavrelFormatConnectionQM* connection = GetConnectionObject();
  return connection ? connection->DetectedBytesPerChar() : bcOne;
#else
  // Text is UTF-16 in this build whatever the partner says.
  return bcTwo;
#endif
}

TKavrelReadTableFormatQM TKavrelDataFormatQM::ActualReadTable() const {
  const TKavrelReadTableFormatQM value = ReadTable();
  // Auto-detect always becomes rtText here; no connection is consulted.
  return value == rtAutoDetect ? rtText : value;
}

TKavrelMapBCDToTypeQM TKavrelDataFormatQM::MapBCD(int dataSize, int decimals) const {
  const TKavrelMapBCDToTypeQM mapped = MapBCDToType();
  if (mapped != bmDefault) return mapped;
  // Packed BCD holds two digits per byte minus the sign nibble, so 5 bytes give 9 digits.
  const int digits = 2 * dataSize - 1;
  if (decimals == 0) {
    // Example: dataSize 5 gives bmInteger, 8 and 10 give bmInt64, and 11 (21 digits) gives
    // bmString. Any value other than bmDefault returns before this point, whatever the size.
    if (digits <= 9) return bmInteger;
    if (digits <= 19) return bmInt64;
    return bmString;
  }
  // Example: 2 decimals with dataSize 9 gives 14 ≤ 14, so bmCurrency. dataSize 10 gives 16, then
  // 19 digits, so bmString. 5 decimals with dataSize 8 gives 15 digits, so bmDouble.
  if (decimals <= 4 && 2 * dataSize - 4 <= 14) return bmCurrency;
  return digits <= 16 ? bmDouble : bmString;
}

// Only character-like types change. Example: a length of 20 becomes 10 in the 8-bit build with a
// two-byte partner, and 40 in the UTF-16 build.
int TKavrelDataFormatQM::AdjustIntLength(int intLength, TKavrelDataTypeQM dataType) const {
  switch (dataType) {
    case dtCharQM: case dtDateQM: case dtTimeQM: case dtNumQM:
#if KAVREL_SAP_UC_SIZE == 1
      // Interface lengths count the partner's bytes; buffers hold one byte
      // per character.
      switch (ActualBytesPerChar()) {
        case bcTwo: return intLength / 2;
        case bcFour: return intLength / 4;
        default: return intLength;
      }
#else
      // Interface lengths count one-byte characters; buffers hold UTF-16.
      return intLength * 2;
#endif
    default:
      return intLength;
  }
}

}  // namespace kavrel
