#include "execute/value_error_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "kavrel/components/dataset_types.h"
#include "kavrel/model/value_place.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/rfc_api.h"

namespace kavrel::explorer {

namespace {

std::uint32_t Characters(const ValueType& AType) { return AType.DataSize / KAVREL_SAP_UC_SIZE; }

QString Plural(std::int64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// A message of the dataset layer, its arguments in order; the dataset's
// name may stand in front of it ("ROWS: Value ...").
std::optional<QStringList> MatchMessage(const char* AFormat, const QString& AMessage) {
  QString pattern = QRegularExpression::escape(QString::fromLatin1(AFormat));
  for (int i = 1; i <= 5; ++i) pattern.replace(QStringLiteral("\\%%1").arg(i), QStringLiteral("(.*)"));
  const QRegularExpression expression(QStringLiteral("^(?:(.+?): )?") + pattern + QLatin1Char('$'),
                                      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = expression.match(AMessage);
  if (!match.hasMatch()) return std::nullopt;
  return match.capturedTexts().mid(1);
}

// The column's name as the grid shows it, then its type and, in a table,
// where the row is: "PRICE (P(8,2)) in row 3 of ITEMS".
QString Subject(const QString& AName, const ValueType& AType, const QString& AWhere = QString()) {
  const QString subject = QStringLiteral("%1 (%2)").arg(AName, AbapTypeText(AType));
  return AWhere.isEmpty() ? subject : subject + QStringLiteral(" in ") + AWhere;
}

QString PlaceSubject(const TKavrelValuePlaceQM& APlace, const ValueType& AType) {
  if (!APlace.FreeText.empty()) return Subject(QString::fromStdU16String(APlace.FreeText), AType);
  QString name;
  if (APlace.Parameter) name = QString::fromStdU16String(*APlace.Parameter);
  if (APlace.Field) {
    const QString field = QString::fromStdU16String(*APlace.Field);
    name = name.isEmpty() ? field : name + QLatin1Char('.') + field;
  }
  if (!APlace.Table) return Subject(name, AType);
  return Subject(name, AType,
                 QStringLiteral("row %1 of %2").arg(QString::number(APlace.Row), QString::fromStdU16String(*APlace.Table)));
}

QString DoesNotFit(const QString& ASubject, const QString& AValue, const ValueType& AType) {
  return QStringLiteral("%1: %2 does not fit; it takes %3.").arg(ASubject, AValue, CapacityText(AType));
}

// A NUMC's text with anything but digits in it: a sign, a point, a letter.
QString DigitsOnly(const QString& ASubject, const QString& AValue, const ValueType& AType) {
  return QStringLiteral("%1: %2 is not valid here; it takes digits only, %3, written as %4.")
      .arg(ASubject, AValue, CapacityText(AType),
           QString::fromStdU16String(NumberTextForms(*CurrentFormatSettings(), NumberForm::Whole)));
}

QString EngineFailureText(const TKavrelValueFailureQM& AFailure) {
  const ValueType type{AFailure.DataType(), AFailure.DataSize(), AFailure.Decimals()};
  const QString subject = PlaceSubject(AFailure.Place(), type);
  const std::u16string& reason = AFailure.Reason();
  // Kinds of the engine's own messages for a value that does not fit.
  if (reason.find(u" does not fit a packed number of ") != std::u16string::npos ||
      (reason.starts_with(u"Value ") && reason.find(u" is out of the range of ") != std::u16string::npos) ||
      reason.starts_with(u"Character string is too long") ||
      reason.starts_with(u"Number is too long") || reason.starts_with(u"Byte string is too long")) {
    return DoesNotFit(subject, QStringLiteral("the value"), type);
  }
  if (reason.find(u" is not a number: a packed number takes ") != std::u16string::npos) {
    return QStringLiteral("%1: the value is not a number; it takes %2.").arg(subject, CapacityText(type));
  }
  return QStringLiteral("%1: %2").arg(subject, QString::fromStdU16String(reason));
}

QString DataSetMessageText(const QString& AMessage, const ValueTypeResolver& AResolve) {
  // "Value %1 cannot be converted for field '%2' (%3): it takes a number
  // written as %4." and "...: it takes a %4 written as %5." (a date or a
  // time), %1 quoted; the forms come last
  for (const auto& [format, forms] : {std::pair{data::msg::kFieldNumber, 4}, std::pair{data::msg::kFieldDateTime, 5}}) {
    if (const auto parts = MatchMessage(format, AMessage)) {
      const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[2]) : std::nullopt;
      if (!type) return {};
      if (type->DataType == dtNumQM) return DigitsOnly(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], *type);
      return QStringLiteral("%1: %2 is not valid here; it takes %3, written as %4.")
          .arg(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], CapacityText(*type), (*parts)[forms]);
    }
  }
  // "Value %1 cannot be converted for field '%2' (%3).", %1 quoted
  if (const auto parts = MatchMessage(data::msg::kFieldConvert, AMessage)) {
    const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[2]) : std::nullopt;
    if (!type) return {};
    return QStringLiteral("%1: %2 is not valid here; it takes %3.")
        .arg(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], CapacityText(*type));
  }
  // "Value %1 is out of the range of field '%2'."
  if (const auto parts = MatchMessage(data::msg::kFieldRange, AMessage)) {
    const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[2]) : std::nullopt;
    if (!type) return {};
    // A NUMC holds no sign: a negative number is no NUMC at all.
    // The value is quoted where it was typed text.
    QString value = (*parts)[1];
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))) {
      value = value.mid(1, value.size() - 2);
    }
    if (type->DataType == dtNumQM && value.startsWith(QLatin1Char('-'))) {
      return DigitsOnly(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], *type);
    }
    return DoesNotFit(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], *type);
  }
  // "Value %1 does not fit field '%2': it takes a number of at most %3
  // digits before the decimal point and %4 after it.", %1 quoted
  if (const auto parts = MatchMessage(data::msg::kFieldDecimals, AMessage)) {
    const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[2]) : std::nullopt;
    if (!type) return {};
    return DoesNotFit(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], *type);
  }
  // "Value %1 of field '%2' reads as two numbers: %3 with the point as
  // decimal point, or %4 with the point grouping digits. Type %3 or %4.",
  // %1 quoted
  if (const auto parts = MatchMessage(data::msg::kFieldTwoReadings, AMessage)) {
    const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[2]) : std::nullopt;
    if (!type) return {};
    return QStringLiteral("%1: %2 reads as two numbers, %3 with the point as decimal point or %4 with the point "
                          "grouping digits; type %3 or %4.")
        .arg(Subject((*parts)[2], *type, (*parts)[0]), (*parts)[1], (*parts)[3], (*parts)[4]);
  }
  // "Value of field '%1' is too long: %2 %3, at most %4."
  if (const auto parts = MatchMessage(data::msg::kFieldTooLong, AMessage)) {
    const std::optional<ValueType> type = AResolve ? AResolve((*parts)[0], (*parts)[1]) : std::nullopt;
    if (!type) return {};
    return DoesNotFit(Subject((*parts)[1], *type, (*parts)[0]), QStringLiteral("the value"), *type);
  }
  return {};
}

}  // namespace

QString AbapTypeText(const ValueType& AType) {
  switch (AType.DataType) {
    case dtCharQM: return QStringLiteral("CHAR(%1)").arg(Characters(AType));
    case dtNumQM: return QStringLiteral("NUMC(%1)").arg(Characters(AType));
    case dtDateQM: return QStringLiteral("DATE");
    case dtTimeQM: return QStringLiteral("TIME");
    case dtBCDQM: return QStringLiteral("P(%1,%2)").arg(AType.DataSize).arg(AType.Decimals);
    case dtByteQM: return QStringLiteral("RAW(%1)").arg(AType.DataSize);
    case dtFloatQM: return QStringLiteral("FLOAT");
    case dtIntQM: return QStringLiteral("INT4");
    case dtInt2QM: return QStringLiteral("INT2");
    case dtInt1QM: return QStringLiteral("INT1");
    case dtStringQM: return QStringLiteral("STRING");
    case dtXStringQM: return QStringLiteral("XSTRING");
    case dtXMLDataQM: return QStringLiteral("XMLDATA");
    case dtStructureQM: return QStringLiteral("structure");
    default: return QStringLiteral("unknown type");
  }
}

QString CapacityText(const ValueType& AType) {
  switch (AType.DataType) {
    case dtCharQM: return QStringLiteral("at most ") + Plural(Characters(AType), "character", "characters");
    case dtNumQM: return QStringLiteral("at most ") + Plural(Characters(AType), "digit", "digits");
    case dtDateQM: return QStringLiteral("a date");
    case dtTimeQM: return QStringLiteral("a time of day");
    case dtBCDQM: {
      // Two digits a byte, the last half byte holds the sign.
      const int digits = static_cast<int>(AType.DataSize) * 2 - 1;
      const int decimals = std::max(0, static_cast<int>(AType.Decimals));
      const int whole = std::max(0, digits - decimals);
      if (decimals == 0) return QStringLiteral("a whole number of at most ") + Plural(whole, "digit", "digits");
      return QStringLiteral("a number of at most %1 before the decimal point and %2 after it")
          .arg(Plural(whole, "digit", "digits"), QString::number(decimals));
    }
    case dtByteQM:
      return QStringLiteral("at most %1 (%2 hexadecimal digits)")
          .arg(Plural(AType.DataSize, "byte", "bytes"))
          .arg(AType.DataSize * 2);
    case dtFloatQM: return QStringLiteral("a number");
    case dtIntQM: return QStringLiteral("a whole number from -2147483648 to 2147483647");
    case dtInt2QM: return QStringLiteral("a whole number from -32768 to 32767");
    case dtInt1QM: return QStringLiteral("a whole number from 0 to 255");
    case dtStringQM:
    case dtXMLDataQM: return QStringLiteral("a text");
    case dtXStringQM: return QStringLiteral("hexadecimal digits, two for each byte");
    default: return QStringLiteral("a value of its type");
  }
}

QString ValueErrorText(std::exception_ptr AError, const ValueTypeResolver& AResolve) {
  try {
    std::rethrow_exception(AError);
  } catch (const TKavrelValueFailureQM& e) {
    return EngineFailureText(e);
  } catch (const PlainError& e) {
    return DataSetMessageText(QString::fromStdU16String(e.Message()), AResolve);
  } catch (...) {
    return {};
  }
}

}  // namespace kavrel::explorer
