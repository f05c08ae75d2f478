// The exception class a refused value raises, by what is wrong with it: a
// program catches by class (docs/guide.md, Errors), so a case that moves to
// another class breaks its catch clauses. The old value stays in each case.
#include <gtest/gtest.h>

#include <string>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "library_fixture.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

enum class Raises { Convert, Engine, Native, Nothing };

enum class Setter { String, Double, Bytes };

struct RefusedRow {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t size;
  std::int32_t decimals;
  Setter setter;
  std::u16string text;
  double number;
  Raises raises;
};

const RefusedRow kRows[] = {
    // Text that is no number, date or time.
    {"int4_no_number", dtIntQM, 4, 0, Setter::String, u"forty-two", 0, Raises::Convert},
    {"float_no_number", dtFloatQM, 8, 0, Setter::String, u"abc", 0, Raises::Convert},
    {"numc_negative", dtNumQM, CharBytes(6), 0, Setter::String, u"-5", 0, Raises::Convert},
    {"date_no_day", dtDateQM, CharBytes(8), 0, Setter::String, u"2024-02-30", 0, Raises::Convert},
    {"time_no_hour", dtTimeQM, CharBytes(6), 0, Setter::String, u"25:00:00", 0, Raises::Convert},
    // A number outside an integer's range.
    {"int2_text_out_of_range", dtInt2QM, 2, 0, Setter::String, u"70000", 0, Raises::Convert},
    {"int2_double_out_of_range", dtInt2QM, 2, 0, Setter::Double, u"", 70000, Raises::Convert},
    {"int1_text_out_of_range", dtInt1QM, 1, 0, Setter::String, u"300", 0, Raises::Convert},
    // A NUMC refuses a number beyond its digits alike from text and from
    // numbers, and takes digits only.
    {"numc_text_out_of_range", dtNumQM, CharBytes(6), 0, Setter::String, u"1234567", 0, Raises::Convert},
    {"numc_double_out_of_range", dtNumQM, CharBytes(6), 0, Setter::Double, u"", 1234567, Raises::Convert},
    {"numc_plus_sign", dtNumQM, CharBytes(6), 0, Setter::String, u"+1", 0, Raises::Convert},
    // A STRING or XMLDATA cannot carry U+0000 (the library ends it there)
    // nor a lone surrogate (it has no UTF-8 form).
    {"string_nul", dtStringQM, 0, 0, Setter::String, std::u16string(u"a\0b", 3), 0, Raises::Convert},
    {"xmldata_nul", dtXMLDataQM, 0, 0, Setter::String, std::u16string(u"a\0", 2), 0, Raises::Convert},
    {"string_lone_surrogate", dtStringQM, 0, 0, Setter::String, u"a\xD800z", 0, Raises::Convert},
    // Longer than the field.
    {"char_too_long", dtCharQM, CharBytes(10), 0, Setter::String, u"12345678901", 0, Raises::Engine},
    {"raw_too_long", dtByteQM, 4, 0, Setter::Bytes, u"12345", 0, Raises::Engine},
    // Packed numbers go through the RFC library's conversion.
    {"packed_no_number", dtBCDQM, 8, 3, Setter::String, u"abc", 0, Raises::Native},
    {"packed_too_many_digits", dtBCDQM, 8, 3, Setter::String, u"12345678901234567", 0, Raises::Native},
    {"packed_double_too_large", dtBCDQM, 8, 3, Setter::Double, u"", 1e20, Raises::Native},
    // Only the 8-bit engine's CHAR lacks characters; a STRING takes any.
    {"char_omega", dtCharQM, CharBytes(10), 0, Setter::String, u"\u03a9",
     0, KAVREL_SAP_UC_SIZE == 1 ? Raises::Convert : Raises::Nothing},
    {"string_omega", dtStringQM, 0, 0, Setter::String, u"\u03a9", 0, Raises::Nothing},
};

void Write(TKavrelValueAdapterQM& a, const RefusedRow& row) {
  switch (row.setter) {
    case Setter::String: a.SetAsString(row.text); break;
    case Setter::Double: a.SetAsDouble(row.number); break;
    case Setter::Bytes: a.SetAsBytes(std::string(row.text.begin(), row.text.end())); break;
  }
}

// The class family of what Write raised.
Raises Raised(TKavrelValueAdapterQM& a, const RefusedRow& row) {
  try {
    Write(a, row);
  } catch (const EKavrelNativeExceptionQM&) {
    return Raises::Native;
  } catch (const EKavrelExceptionQM&) {
    return Raises::Engine;
  } catch (const ConvertError&) {
    return Raises::Convert;
  }
  return Raises::Nothing;
}

class RefusedValue : public LibraryTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedValue, RaisesItsClassAndKeepsTheOldValue) {
  const RefusedRow& row = GetParam();
  FakeOwner owner;
  owner.Define(row.type, row.size, vtFlatQM, row.decimals);
  owner.Hold("before");
  EXPECT_EQ(Raised(owner.adapter, row), row.raises);
  if (row.raises != Raises::Nothing) {
    EXPECT_EQ(owner.writes, 0);
    EXPECT_EQ(owner.bytes, "before");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedValue, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavrel::test
