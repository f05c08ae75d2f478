// Values at the edges of their types, as other RFC connectors' test data
// exercise them: integers fed from floats beyond their range, floats in
// exponent form written into packed numbers, and negative numbers read
// through the unsigned accessor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kavrel/core/exceptions.h"
#include "kavrel/model/field.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

using ::testing::HasSubstr;

// The message of the conversion error an action throws, or "<none>".
std::string ConvertMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "<none>";
}

struct IntegerRow {
  const char* name;
  TKavrelDataTypeQM type;
  double value;
  bool fits;
  std::int32_t stored;  // read back when it fits
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const IntegerRow kIntegerRows[] = {
    {"int4 1e10", dtIntQM, 1e10, false, 0},
    {"int4 max", dtIntQM, 2147483647.0, true, 2147483647},
    {"int4 max plus a half rounds out", dtIntQM, 2147483647.5, false, 0},
    {"int4 min", dtIntQM, -2147483648.0, true, -2147483647 - 1},
    {"int4 below min", dtIntQM, -2147483649.0, false, 0},
    {"int4 infinity", dtIntQM, kInf, false, 0},
    {"int4 nan", dtIntQM, std::nan(""), false, 0},
    {"int2 max", dtInt2QM, 32767.0, true, 32767},
    {"int2 above max", dtInt2QM, 32768.0, false, 0},
    {"int2 min", dtInt2QM, -32768.0, true, -32768},
    {"int2 1e10", dtInt2QM, 1e10, false, 0},
    {"int1 255", dtInt1QM, 255.0, true, 255},
    {"int1 256", dtInt1QM, 256.0, false, 0},
    {"int1 negative", dtInt1QM, -1.0, false, 0},
};

// Type codes come from the library: every case needs it loaded.
class IntegerFromFloat : public LibraryTest, public ::testing::WithParamInterface<IntegerRow> {};

TEST_P(IntegerFromFloat, OutOfRangeIsRefusedAndLeavesTheValue) {
  const IntegerRow& row = GetParam();
  FakeOwner owner;
  owner.Define(row.type, 0);
  owner.adapter.SetAsInteger(7);
  const std::string before = owner.bytes;
  const std::string message = ConvertMessageOf([&] { owner.adapter.SetAsDouble(row.value); });
  if (row.fits) {
    EXPECT_EQ(message, "<none>");
    EXPECT_EQ(owner.adapter.AsVariant().ToInt32(), row.stored);
  } else {
    EXPECT_THAT(message, HasSubstr("is out of the range of " + ToUtf8(KavrelDataType2Str(row.type))));
    EXPECT_EQ(owner.bytes, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, IntegerFromFloat, ::testing::ValuesIn(kIntegerRows),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Every setter holds a number to the range of its target, with its sign:
// cut to the target's low bits, 300 would store 44 in an INT1 and 70000
// 4464 in an INT2; taken as unsigned, -1 would store 18446744073709551615
// in a NUMC(20) and 1.84467440737096E19 in a FLOAT. The table's values are
// wider than any setter: from the signed 64-bit bottom to the unsigned top.
using Wide = __int128;

constexpr Wide kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr Wide kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide kUInt64Max = std::numeric_limits<std::uint64_t>::max();
constexpr Wide kNines19 = Wide{9999999999999999999ull};

std::string WideText(Wide v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  for (; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -(v % 10) : v % 10)));
  return negative ? "-" + digits : digits;
}

// The number a text holds: digits with leading zeros (NUMC), a sign in
// front (INT, packed), no text for 0 (the initial value reads empty);
// nullopt for any other text.
std::optional<Wide> WideOf(const std::u16string& text) {
  if (text.empty()) return 0;
  std::size_t k = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) k = 1;
  if (k == text.size()) return std::nullopt;
  Wide v = 0;
  for (; k < text.size(); ++k) {
    if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
    v = v * 10 + (text[k] - u'0');
  }
  return negative ? -v : v;
}

enum class IntSetter { Integer, Word, Byte, Number, FieldNumber, Double, BCD, Variant, String };

const char* NameOf(IntSetter setter) {
  switch (setter) {
    case IntSetter::Integer: return "SetAsInteger";
    case IntSetter::Word: return "SetAsWord";
    case IntSetter::Byte: return "SetAsByte";
    case IntSetter::Number: return "SetAsNumber (unsigned)";
    case IntSetter::FieldNumber: return "field SetAsNumber (signed)";
    case IntSetter::Double: return "SetAsDouble";
    case IntSetter::BCD: return "SetAsBCD";
    case IntSetter::Variant: return "SetAsVariant";
    case IntSetter::String: return "SetAsString";
  }
  return "?";
}

// Writes value through the setter; false when the setter's own type cannot
// carry it exactly (SetAsWord of 70000, SetAsDouble beyond 2^53), so there
// is nothing to try.
bool WriteThrough(TKavrelFieldQM& f, IntSetter setter, Wide value) {
  const auto within = [value](Wide low, Wide high) { return value >= low && value <= high; };
  switch (setter) {
    case IntSetter::Integer:
      if (!within(INT32_MIN, INT32_MAX)) return false;
      f.SetAsInteger(static_cast<std::int32_t>(value));
      return true;
    case IntSetter::Word:
      if (!within(INT16_MIN, INT16_MAX)) return false;
      f.SetAsWord(static_cast<std::int16_t>(value));
      return true;
    case IntSetter::Byte:
      if (!within(INT8_MIN, INT8_MAX)) return false;
      f.SetAsByte(static_cast<std::int8_t>(value));
      return true;
    case IntSetter::Number:  // the adapter's and a parameter's
      if (!within(0, kUInt64Max)) return false;
      f.ValueAdapter().SetAsNumber(static_cast<std::uint64_t>(value));
      return true;
    case IntSetter::FieldNumber:
      if (!within(kInt64Min, kInt64Max)) return false;
      f.SetAsNumber(static_cast<std::int64_t>(value));
      return true;
    case IntSetter::Double:
      if (!within(-(Wide{1} << 53), Wide{1} << 53)) return false;
      f.SetAsDouble(static_cast<double>(value));
      return true;
    case IntSetter::BCD:
      if (!within(-kInt64Max / 10000, kInt64Max / 10000)) return false;
      f.SetAsBCD(static_cast<std::int64_t>(value) * 10000);
      return true;
    case IntSetter::Variant:
      if (within(kInt64Min, kInt64Max)) {
        f.SetAsVariant(Variant(static_cast<std::int64_t>(value)));
      } else {
        f.SetAsVariant(Variant(static_cast<std::uint64_t>(value)));
      }
      return true;
    case IntSetter::String:
      f.SetAsString(FromUtf8(WideText(value)));
      return true;
  }
  return false;
}

// The message of the error an action throws, or "<none>".
std::string RefusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ConvertError& e) {
    return e.what();
  } catch (const EKavrelExceptionQM& e) {
    return ToUtf8(e.Message());
  }
  return "<none>";
}

// How a refusal may spell the number it was given: as it is, or as the
// float or currency the setter carried it in.
std::vector<std::string> Spellings(IntSetter setter, Wide value) {
  std::vector<std::string> spellings = {WideText(value)};
  if (setter == IntSetter::Double) spellings.push_back(ToUtf8(FloatToText(static_cast<double>(value), InvariantFormatSettings())));
  return spellings;
}

class IntegerRange : public LibraryTest {};

TEST_F(IntegerRange, EverySetterTakesTheBoundariesAndRefusesWhatDoesNotFit) {
  struct Target {
    const char* name;
    TKavrelDataTypeQM type;
    std::uint32_t size;
    Wide low, high;  // what it holds; a FLOAT holds every number, rounded
    const char* range;  // the range a range refusal names; nullptr: packed's own message
  };
  const Target targets[] = {
      {"INT1", dtInt1QM, 1, 0, 255, "dtInt1QM (0 to 255)"},
      {"INT2", dtInt2QM, 2, -32768, 32767, "dtInt2QM (-32768 to 32767)"},
      {"INT4", dtIntQM, 4, INT32_MIN, INT32_MAX, "dtIntQM (-2147483648 to 2147483647)"},
      {"NUMC(3)", dtNumQM, CharBytes(3), 0, 999, "dtNumQM (0 to 999)"},
      {"NUMC(10)", dtNumQM, CharBytes(10), 0, 9999999999, "dtNumQM (0 to 9999999999)"},
      {"NUMC(19)", dtNumQM, CharBytes(19), 0, kNines19, "dtNumQM (0 to 9999999999999999999)"},
      {"NUMC(20)", dtNumQM, CharBytes(20), 0, kUInt64Max, "dtNumQM (0 to 99999999999999999999)"},
      {"P(3,0)", dtBCDQM, 3, -99999, 99999, nullptr},
      {"P(10,0)", dtBCDQM, 10, -kNines19, kNines19, nullptr},
      {"FLOAT", dtFloatQM, 8, kInt64Min, kUInt64Max, nullptr},
  };
  const IntSetter setters[] = {IntSetter::Integer, IntSetter::Word,        IntSetter::Byte,
                               IntSetter::Number,  IntSetter::FieldNumber, IntSetter::Double,
                               IntSetter::BCD,     IntSetter::Variant,     IntSetter::String};
  std::vector<Wide> values = {0,
                              1,
                              -1,
                              -5,
                              -128,
                              3000000000,
                              (Wide{1} << 32) + 7,  // low bits: 7
                              65536 + 7,
                              -9000000000000000000,
                              kInt64Min,
                              kInt64Min + 1,
                              kInt64Max,
                              kInt64Max + 1,
                              kUInt64Max,
                              kUInt64Max - 4};  // -5 read as unsigned
  for (const Target& t : targets) {
    if (t.type == dtFloatQM) continue;
    for (const Wide edge : {t.low, t.high}) {
      values.insert(values.end(), {edge - 1, edge, edge + 1});
    }
  }
  for (const Target& t : targets) {
    TKavrelFieldsListQM list(nullptr);
    TKavrelFieldQM* field = list.AddField();
    field->SetName(u"COUNT");
    field->SetDataType(t.type);
    field->SetDataSize(t.size);
    for (const IntSetter setter : setters) {
      // SetAsByte into an INT1 writes its byte's bits: see the write table.
      if (setter == IntSetter::Byte && t.type == dtInt1QM) continue;
      for (const Wide value : values) {
        if (value < kInt64Min || value > kUInt64Max) continue;
        SCOPED_TRACE(std::string(t.name) + " " + NameOf(setter) + " " + WideText(value));
        field->SetAsInteger(7);
        const std::string before(static_cast<const char*>(field->GetRfcData()), field->DataSize());
        bool tried = false;
        const std::string message = RefusalOf([&] { tried = WriteThrough(*field, setter, value); });
        if (!tried) continue;
        if (value >= t.low && value <= t.high) {
          EXPECT_EQ(message, "<none>");
          if (t.type == dtFloatQM) {
            EXPECT_EQ(field->AsDouble(), static_cast<double>(value));
            continue;
          }
          EXPECT_EQ(WideOf(field->AsString()), std::optional<Wide>(value)) << ToUtf8(field->AsString());
          // The 64-bit getters read it back exactly, or refuse it naming it.
          const std::string signedRead = RefusalOf([&] { EXPECT_EQ(Wide{field->AsNumber()}, value); });
          if (value < kInt64Min || value > kInt64Max) {
            EXPECT_THAT(signedRead, HasSubstr("Value " + WideText(value) + " is out of the range of"));
          } else {
            EXPECT_EQ(signedRead, "<none>");
          }
          const std::string unsignedRead =
              RefusalOf([&] { EXPECT_EQ(Wide{field->ValueAdapter().AsNumber()}, value); });
          if (value < 0) {
            EXPECT_THAT(unsignedRead, HasSubstr("Value " + WideText(value) + " is negative"));
          } else {
            EXPECT_EQ(unsignedRead, "<none>");
          }
          continue;
        }
        const std::string current(static_cast<const char*>(field->GetRfcData()), field->DataSize());
        EXPECT_EQ(current, before);
        EXPECT_THAT(message, HasSubstr(" [field COUNT, type " + ToUtf8(KavrelDataType2Str(t.type)) + "]"));
        if (setter == IntSetter::String && t.type == dtNumQM && value < 0) {
          // A NUMC takes digits only: a sign makes the text no number of it.
          EXPECT_THAT(message, HasSubstr("is not a valid unsigned integer value"));
          continue;
        }
        // The number given, never its low bits or its unsigned reading.
        const std::vector<std::string> spellings = Spellings(setter, value);
        EXPECT_TRUE(std::any_of(spellings.begin(), spellings.end(), [&](const std::string& given) {
          return message.find("Value " + given + " ") != std::string::npos ||
                 message.find("'" + given + "'") != std::string::npos;
        })) << message;
        // Text beyond the signed 64-bit range is no integer to begin with.
        if (setter == IntSetter::String && message.find("is not a valid integer") != std::string::npos) continue;
        if (t.range != nullptr) {
          EXPECT_THAT(message, HasSubstr(" is out of the range of " + std::string(t.range) + "."));
        }
      }
    }
  }
}

// A field's signed AsNumber and the adapter's unsigned one read a FLOAT as
// a whole number, rounded half to even as AsInteger rounds; beyond their
// range they refuse it, naming it.
TEST_F(IntegerRange, FloatsReadAsWholeNumbersOfSixtyFourBits) {
  struct Row {
    double stored;
    const char* asSigned;    // the value, or the start of the refusal
    const char* asUnsigned;
  };
  const Row rows[] = {
      {3e9, "3000000000", "3000000000"},
      {-3e9, "-3000000000", "Value -3000000000 is negative"},
      {2.5, "2", "2"},
      {3.5, "4", "4"},
      {-2.5, "-2", "Value -2 is negative"},
      {1e19, "Value 1E19 is out of the range of a signed 64-bit number", "10000000000000000000"},
      {1e20, "Value 1E20 is out of the range of a signed 64-bit number",
       "Value 1E20 is out of the range of an unsigned 64-bit number"},
      {-1e19, "Value -1E19 is out of the range of a signed 64-bit number",
       "Value -1E19 is out of the range of an unsigned 64-bit number"},
  };
  TKavrelFieldsListQM list(nullptr);
  TKavrelFieldQM* field = list.AddField();
  field->SetName(u"RATE");
  field->SetDataType(dtFloatQM);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    field->SetAsDouble(row.stored);
    const auto read = [](const std::function<std::string()>& getter) {
      try {
        return getter();
      } catch (const ConvertError& e) {
        return std::string(e.what());
      }
    };
    EXPECT_THAT(read([&] { return std::to_string(field->AsNumber()); }), ::testing::StartsWith(row.asSigned));
    EXPECT_THAT(read([&] { return std::to_string(field->ValueAdapter().AsNumber()); }),
                ::testing::StartsWith(row.asUnsigned));
  }
  // AsInteger names the number it cannot hold as well.
  field->SetAsDouble(3e9);
  EXPECT_THAT(RefusalOf([&] { (void)field->AsInteger(); }),
              HasSubstr("Value 3000000000 is out of the range of a 32-bit integer (-2147483648 to 2147483647)."));
}

class IntegerFromText : public LibraryTest {};

// Number text into the narrow integers is held to their ranges as the
// numeric setters are: cut to its low bits, "300" would store 44.
TEST_F(IntegerFromText, NarrowIntegersRefuseTextOutOfTheirRange) {
  struct Row {
    TKavrelDataTypeQM type;
    std::u16string text;
    const char* error;  // nullptr: stored
    std::int32_t stored;
  };
  const Row rows[] = {
      {dtInt1QM, u"255", nullptr, 255},
      {dtInt1QM, u"0", nullptr, 0},
      {dtInt1QM, u"300", "Value 300 is out of the range of dtInt1QM (0 to 255).", 0},
      {dtInt1QM, u"256", "Value 256 is out of the range of dtInt1QM (0 to 255).", 0},
      {dtInt1QM, u"-1", "Value -1 is out of the range of dtInt1QM (0 to 255).", 0},
      {dtInt1QM, u"\t300\n", "Value 300 is out of the range of dtInt1QM (0 to 255).", 0},
      {dtInt2QM, u"-32768", nullptr, -32768},
      {dtInt2QM, u" 32767\n", nullptr, 32767},
      {dtInt2QM, u"70000", "Value 70000 is out of the range of dtInt2QM (-32768 to 32767).", 0},
      {dtInt2QM, u"-32769", "Value -32769 is out of the range of dtInt2QM (-32768 to 32767).", 0},
      {dtIntQM, u"-2147483648", nullptr, -2147483647 - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    FakeOwner owner;
    owner.Define(row.type, 0);
    owner.adapter.SetOnGetPlace([] { return std::u16string(u"parameter COUNT"); });
    owner.adapter.SetAsInteger(7);
    const std::string before = owner.bytes;
    const std::string message = ConvertMessageOf([&] { owner.adapter.SetAsString(row.text); });
    if (row.error == nullptr) {
      EXPECT_EQ(message, "<none>");
      EXPECT_EQ(owner.adapter.AsInteger(), row.stored);
    } else {
      EXPECT_EQ(message, std::string(row.error) + " [parameter COUNT, type " +
                             ToUtf8(KavrelDataType2Str(row.type)) + "]");
      EXPECT_EQ(owner.bytes, before);
    }
  }
}

class PackedFromFloat : public LibraryTest {};

TEST_F(PackedFromFloat, ExponentFormsAreWrittenAsPlainDecimals) {
  struct Row {
    double value;
    std::uint32_t size;
    std::int32_t decimals;
    std::u16string same;  // the text that writes the same bytes
  };
  const Row rows[] = {
      {1e15, 16, 0, u"1000000000000000"},
      {-1e15, 16, 0, u"-1000000000000000"},
      {1e-5, 8, 6, u"0.00001"},
      {1e-5, 8, 2, u"0"},  // rounded away, as the conversion rounds every decimal
      {1.5e20, 16, 2, u"150000000000000000000"},
      {0.1, 8, 3, u"0.1"},
  };
  for (const Row& row : rows) {
    FakeOwner owner, expected;
    owner.Define(dtBCDQM, row.size, vtFlatQM, row.decimals);
    expected.Define(dtBCDQM, row.size, vtFlatQM, row.decimals);
    expected.adapter.SetAsString(row.same);
    EXPECT_NO_THROW(owner.adapter.SetAsDouble(row.value)) << row.value;
    EXPECT_EQ(owner.bytes, expected.bytes) << row.value;
  }
}

TEST_F(PackedFromFloat, OnlyWhatDoesNotFitIsRefused) {
  FakeOwner owner;
  owner.Define(dtBCDQM, 8, vtFlatQM, 0);  // 15 digits
  owner.adapter.SetAsDouble(999999999999999.0);
  const std::string before = owner.bytes;
  EXPECT_THROW(owner.adapter.SetAsDouble(1e15), EKavrelExceptionQM);
  EXPECT_THROW(owner.adapter.SetAsDouble(1e300), EKavrelExceptionQM);
  EXPECT_THROW(owner.adapter.SetAsDouble(kInf), ConvertError);
  EXPECT_THROW(owner.adapter.SetAsDouble(std::nan("")), ConvertError);
  EXPECT_EQ(owner.bytes, before);
}

class NegativeThroughUnsigned : public LibraryTest {};

TEST_F(NegativeThroughUnsigned, RaisesWhileTheSignedAccessorsKeepTheSign) {
  FakeOwner owner;
  owner.Define(dtBCDQM, 10);  // P(10,0): 19 digits, read as 64-bit integers
  owner.Hold(Hex("00 00 00 00 00 00 00 00 00 5D"));
  EXPECT_THAT(ConvertMessageOf([&] { (void)owner.adapter.AsNumber(); }),
              HasSubstr("Value -5 is negative"));
  EXPECT_EQ(owner.adapter.AsInt64(), -5);
  EXPECT_TRUE(owner.adapter.AsVariant() == Variant(std::int64_t{-5}));
  EXPECT_EQ(owner.adapter.AsInteger(), -5);
  EXPECT_EQ(owner.adapter.AsBCD(), -50000);
  EXPECT_EQ(owner.adapter.AsDouble(), -5.0);
  EXPECT_EQ(owner.adapter.AsString(), u"-5");

  owner.Hold(Hex("99 99 99 99 99 99 99 99 99 9C"));  // 19 nines fit unsigned only
  EXPECT_EQ(owner.adapter.AsNumber(), 9999999999999999999u);
  EXPECT_THROW((void)owner.adapter.AsInt64(), ConvertError);

  owner.Define(dtIntQM, 4);
  owner.adapter.SetAsInteger(-1);
  EXPECT_THROW((void)owner.adapter.AsNumber(), ConvertError);
  EXPECT_EQ(owner.adapter.AsInt64(), -1);
}

}  // namespace
}  // namespace kavrel::test
