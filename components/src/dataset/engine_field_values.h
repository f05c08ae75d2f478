// The map from engine fields to dataset field types, and the value
// conversions between an engine field (pointed at a record buffer) and the
// QVariant of a dataset field.
#ifndef KAVREL_COMPONENTS_SRC_DATASET_ENGINE_FIELD_VALUES_H
#define KAVREL_COMPONENTS_SRC_DATASET_ENGINE_FIELD_VALUES_H

#include <QVariant>
#include <optional>
#include <utility>

#include "day_numbers.h"
#include "kavrel/components/dataset_fields.h"
#include "kavrel/model/field.h"
#include "kavrel/platform/number_text.h"

class QObject;

namespace kavrel::detail {

struct DataSetFieldType {
  data::FieldType Type = data::ftUnknown;
  int Size = 0;
  int Precision = 0;
};

// A value given to a field as a refusal names it: a double or a float by
// the engine's text of a number (1E19, 10000000000000: the same text the
// engine's own refusals write), any other value by its QVariant text.
QString GivenValueText(const QVariant& AValue);

// The field type, size and precision of an engine field's definition.
DataSetFieldType MapEngineField(const TKavrelFieldQM& AField);

// The value of AField in the kind of AField's dataset field (which must have
// been made by MapEngineField); invalid when the engine field is null or
// the field is a blob field. Texts and bytes are cut to the field's size.
QVariant ReadEngineValue(const TKavrelFieldQM& AField, const data::Field& ADataField);
// The usual columns (a character value shown as a wide string, an INT4 as an
// integer, a date, a packed number as a float) read from the field's ALen
// bytes at AData, a record image's copy, without pointing the engine field
// at the image: false when the field's value needs ReadEngineValue.
// PlainVariant then gives the value ReadEngineValue would give.
bool ReadPlain(const TKavrelFieldQM& AField, const data::Field& ADataField, const void* AData, std::uint32_t ALen,
               TKavrelPlainValueQM& APlain);
QVariant PlainVariant(const TKavrelPlainValueQM& APlain, const data::Field& ADataField);

// Writes AValue (already converted to the dataset field's kind) into
// AField. Values the engine field cannot hold raise EDatabaseError naming
// the field (through ADataSet); the engine's own checks raise its messages.
void WriteEngineValue(TKavrelFieldQM& AField, const QVariant& AValue, const data::Field& ADataField,
                      const QObject* ADataSet);

// The lowest and highest number AField holds, as text: an integer's range,
// a NUMC's zero and all nines, a packed number's digits all nines; empty
// for any other field (a FLOAT's range is its dataset field type's).
std::pair<QString, QString> EngineNumberRange(const TKavrelFieldQM& AField);

// A packed number's digits as the engine writes them, without the zeros
// that end its decimals (1.5 for 1.500), as the shortest text of a double
// of fewer digits is written.
QString PackedText(const TKavrelFieldQM& AField);

// The decimals a packed number typed in the process-wide formats means,
// trailing zeros aside ("1.2300" has 2); empty when it is no packed number.
std::optional<int> TypedDecimals(const QString& AText);
// The digits before the decimal point of a packed number typed in the
// process-wide formats, its leading zeros not counted; nullopt when it is
// no packed number.
std::optional<int> TypedWholeDigits(const QString& AText);

// A number typed by a person that reads as two numbers, with the point as
// decimal point and with the point grouping digits ("1.500" under a
// decimal comma: 1,5 or 1500): both, as the locale writes them; empty
// otherwise.
std::optional<std::pair<QString, QString>> TwoReadings(const QString& AText, NumberForm AForm);
// A number typed by a person with its digits grouped as the locale groups
// them, which a program's reading does not take: its one reading as plain
// ASCII digits with a point ("1,234.5" is "1234.5"); empty for any other
// text (taken or refused by the field as it stands).
std::optional<QString> TypedNumberText(const QString& AText, NumberForm AForm);

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_DATASET_ENGINE_FIELD_VALUES_H
