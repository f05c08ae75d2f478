// Where a value of the object model lives, and what a failed access of it
// tells besides its message.
//
// A value adapter with a place (parameters and fields have one) appends
// " [<place>, type <dtX>]" to the message of a failing access and throws
// the same class (EKavrelExceptionQM, EKavrelNativeExceptionQM with its
// code, ConvertError) with TKavrelValueFailureQM as a second base: a
// program that shows errors to people catches that and finds the place,
// the value's type and the failure's own text as fields, so it can word
// them without reading the message.
#ifndef KAVREL_MODEL_VALUE_PLACE_H
#define KAVREL_MODEL_VALUE_PLACE_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kavrel/types/data_types.h"

namespace kavrel {

struct TKavrelValuePlaceQM {
  TKavrelValuePlaceQM() = default;
  // A place known only as text ("parameter COUNT").
  TKavrelValuePlaceQM(std::u16string text) : FreeText(std::move(text)) {}  // NOLINT: a text is a place

  std::u16string Function;                  // the function module, or empty
  std::optional<std::u16string> Parameter;  // a parameter (a structure's, for its components)
  std::optional<std::u16string> Table;      // a table's row: the table's name
  std::int32_t Row = 0;                     // that row (1 is the first)
  std::optional<std::u16string> Field;      // a structure's component or a table's column
  std::u16string FreeText;                  // a place given as text only

  // "function F, parameter P, field X"; "table T, row 3, field X"; a part
  // without a name says so ("table without name").
  std::u16string ToText() const;
};

class TKavrelValueFailureQM {
 public:
  TKavrelValueFailureQM(TKavrelValuePlaceQM place, TKavrelDataTypeQM dataType, std::uint32_t dataSize,
                        std::int32_t decimals, std::u16string reason)
      : FPlace(std::move(place)),
        FDataType(dataType),
        FDataSize(dataSize),
        FDecimals(decimals),
        FReason(std::move(reason)) {}
  virtual ~TKavrelValueFailureQM();

  const TKavrelValuePlaceQM& Place() const noexcept { return FPlace; }
  // The value's type as the model holds it: its data size in bytes (a
  // packed number's bytes, a character value's bytes) and decimals.
  TKavrelDataTypeQM DataType() const noexcept { return FDataType; }
  std::uint32_t DataSize() const noexcept { return FDataSize; }
  std::int32_t Decimals() const noexcept { return FDecimals; }
  // The failure's own message, without the place.
  const std::u16string& Reason() const noexcept { return FReason; }

 private:
  TKavrelValuePlaceQM FPlace;
  TKavrelDataTypeQM FDataType;
  std::uint32_t FDataSize;
  std::int32_t FDecimals;
  std::u16string FReason;
};

// The placed form of an exception class E (constructed with E's arguments).
template <class E>
class TKavrelPlacedQM final : public E, public TKavrelValueFailureQM {
 public:
  template <class... Args>
  TKavrelPlacedQM(TKavrelValueFailureQM failure, Args&&... args)
      : E(std::forward<Args>(args)...), TKavrelValueFailureQM(std::move(failure)) {}
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_VALUE_PLACE_H
