// Locate and Lookup: key fields compared row by row from the first row, text
// by the options, Null against initial values; lookup and calculated fields.
#include <gtest/gtest.h>

#include <limits>

#include "kavrel/core/exceptions.h"
#include "local_table.h"
#include "locale_scope.h"

namespace kavrel {
namespace {

using data::loCaseInsensitive;
using data::loPartialKey;
using data::LocateOptions;

class Search : public test::LocalTableTest {
 protected:
  void SetUp() override {
    Define({{"NAME", dtCharQM, 20}, {"CODE", dtCharQM, 4}, {"NUM", dtIntQM, 0}});
    FDataSet->Open();
    Fill({{"ABC", "A", 1}, {"abc", "B", 2}, {"xabc", "A", 3}, {QVariant(), "C", QVariant()}, {"abd", "B", 5},
          {"neg", "D", -1}});
  }
};

TEST_F(Search, LocateOptionsAndKeys) {
  const LocateOptions none;
  const LocateOptions both = LocateOptions(loCaseInsensitive) | loPartialKey;
  struct Case {
    const char* what;
    QString fields;
    QVariant keys;
    LocateOptions options;
    int row;  // 0: not found
  };
  const std::vector<Case> cases = {
      {"exact", "NAME", "abc", none, 2},
      {"exact is case-sensitive", "NAME", "ABC", none, 1},
      {"case-insensitive", "NAME", "abc", loCaseInsensitive, 1},
      {"partial key at the start only", "NAME", "ab", loPartialKey, 2},
      {"partial key not inside", "NAME", "bc", loPartialKey, 0},
      {"partial and case-insensitive", "NAME", "aB", both, 1},
      {"Null finds the blank text", "NAME", QVariant(), none, 4},
      {"Null finds the zero number", "NUM", QVariant(), none, 4},
      {"empty text, no options", "NAME", "", none, 0},
      {"empty text, case-insensitive", "NAME", "", loCaseInsensitive, 0},
      {"empty text, partial", "NAME", "", loPartialKey, 0},
      {"empty text, both", "NAME", "", both, 0},
      {"number", "NUM", 5, none, 5},
      {"number as text", "NUM", "3", none, 3},
      {"number as a double", "NUM", 2.0, none, 2},
      // Numbers compare with their signs: quint64 max read as signed is -1.
      {"negative number", "NUM", QVariant::fromValue(qlonglong{-1}), none, 6},
      {"unsigned number", "NUM", QVariant::fromValue(qulonglong{5}), none, 5},
      {"quint64 max is no -1", "NUM", QVariant::fromValue(std::numeric_limits<quint64>::max()), none, 0},
      {"one key in a list", "NAME", QVariantList{"abd"}, none, 5},
      {"two keys in one row", "NAME;CODE", QVariantList{"abc", "B"}, none, 2},
      {"two keys never together", "NAME;CODE", QVariantList{"abc", "A"}, none, 0},
      {"two keys, case-insensitive", "NAME;CODE", QVariantList{"abc", "A"}, loCaseInsensitive, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The search starts at the first row whatever the record shown.
    FDataSet->SetRecNo(5);
    EXPECT_EQ(FDataSet->Locate(c.fields, c.keys, c.options), c.row != 0);
    EXPECT_EQ(FDataSet->RecNo(), c.row != 0 ? c.row : 5);
  }
}

// A packed number's key given as text is read as every other path reads a
// packed number's text: plain digits, the decimal separator or SAP's point.
class PackedSearch : public test::LocalTableTest {};

TEST_F(PackedSearch, AKeyAsTextMeansTheNumberItsTextReadsAs) {
  Define({{"NAME", dtCharQM, 20}, {"AMOUNT", dtBCDQM, 8, 3}});
  FDataSet->Open();
  Fill({{"half", 1.5}, {"hundreds", 1500.0}});
  const struct {
    const char* locale;
    const char* key;
    int row;  // 0: not found
  } cases[] = {
      {"C", "1.5", 1},           {"C", "1500", 2},          {"C", "1,500", 0},        {"C", "1.5E3", 0},
      {"de_DE.UTF-8", "1.500", 1}, {"de_DE.UTF-8", "1,5", 1}, {"de_DE.UTF-8", "1500", 2},
      {"de_DE.UTF-8", "1.500,0", 0},
  };
  test::LocaleScope scope;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.key);
    if (!scope.Use(c.locale)) continue;
    FDataSet->First();
    EXPECT_EQ(FDataSet->Locate("AMOUNT", QString::fromLatin1(c.key), {}), c.row != 0);
    if (c.row != 0) {
      EXPECT_EQ(FDataSet->RecNo(), c.row);
    }
  }
}

// A RAW's value is every byte of its field, its zero padding included: a
// key of those bytes finds the row, as does the shorter key it was given.
class RawSearch : public test::LocalTableTest {};

TEST_F(RawSearch, TheValueReadFromARowFindsIt) {
  Define({{"NAME", dtCharQM, 20}, {"RAW", dtByteQM, 4}});
  FDataSet->Open();
  Fill({{"first", QByteArray("\x01\x02", 2)}, {"blank", QByteArray("ABC ", 4)}, {"given", QByteArray("ABC", 3)}});
  const struct {
    QByteArray key;
    int row;  // 0: not found
  } cases[] = {
      {QByteArray("ABC\0", 4), 3}, {QByteArray("ABC", 3), 3},          {QByteArray("ABC ", 4), 2},
      {QByteArray("\x01\x02\0\0", 4), 1}, {QByteArray("AB", 2), 0}, {QByteArray("ABC\0\0", 5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toHex().toStdString());
    FDataSet->First();
    EXPECT_EQ(FDataSet->Locate("RAW", c.key, {}), c.row != 0);
    if (c.row != 0) {
      EXPECT_EQ(FDataSet->RecNo(), c.row);
    }
  }
  // Every row is found by the value read from it.
  for (int row = 1; row <= 3; ++row) {
    FDataSet->SetRecNo(row);
    const QVariant value = FDataSet->FieldByName("RAW")->Value();
    FDataSet->First();
    EXPECT_TRUE(FDataSet->Locate("RAW", value, {})) << value.toByteArray().toHex().toStdString();
    EXPECT_EQ(FDataSet->RecNo(), row);
  }
}

TEST_F(Search, UnknownKeyFieldRaisesTheEnginesMessage) {
  EXPECT_EQ(test::MessageOf([&] { FDataSet->Locate("NOPE", 1, {}); }), u"Field with name 'NOPE' was not found.");
}

// No key field would match the first row: both searches refuse it and
// leave the record where it is.
TEST_F(Search, AnEmptyKeyFieldListIsRefused) {
  FDataSet->SetRecNo(3);
  for (const char* fields : {"", ";", " ; "}) {
    SCOPED_TRACE(fields);
    EXPECT_EQ(test::ErrorOf([&] { FDataSet->Locate(fields, "ABC", {}); }), "Local: No key field is given to search by.");
    EXPECT_EQ(test::ErrorOf([&] { FDataSet->Lookup(fields, "ABC", "NUM"); }),
              "Local: No key field is given to search by.");
    EXPECT_EQ(FDataSet->RecNo(), 3);
  }
}

// Values that are not one for each key field, or a text for a number field
// that is no number, would find nothing: both searches refuse them, naming
// the fields and the values, and leave the record where it is.
TEST_F(Search, KeyValuesThatCannotMatchAreRefused) {
  FDataSet->SetRecNo(3);
  const struct {
    const char* fields;
    QVariant keys;
    const char* message;
  } cases[] = {
      {"NAME;NUM", 3, "Local: The key fields 'NAME;NUM' take 2 values, one for each field; 1 given: '3'."},
      {"NAME;NUM", QVariantList{"abc", 2, "x"},
       "Local: The key fields 'NAME;NUM' take 2 values, one for each field; 3 given: 'abc', '2', 'x'."},
      {"NAME", QVariantList{}, "Local: The key fields 'NAME' take 1 values, one for each field; 0 given: none."},
      {"NUM", "three", "Local: The key value 'three' of field 'NUM' is no number."},
      {"NAME;NUM", QVariantList{"abc", "2x"}, "Local: The key value '2x' of field 'NUM' is no number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(test::ErrorOf([&] { FDataSet->Locate(c.fields, c.keys, {}); }), c.message);
    EXPECT_EQ(test::ErrorOf([&] { FDataSet->Lookup(c.fields, c.keys, "CODE"); }), c.message);
    EXPECT_EQ(FDataSet->RecNo(), 3);
  }
}

TEST_F(Search, LookupLeavesTheRecordWhereItWas) {
  FDataSet->SetRecNo(2);
  EXPECT_EQ(FDataSet->Lookup("NAME", "abd", "NUM;CODE"), QVariant(QVariantList{5, "B"}));
  EXPECT_EQ(FDataSet->Lookup("CODE", "C", "NUM"), QVariant());
  EXPECT_FALSE(FDataSet->Lookup("NAME", "zzz", "NUM").isValid());
  EXPECT_EQ(FDataSet->RecNo(), 2);
  EXPECT_EQ(FDataSet->FieldByName("NAME")->AsString(), "abc");
  // The cursor went elsewhere: an edit still changes the record shown.
  FDataSet->Edit();
  FDataSet->FieldByName("NUM")->SetValue(22);
  FDataSet->Post();
  EXPECT_EQ(FDataSet->Lookup("NAME", "abc", "NUM"), 22);
}

TEST_F(Search, CalculatedAndLookupFields) {
  FDataSet->Close();
  // Codes and their texts in a second dataset.
  auto codes = TKavrelTableQM::CreateStandalone(nullptr);
  codes->SetName(u"CODES");
  for (const char16_t* name : {u"CODE", u"TEXT"}) {
    TKavrelFieldQM* field = codes->Fields().AddField();
    field->SetName(name);
    field->SetDataSize(20);
  }
  test::TableDataSet texts(codes.get());
  texts.Open();
  texts.AppendRecord({"A", "Alpha"});
  texts.AppendRecord({"B", "Beta"});

  data::Field* doubled = FDataSet->AddCalculatedField("DOUBLED", data::ftInteger);
  FDataSet->AddLookupField("CODETEXT", data::ftWideString, 20, &texts, "CODE", "CODE", "TEXT");
  FDataSet->SetOnCalcFields([doubled](data::DataSet& d) {
    const QVariant num = d.FieldByName("NUM")->Value();
    if (num.isValid()) doubled->SetValue(num.toInt() * 2);
  });
  FDataSet->Open();
  FDataSet->SetRecNo(2);
  EXPECT_EQ(FDataSet->FieldByName("DOUBLED")->Value(), 4);
  EXPECT_EQ(FDataSet->FieldByName("CODETEXT")->Value(), "Beta");
  FDataSet->SetRecNo(4);
  EXPECT_TRUE(FDataSet->FieldByName("DOUBLED")->IsNull());
  EXPECT_TRUE(FDataSet->FieldByName("CODETEXT")->IsNull());
  // Rows read without moving carry their calculated fields too.
  auto buffer = FDataSet->NewRecordBuffer();
  ASSERT_TRUE(FDataSet->ReadRecord(5, *buffer));
  EXPECT_EQ(FDataSet->FieldValueIn(*buffer, *doubled), 10);
  // Calculated fields follow an edit of the fields they are made from.
  FDataSet->SetRecNo(1);
  FDataSet->Edit();
  FDataSet->FieldByName("NUM")->SetValue(21);
  EXPECT_EQ(doubled->Value(), 42);
  FDataSet->Cancel();
  EXPECT_EQ(doubled->Value(), 2);
  // Calculated fields are not written outside the calculation.
  FDataSet->Edit();
  EXPECT_NO_THROW(doubled->SetValue(7));
  FDataSet->Cancel();
}

}  // namespace
}  // namespace kavrel
