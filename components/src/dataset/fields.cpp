// Field definitions and fields: naming, conversion of values to a field's
// kind, and reading and writing through the dataset.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "day_numbers.h"
#include "engine_field_values.h"
#include "kavrel/components/dataset.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text_gate.h"

namespace kavrel::data {

// --- definitions -------------------------------------------------------------

FieldDef::FieldDef(FieldDefs* owner, const QString& name, int fieldNo, FieldType type, int size,
                   int precision)
    : owner_(owner), name_(name), fieldNo_(fieldNo), type_(type), size_(size), precision_(precision) {}

FieldDef::~FieldDef() = default;

FieldDefs& FieldDef::ChildDefs() {
  if (!children_) children_ = std::make_unique<FieldDefs>(this);
  return *children_;
}

bool FieldDef::HasChildDefs() const { return children_ && children_->Count() > 0; }

FieldDef* FieldDef::Parent() const { return owner_ != nullptr ? owner_->ParentDef() : nullptr; }

FieldDefs::FieldDefs(FieldDef* parentDef) : parent_(parentDef) {}
FieldDefs::~FieldDefs() = default;

FieldDef* FieldDefs::Add(const QString& name, int fieldNo, FieldType type, int size, int precision) {
  items_.push_back(std::make_unique<FieldDef>(this, name, fieldNo, type, size, precision));
  return items_.back().get();
}

void FieldDefs::Clear() { items_.clear(); }

int FieldDefs::IndexOf(const QString& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->Name().compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

FieldDef* FieldDefs::Find(const QString& name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].get();
}

QStringList SplitFieldNames(const QString& names) {
  QStringList result;
  for (const QString& part : names.split(QLatin1Char(';'))) {
    const QString name = part.trimmed();
    if (!name.isEmpty()) result << name;
  }
  return result;
}

// --- fields ------------------------------------------------------------------

Field::Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind,
             int fieldNo)
    : dataSet_(dataSet), name_(name), type_(type), size_(size), kind_(kind), fieldNo_(fieldNo) {}

Field::~Field() = default;

QString Field::FullName() const {
  return parent_ != nullptr ? parent_->FullName() + QLatin1Char('.') + name_ : name_;
}

QString Field::DisplayName() const { return displayLabel_.isEmpty() ? FullName() : displayLabel_; }

namespace {

// The unsigned integer kinds of a QVariant, whose values may lie above
// the signed 64-bit range.
bool IsUnsignedKind(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// The lowest and highest number of a field type, as text.
std::pair<QString, QString> TypeRange(FieldType type) {
  const auto range = [](auto low, auto high) { return std::pair{QString::number(low), QString::number(high)}; };
  switch (type) {
    case ftSmallint:
      return range(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case ftInteger:
      return range(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case ftLargeint:
      return range(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    default: {
      // A float's: the largest double, shortest, as the engine writes it.
      const QString top =
          QString::fromStdU16String(FloatToText(std::numeric_limits<double>::max(), InvariantFormatSettings()));
      return {QLatin1Char('-') + top, top};
    }
  }
}

// Blanks, tabs and line breaks alone: the text of an initial value.
bool IsInitialText(const QString& text) {
  for (const QChar c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

}  // namespace

QVariant Field::Convert(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return {};
  const bool isText = value.typeId() == QMetaType::QString;
  // The refusal's parts: the value as it was given, typed text quoted.
  const auto refusal = [&](ValueRefusal::Kind kind, const QString& forms = QString()) {
    return ValueRefusal{kind, QString(), DisplayName(), detail::GivenValueText(value), isText, forms};
  };
  const auto fail = [&]() -> QVariant {
    RefuseValue(QString::fromLatin1(msg::kFieldConvert)
                    .arg(QuotedQText(value.toString()), DisplayName(), FieldTypeName(type_)),
                refusal(ValueRefusal::NotValid), dataSet_);
  };
  const auto notNumber = [&](const std::u16string& forms) -> QVariant {
    RefuseValue(QString::fromLatin1(msg::kFieldNumber)
                    .arg(QuotedQText(value.toString()), DisplayName(), FieldTypeName(type_),
                         QString::fromStdU16String(forms)),
                refusal(ValueRefusal::NotValid, QString::fromStdU16String(forms)), dataSet_);
  };
  // A number of the field's kind that the field does not hold, named as it
  // was given.
  const auto outOfRange = [&]() -> QVariant {
    auto [low, high] = dataSet_->NumberRange(*this);
    if (low.isEmpty()) std::tie(low, high) = TypeRange(type_);
    RefuseValue(QString::fromLatin1(msg::kFieldRange)
                    .arg(isText ? QuotedQText(value.toString()) : detail::GivenValueText(value), DisplayName(), low, high),
                refusal(ValueRefusal::DoesNotFit), dataSet_);
  };
  // The one reading of typed dates and times: the text means this date or
  // time, or it is refused with the forms it may take.
  const auto notDateTime = [&](bool time) -> QVariant {
    const auto formats = CurrentFormatSettings();
    const QString forms = QString::fromStdU16String(time ? TimeTextForms(*formats) : DateTextForms(*formats));
    RefuseValue(QString::fromLatin1(msg::kFieldDateTime)
                    .arg(QuotedQText(value.toString()), DisplayName(), FieldTypeName(type_),
                         time ? QStringLiteral("time") : QStringLiteral("date"), forms),
                refusal(ValueRefusal::NotValid, forms), dataSet_);
  };
  // The gate of text into a field: text that is no valid UTF-16, and bytes
  // given as text that are no valid UTF-8, are refused naming the code unit
  // or the byte, never taken with U+FFFD in place of what they hold.
  // Bytes given to a text, number, date or time field are read as their
  // UTF-8 text, by the same reader as a text.
  const bool textType = type_ == ftWideString || type_ == ftWideMemo || type_ == ftString || type_ == ftMemo;
  // A number's text as a program gives it: what a person typed with its
  // digits grouped as the locale does becomes plain digits; a refusal
  // still names the text as it was typed.
  const auto numberText = [&](NumberForm AForm) {
    if (isText && dataSet_->TypedInput()) {
      if (const std::optional<QString> plain = detail::TypedNumberText(value.toString(), AForm)) return *plain;
    }
    return value.toString();
  };
  // Bytes given to a number, date or time field are read as their UTF-8
  // text, by the same reader as a text.
  if (value.typeId() == QMetaType::QByteArray &&
      (textType || type_ == ftFloat || type_ == ftSmallint || type_ == ftInteger || type_ == ftLargeint ||
       type_ == ftDate || type_ == ftTime)) {
    const QByteArray bytes = value.toByteArray();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const std::size_t at = InvalidUtf8At(view); at != 0) {
      RefuseValue(QString::fromLatin1(msg::kFieldNotUtf8)
                      .arg(DisplayName())
                      .arg(QString::number(static_cast<unsigned char>(view[at - 1]), 16).toUpper().rightJustified(2, QLatin1Char('0')))
                      .arg(at),
                  ValueRefusal{ValueRefusal::NotValid, QString(), DisplayName(),
                               QString::fromLatin1(bytes.toHex().toUpper()), false, QString()},
                  dataSet_);
    }
    return Convert(QVariant(QString::fromUtf8(bytes)));
  }
  if (isText) {
    const QString text = value.toString();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    if (const std::size_t at = LoneSurrogateAt(units); at != 0) {
      RefuseValue(QString::fromLatin1(msg::kFieldNotUtf16)
                      .arg(DisplayName())
                      .arg(QString::number(static_cast<unsigned>(units[at - 1]), 16).toUpper())
                      .arg(at),
                  refusal(ValueRefusal::NotValid), dataSet_);
    }
  }
  // Empty text, or blanks, tabs and line breaks alone, is a number's, date's
  // or time's initial value, as on every other path.
  if (isText && IsInitialText(value.toString())) {
    switch (type_) {
      case ftDate:
      case ftTime:
      case ftFloat:
      case ftSmallint:
      case ftInteger:
      case ftLargeint:
        return {};
      default:
        break;
    }
  }
  switch (type_) {
    case ftWideString:
    case ftWideMemo:
    case ftString:
    case ftMemo:
      return value.toString();
    case ftDate: {
      if (value.typeId() == QMetaType::QDate) return value;
      if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
      if (!isText) return fail();
      double days = 0;
      if (!TryTextToDate(value.toString().toStdU16String(), days, *CurrentFormatSettings())) return notDateTime(false);
      return detail::DateOfDays(days);
    }
    case ftTime: {
      if (value.typeId() == QMetaType::QTime) return value;
      if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().time();
      if (!isText) return fail();
      double time = 0;
      if (!TryTextToTime(value.toString().toStdU16String(), time, *CurrentFormatSettings())) return notDateTime(true);
      return detail::TimeOfDays(time);
    }
    case ftFloat: {
      double x = 0;
      bool ok = false;
      if (isText && dataSet_->TakesPackedText(*this)) {
        // A packed number's text as the engine reads it, handed on as its
        // digits: a double would lose those beyond its precision.
        const auto formats = CurrentFormatSettings();
        std::string digits;
        if (!ReadNumberText(numberText(NumberForm::Packed).toStdU16String(), *formats, NumberForm::Packed, digits)) {
          return notNumber(NumberTextForms(*formats, NumberForm::Packed));
        }
        return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
      }
      if (isText) {
        // The one reading of typed numbers: the text means this number, or
        // it is refused with the forms it may take.
        const auto formats = CurrentFormatSettings();
        if (!TryTextToFloat(numberText(NumberForm::WithExponent).toStdU16String(), x, *formats)) {
          // A number beyond every double (1e400) does not fit; any other
          // text is no number.
          std::string digits;
          if (ReadNumberText(value.toString().toStdU16String(), *formats, NumberForm::WithExponent, digits)) {
            return outOfRange();
          }
          return notNumber(NumberTextForms(*formats, NumberForm::WithExponent));
        }
        ok = true;
      } else {
        x = value.toDouble(&ok);
      }
      if (!ok || !std::isfinite(x)) return fail();
      return x;
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
      qint64 i = 0;
      bool ok = false;
      if (isText) {
        const auto formats = CurrentFormatSettings();
        std::int64_t parsed = 0;
        if (!TryTextToInt64(numberText(NumberForm::Whole).toStdU16String(), parsed, *formats)) {
          // A whole number beyond every integer's range is out of this
          // field's range too, as one just beyond it is.
          std::string digits;
          if (ReadNumberText(value.toString().toStdU16String(), *formats, NumberForm::Whole, digits)) {
            return outOfRange();
          }
          return notNumber(NumberTextForms(*formats, NumberForm::Whole));
        }
        ok = true;
        i = parsed;
      } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double x = std::nearbyint(value.toDouble());
        if (std::isfinite(x) && !(x >= -0x1p63 && x < 0x1p63)) return outOfRange();
        ok = std::isfinite(x);
        if (ok) i = static_cast<qint64>(x);
      } else if (IsUnsignedKind(value)) {
        // Read as unsigned: toLongLong would give quint64 max as -1.
        const qulonglong u = value.toULongLong(&ok);
        if (ok && u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return outOfRange();
        i = static_cast<qint64>(u);
      } else {
        i = value.toLongLong(&ok);
      }
      if (!ok) return fail();
      const qint64 low = type_ == ftSmallint ? std::numeric_limits<qint16>::min()
                         : type_ == ftInteger ? std::numeric_limits<qint32>::min()
                                              : std::numeric_limits<qint64>::min();
      const qint64 high = type_ == ftSmallint ? std::numeric_limits<qint16>::max()
                          : type_ == ftInteger ? std::numeric_limits<qint32>::max()
                                               : std::numeric_limits<qint64>::max();
      // The number as it was given (40000.4, not the 40000 it rounds to).
      if (i < low || i > high) return outOfRange();
      if (type_ == ftLargeint) return QVariant::fromValue<qlonglong>(i);
      return static_cast<int>(i);
    }
    case ftVarBytes:
    case ftBlob:
    case ftADT:
      return value.toByteArray();
    case ftUnknown:
      break;
  }
  return fail();
}

QString LengthRefusal(FieldType type, int size, const QString& name, const QVariant& value) {
  if (size <= 0 || !value.isValid() || value.isNull()) return {};
  qsizetype length = 0;
  QString unit;
  if (IsStringType(type)) {
    length = value.toString().size();
    unit = QStringLiteral("characters");
  } else if (type == ftVarBytes) {
    length = value.toByteArray().size();
    unit = QStringLiteral("bytes");
  }
  if (length <= size) return {};
  return QString::fromLatin1(msg::kFieldTooLong).arg(name).arg(length).arg(unit).arg(size);
}

ValueRefusal LengthRefusalOf(const QString& name, const QVariant& value, int size) {
  // Bytes as the grids show them: two hexadecimal digits each.
  const bool bytes = value.typeId() == QMetaType::QByteArray;
  ValueRefusal refusal{ValueRefusal::DoesNotFit, QString(), name,
                       bytes ? QString::fromLatin1(value.toByteArray().toHex().toUpper()) : value.toString(), true,
                       QString()};
  refusal.limit = size;
  return refusal;
}

QString Field::LengthRefusal(const QVariant& value) const {
  return data::LengthRefusal(type_, size_, DisplayName(), value);
}

void Field::Validate(const QVariant& value) {
  if (onValidate_) onValidate_(*this, value);
}

namespace {

QByteArray TextToUnits(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString UnitsToText(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

QByteArray Field::TextToStream(const QString& text) const {
  if (!IsAnsiTextType(type_)) return TextToUnits(text);
  // Code page 1252: a "?" in place of a character the code page cannot hold
  // would be stored as another value.
  try {
    const std::string bytes = UnicodeToAnsiChecked(text.toStdU16String(), DisplayName().toStdU16String());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  } catch (const ConvertError& e) {
    DatabaseError(QString::fromStdU16String(e.Message()), dataSet_);
  }
}

QString Field::StreamToText(const QByteArray& bytes) const {
  if (!IsAnsiTextType(type_)) return UnitsToText(bytes);
  return QString::fromStdU16String(
      AnsiToUnicode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

bool Field::IsNull() const {
  if (IsBlob()) return !Value().isValid();
  return !dataSet_->GetFieldData(*this, nullptr);
}

QVariant Field::BlobValue() const {
  if (dataSet_->GetActiveRecBuf() == nullptr) return {};
  auto stream = dataSet_->CreateBlobStream(const_cast<Field*>(this), bmRead);
  const QByteArray bytes = stream->ReadAll();
  if (bytes.isEmpty()) return {};
  return IsMemoType(type_) ? QVariant(StreamToText(bytes)) : QVariant(bytes);
}

QVariant Field::Value() const {
  // Every read of every field of every row goes through here: the value is
  // built where the caller receives it.
  if (IsBlob() && kind_ == fkData) return BlobValue();
  return dataSet_->FieldValue(*this);
}

void Field::SetValue(const QVariant& value) {
  const QVariant converted = Convert(value);
  if (IsBlob() && kind_ == fkData) {
    // The bytes first: a text that does not convert leaves the field as it
    // was, where a stream opened for writing would already have emptied it.
    QByteArray bytes;
    if (converted.isValid()) bytes = IsMemoType(type_) ? TextToStream(converted.toString()) : converted.toByteArray();
    auto stream = dataSet_->CreateBlobStream(this, bmWrite);
    if (converted.isValid()) stream->Write(bytes);
    stream->Commit();
    return;
  }
  struct Given {
    QString& text;
    QVariant& value;
    ~Given() {
      text.clear();
      value.clear();
    }
  } given{givenText_, givenValue_};
  if (value.typeId() == QMetaType::QString) givenText_ = value.toString();
  givenValue_ = value;
  dataSet_->SetFieldData(*this, converted.isValid() ? &converted : nullptr);
}

QString Field::OwnText(const QVariant& value) const {
  if (type_ != ftSmallint && type_ != ftInteger && type_ != ftLargeint) return {};
  const int digits = dataSet_->NumberDigits(*this);
  if (digits <= 0) return {};
  const qlonglong number = value.isValid() && !value.isNull() ? value.toLongLong() : 0;
  return QString::number(number).rightJustified(digits, QLatin1Char('0'));
}

QString Field::AsString() const {
  const QVariant value = Value();
  if (const QString own = OwnText(value); !own.isNull()) return own;
  // A number's text in the formats its text is read in, so that it reads
  // back as the same number (1.234 is not 1234 where "." groups digits).
  if (type_ == ftFloat && value.isValid() && !value.isNull()) {
    // A packed number's digits, which a double would round beyond 15.
    if (QString text = dataSet_->FieldText(*this); !text.isNull()) return text;
    return NumberText(value.toDouble());
  }
  // A time in the long time format, as the grid shows it and every path
  // reads it (QTime's own text has milliseconds: "13:05:09.000").
  if (type_ == ftTime && value.isValid() && !value.isNull()) {
    return QString::fromStdU16String(TimeToText(detail::DaysOfTime(value.toTime()), *CurrentFormatSettings()));
  }
  return value.toString();
}

QString Field::NumberText(double value) const {
  const auto formats = CurrentFormatSettings();
  if (!dataSet_->TakesPackedText(*this) || !std::isfinite(value)) {
    return QString::fromStdU16String(FloatToText(value, *formats));
  }
  // The shortest digits that read back as the double, in fixed notation.
  char buffer[400];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value, std::chars_format::fixed).ptr;
  QString text = QString::fromLatin1(buffer, end - buffer);
  text.replace(QLatin1Char('.'), QChar(formats->DecimalSeparator));
  return text;
}

}  // namespace kavrel::data
