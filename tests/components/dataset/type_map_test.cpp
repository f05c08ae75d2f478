// The map from engine field types to dataset fields, as one table: each
// ABAP type becomes a field type with its size and precision, and values go
// through the record buffer and back unchanged (or fail naming the field).
// Built for both character widths: CHAR fields are wide text (UTF-16) over
// the 16-bit-character engine and 8-bit text (code page 1252) over the
// 8-bit one, and NUMC maps by its digits in both.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "demo_datasets.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/components/dataset_types.h"
#include "kavrel/platform/format_settings.h"
#include "library_fixture.h"
#include "scripted_gui.h"
#include "typed_dates.h"
#include "typed_numbers.h"

namespace kavrel {
namespace {

using test::TableDataSet;

// The message of what an action throws, or "<no error>".
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A read value against the expected one: doubles as numbers, the rest as
// variants, and of the expected type either way.
void ExpectValue(const QVariant& read, const QVariant& expected) {
  if (expected.typeId() == QMetaType::Double) {
    EXPECT_DOUBLE_EQ(read.toDouble(), expected.toDouble());
  } else {
    EXPECT_EQ(read, expected);
  }
  EXPECT_EQ(read.typeId(), expected.typeId());
}

// Bytes per character of the engine's CHAR and NUMC values.
constexpr std::uint32_t kUc = KAVREL_SAP_UC_SIZE;
constexpr bool kWide = kUc == 2;
const data::FieldType kText = kWide ? data::ftWideString : data::ftString;
const data::FieldType kMemo = kWide ? data::ftWideMemo : data::ftMemo;

struct FieldSpec {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t size;  // bytes; 0: the type's own
  int decimals;
  data::FieldType expected;
  int expectedSize;
  int expectedPrecision;
};

const std::vector<FieldSpec> kFields = {
    {"C10", dtCharQM, 10 * kUc, 0, kText, 10, 0},
    {"C8192B", dtCharQM, 8192, 0, kText, 8192 / kUc, 0},
    {"C8193B", dtCharQM, 8192 + kUc, 0, kMemo, 0, 0},
    // The limits are on digits, in both widths, at every level of a
    // structure: up to 4 a small integer, up to 9 an integer.
    {"N2", dtNumQM, 2 * kUc, 0, data::ftSmallint, 0, 0},
    {"N4", dtNumQM, 4 * kUc, 0, data::ftSmallint, 0, 0},
    {"N5", dtNumQM, 5 * kUc, 0, data::ftInteger, 0, 0},
    {"N18", dtNumQM, 18 * kUc, 0, data::ftLargeint, 0, 0},
    {"N19", dtNumQM, 19 * kUc, 0, data::ftWideString, 19, 0},
    {"N24", dtNumQM, 24 * kUc, 0, data::ftWideString, 24, 0},
    {"P3", dtBCDQM, 8, 3, data::ftFloat, 0, 3},
    {"P6", dtBCDQM, 8, 6, data::ftFloat, 0, 6},
    {"P2BIG", dtBCDQM, 16, 2, data::ftFloat, 0, 2},
    {"F", dtFloatQM, 0, 0, data::ftFloat, 0, 0},
    {"I4", dtIntQM, 0, 0, data::ftInteger, 0, 0},
    {"I2", dtInt2QM, 0, 0, data::ftSmallint, 0, 0},
    {"B1", dtInt1QM, 0, 0, data::ftSmallint, 0, 0},
    {"D", dtDateQM, 0, 0, data::ftDate, 0, 0},
    {"T", dtTimeQM, 0, 0, data::ftTime, 0, 0},
    {"X4", dtByteQM, 4, 0, data::ftVarBytes, 8192, 0},
    {"X16", dtByteQM, 16, 0, data::ftVarBytes, 16, 0},
    {"X9000", dtByteQM, 9000, 0, data::ftBlob, 0, 0},
    {"X", dtCharQM, kUc, 0, kText, 1, 0},
    {"X", dtCharQM, kUc, 0, kText, 1, 0},
    {"X", dtCharQM, kUc, 0, kText, 1, 0},
};

class TypeMap : public test::LibraryTest {
 protected:
  void SetUp() override {
    FTable = TKavrelTableQM::CreateStandalone(nullptr);
    FTable->SetName(u"TYPES");
    for (const FieldSpec& wanted : kFields) {
      TKavrelFieldQM* field = FTable->Fields().AddField();
      field->SetName(QString::fromLatin1(wanted.name).toStdU16String());
      field->SetDataType(wanted.type);
      if (wanted.size != 0) field->SetDataSize(wanted.size);
      field->SetDecimals(wanted.decimals);
    }
    FDataSet = std::make_unique<TableDataSet>(FTable.get());
    FDataSet->setObjectName("Types");
    FDataSet->Open();
  }
  void TearDown() override {
    FDataSet.reset();
    FTable.reset();
  }

  std::unique_ptr<TKavrelTableQM> FTable;
  std::unique_ptr<TableDataSet> FDataSet;
};

TEST_F(TypeMap, EachEngineTypeBecomesAFieldTypeWithSizeAndPrecision) {
  const std::vector<QString> names = {"C10", "C8192B", "C8193B", "N2", "N4", "N5", "N18", "N19",
                                      "N24", "P3",     "P6",     "P2BIG", "F", "I4", "I2", "B1",
                                      "D",   "T",      "X4",     "X16", "X9000", "X", "X_1", "X_2"};
  ASSERT_EQ(FDataSet->FieldDefinitions().Count(), static_cast<int>(kFields.size()));
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const data::FieldDef* def = FDataSet->FieldDefinitions().Items(static_cast<int>(i));
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_EQ(def->Name(), names[i]);
    EXPECT_EQ(def->FieldNo(), static_cast<int>(i) + 1);
    EXPECT_EQ(def->DataType(), kFields[i].expected);
    EXPECT_EQ(def->Size(), kFields[i].expectedSize);
    EXPECT_EQ(def->Precision(), kFields[i].expectedPrecision);
  }
}

TEST_F(TypeMap, ValuesRoundTripThroughTheRecordBuffer) {
  struct Case {
    const char* field;
    QVariant in;
    QVariant out;       // invalid: the write fails
    const char* error;  // part of the failure's message
  };
  const QString longText = QString(3000, QLatin1Char('y')) + QStringLiteral("end");
  const QByteArray longBytes(9000, '\x5a');
  // Code page 1252 holds these; it has no place for the Greek omega, which
  // 8-bit text refuses rather than store as "?".
  const QString european = QStringLiteral("äöü€");
  const QString omega = QStringLiteral("Ω ohm");
  const QString longOmega = longText + omega;
  const char* noPlace = "(U+03A9) has no place in code page 1252";
  // A text that begins with U+FEFF keeps it: it is a character of the
  // value, not a byte order mark to drop. Code page 1252 has no place for it.
  const QString zwnbsp = QString(QChar(0xFEFF)) + QStringLiteral("ab");
  const std::vector<Case> cases = {
      {"C10", "abc", "abc", nullptr},
      {"C10", "much too long", {}, "Value of field 'C10' is too long: 13 characters, at most 10."},
      {"C10", european, european, nullptr},
      {"C10", omega, kWide ? QVariant(omega) : QVariant(), kWide ? nullptr : noPlace},
      {"C10", zwnbsp, kWide ? QVariant(zwnbsp) : QVariant(),
       kWide ? nullptr : "(U+FEFF) has no place in code page 1252"},
      {"C8192B", QString(8192 / kUc, QLatin1Char('z')), QString(8192 / kUc, QLatin1Char('z')), nullptr},
      {"C8193B", longText, longText, nullptr},
      {"C8193B", european, european, nullptr},
      {"C8193B", longOmega, kWide ? QVariant(longOmega) : QVariant(), kWide ? nullptr : noPlace},
      {"N2", 42, 42, nullptr},
      {"N4", 1234, 1234, nullptr},
      {"N5", 12345, 12345, nullptr},
      {"N5", -5, {}, "Value -5 is out of the range of field 'N5' (0 to 99999)."},
      {"N18", qlonglong(999999999999999999), qlonglong(999999999999999999), nullptr},
      {"N18", "12345678901234567890123", {},
       "Value '12345678901234567890123' is out of the range of field 'N18' (0 to 999999999999999999)."},
      // Beyond 18 digits NUMC keeps every digit as text, never wraps.
      {"N19", "9999999999999999999", "9999999999999999999", nullptr},
      {"N24", "123456789012345678901234", "123456789012345678901234", nullptr},
      {"N24", "12x", {}, "cannot be converted for field 'N24'"},
      {"N24", "1234567890123456789012345", {}, "Value of field 'N24' is too long: 25 characters, at most 24."},
      {"P3", 2.5, 2.5, nullptr},
      {"P3", -1.125, -1.125, nullptr},
      // More than four decimals are written as text: no digit lost.
      {"P6", 12.345678, 12.345678, nullptr},
      {"P2BIG", 922337203685.25, 922337203685.25, nullptr},
      // Ten-thousandths of a currency hold about 9.2e14; beyond, the number
      // is written as text, neither overflowing nor refused.
      {"P2BIG", 1e15, 1e15, nullptr},
      {"P3", 1e13, {},
       "Value 10000000000000 is out of the range of field 'P3' (-999999999999.999 to 999999999999.999)."},
      {"F", 2.5e-3, 2.5e-3, nullptr},
      {"I4", -7, -7, nullptr},
      {"I2", -300, -300, nullptr},
      {"I2", 40000, {}, "Value 40000 is out of the range of field 'I2' (-32768 to 32767)."},
      // INT1 is 0 to 255, not a signed byte.
      {"B1", 200, 200, nullptr},
      {"B1", 255, 255, nullptr},
      {"B1", 256, {}, "Value 256 is out of the range of field 'B1' (0 to 255)."},
      {"B1", -1, {}, "Value -1 is out of the range of field 'B1' (0 to 255)."},
      {"D", QDate(2024, 2, 29), QDate(2024, 2, 29), nullptr},
      {"D", QDate(1899, 12, 30), QDate(1899, 12, 30), nullptr},
      {"T", QTime(13, 14, 15), QTime(13, 14, 15), nullptr},
      {"X4", QByteArray("\x01\x02\xfe\xff", 4), QByteArray("\x01\x02\xfe\xff", 4), nullptr},
      {"X16", QByteArray(16, '\x11'), QByteArray(16, '\x11'), nullptr},
      {"X9000", longBytes, longBytes, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.in.toString().left(40).toStdString());
    data::Field* field = FDataSet->FieldByName(c.field);
    FDataSet->Append();
    if (!c.out.isValid()) {
      const std::string message = ErrorOf([&] { field->SetValue(c.in); });
      EXPECT_NE(message.find(c.error), std::string::npos) << message;
      FDataSet->Cancel();
      continue;
    }
    field->SetValue(c.in);
    FDataSet->Post();
    ExpectValue(field->Value(), c.out);
  }
}

// 8-bit text refuses a character code page 1252 cannot hold, naming the
// field and the character, and the record keeps what it held: nothing is
// stored as "?". Wide text takes it.
TEST_F(TypeMap, ACharacterOutsideTheCodePageIsRefusedWithTheFieldsPlace) {
  const QString omega = QStringLiteral("Ω");
  for (const char* name : {"C10", "C8193B"}) {
    SCOPED_TRACE(name);
    data::Field* field = FDataSet->FieldByName(name);
    FDataSet->Append();
    field->SetValue(QStringLiteral("before"));
    FDataSet->Post();
    FDataSet->Edit();
    std::string message = "<no error>";
    try {
      field->SetValue(omega);
      FDataSet->Post();
    } catch (const std::exception& e) {
      message = e.what();
      FDataSet->Cancel();
    }
    if (kWide) {
      EXPECT_EQ(message, "<no error>");
      EXPECT_EQ(field->Value(), omega);
    } else {
      EXPECT_NE(message.find(std::string("C10") == name ? "field C10" : "C8193B"), std::string::npos) << message;
      EXPECT_NE(message.find("'Ω' (U+03A9) has no place in code page 1252"), std::string::npos) << message;
      EXPECT_EQ(field->Value(), QStringLiteral("before"));
    }
  }
}

// Numbers given as text to a field (SetAsString, a grid's setData): the
// number the text means in the locale, or refused naming the forms it
// takes, the value as it was.
TEST_F(TypeMap, ATypedNumberIsTheNumberItMeansOrIsRefused) {
  const auto fieldOf = [](test::NumberKind AKind) {
    switch (AKind) {
      case test::NumberKind::Packed: return "P3";
      case test::NumberKind::Float: return "F";
      case test::NumberKind::Int4: return "I4";
      case test::NumberKind::Int2: return "I2";
      case test::NumberKind::Numc: return "N18";
    }
    return "";
  };
  FDataSet->Append();
  FDataSet->Post();
  for (const char* locale : test::TypedNumberLocales()) {
    test::NumericLocaleScope scope(locale);
    for (const test::TypedNumberCase& c : test::TypedNumberCases()) {
      SCOPED_TRACE(std::string(locale) + ": " + c.text);
      data::Field* field = FDataSet->FieldByName(fieldOf(c.kind));
      FDataSet->Edit();
      field->SetValue(7);
      FDataSet->Post();
      FDataSet->Edit();
      const std::string message = ErrorOf([&] {
        field->SetAsString(QString::fromLatin1(c.text));
        FDataSet->Post();
      });
      if (FDataSet->State() != data::dsBrowse) FDataSet->Cancel();
      if (const std::optional<double> expected = test::ExpectedIn(c, locale)) {
        EXPECT_EQ(message, "<no error>");
        EXPECT_DOUBLE_EQ(field->Value().toDouble(), *expected);
      } else {
        EXPECT_NE(message.find(std::string("'") + c.text + "' cannot be converted for field '" + fieldOf(c.kind)),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("it takes a number written as 1234"), std::string::npos) << message;
        EXPECT_EQ(field->Value().toDouble(), 7);
      }
    }
  }
}

// Dates and times given as text to a field, through SetAsString and a
// grid's setData: the value the text means in the locale, or refused naming
// the forms it takes, the value as it was. A time field takes no date.
TEST_F(TypeMap, ATypedDateOrTimeIsTheValueItMeansOrIsRefused) {
  const auto valueOf = [](test::DateTimeKind AKind, const char* ARaw) -> QVariant {
    const QString raw = QString::fromLatin1(ARaw);
    if (AKind == test::DateTimeKind::Date) return QDate(raw.left(4).toInt(), raw.mid(4, 2).toInt(), raw.mid(6).toInt());
    return QTime(raw.left(2).toInt(), raw.mid(2, 2).toInt(), raw.mid(4).toInt());
  };
  FDataSet->Append();
  FDataSet->Post();
  data::DataSetModel model;
  model.SetDataSet(FDataSet.get());
  test::ScopedGui gui;
  for (const char* locale : test::TypedDateLocales()) {
    test::LocaleScope scope(locale);
    for (const test::TypedDateCase& c : test::TypedDateCases()) {
      const bool isDate = c.kind == test::DateTimeKind::Date;
      const char* name = isDate ? "D" : "T";
      data::Field* field = FDataSet->FieldByName(name);
      const QVariant before = isDate ? QVariant(QDate(2000, 1, 1)) : QVariant(QTime(12, 0));
      const char* expected = test::ExpectedIn(c, locale);
      const std::string refusal = std::string("'") + c.text + "' cannot be converted for field '" + name +
                                  "' (" + (isDate ? "ftDate" : "ftTime") + "): it takes a " +
                                  (isDate ? "date" : "time") + " written as " + test::FormsIn(c.kind, locale) + ".";
      for (const bool throughModel : {false, true}) {
        SCOPED_TRACE(std::string(locale) + ": '" + c.text + (throughModel ? "' through setData" : "' through SetAsString"));
        FDataSet->Edit();
        field->SetValue(before);
        FDataSet->Post();
        gui->errors.clear();
        std::string message = "<no error>";
        if (throughModel) {
          int column = 0;
          while (model.headerData(column, Qt::Horizontal).toString() != QLatin1String(name)) ++column;
          EXPECT_EQ(model.setData(model.index(0, column), QString::fromLatin1(c.text)), expected != nullptr);
          if (!gui->errors.isEmpty()) message = gui->errors.join('\n').toStdString();
        } else {
          FDataSet->Edit();
          message = ErrorOf([&] {
            field->SetAsString(QString::fromLatin1(c.text));
            FDataSet->Post();
          });
          if (FDataSet->State() != data::dsBrowse) FDataSet->Cancel();
        }
        if (expected != nullptr) {
          EXPECT_EQ(message, "<no error>");
          EXPECT_EQ(field->Value(), valueOf(c.kind, expected));
        } else {
          EXPECT_NE(message.find(refusal), std::string::npos) << message;
          EXPECT_EQ(field->Value(), before);
        }
      }
    }
  }
  model.SetDataSet(nullptr);
}

// A number's text reads back as the same number, also where "." groups
// digits and "," is the decimal point.
TEST_F(TypeMap, ANumbersTextReadsBackAsTheSameNumber) {
  const FormatSettings saved = *CurrentFormatSettings();
  FormatSettings formats = saved;
  formats.DecimalSeparator = u',';
  formats.ThousandSeparator = u'.';
  SetCurrentFormatSettings(formats);
  data::Field* field = FDataSet->FieldByName("F");
  FDataSet->Append();
  field->SetValue(1.234);
  FDataSet->Post();
  EXPECT_EQ(field->AsString(), QStringLiteral("1,234"));
  FDataSet->Edit();
  field->SetAsString(field->AsString());
  FDataSet->Post();
  EXPECT_DOUBLE_EQ(field->Value().toDouble(), 1.234);
  // A program's text never groups: the point is SAP's decimal point, in a
  // float as in a packed number.
  FDataSet->Edit();
  field->SetAsString(QStringLiteral("1.234"));
  FDataSet->Post();
  EXPECT_DOUBLE_EQ(field->Value().toDouble(), 1.234);
  SetCurrentFormatSettings(saved);
}

// A packed number's text, from the field and in the grid, is the engine's
// digits, every one of them; only its value is a double (which would show
// 12345678901234567891 as 12345678901234567168).
TEST_F(TypeMap, APackedNumbersTextIsItsDigits) {
  const struct {
    const char* field;
    const char* text;
    const char* shown;
  } cases[] = {
      {"P2BIG", "12345678901234567891", "12345678901234567891"},
      {"P2BIG", "-123456789012345678.25", "-123456789012345678.25"},
      {"P2BIG", "1.50", "1.5"},
      {"P3", "0.1", "0.1"},
  };
  data::DataSetModel model;
  model.SetDataSet(FDataSet.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    data::Field* field = FDataSet->FieldByName(c.field);
    FDataSet->Append();
    field->SetAsString(QString::fromLatin1(c.text));
    FDataSet->Post();
    EXPECT_EQ(field->AsString().toStdString(), c.shown);
    EXPECT_EQ(field->Value().typeId(), QMetaType::Double);
    int column = 0;
    while (model.headerData(column, Qt::Horizontal).toString() != QLatin1String(c.field)) ++column;
    EXPECT_EQ(model.index(FDataSet->RecNo() - 1, column).data(Qt::DisplayRole).toString().toStdString(), c.shown);
    // Written back, the text keeps every digit.
    FDataSet->Edit();
    field->SetAsString(field->AsString());
    FDataSet->Post();
    EXPECT_EQ(field->AsString().toStdString(), c.shown);
  }
  model.SetDataSet(nullptr);
}

// A fixed field is shown with every byte it holds: a NUMC with its leading
// zeros (its zeros as it starts), a RAW with its zero bytes at the end, and
// a 0x20 at its end is a byte like any other, kept on the way back.
TEST_F(TypeMap, EveryByteOfAFixedFieldIsShownAndKept) {
  data::Field* numc = FDataSet->FieldByName("N5");
  data::Field* raw = FDataSet->FieldByName("X4");
  FDataSet->Append();
  EXPECT_EQ(numc->AsString(), QStringLiteral("00000"));
  EXPECT_EQ(data::DataSetModel::DisplayText(*numc, numc->Value()), QStringLiteral("00000"));
  numc->SetAsString(QStringLiteral("01234"));
  raw->SetValue(QByteArray("ABC "));
  FDataSet->Post();
  EXPECT_EQ(numc->AsString(), QStringLiteral("01234"));
  EXPECT_EQ(data::DataSetModel::DisplayText(*numc, numc->Value()), QStringLiteral("01234"));
  EXPECT_EQ(data::DataSetModel::DisplayText(*raw, raw->Value()), QStringLiteral("41424320"));
  // Read and written back, the bytes stay.
  FDataSet->Edit();
  raw->SetValue(raw->Value());
  FDataSet->Post();
  EXPECT_EQ(raw->Value().toByteArray(), QByteArray("ABC "));
  FDataSet->Edit();
  raw->SetValue(QByteArray("ABC"));
  FDataSet->Post();
  EXPECT_EQ(data::DataSetModel::DisplayText(*raw, raw->Value()), QStringLiteral("41424300"));
  EXPECT_EQ(raw->Value().toByteArray(), QByteArray("ABC\0", 4));
}

TEST_F(TypeMap, PackedWithThreeDecimalsPassesThroughACurrency) {
  data::Field* field = FDataSet->FieldByName("P3");
  FDataSet->Append();
  field->SetValue(1.23456);
  FDataSet->Post();
  // Rounded to four decimals on the way, then stored with three.
  EXPECT_NEAR(field->Value().toDouble(), 1.235, 0.0011);
  EXPECT_NE(field->Value().toDouble(), 1.23456);
}

TEST_F(TypeMap, InitialValuesReadAsNoValue) {
  FDataSet->Append();
  FDataSet->FieldByName("D")->SetValue(QDate(2020, 1, 1));
  FDataSet->Post();
  EXPECT_TRUE(FDataSet->FieldByName("I4")->IsNull());
  EXPECT_FALSE(FDataSet->FieldByName("I4")->Value().isValid());
  EXPECT_TRUE(FDataSet->FieldByName("C10")->IsNull());
  EXPECT_FALSE(FDataSet->FieldByName("D")->IsNull());
  FDataSet->Edit();
  FDataSet->FieldByName("D")->Clear();
  FDataSet->Post();
  EXPECT_TRUE(FDataSet->FieldByName("D")->IsNull());
}

// Bytes the library put into a row, not written through the dataset, read
// as the engine's types read them: blank and zero-filled text, the initial
// date, zero numbers and a packed zero with a minus sign are no value;
// what the shortcuts cannot read (an impossible date, a packed number
// beyond currency) still gives the engine's value.
TEST_F(TypeMap, BytesOfTheLibrarysRowsReadAsTheEngineReadsThem) {
  using Bytes = std::vector<unsigned char>;
  const auto text = [](const char* chars, std::size_t length) {
    Bytes bytes(length * kUc, 0);
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned char c = chars[i] == '\0' ? 0 : static_cast<unsigned char>(chars[i]);
      bytes[i * kUc] = c;  // UTF-16 in the machine's (little-endian) order
    }
    return bytes;
  };
  const auto blanks = [&](const char* chars) {
    std::string padded(chars);
    padded.resize(10, ' ');
    return text(padded.c_str(), 10);
  };
  const auto int4 = [](std::int32_t value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
  };
  // Packed digits, right-aligned, then the sign nibble (C plus, D minus).
  const auto packed = [](const std::string& digits, unsigned sign, std::size_t size) {
    Bytes bytes(size, 0);
    std::size_t nibble = 2 * size - 1;
    const auto put = [&](unsigned v) {
      unsigned char& byte = bytes[nibble / 2];
      byte = static_cast<unsigned char>(nibble % 2 == 0 ? (byte & 0x0F) | (v << 4) : (byte & 0xF0) | v);
    };
    put(sign);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      --nibble;
      put(static_cast<unsigned>(*it - '0'));
    }
    return bytes;
  };
  struct Case {
    const char* field;
    Bytes bytes;
    QVariant expected;  // invalid: no value
    const char* error = nullptr;  // the read fails with this message
  };
  const std::vector<Case> cases = {
      {"C10", blanks("abc"), QStringLiteral("abc")},
      {"C10", blanks("  x"), QStringLiteral("  x")},
      {"C10", blanks("0123456789"), QStringLiteral("0123456789")},
      {"C10", blanks(""), QVariant()},
      {"C10", text("\0\0\0\0\0\0\0\0\0\0", 10), QVariant()},
      {"I4", int4(0), QVariant()},
      {"I4", int4(-7), -7},
      {"I4", int4(2147483647), 2147483647},
      {"D", text("20240229", 8), QDate(2024, 2, 29)},
      {"D", text("00000000", 8), QVariant()},
      {"D", text("20261345", 8), QVariant(), "'20261345' is not a valid date [table TYPES, row 11, field D"},
      {"P3", packed("2500", 0x0C, 8), 2.5},
      {"P3", packed("1125", 0x0D, 8), -1.125},
      {"P3", packed("0", 0x0C, 8), QVariant()},
      {"P3", packed("0", 0x0D, 8), QVariant()},
      {"P2BIG", packed("1234567890123456789012", 0x0C, 16), 12345678901234567890.12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " case " + std::to_string(&c - cases.data()));
    TKavrelFieldQM* engineField = FTable->FieldByName(QString::fromLatin1(c.field).toStdU16String());
    ASSERT_EQ(c.bytes.size(), engineField->DataSize());
    FTable->Append();
    std::memcpy(static_cast<unsigned char*>(FTable->Fields().GetRfcData()) + engineField->Offset(), c.bytes.data(),
                c.bytes.size());
    FTable->Post();
    FDataSet->Refresh();
    FDataSet->Last();
    if (c.error != nullptr) {
      const std::string message = ErrorOf([&] { FDataSet->FieldByName(c.field)->Value(); });
      EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
      continue;
    }
    ExpectValue(FDataSet->FieldByName(c.field)->Value(), c.expected);
  }
}

// The dataset finds a field's place in its record at the first read; when
// the engine table's fields move while the dataset stays open, the next
// reads take the new places.
TEST_F(TypeMap, ReadsFollowFieldsThatMovedUnderTheOpenDataSet) {
  auto table = TKavrelTableQM::CreateStandalone(nullptr);
  table->SetName(u"MOVING");
  for (const char16_t* name : {u"A", u"B"}) {
    TKavrelFieldQM* field = table->Fields().AddField();
    field->SetName(name);
    field->SetDataSize(2 * kUc);
  }
  TableDataSet dataSet(table.get());
  dataSet.Open();
  dataSet.AppendRecord({QStringLiteral("ab"), QStringLiteral("cd")});
  ASSERT_EQ(dataSet.FieldByName("A")->Value(), QStringLiteral("ab"));
  // A and B change places; the record keeps its size.
  table->Close();
  table->FieldByName(u"A")->SetOffset(2 * kUc);
  table->FieldByName(u"B")->SetOffset(0);
  table->Fields().SetRfcDataSize(4 * kUc);
  table->Open();
  table->Append();
  table->FieldByName(u"A")->SetAsString(u"xy");
  table->FieldByName(u"B")->SetAsString(u"zw");
  table->Post();
  dataSet.Refresh();
  dataSet.First();
  EXPECT_EQ(dataSet.FieldByName("A")->Value(), QStringLiteral("xy"));
  EXPECT_EQ(dataSet.FieldByName("B")->Value(), QStringLiteral("zw"));
}

TEST(TypeMapWide, RowsWiderThanSixtyFourKilobytes) {
  test::UseLibraryPath(test::StandInDir());
  KavrelInitialize();
  {
    auto table = TKavrelTableQM::CreateStandalone(nullptr);
    table->SetName(u"WIDE");
    for (int i = 1; i <= 5; ++i) {
      TKavrelFieldQM* part = table->Fields().AddField();
      part->SetName(u"PART" + std::u16string(1, char16_t(u'0' + i)));
      part->SetDataSize(16384);
    }
    TKavrelFieldQM* tail = table->Fields().AddField();
    tail->SetName(u"TAIL");
    tail->SetDataType(dtIntQM);
    TableDataSet dataSet(table.get());
    dataSet.Open();
    EXPECT_GT(dataSet.RecordSize(), 81920u);
    dataSet.Append();
    dataSet.FieldByName("PART5")->SetValue(QString(8192, QLatin1Char('q')));
    dataSet.FieldByName("TAIL")->SetValue(4711);
    dataSet.Post();
    dataSet.First();
    EXPECT_EQ(dataSet.FieldByName("PART5")->Value().toString(), QString(8192, QLatin1Char('q')));
    EXPECT_EQ(dataSet.FieldByName("TAIL")->Value(), 4711);
    EXPECT_EQ(dataSet.FieldByName("PART1")->Value(), QVariant());
  }
  KavrelFinalize();
}

}  // namespace
}  // namespace kavrel
