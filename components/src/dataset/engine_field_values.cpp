// Engine field types and values as dataset fields see them.
#include "engine_field_values.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "kavrel/platform/api_text.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"

namespace kavrel::detail {

QString GivenValueText(const QVariant& AValue) {
  if (AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float) {
    return QString::fromStdU16String(FloatToText(AValue.toDouble(), InvariantFormatSettings()));
  }
  return AValue.toString();
}

namespace {

// Texts and byte strings up to this many bytes are shown in a grid cell;
// longer ones are blob fields, read and written through a blob stream.
constexpr std::uint32_t kShortLimit = 8192;
// NUMC digits that a signed 64-bit integer holds whatever their value.
constexpr std::uint32_t kLargeintDigits = 18;
// CHAR fields carry the library's text: UTF-16 in the 16-bit-character
// build, 8-bit text (code page 1252) in the 8-bit one.
constexpr bool kWideChar = KAVREL_SAP_UC_SIZE == 2;
constexpr data::FieldType kCharString = kWideChar ? data::ftWideString : data::ftString;
constexpr data::FieldType kCharMemo = kWideChar ? data::ftWideMemo : data::ftMemo;

// The value as it was typed when it was given as text, not the number it
// was read as (1e+20 for "100000000000000000000"), and as the caller gave it
// otherwise (255.5, not the 256 it rounds to). A sign in a NUMC makes no
// NUMC at all; any other value out of range does not fit.
// The refusal names the type of the engine field it was refused for.
data::ValueRefusal TypedRefusal(data::ValueRefusal ARefusal, const TKavrelFieldQM& AEngineField) {
  ARefusal.dataType = AEngineField.DataType();
  ARefusal.dataSize = AEngineField.DataSize();
  ARefusal.decimals = AEngineField.Decimals();
  return ARefusal;
}

[[noreturn]] void RangeError(const TKavrelFieldQM& AEngineField, const QVariant& AValue, const data::Field& AField,
                             const QObject* ADataSet, data::ValueRefusal::Kind AKind = data::ValueRefusal::DoesNotFit) {
  const bool typed = !AField.GivenText().isEmpty();
  const QString given = typed                          ? AField.GivenText()
                        : AField.GivenValue().isValid() ? GivenValueText(AField.GivenValue())
                                                        : GivenValueText(AValue);
  const auto [low, high] = EngineNumberRange(AEngineField);
  data::RefuseValue(
      QString::fromLatin1(data::msg::kFieldRange)
          .arg(typed ? data::QuotedQText(given) : given, AField.DisplayName(), low, high),
      TypedRefusal(data::ValueRefusal{AKind, QString(), AField.DisplayName(), given, typed, QString()}, AEngineField),
      ADataSet);
}

// A NUMC of n digits holds 0 to 10^n - 1: a larger number is refused here,
// named as it was given, before the engine would refuse the number it was
// rounded to.
void CheckNumc(const TKavrelFieldQM& AField, qlonglong AValue, const QVariant& AGiven, const data::Field& ADataField,
               const QObject* ADataSet) {
  // A NUMC takes digits only: typed text with a sign is no NUMC, whatever
  // number it reads as ("+1", "-0"), as the engine refuses it.
  const QString typed = ADataField.GivenText();
  const bool signed_ = typed.contains(QLatin1Char('+')) || typed.contains(QLatin1Char('-'));
  if (AValue < 0 || signed_) RangeError(AField, AGiven, ADataField, ADataSet, data::ValueRefusal::NotValid);
  qlonglong top = 1;
  for (std::uint32_t i = 0; i < AField.CharacterSize() && top <= AValue; ++i) top *= 10;
  if (AValue >= top) RangeError(AField, AGiven, ADataField, ADataSet);
}

// The largest double whose ten-thousandths fit a signed 64-bit currency.
constexpr double kCurrencyLimit = 922337203685477.0;

// A text field's value: the text cut to the field's size, every UTF-16 unit
// copied as it stands. QString::fromUtf16 would also take a leading U+FEFF
// for a byte order mark and drop it from the value.
QString FieldText(std::u16string_view AText, const data::Field& ADataField) {
  if (ADataField.Size() > 0 && AText.size() > static_cast<std::size_t>(ADataField.Size())) {
    AText = AText.substr(0, static_cast<std::size_t>(ADataField.Size()));
  }
  return QString(reinterpret_cast<const QChar*>(AText.data()), static_cast<qsizetype>(AText.size()));
}

}  // namespace

std::pair<QString, QString> EngineNumberRange(const TKavrelFieldQM& AField) {
  const auto number = [](auto n) { return QString::number(n); };
  switch (AField.DataType()) {
    case dtInt1QM:
      return {number(0), number(std::numeric_limits<std::uint8_t>::max())};
    case dtInt2QM:
      return {number(std::numeric_limits<std::int16_t>::min()), number(std::numeric_limits<std::int16_t>::max())};
    case dtIntQM:
      return {number(std::numeric_limits<std::int32_t>::min()), number(std::numeric_limits<std::int32_t>::max())};
    case dtNumQM:
      return {number(0), QString(static_cast<qsizetype>(AField.CharacterSize()), QLatin1Char('9'))};
    case dtBCDQM: {
      const int decimals = std::max(0, static_cast<int>(AField.Decimals()));
      const int whole = std::max(0, 2 * static_cast<int>(AField.DataSize()) - 1 - decimals);
      QString top(static_cast<qsizetype>(std::max(whole, 1)), QLatin1Char(whole > 0 ? '9' : '0'));
      if (decimals > 0) top += QLatin1Char('.') + QString(static_cast<qsizetype>(decimals), QLatin1Char('9'));
      return {QLatin1Char('-') + top, top};
    }
    default:
      return {};
  }
}

QString PackedText(const TKavrelFieldQM& AField) {
  QString text = QString::fromStdU16String(AField.AsString());
  const qsizetype point = text.indexOf(QChar(CurrentFormatSettings()->DecimalSeparator));
  if (point >= 0) {
    qsizetype end = text.size();
    while (end > point + 1 && text[end - 1] == QLatin1Char('0')) --end;
    if (end == point + 1) end = point;
    text.truncate(end);
  }
  return text;
}

DataSetFieldType MapEngineField(const TKavrelFieldQM& AField) {
  const std::uint32_t size = AField.DataSize();
  const int chars = static_cast<int>(AField.CharacterSize());
  switch (AField.DataType()) {
    case dtCharQM:
      if (size > kShortLimit) return {kCharMemo, 0, 0};
      return {kCharString, chars == 0 ? 8192 : chars, 0};
    // STRING, XMLDATA and XSTRING are references: their data size is the
    // reference's (8 or 16 bytes here), never the length of the value. They
    // map by their kind alone, in both character widths.
    case dtXMLDataQM:
      return {data::ftWideMemo, 0, 0};
    case dtStringQM:
      return {data::ftWideString, static_cast<int>(kShortLimit), 0};
    case dtXStringQM:
      return {data::ftVarBytes, static_cast<int>(kShortLimit), 0};
    case dtDateQM:
      return {data::ftDate, 0, 0};
    case dtTimeQM:
      return {data::ftTime, 0, 0};
    case dtBCDQM:
      return {data::ftFloat, 0, AField.Decimals()};
    case dtFloatQM:
      return {data::ftFloat, 0, 0};
    case dtByteQM:
      if (size > kShortLimit) return {data::ftBlob, 0, 0};
      return {data::ftVarBytes, size < 9 ? 8192 : static_cast<int>(size), 0};
    case dtNumQM:
      // By its digits, not its bytes: a component of a nested structure
      // maps as a parameter of the same digits does, in both widths.
      if (chars <= 4) return {data::ftSmallint, 0, 0};
      if (chars <= 9) return {data::ftInteger, 0, 0};
      // Above 18 digits a NUMC value may exceed the signed 64-bit range: it
      // is shown as its digits.
      if (AField.CharacterSize() > kLargeintDigits) return {data::ftWideString, chars, 0};
      return {data::ftLargeint, 0, 0};
    case dtIntQM:
      return {data::ftInteger, 0, 0};
    case dtInt2QM:
    case dtInt1QM:
      return {data::ftSmallint, 0, 0};
    case dtStructureQM:
      return {data::ftADT, 0, 0};
    default:
      return {data::ftUnknown, 0, 0};
  }
}

namespace {

// The dataset field type whose values the engine's plain reads give for an
// engine type; ftUnknown where they give none.
data::FieldType PlainFieldType(TKavrelDataTypeQM AType) {
  switch (AType) {
    case dtCharQM: return data::ftWideString;
    case dtIntQM: return data::ftInteger;
    case dtDateQM: return data::ftDate;
    case dtBCDQM: return data::ftFloat;
    default: return data::ftUnknown;
  }
}

}  // namespace

bool ReadPlain(const TKavrelFieldQM& AField, const data::Field& ADataField, const void* AData, std::uint32_t ALen,
               TKavrelPlainValueQM& APlain) {
  const data::FieldType shown = PlainFieldType(AField.DataType());
  return shown != data::ftUnknown && shown == ADataField.DataType() &&
         AField.ValueAdapter().ReadPlain(AData, ALen, APlain);
}

QVariant PlainVariant(const TKavrelPlainValueQM& APlain, const data::Field& ADataField) {
  switch (APlain.kind) {
    case TKavrelPlainValueQM::Kind::Text:
      return FieldText(APlain.text, ADataField);
    case TKavrelPlainValueQM::Kind::Integer:
      return static_cast<int>(APlain.number);
    case TKavrelPlainValueQM::Kind::Days:
      return DateOfDays(APlain.days);
    case TKavrelPlainValueQM::Kind::Currency:
      // As the variant's currency reads as a double.
      return static_cast<double>(APlain.number) / 10000.0;
    case TKavrelPlainValueQM::Kind::Null:
      break;
  }
  return {};
}

QVariant ReadEngineValue(const TKavrelFieldQM& AField, const data::Field& ADataField) {
  if (ADataField.IsBlob()) return {};
  // The usual columns take their typed accessor's direct path, which gives
  // what the variant below gives: a character value's text (blank: null),
  // an INT4 (zero: null), a date other than day 0 (day 0 also stands for
  // the initial value, which is null: the variant tells them apart).
  switch (AField.DataType()) {
    case dtCharQM:
      if (ADataField.DataType() == data::ftWideString) {
        const std::u16string text = AField.AsString();
        if (text.empty()) return {};
        return FieldText(text, ADataField);
      }
      break;
    case dtIntQM:
      if (ADataField.DataType() == data::ftInteger) {
        const std::int32_t i = AField.AsInteger();
        if (i == 0) return {};
        return static_cast<int>(i);
      }
      break;
    case dtDateQM:
      if (ADataField.DataType() == data::ftDate) {
        const double days = AField.AsDate();
        if (days != 0) return DateOfDays(days);
      }
      break;
    default:
      break;
  }
  // One decoding per read: the engine's typed accessors are this variant
  // converted.
  const Variant v = AField.AsVariant();
  if (v.IsNull() || v.IsEmpty()) return {};
  switch (ADataField.DataType()) {
    case data::ftWideString:
    case data::ftString:
      return FieldText(v.ToText(), ADataField);
    case data::ftDate:
      return DateOfDays(v.ToDouble());
    case data::ftTime:
      return TimeOfDays(v.ToDouble());
    case data::ftFloat:
      // Packed numbers read as text keep every decimal the field has.
      if (v.Kind() == VariantKind::Text) return TextToFloat(v.ToText(), *CurrentFormatSettings());
      return v.ToDouble();
    case data::ftSmallint:
    case data::ftInteger:
      // INT1 is unsigned: 0 to 255.
      return static_cast<int>(v.ToInt32());
    case data::ftLargeint:
      return QVariant::fromValue<qlonglong>(v.ToInt64());
    case data::ftVarBytes: {
      const std::string bytes = v.ToBytes();
      QByteArray result(bytes.data(), static_cast<qsizetype>(bytes.size()));
      // A RAW is every byte of its field: the zero bytes at its end are
      // shown and kept as well (a RAW4 of 41 42 43 00 is 41424300).
      if (AField.DataType() == dtByteQM && result.size() < static_cast<qsizetype>(AField.DataSize())) {
        result.append(static_cast<qsizetype>(AField.DataSize()) - result.size(), '\0');
      }
      if (ADataField.Size() > 0 && result.size() > ADataField.Size()) result.truncate(ADataField.Size());
      return result;
    }
    case data::ftADT: {
      const std::string bytes = v.ToBytes();
      return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    default:
      return {};
  }
}

namespace {

// NUMC digits beyond what an integer holds: laid out as the engine lays out
// NUMC, the library's characters filled with zeros on the left.
void WriteWideNumc(TKavrelFieldQM& AField, const QString& AText, const data::Field& ADataField,
                   const QObject* ADataSet) {
  // Empty text is the initial value, all zeros.
  QString digits = AText.trimmed();
  if (digits.isEmpty()) digits = QStringLiteral("0");
  bool ok = true;
  for (QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!ok) {
    data::RefuseValue(QString::fromLatin1(data::msg::kFieldConvert)
                          .arg(data::QuotedQText(AText), ADataField.DisplayName(), QStringLiteral("NUMC")),
                      TypedRefusal(data::ValueRefusal{data::ValueRefusal::NotValid, QString(),
                                                      ADataField.DisplayName(), AText, true, QString()},
                                   AField),
                      ADataSet);
  }
  // Digits only, more than the field holds.
  if (digits.size() > static_cast<qsizetype>(AField.CharacterSize())) RangeError(AField, AText, ADataField, ADataSet);
  AField.ValueAdapter().CheckRO();
  const QString padded = digits.rightJustified(static_cast<qsizetype>(AField.CharacterSize()), QLatin1Char('0'));
  const KavrelApiString text = KavrelToApiText(padded.toStdU16String(), ADataField.DisplayName().toStdU16String());
  std::memcpy(AField.GetRfcData(), text.data(), text.size() * sizeof(SAP_UC));
}

}  // namespace

void WriteEngineValue(TKavrelFieldQM& AField, const QVariant& AValue, const data::Field& ADataField,
                      const QObject* ADataSet) {
  const TKavrelDataTypeQM type = AField.DataType();
  switch (ADataField.DataType()) {
    case data::ftWideString:
    case data::ftString:
      if (type == dtNumQM) {
        WriteWideNumc(AField, AValue.toString(), ADataField, ADataSet);
      } else if (type == dtStringQM) {
        AField.SetAsVarString(AValue.toString().toStdU16String());
      } else {
        AField.SetAsString(AValue.toString().toStdU16String());
      }
      return;
    case data::ftDate:
      AField.SetAsDate(DaysOfDate(AValue.toDate()));
      return;
    case data::ftTime:
      AField.SetAsTime(DaysOfTime(AValue.toTime()));
      return;
    case data::ftFloat: {
      if (type == dtBCDQM && AValue.typeId() == QMetaType::QString) {
        // A packed number's digits with a point (Field::Convert read the
        // text): more whole digits than the field holds is out of its range;
        // the engine rounds decimals beyond the field's.
        const QString digits = AValue.toString();
        const qsizetype point = digits.indexOf(QLatin1Char('.'));
        QString whole = digits.left(point < 0 ? digits.size() : point);
        if (whole.startsWith(QLatin1Char('-'))) whole.remove(0, 1);
        while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
        const int room = 2 * static_cast<int>(AField.DataSize()) - 1 - std::max(0, static_cast<int>(AField.Decimals()));
        if (whole.size() > room) RangeError(AField, AValue, ADataField, ADataSet);
        AField.SetAsString(digits.toStdU16String());
        return;
      }
      const double x = AValue.toDouble();
      if (type != dtBCDQM) {
        AField.SetAsDouble(x);
        return;
      }
      // More whole digits than the field holds: out of its range, named as
      // the number was given (its shortest text), not as the engine's
      // conversion would write it.
      const int room = 2 * static_cast<int>(AField.DataSize()) - 1 - std::max(0, static_cast<int>(AField.Decimals()));
      if (!std::isfinite(x) || std::fabs(x) >= std::pow(10.0, room)) RangeError(AField, AValue, ADataField, ADataSet);
      if (AField.Decimals() > 4 || std::fabs(x) > kCurrencyLimit) {
        // A currency keeps four decimals and about 9.2e14; the field has
        // more of either. The packed conversion takes the number as text
        // with a point.
        AField.SetAsString(QString::number(x, 'f', AField.Decimals()).toStdU16String());
      } else {
        AField.SetAsBCD(std::llround(x * 10000.0));
      }
      return;
    }
    case data::ftSmallint:
    case data::ftInteger: {
      const int i = AValue.toInt();
      if (type == dtInt1QM && (i < 0 || i > 255)) RangeError(AField, AValue, ADataField, ADataSet);
      if (type == dtNumQM) CheckNumc(AField, i, AValue, ADataField, ADataSet);
      AField.SetAsInteger(i);
      return;
    }
    case data::ftLargeint: {
      const qlonglong i = AValue.toLongLong();
      if (type == dtNumQM) CheckNumc(AField, i, AValue, ADataField, ADataSet);
      AField.SetAsNumber(i);
      return;
    }
    case data::ftVarBytes: {
      const QByteArray bytes = AValue.toByteArray();
      // A RAW holds its size: more bytes do not fit, named by their digits
      // as the grid shows them (the engine would name only the count).
      if (type == dtByteQM && AField.DataSize() > 0 && bytes.size() > static_cast<qsizetype>(AField.DataSize())) {
        data::RefuseValue(data::LengthRefusal(data::ftVarBytes, static_cast<int>(AField.DataSize()),
                                              ADataField.DisplayName(), AValue),
                          TypedRefusal(data::LengthRefusalOf(ADataField.DisplayName(), AValue, static_cast<int>(AField.DataSize())), AField), ADataSet);
      }
      AField.SetAsBytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      return;
    }
    case data::ftADT: {
      const QByteArray bytes = AValue.toByteArray();
      AField.SetAsStruct(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      return;
    }
    default:
      return;
  }
}

std::optional<int> TypedDecimals(const QString& AText) {
  std::string ascii;
  if (!ReadNumberText(AText.toStdU16String(), *CurrentFormatSettings(), NumberForm::Packed, ascii)) {
    return std::nullopt;
  }
  // "-1234.500": the digits after the point but its trailing zeros.
  const std::size_t point = ascii.find('.');
  const std::size_t last = ascii.find_last_not_of('0');
  if (point == std::string::npos || last == std::string::npos || last <= point) return 0;
  return static_cast<int>(last - point);
}

namespace {

// A number's digits with a point as the locale writes it, without the
// zeros that mean nothing: "-0012.500" is "-12,5" under a decimal comma.
QString LocaleNumber(std::string ascii, char16_t ADecimal) {
  const bool negative = !ascii.empty() && ascii.front() == '-';
  if (negative) ascii.erase(0, 1);
  std::string whole = ascii;
  std::string fraction;
  if (const std::size_t point = ascii.find('.'); point != std::string::npos) {
    whole = ascii.substr(0, point);
    fraction = ascii.substr(point + 1);
  }
  whole.erase(0, whole.find_first_not_of('0'));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  QString text = whole.empty() ? QStringLiteral("0") : QString::fromStdString(whole);
  if (!fraction.empty()) text += QChar(ADecimal) + QString::fromStdString(fraction);
  if (negative && (!whole.empty() || !fraction.empty())) text.prepend(QLatin1Char('-'));
  return text;
}

}  // namespace

std::optional<std::pair<QString, QString>> TwoReadings(const QString& AText, NumberForm AForm) {
  const auto formats = CurrentFormatSettings();
  const std::vector<std::string> readings = TypedNumberReadings(AText.toStdU16String(), *formats, AForm);
  if (readings.size() != 2) return std::nullopt;
  return std::make_pair(LocaleNumber(readings[0], formats->DecimalSeparator),
                        LocaleNumber(readings[1], formats->DecimalSeparator));
}

std::optional<QString> TypedNumberText(const QString& AText, NumberForm AForm) {
  const auto formats = CurrentFormatSettings();
  const std::u16string text = AText.toStdU16String();
  std::string plain;
  if (ReadNumberText(text, *formats, AForm, plain)) return std::nullopt;
  const std::vector<std::string> readings = TypedNumberReadings(text, *formats, AForm);
  if (readings.size() != 1) return std::nullopt;
  return QString::fromLatin1(readings[0].data(), static_cast<qsizetype>(readings[0].size()));
}

std::optional<int> TypedWholeDigits(const QString& AText) {
  std::string ascii;
  if (!ReadNumberText(AText.toStdU16String(), *CurrentFormatSettings(), NumberForm::Packed, ascii)) {
    return std::nullopt;
  }
  // "-0012.500": the digits before the point but its leading zeros.
  if (!ascii.empty() && (ascii.front() == '-' || ascii.front() == '+')) ascii.erase(0, 1);
  const std::string whole = ascii.substr(0, ascii.find('.'));
  const std::size_t first = whole.find_first_not_of('0');
  return first == std::string::npos ? 0 : static_cast<int>(whole.size() - first);
}

}  // namespace kavrel::detail
