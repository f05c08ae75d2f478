// Values typed into the parameter and table datasets reach the module as
// typed: one table of cases per ABAP type, sent through Z_KV_ECHO_ALL_TYPES
// (which echoes each I_x as E_x) or Z_KV_ECHO_NESTED, and checked in the
// echoed parameters and rows. Built for both character widths: STRING,
// XMLDATA and XSTRING are references in both, whatever size they report;
// CHAR holds UTF-16 units in one and code page 1252 in the other.
#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <string>
#include <vector>

#include "datasets_fixture.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"

namespace kavrel {
namespace {

using test::DataSetsTest;

constexpr bool kWide = KAVREL_SAP_UC_SIZE == 2;

// The echoed export's value in the kind the dataset field has.
QVariant Echoed(TKavrelvFunctionQM& AFunction, const char* AName) {
  TKavrelParameterQM* param = AFunction.OutParams()->ParameterByName(QString::fromLatin1(AName).toStdU16String());
  if (param->DataType() == dtXStringQM) {
    const std::string bytes = param->AsBytes();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  if (param->DataType() == dtStringQM || param->DataType() == dtXMLDataQM) {
    return QString::fromStdU16String(param->AsVarString());
  }
  return QString::fromStdU16String(param->AsString());
}

// A value as a message shows it: bytes in hexadecimal, texts cut.
std::string Shown(const QVariant& AValue) {
  if (AValue.typeId() == QMetaType::QByteArray) return "0x" + AValue.toByteArray().toHex().toStdString();
  const QString text = AValue.toString();
  if (text.size() <= 40) return text.toStdString();
  return text.left(40).toStdString() + "…(" + std::to_string(text.size()) + ")";
}

TEST_F(DataSetsTest, ReferenceTypesMapByTheirKindInEitherWidth) {
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->Open();
  const struct {
    const char* field;
    data::FieldType type;
    int size;
  } cases[] = {
      {"I_STRING", data::ftWideString, 8192}, {"E_STRING", data::ftWideString, 8192},
      {"I_XSTRING", data::ftVarBytes, 8192},  {"E_XSTRING", data::ftVarBytes, 8192},
      {"I_XML", data::ftWideMemo, 0},         {"E_XML", data::ftWideMemo, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const data::Field* field = params->FieldByName(c.field);
    EXPECT_EQ(field->DataType(), c.type);
    EXPECT_EQ(field->Size(), c.size);
  }
}

TEST_F(DataSetsTest, TypedValuesReachTheModuleAsTyped) {
  struct Case {
    const char* name;
    const char* field;  // I_x; the module echoes it as E_x
    QVariant typed;     // invalid: left untouched
    QVariant echoed;    // what E_x brings back
    const char* error;  // part of the refusal, or nullptr
  };
  const QString sixteen = QStringLiteral("abcdefghijklmnop");
  const QString longText = QString(5000, QLatin1Char('s')) + QStringLiteral("…end 😀");
  const QString xml = QStringLiteral("<doc>") + QString(20000, QLatin1Char('x')) + QStringLiteral("</doc>");
  const QByteArray bytes16 = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
  const QByteArray trailingZeros = QByteArray::fromHex("AB0000");
  const QString fitsWithEmoji = QStringLiteral("abcdefgh😀");   // ten UTF-16 units
  const QString splitsEmoji = QStringLiteral("abcdefghi😀");    // eleven
  const char* tooLong = "Value of field 'I_CHAR10' is too long: 11 characters, at most 10.";
  const std::vector<Case> cases = {
      {"string longer than its reference", "I_STRING", sixteen, sixteen, nullptr},
      {"long string", "I_STRING", longText, longText, nullptr},
      {"string beyond the field", "I_STRING", QString(8193, QLatin1Char('z')), QString(),
       "Value of field 'I_STRING' is too long: 8193 characters, at most 8192."},
      {"xml document", "I_XML", xml, xml, nullptr},
      {"byte string longer than its reference", "I_XSTRING", bytes16, bytes16, nullptr},
      {"byte string ending in zero bytes", "I_XSTRING", trailingZeros, trailingZeros, nullptr},
      {"untouched byte string", "I_XSTRING", QVariant(), QByteArray(), nullptr},
      {"untouched string", "I_STRING", QVariant(), QString(), nullptr},
      // The library ends a STRING at U+0000, and a lone surrogate has no
      // UTF-8 form: refused naming the position, never sent cut.
      {"string holding U+0000", "I_STRING", QStringLiteral("a") + QChar(0) + QStringLiteral("b  "), QString(),
       "U+0000 at character 2"},
      {"string with a lone surrogate", "I_STRING", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("z"), QString(),
       "lone surrogate U+D800 at character 2"},
      {"emoji at the limit", "I_CHAR10", fitsWithEmoji, kWide ? QVariant(fitsWithEmoji) : QVariant(QString()),
       kWide ? nullptr : "has no place in code page 1252"},
      {"emoji past the limit", "I_CHAR10", splitsEmoji, QString(), tooLong},
  };
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from initial imports: a refused value leaves the one before.
    function_->SetPrepared(true);
    for (int i = 0; i < function_->InParams()->Count(); ++i) function_->InParams()->Parameters(i)->Erase();
    auto* params = On<TKavrelvParamsQM>(function_);
    params->SetParamKinds(TKavrelvParamsQM::ipIn);
    params->Open();
    data::Field* field = params->FieldByName(c.field);
    params->Edit();
    if (c.typed.isValid()) {
      const std::string error = test::ErrorOf([&] { field->SetValue(c.typed); });
      if (c.error != nullptr) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        params->Cancel();
      } else {
        EXPECT_EQ(error, "<no error>");
      }
    }
    ASSERT_TRUE(function_->ExecFunction());
    const QByteArray out = QByteArray("E_") + QByteArray(c.field + 2);
    EXPECT_EQ(Shown(Echoed(*function_, out.constData())), Shown(c.echoed));
    // What the dataset shows is what was sent.
    if (c.error == nullptr && c.typed.isValid()) {
      EXPECT_EQ(field->Value(), c.typed);
    }
    delete params;
  }
}

// A number beyond what its field holds is refused naming the text as it was
// typed (not the double it was read as, 1e+20), the field and the field's
// range, alike through Field::SetAsString and a grid cell's setData. A
// packed number's text in a cell is refused as typed text is, naming the
// digits the field holds.
TEST_F(DataSetsTest, NumbersOutOfRangeAreRefusedNamingTheTextAndTheRange) {
  const QString floatRange = QStringLiteral("-1.7976931348623157E308 to 1.7976931348623157E308");
  const QString packedRange = QStringLiteral("-999999999999.999 to 999999999999.999");
  const QString int4Range = QStringLiteral("-2147483648 to 2147483647");
  const QString beyond = QStringLiteral("12345678901234567890123");
  const QString packedCell = QStringLiteral(
      "Value '%1' does not fit field 'I_PACKED': it takes a number of at most 12 digits before the decimal point "
      "and 3 after it.");
  const struct {
    const char* field;
    QString typed;
    QString range;
    QString cell = {};  // the grid's refusal where it is worded otherwise
  } cases[] = {
      {"I_INT1", QStringLiteral("256"), QStringLiteral("0 to 255")},
      {"I_INT1", beyond, QStringLiteral("0 to 255")},
      {"I_INT2", QStringLiteral("-32769"), QStringLiteral("-32768 to 32767")},
      {"I_INT2", beyond, QStringLiteral("-32768 to 32767")},
      {"I_INT4", QStringLiteral("2147483648"), int4Range},
      {"I_INT4", beyond, int4Range},
      {"I_INT4", QLatin1Char('-') + beyond, int4Range},
      {"I_NUMC6", QStringLiteral("1234567"), QStringLiteral("0 to 999999")},
      {"I_NUMC6", beyond, QStringLiteral("0 to 999999")},
      {"I_FLOAT", QStringLiteral("1e400"), floatRange},
      {"I_FLOAT", QStringLiteral("-1e400"), floatRange},
      {"I_FLOAT", QStringLiteral("1e-400"), floatRange},
      {"I_PACKED", QStringLiteral("100000000000000000000"), packedRange, packedCell},
      {"I_PACKED", QStringLiteral("1234567890123456789012345678901234567890"), packedRange, packedCell},
  };
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  function_->SetPrepared(true);
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  data::DataSetModel model;
  model.SetDataSet(params);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
    const QString field = QString::fromLatin1(c.field);
    const QString expected =
        QStringLiteral("Value '%1' is out of the range of field '%2' (%3).").arg(c.typed, field, c.range);
    params->Edit();
    const std::string error = test::ErrorOf([&] { params->FieldByName(field)->SetAsString(c.typed); });
    params->Cancel();
    EXPECT_NE(error.find(expected.toStdString()), std::string::npos) << error;
    int column = 0;
    while (column < model.columnCount() && model.FieldAt(column)->FieldName() != field) ++column;
    ASSERT_LT(column, model.columnCount());
    gui_->errors.clear();
    EXPECT_FALSE(model.setData(model.index(0, column), c.typed, Qt::EditRole));
    EXPECT_EQ(gui_->errors.join(QLatin1Char('\n')).toStdString(),
              (c.cell.isEmpty() ? expected : c.cell.arg(c.typed)).toStdString());
  }
  gui_->errors.clear();
  delete params;
}

// A refusal carries its parts besides its message, so that a window words
// it for people without reading the message: its kind, the field, the value
// as given (typed text or a number) and the forms a text may take.
TEST_F(DataSetsTest, ARefusalCarriesItsPartsBesidesTheMessage) {
  const struct {
    const char* field;
    QVariant given;
    data::ValueRefusal::Kind kind;
    const char* shown;  // the value as the refusal names it
    bool forms;         // the refusal names the forms a text takes
  } cases[] = {
      {"I_INT1", QVariant(255.5), data::ValueRefusal::DoesNotFit, "255.5", false},
      {"I_INT1", QVariant(QStringLiteral("256")), data::ValueRefusal::DoesNotFit, "256", false},
      {"I_INT4", QVariant(QStringLiteral("2147483648")), data::ValueRefusal::DoesNotFit, "2147483648", false},
      {"I_INT4", QVariant(QStringLiteral("seven")), data::ValueRefusal::NotValid, "seven", true},
      {"I_NUMC6", QVariant(999999.5), data::ValueRefusal::DoesNotFit, "999999.5", false},
      {"I_NUMC6", QVariant(QStringLiteral("1234567")), data::ValueRefusal::DoesNotFit, "1234567", false},
      {"I_NUMC6", QVariant(QStringLiteral("-1")), data::ValueRefusal::NotValid, "-1", false},
      {"I_FLOAT", QVariant(QStringLiteral("1e400")), data::ValueRefusal::DoesNotFit, "1e400", false},
      {"I_FLOAT", QVariant(QStringLiteral("1x")), data::ValueRefusal::NotValid, "1x", true},
      {"I_DATE", QVariant(QStringLiteral("2023-02-29")), data::ValueRefusal::NotValid, "2023-02-29", true},
      {"I_CHAR10", QVariant(QStringLiteral("12345678901")), data::ValueRefusal::DoesNotFit, "12345678901", false},
  };
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  function_->SetPrepared(true);
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.given.toString().toStdString());
    params->Edit();
    try {
      params->FieldByName(QString::fromLatin1(c.field))->SetValue(c.given);
      ADD_FAILURE() << "taken";
    } catch (const data::EDatabaseError& e) {
      const data::ValueRefusal& refusal = e.Refusal();
      EXPECT_EQ(refusal.kind, c.kind) << QString::fromStdU16String(e.Message()).toStdString();
      EXPECT_EQ(refusal.field, QString::fromLatin1(c.field));
      EXPECT_EQ(refusal.dataSet, params->objectName());
      EXPECT_EQ(refusal.given, QString::fromLatin1(c.shown));
      EXPECT_EQ(refusal.givenAsText, c.given.typeId() == QMetaType::QString);
      EXPECT_EQ(!refusal.forms.isEmpty(), c.forms) << refusal.forms.toStdString();
    }
    params->Cancel();
  }
  delete params;
}

// Numbers of every QVariant kind typed into a grid cell: taken where the
// field's type holds them, refused otherwise with the number as it was
// given. Read as signed, quint64 max would be -1: a cell of an INT2 that
// took it would read -1, and a refusal would name -1.
TEST_F(DataSetsTest, GridNumbersOfEveryKindKeepTheirSignAndSize) {
  struct Case {
    const char* field;
    QVariant typed;
    QVariant shown;     // what the cell reads after the edit; invalid: refused
    const char* named;  // the number a refusal names
    const char* range;  // the field's range the refusal names
  };
  const qulonglong top = std::numeric_limits<quint64>::max();
  const std::vector<Case> cases = {
      {"I_INT2", QVariant::fromValue(top), {}, "18446744073709551615", "-32768 to 32767"},
      {"I_INT4", QVariant::fromValue(top), {}, "18446744073709551615", "-2147483648 to 2147483647"},
      {"I_INT1", QVariant::fromValue(top), {}, "18446744073709551615", "0 to 255"},
      {"I_NUMC6", QVariant::fromValue(top), {}, "18446744073709551615", "0 to 999999"},
      {"I_INT4", QVariant::fromValue(qulonglong{2147483647}), 2147483647, nullptr, nullptr},
      {"I_INT4", QVariant::fromValue(uint{4000000000u}), {}, "4000000000", "-2147483648 to 2147483647"},
      {"I_INT4", QVariant::fromValue(std::numeric_limits<qlonglong>::min()), {}, "-9223372036854775808",
       "-2147483648 to 2147483647"},
      {"I_INT2", QVariant::fromValue(qlonglong{-5}), -5, nullptr, nullptr},
      {"I_INT2", QVariant(40000.4), {}, "40000.4", "-32768 to 32767"},
      {"I_INT2", QVariant(1e19), {}, "1E19", "-32768 to 32767"},
      {"I_INT4", QVariant(-2.5), -2, nullptr, nullptr},
      {"I_INT1", QVariant(true), 1, nullptr, nullptr},
      {"I_INT1", QVariant::fromValue(uint{255}), 255, nullptr, nullptr},
      {"I_INT1", QVariant::fromValue(qlonglong{-1}), {}, "-1", "0 to 255"},
      {"I_NUMC6", QVariant::fromValue(qulonglong{999999}), 999999, nullptr, nullptr},
      {"I_NUMC6", QVariant::fromValue(qlonglong{-1}), {}, "-1", "0 to 999999"},
      // A double that rounds beyond the field is named as it was given, in
      // the datasets' words, not as the number it rounds to.
      {"I_INT1", QVariant(255.5), {}, "255.5", "0 to 255"},
      {"I_INT1", QVariant(255.4), 255, nullptr, nullptr},
      {"I_NUMC6", QVariant(999999.5), {}, "999999.5", "0 to 999999"},
      {"I_NUMC6", QVariant(999999.4), 999999, nullptr, nullptr},
      {"I_NUMC6", QVariant::fromValue(qlonglong{1000000}), {}, "1000000", "0 to 999999"},
      // A double beyond a packed number's digits: named as written shortest,
      // not as the engine's conversion would write it (12345678901234.4992).
      {"I_PACKED", QVariant(12345678901234.5), {}, "12345678901234.5", "-999999999999.999 to 999999999999.999"},
  };
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  data::DataSetModel model;
  model.SetDataSet(params);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed.typeName() + " " + c.typed.toString().toStdString());
    int column = 0;
    while (column < model.columnCount() && model.FieldAt(column)->FieldName() != QLatin1String(c.field)) ++column;
    ASSERT_LT(column, model.columnCount());
    const QModelIndex cell = model.index(0, column);
    ASSERT_TRUE(model.setData(cell, 7, Qt::EditRole));
    gui_->errors.clear();
    const bool taken = model.setData(cell, c.typed, Qt::EditRole);
    if (c.shown.isValid()) {
      EXPECT_TRUE(taken);
      EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
      EXPECT_EQ(cell.data(Qt::EditRole).toLongLong(), c.shown.toLongLong());
    } else {
      EXPECT_FALSE(taken);
      ASSERT_EQ(gui_->errors.size(), 1);
      EXPECT_EQ(gui_->errors[0], QStringLiteral("Value %1 is out of the range of field '%2' (%3).")
                                     .arg(QLatin1String(c.named), QLatin1String(c.field), QLatin1String(c.range)));
      EXPECT_EQ(cell.data(Qt::EditRole).toLongLong(), 7);
    }
  }
  gui_->errors.clear();
}

// Dates and times set as text: ISO 8601 or the current formats (here the C
// locale's), read in full and sent as typed.
TEST_F(DataSetsTest, DatesAndTimesAsTextReachTheModule) {
  const struct Restore {
    FormatSettings saved = *CurrentFormatSettings();
    ~Restore() { SetCurrentFormatSettings(saved); }
  } restore;
  SetCurrentFormatSettings(FormatSettings{u'.', 0, u"mm/dd/yyyy", u"hh:nn:ss"});
  struct Case {
    const char* field;  // I_x; the module echoes it as E_x
    const char* typed;
    const char* echoed;  // the echo in the current formats; empty: refused
  };
  const Case cases[] = {
      {"I_DATE", "2024-02-29", "02/29/2024"}, {"I_DATE", "02/29/2024", "02/29/2024"},
      {"I_DATE", "1900-01-01", "01/01/1900"}, {"I_DATE", "12/31/2078", "12/31/2078"},
      {"I_DATE", "2023-02-29", ""},           {"I_TIME", "13:05:09", "13:05:09"},
      {"I_TIME", "12:30:00", "12:30:00"},     {"I_TIME", "24:00:00", ""},
  };
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    function_->SetPrepared(true);
    for (int i = 0; i < function_->InParams()->Count(); ++i) function_->InParams()->Parameters(i)->Erase();
    auto* params = On<TKavrelvParamsQM>(function_);
    params->SetParamKinds(TKavrelvParamsQM::ipIn);
    params->Open();
    params->Edit();
    const std::string error =
        test::ErrorOf([&] { params->FieldByName(c.field)->SetValue(QString::fromLatin1(c.typed)); });
    if (*c.echoed == 0) {
      EXPECT_NE(error.find("cannot be converted"), std::string::npos) << error;
      params->Cancel();
    } else {
      EXPECT_EQ(error, "<no error>");
      params->Post();
      ASSERT_TRUE(function_->ExecFunction());
      const std::u16string out = u"E_" + QString::fromLatin1(c.field + 2).toStdU16String();
      const TKavrelParameterQM* echo = function_->OutParams()->ParameterByName(out);
      const auto formats = CurrentFormatSettings();
      const std::u16string echoed = echo->DataType() == dtTimeQM ? TimeToText(echo->AsTime(), *formats)
                                                                 : DateToText(echo->AsDate(), *formats);
      EXPECT_EQ(QString::fromStdU16String(echoed), QString::fromLatin1(c.echoed));
    }
    delete params;
  }
}

TEST_F(DataSetsTest, LongExportsShowShortenedAndStayWholeInTheirParameters) {
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  auto* imports = On<TKavrelvParamsQM>(function_);
  imports->SetParamKinds(TKavrelvParamsQM::ipIn);
  auto* exports = On<TKavrelvParamsQM>(function_);
  exports->SetParamKinds(TKavrelvParamsQM::ipOut);
  // Longer than a grid's text field, and than what an export's cell holds
  // as set from a program: the parameter takes it whole.
  const std::u16string whole = std::u16string(8191, u'w') + u"😀" + u"tail";
  function_->SetPrepared(true);
  function_->InParams()->ParameterByName(u"I_STRING")->SetAsVarString(whole);
  const std::string manyBytes(9000, '\x7f');
  function_->InParams()->ParameterByName(u"I_XSTRING")->SetAsBytes(manyBytes);
  imports->Open();
  exports->Open();
  ASSERT_TRUE(function_->ExecFunction());
  // Shown up to the field's size, never half a character.
  EXPECT_EQ(exports->FieldByName("E_STRING")->AsString(), QString(8191, QLatin1Char('w')));
  EXPECT_EQ(exports->FieldByName("E_XSTRING")->Value().toByteArray().size(), 8192);
  // Posting the imports neither shortens them nor touches the exports.
  imports->Edit();
  imports->FieldByName("I_INT4")->SetValue(7);
  imports->Post();
  EXPECT_EQ(function_->InParams()->ParameterByName(u"I_STRING")->AsVarString(), whole);
  EXPECT_EQ(function_->OutParams()->ParameterByName(u"E_STRING")->AsVarString(), whole);
  EXPECT_EQ(function_->OutParams()->ParameterByName(u"E_XSTRING")->AsBytes(), manyBytes);
  ASSERT_TRUE(function_->ExecFunction());
  EXPECT_EQ(function_->OutParams()->ParameterByName(u"E_STRING")->AsVarString(), whole);
}

// A structure in a structure: its components are fields of their own, in
// the parameter and the table datasets, and reach the module each in its
// place.
TEST_F(DataSetsTest, ComponentsOfNestedStructuresAreFieldsOfTheirOwn) {
  function_->SetObjName("Z_KV_ECHO_NESTED");
  auto* params = On<TKavrelvParamsQM>(function_);
  auto* persons = On<TKavrelvTableQM>(function_);
  persons->SetTableName("PERSONS");
  params->Open();
  persons->Open();
  const QStringList address = {"STREET", "CITY", "ZIP", "COUNTRY"};
  for (const QString& prefix : {QStringLiteral("PERSON.ADDRESS"), QStringLiteral("PERSON_OUT.ADDRESS")}) {
    const data::Field* nested = params->FieldByName(prefix);
    ASSERT_EQ(nested->DataType(), data::ftADT);
    ASSERT_EQ(static_cast<int>(nested->ChildFields().size()), address.size());
    for (int i = 0; i < address.size(); ++i) {
      EXPECT_EQ(nested->ChildFields()[static_cast<std::size_t>(i)]->FullName(), prefix + "." + address[i]);
    }
    EXPECT_EQ(nested->ReadOnly(), prefix.startsWith("PERSON_OUT"));
    EXPECT_EQ(params->FieldByName(prefix + ".STREET")->ReadOnly(), prefix.startsWith("PERSON_OUT"));
  }
  // The field after the nested structure keeps its own number and value.
  EXPECT_EQ(persons->FieldByName("ADDRESS")->ChildFields().size(), 4u);
  EXPECT_EQ(persons->FieldByName("SCORE")->DataType(), data::ftInteger);

  params->Edit();
  params->FieldByName("PERSON.NAME")->SetValue(QStringLiteral("Ada"));
  params->FieldByName("PERSON.ADDRESS.STREET")->SetValue(QStringLiteral("Main St"));
  params->FieldByName("PERSON.ADDRESS.ZIP")->SetValue(12345);
  params->FieldByName("PERSON.SCORE")->SetValue(9);
  persons->AppendRecord({});
  persons->Edit();
  persons->FieldByName("NAME")->SetValue(QStringLiteral("Bob"));
  persons->FieldByName("ADDRESS.CITY")->SetValue(QStringLiteral("Oslo"));
  persons->FieldByName("ADDRESS.COUNTRY")->SetValue(QStringLiteral("NO"));
  persons->FieldByName("SCORE")->SetValue(3);
  persons->Post();
  ASSERT_TRUE(function_->ExecFunction());

  TKavrelParameterQM* sent = function_->InParams()->ParameterByName(u"PERSON");
  const std::string addressBytes = sent->SubFields().FieldByName(u"ADDRESS")->AsStruct();
  EXPECT_EQ(params->FieldByName("PERSON_OUT.ADDRESS.STREET")->AsString(), "Main St");
  EXPECT_EQ(params->FieldByName("PERSON_OUT.ADDRESS.ZIP")->AsString(), "12345");
  EXPECT_EQ(params->FieldByName("PERSON_OUT.SCORE")->Value().toInt(), 9);
  EXPECT_EQ(params->FieldByName("PERSON_OUT.NAME")->AsString(), "Ada");
  EXPECT_FALSE(addressBytes.empty());
  persons->First();
  EXPECT_EQ(persons->FieldByName("NAME")->AsString(), "Bob");
  EXPECT_EQ(persons->FieldByName("ADDRESS.CITY")->AsString(), "Oslo");
  EXPECT_EQ(persons->FieldByName("ADDRESS.COUNTRY")->AsString(), "NO");
  EXPECT_EQ(persons->FieldByName("ADDRESS.STREET")->AsString(), "");
  EXPECT_EQ(persons->FieldByName("SCORE")->Value().toInt(), 3);
}

}  // namespace
}  // namespace kavrel
