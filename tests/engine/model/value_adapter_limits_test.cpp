// Values at the edges of their types, as other RFC connectors' test data
// exercise them: integers fed from floats beyond their range, floats in
// exponent form written into packed numbers, and negative numbers read
// through the unsigned accessor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kavrel/core/exceptions.h"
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

// Every setter holds a number to the range of its target: cut to the
// target's low bits, 300 would store 44 in an INT1 and 70000 4464 in an
// INT2, and the program would send those.
enum class IntSetter { Integer, Word, Byte, Number, Double, BCD, Variant, String };

const char* NameOf(IntSetter setter) {
  switch (setter) {
    case IntSetter::Integer: return "SetAsInteger";
    case IntSetter::Word: return "SetAsWord";
    case IntSetter::Byte: return "SetAsByte";
    case IntSetter::Number: return "SetAsNumber";
    case IntSetter::Double: return "SetAsDouble";
    case IntSetter::BCD: return "SetAsBCD";
    case IntSetter::Variant: return "SetAsVariant";
    case IntSetter::String: return "SetAsString";
  }
  return "?";
}

// Writes value through the setter; false when the setter's own type cannot
// carry it (SetAsWord of 70000), so there is nothing to try.
bool WriteThrough(TKavrelValueAdapterQM& a, IntSetter setter, std::int64_t value) {
  const auto within = [value](std::int64_t low, std::int64_t high) { return value >= low && value <= high; };
  switch (setter) {
    case IntSetter::Integer:
      if (!within(INT32_MIN, INT32_MAX)) return false;
      a.SetAsInteger(static_cast<std::int32_t>(value));
      return true;
    case IntSetter::Word:
      if (!within(INT16_MIN, INT16_MAX)) return false;
      a.SetAsWord(static_cast<std::int16_t>(value));
      return true;
    case IntSetter::Byte:
      if (!within(INT8_MIN, INT8_MAX)) return false;
      a.SetAsByte(static_cast<std::int8_t>(value));
      return true;
    case IntSetter::Number:
      if (value < 0) return false;
      a.SetAsNumber(static_cast<std::uint64_t>(value));
      return true;
    case IntSetter::Double:
      a.SetAsDouble(static_cast<double>(value));
      return true;
    case IntSetter::BCD:
      a.SetAsBCD(value * 10000);
      return true;
    case IntSetter::Variant:
      a.SetAsVariant(Variant(value));
      return true;
    case IntSetter::String:
      a.SetAsString(IntToStr(value));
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

class IntegerRange : public LibraryTest {};

TEST_F(IntegerRange, EverySetterTakesTheBoundariesAndRefusesWhatDoesNotFit) {
  struct Target {
    TKavrelDataTypeQM type;
    std::uint32_t size;
    std::int64_t low, high;
    std::vector<std::int64_t> outside;  // low bits of these would be another number
  };
  const Target targets[] = {
      {dtInt1QM, 1, 0, 255, {-1, 256, 300, -128, 65536 + 7}},
      {dtInt2QM, 2, -32768, 32767, {-32769, 32768, 70000, 65536 + 7, -70000}},
      {dtIntQM, 4, INT32_MIN, INT32_MAX,
       {std::int64_t{INT32_MIN} - 1, std::int64_t{INT32_MAX} + 1, (std::int64_t{1} << 32) + 7}},
      {dtNumQM, CharBytes(3), 0, 999, {-1, 1000, -128, 70000}},
  };
  const IntSetter setters[] = {IntSetter::Integer, IntSetter::Word,   IntSetter::Byte,
                               IntSetter::Number,  IntSetter::Double, IntSetter::BCD,
                               IntSetter::Variant, IntSetter::String};
  for (const Target& target : targets) {
    const std::string type = ToUtf8(KavrelDataType2Str(target.type));
    for (const IntSetter setter : setters) {
      // SetAsByte into an INT1 writes its byte's bits: see the write table.
      if (setter == IntSetter::Byte && target.type == dtInt1QM) continue;
      std::vector<std::pair<std::int64_t, bool>> values = {{target.low, true}, {target.high, true}};
      for (const std::int64_t v : target.outside) values.emplace_back(v, false);
      for (const auto& [given, fits] : values) {
        const std::int64_t value = given;  // a lambda below takes it (clang 14 captures no binding)
        SCOPED_TRACE(type + " " + NameOf(setter) + " " + std::to_string(value));
        FakeOwner owner;
        owner.Define(target.type, target.size);
        owner.adapter.SetOnGetPlace([] { return std::u16string(u"field COUNT"); });
        owner.adapter.SetAsInteger(7);
        const std::string before = owner.bytes;
        bool tried = false;
        const std::string message = RefusalOf([&] { tried = WriteThrough(owner.adapter, setter, value); });
        if (!tried) continue;
        if (fits) {
          EXPECT_EQ(message, "<none>");
          EXPECT_EQ(owner.adapter.AsVariant().IsNull() ? 0 : owner.adapter.AsInt64(), value);
          continue;
        }
        EXPECT_EQ(owner.bytes, before);
        EXPECT_THAT(message, HasSubstr(" [field COUNT, type " + type + "]"));
        if (setter == IntSetter::String && target.type == dtNumQM) {
          // Number text keeps the N field's length message.
          EXPECT_THAT(message, ::testing::AnyOf(HasSubstr("Number is too long"), HasSubstr("is not a valid")));
          continue;
        }
        EXPECT_THAT(message, HasSubstr("Value " + std::to_string(value) + " is out of the range of " + type +
                                       " (" + std::to_string(target.low) + " to " +
                                       std::to_string(target.high) + ")."));
      }
    }
  }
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
