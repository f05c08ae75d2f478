// The execution dialog's wording of values that a parameter or a table
// field does not take: the name the user sees in the grid, its ABAP type
// ("I_PACKED (P(8,3))") and what the field takes ("at most 12 digits before
// the decimal point and 3 after it"), in place of the engine's and the
// datasets' texts for programs (which name internal types and places).
#ifndef KAVREL_EXPLORER_EXECUTE_VALUE_ERROR_TEXT_H
#define KAVREL_EXPLORER_EXECUTE_VALUE_ERROR_TEXT_H

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "kavrel/types/data_types.h"

namespace kavrel::explorer {

// A value's type as the object model holds it (data size in bytes).
struct ValueType {
  TKavrelDataTypeQM DataType = dtNullQM;
  std::uint32_t DataSize = 0;
  std::int32_t Decimals = 0;
};

// "CHAR(10)", "NUMC(6)", "P(8,3)", "RAW(4)", "DATE", "INT4", "STRING", ...
QString AbapTypeText(const ValueType& AType);
// What a value of the type must be: "a number of at most 12 digits before
// the decimal point and 3 after it", "at most 10 characters", "a date".
QString CapacityText(const ValueType& AType);

// Finds the type of a grid's column: ADataSet is the dataset's name as the
// datasets' messages give it (empty for the parameter grids), AField the
// column's name ("I_STRUCT.CHAR10"). Empty when it is not known.
using ValueTypeResolver = std::function<std::optional<ValueType>(const QString& ADataSet, const QString& AField)>;

// The text for people of a value failure, worded from the parts the
// exception carries, never from its message: an engine value failure
// (TKavrelValueFailureQM: place, type, the engine's reason) or a dataset's
// refusal (data::EDatabaseError::Refusal: kind, field, the value as given,
// the forms it takes). Empty for any other exception, or a column whose
// type is not known (the error display then shows its own text).
QString ValueErrorText(std::exception_ptr AError, const ValueTypeResolver& AResolve);

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_EXECUTE_VALUE_ERROR_TEXT_H
