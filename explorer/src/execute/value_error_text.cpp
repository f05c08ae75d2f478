/*
 * Turns a value that a parameter or table field would not take into text for the error display.
 * ValueErrorText rethrows the stored exception to sort it. An engine failure carries its own place
 * and type, and keeps the engine's reason. A dataset refusal gets its type from the refusal
 * itself, or else from the resolver, and is then worded according to its kind. AbapTypeText and
 * CapacityText build the type and capacity parts that both paths share. Any case without a known
 * type gives an empty string, so the caller falls back to the exception's own text.
 */
#include "execute/value_error_text.h"

#include <algorithm>

#include "kavrel/components/dataset_types.h"
#include "kavrel/model/value_place.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/rfc_api.h"

namespace kavrel::explorer {

namespace {

// DataSize counts bytes, so dividing by KAVREL_SAP_UC_SIZE gives the character count that CHAR(n)
// and NUMC(n) and their capacities show.
std::uint32_t Characters(const ValueType& AType) { return AType.DataSize / KAVREL_SAP_UC_SIZE; }

// Only exactly 1 takes the singular: 0 gives "0 characters", and 2 gives "2 characters".
QString Plural(std::int64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The column's name as the grid shows it, then its type and, in a table,
// where the row is: "PRICE (P(8,2)) in row 3 of ITEMS".
QString Subject(const QString& AName, const ValueType& AType, const QString& AWhere = QString()) {
  const QString subject = QStringLiteral("%1 (%2)").arg(AName, AbapTypeText(AType));
  return AWhere.isEmpty() ? subject : subject + QStringLiteral(" in ") + AWhere;
}

// FreeText, when present, is used as the whole name. Otherwise Parameter and Field join with a dot
// ("I_STRUCT" and "CHAR10" give "I_STRUCT.CHAR10"), and either one alone stands by itself. A Table
// adds "row N of TABLE".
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

// NUMC always gets the digits-only wording, whatever AForms holds. For other types, an empty
// AForms drops the "written as" clause.
QString NotValid(const QString& ASubject, const QString& AValue, const ValueType& AType, const QString& AForms) {
  if (AType.DataType == dtNumQM) return DigitsOnly(ASubject, AValue, AType);
  if (AForms.isEmpty()) {
    return QStringLiteral("%1: %2 is not valid here; it takes %3.").arg(ASubject, AValue, CapacityText(AType));
  }
  return QStringLiteral("%1: %2 is not valid here; it takes %3, written as %4.")
      .arg(ASubject, AValue, CapacityText(AType), AForms);
}

// An engine failure carries its place and type: the reason stands as the
// engine gives it, after the column as the grid shows it.
QString EngineFailureText(const TKavrelValueFailureQM& AFailure) {
  // The failure's three type parts are copied into a ValueType, so that its subject names the same
  // ABAP type the dataset path would.
  const ValueType type{AFailure.DataType(), AFailure.DataSize(), AFailure.Decimals()};
  return QStringLiteral("%1: %2").arg(PlaceSubject(AFailure.Place(), type),
                                      QString::fromStdU16String(AFailure.Reason()));
}

// A dataset's refusal, worded from its parts: its kind, the field, the
// value as given (typed text quoted) and the forms it takes.
QString DataSetRefusalText(const data::ValueRefusal& ARefusal, const ValueTypeResolver& AResolve) {
  // A refusal of kind NotRefused gives an empty string, just as an unknown type does.
  if (ARefusal.kind == data::ValueRefusal::NotRefused) return {};
  // The type the dataset refused the value for, else the column's.
  const std::optional<ValueType> type =
      ARefusal.dataType != dtNullQM ? std::optional<ValueType>(ValueType{ARefusal.dataType, ARefusal.dataSize,
                                                                         ARefusal.decimals})
      : AResolve                    ? AResolve(ARefusal.dataSet, ARefusal.field)
                                    : std::nullopt;
  // Neither the refusal nor the resolver knew the type, so nothing is worded and the error display
  // shows its own text.
  if (!type) return {};
  const QString subject = Subject(ARefusal.field, *type, ARefusal.dataSet);
  // Text that was typed is quoted to mark where it starts and ends; other given values stand
  // unquoted.
  const QString given = ARefusal.givenAsText ? data::QuotedQText(ARefusal.given) : ARefusal.given;
  // A STRING or XMLDATA field whose refusal has a positive limit takes its wording from that
  // limit, because the type's DataSize says nothing about it: a limit of 1 gives "at most 1
  // character". Every other type falls back to CapacityText.
  if (ARefusal.kind == data::ValueRefusal::DoesNotFit) {
    // A text's cell holds a number of characters its type does not say.
    if ((type->DataType == dtStringQM || type->DataType == dtXMLDataQM) && ARefusal.limit > 0) {
      return QStringLiteral("%1: %2 does not fit; it takes a text of at most %3.")
          .arg(subject, given, Plural(ARefusal.limit, "character", "characters"));
    }
    return DoesNotFit(subject, given, *type);
  }
  // QString::arg fills every occurrence of the lowest-numbered marker, so each reading appears
  // twice: once in the explanation and once in "type %3 or %4".
  if (ARefusal.kind == data::ValueRefusal::TwoReadings) {
    return QStringLiteral("%1: %2 reads as two numbers, %3 with the point as decimal point or %4 with the point "
                          "grouping digits; type %3 or %4.")
        .arg(subject, given, ARefusal.readings.first, ARefusal.readings.second);
  }
  // Any remaining kind is treated as not valid and worded with the forms that the dataset says it
  // takes.
  return NotValid(subject, given, *type, ARefusal.forms);
}

}  // namespace

QString AbapTypeText(const ValueType& AType) {
  switch (AType.DataType) {
    // CHAR and NUMC show characters rather than bytes, through Characters.
    case dtCharQM: return QStringLiteral("CHAR(%1)").arg(Characters(AType));
    case dtNumQM: return QStringLiteral("NUMC(%1)").arg(Characters(AType));
    case dtDateQM: return QStringLiteral("DATE");
    case dtTimeQM: return QStringLiteral("TIME");
    // The packed type shows its byte count and decimals, for example P(8,2), not its digit count.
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
      // Negative Decimals count as 0. When there are more decimals than digits, whole is clamped
      // to 0 instead of going negative. Worked example for P(8,2): 8*2-1 gives 15 digits and 2
      // decimals, leaving 13 before the decimal point.
      const int decimals = std::max(0, static_cast<int>(AType.Decimals));
      const int whole = std::max(0, digits - decimals);
      // With no decimals, P(4,0) gives 4*2-1 = 7, so "a whole number of at most 7 digits".
      if (decimals == 0) return QStringLiteral("a whole number of at most ") + Plural(whole, "digit", "digits");
      return QStringLiteral("a number of at most %1 before the decimal point and %2 after it")
          .arg(Plural(whole, "digit", "digits"), QString::number(decimals));
    }
    // Each byte is written as two hexadecimal digits, so RAW(4) gives "at most 4 bytes (8
    // hexadecimal digits)".
    case dtByteQM:
      return QStringLiteral("at most %1 (%2 hexadecimal digits)")
          .arg(Plural(AType.DataSize, "byte", "bytes"))
          .arg(AType.DataSize * 2);
    case dtFloatQM: return QStringLiteral("a number from -1.7976931348623157E308 to 1.7976931348623157E308");
    case dtIntQM: return QStringLiteral("a whole number from -2147483648 to 2147483647");
    case dtInt2QM: return QStringLiteral("a whole number from -32768 to 32767");
    case dtInt1QM: return QStringLiteral("a whole number from 0 to 255");
    case dtStringQM:
    case dtXMLDataQM: return QStringLiteral("a text");
    case dtXStringQM: return QStringLiteral("hexadecimal digits, two for each byte");
    default: return QStringLiteral("a value of its type");
  }
}

// Rethrowing the exception_ptr is how its dynamic type is found. Any exception other than the two
// handled kinds gives an empty string.
QString ValueErrorText(std::exception_ptr AError, const ValueTypeResolver& AResolve) {
  try {
    std::rethrow_exception(AError);
  } catch (const TKavrelValueFailureQM& e) {
    return EngineFailureText(e);
  } catch (const data::EDatabaseError& e) {
    return DataSetRefusalText(e.Refusal(), AResolve);
  } catch (...) {
    return {};
  }
}

}  // namespace kavrel::explorer
