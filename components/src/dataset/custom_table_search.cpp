// TKavrelvCustomTableQM: Locate, Lookup and the engine fields of a field
// list. The search compares key values with the engine fields row by row,
// always from the first row.
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine_field_values.h"
#include "kavrel/components/custom_table.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {

using namespace data;

namespace {

bool IsNullKey(const QVariant& AValue) { return !AValue.isValid() || AValue.isNull(); }

bool TextMatches(const QString& AField, const QString& AKey, LocateOptions AOptions) {
  // An empty key text stands at the start of no text and equals no
  // non-blank text (blank fields are null and match only a Null key).
  if (AKey.isEmpty()) return false;
  const bool caseless = AOptions.testFlag(loCaseInsensitive);
  if (AOptions.testFlag(loPartialKey)) {
    return AField.startsWith(AKey, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
  }
  return AField.compare(AKey, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool IsNumber(const QVariant& AValue) {
  switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Variant equality across kinds, as a key value typed by a user compares
// with an engine value: numbers by value, dates and times by day count,
// bytes by bytes, anything else as text. Throws when a value does not
// convert.
bool ValuesEqual(const Variant& AEngine, const QVariant& AKey) {
  const int keyType = AKey.typeId();
  if (keyType == QMetaType::QDate) return AEngine.ToDouble() == detail::DaysOfDate(AKey.toDate());
  if (keyType == QMetaType::QTime) return std::fabs(AEngine.ToDouble() - detail::DaysOfTime(AKey.toTime())) < 1e-9;
  if (keyType == QMetaType::QDateTime) {
    const QDateTime dt = AKey.toDateTime();
    return std::fabs(AEngine.ToDouble() - (detail::DaysOfDate(dt.date()) + detail::DaysOfTime(dt.time()))) < 1e-9;
  }
  if (keyType == QMetaType::QByteArray) {
    const QByteArray key = AKey.toByteArray();
    return AEngine.ToBytes() == std::string(key.constData(), static_cast<std::size_t>(key.size()));
  }
  if (IsNumber(AKey)) {
    if (keyType == QMetaType::LongLong || keyType == QMetaType::ULongLong || keyType == QMetaType::Int) {
      if (AEngine.Kind() != VariantKind::Double && AEngine.Kind() != VariantKind::Currency &&
          AEngine.Kind() != VariantKind::DateTime && AEngine.Kind() != VariantKind::Text) {
        // Compared with their signs: quint64 max is no -1, and an unsigned
        // engine value above the signed range is no negative number.
        const bool keyNegative = keyType != QMetaType::ULongLong && AKey.toLongLong() < 0;
        const bool engineNegative = AEngine.Kind() != VariantKind::UInt64 && AEngine.ToInt64() < 0;
        if (keyNegative || engineNegative) return keyNegative && engineNegative && AEngine.ToInt64() == AKey.toLongLong();
        return AEngine.ToUInt64() == AKey.toULongLong();
      }
    }
    if (AEngine.Kind() == VariantKind::Text) {
      return TextToFloat(AEngine.ToText(), *CurrentFormatSettings()) == AKey.toDouble();
    }
    return AEngine.ToDouble() == AKey.toDouble();
  }
  const QString key = AKey.toString();
  if (AEngine.IsNumeric()) {
    double number = 0;
    if (!TryTextToFloat(key.trimmed().toStdU16String(), number, *CurrentFormatSettings())) return false;
    return AEngine.ToDouble() == number;
  }
  return QString::fromStdU16String(AEngine.ToText()) == key;
}

bool FieldMatches(const TKavrelFieldQM& AField, const QVariant& AKey, LocateOptions AOptions) {
  const bool fieldNull = AField.IsNull();
  const bool keyNull = IsNullKey(AKey);
  if (fieldNull || keyNull) return fieldNull && keyNull;
  switch (AField.DataType()) {
    case dtCharQM:
      return TextMatches(QString::fromStdU16String(AField.AsString()), AKey.toString(), AOptions);
    case dtStringQM:
    case dtXMLDataQM:
      return TextMatches(QString::fromStdU16String(AField.AsVarString()), AKey.toString(), AOptions);
    case dtByteQM:
      // A RAW is every byte of its field, the zero bytes that pad a shorter
      // value included: a key matches with or without that padding (the
      // value read from the row, or the bytes it was given), never beyond
      // the field's length.
      if (AKey.typeId() == QMetaType::QByteArray) {
        QByteArray key = AKey.toByteArray();
        if (static_cast<std::uint32_t>(key.size()) > AField.DataSize()) return false;
        while (!key.isEmpty() && key.back() == '\0') key.chop(1);
        try {
          return AField.AsBytes() == std::string_view(key.constData(), static_cast<std::size_t>(key.size()));
        } catch (...) {
          return false;
        }
      }
      break;
    case dtBCDQM:
      // A packed number's key given as text means the number every other
      // path reads from it (1.500 is 1,5 under a decimal comma too).
      if (AKey.typeId() == QMetaType::QString) {
        std::string ascii;
        if (!ReadNumberText(AKey.toString().toStdU16String(), *CurrentFormatSettings(), NumberForm::Packed, ascii)) {
          return false;
        }
        double number = 0;
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
        try {
          return AField.AsDouble() == number;
        } catch (...) {
          return false;
        }
      }
      break;
    default:
      break;
  }
  try {
    return ValuesEqual(AField.AsVariant(), AKey);
  } catch (...) {
    return false;  // a value that does not compare is no match
  }
}

}  // namespace

void TKavrelvCustomTableQM::GetKavrelFieldList(std::vector<TKavrelFieldQM*>* AList, const QString& AFieldNames) {
  for (const QString& name : SplitFieldNames(AFieldNames)) {
    TKavrelFieldQM* field = FTable->FieldByName(name.toStdU16String());
    if (AList != nullptr) AList->push_back(field);
  }
}

void TKavrelvCustomTableQM::CheckKeyValues(const QString& AKeyFields, const std::vector<TKavrelFieldQM*>& AFields,
                                           const QVariantList& AValues) {
  const auto shown = [](const QVariant& AValue) {
    return IsNullKey(AValue) ? QStringLiteral("Null")
                             : QString::fromStdU16String(QuotedText(AValue.toString().toStdU16String()));
  };
  if (static_cast<std::size_t>(AValues.size()) != AFields.size()) {
    QStringList values;
    for (const QVariant& value : AValues) values << shown(value);
    DatabaseError(QStringLiteral("The key fields %1 take %2 values, one for each field; %3 given: %4.")
                      .arg(QString::fromStdU16String(QuotedText(AKeyFields.trimmed().toStdU16String())))
                      .arg(AFields.size())
                      .arg(AValues.size())
                      .arg(values.isEmpty() ? QStringLiteral("none") : values.join(QStringLiteral(", "))),
                  this);
  }
  // A text for a number field that is no number would match no row: a
  // search by it is a mistake, not an answer.
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    const QVariant& value = AValues[static_cast<qsizetype>(i)];
    switch (AFields[i]->DataType()) {
      case dtIntQM:
      case dtInt2QM:
      case dtInt1QM:
      case dtFloatQM: {
        if (value.typeId() != QMetaType::QString) break;
        double number = 0;
        if (TryTextToFloat(value.toString().trimmed().toStdU16String(), number, *CurrentFormatSettings())) break;
        DatabaseError(QStringLiteral("The key value %1 of field %2 is no number.")
                          .arg(shown(value), QString::fromStdU16String(QuotedText(AFields[i]->Name()))),
                      this);
      }
      default:
        break;
    }
  }
}

bool TKavrelvCustomTableQM::LocateRecord(const QString& KeyFields, const QVariant& KeyValues,
                                         LocateOptions Options) {
  CheckBrowseMode();
  std::vector<TKavrelFieldQM*> fields;
  GetKavrelFieldList(&fields, KeyFields);
  // No key would match every row: the first row is no answer.
  if (fields.empty()) DatabaseError(QString::fromLatin1(msg::kNoKeyFields), this);
  const bool isList = KeyValues.typeId() == QMetaType::QVariantList;
  const QVariantList list = isList ? KeyValues.toList() : QVariantList{KeyValues};
  CheckKeyValues(KeyFields, fields, list);
  CursorPosChanged();
  const auto keyAt = [&](std::size_t i) -> QVariant { return list[static_cast<qsizetype>(i)]; };
  FTable->First();
  bool matched = false;
  while (!FTable->Eof() && !matched) {
    matched = true;
    for (std::size_t i = 0; i < fields.size() && matched; ++i) matched = FieldMatches(*fields[i], keyAt(i), Options);
    if (!matched) FTable->Next();
  }
  return matched;
}

bool TKavrelvCustomTableQM::Locate(const QString& KeyFields, const QVariant& KeyValues, LocateOptions Options) {
  CheckBrowseMode();
  Fire(BeforeScroll());
  const bool found = LocateRecord(KeyFields, KeyValues, Options);
  if (found) {
    Resync();
    Fire(AfterScroll());
  }
  return found;
}

QVariant TKavrelvCustomTableQM::Lookup(const QString& KeyFields, const QVariant& KeyValues,
                                       const QString& ResultFields) {
  if (!LocateRecord(KeyFields, KeyValues, {})) return {};
  // The found row goes into a buffer of its own: the active record stays.
  std::unique_ptr<RecordBuffer> buffer = NewRecordBuffer();
  CopyCurrentRow(*buffer);
  GetCalcFields(*buffer);
  return FieldValuesIn(*buffer, ResultFields);
}

}  // namespace kavrel
