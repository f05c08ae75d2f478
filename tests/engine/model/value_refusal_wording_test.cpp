// What a refused value's message says: the value as it was given, and the
// range or form the field takes, worded for a person. An N field of 19 or
// more digits takes numbers up to its nines, from text and from the
// numeric setters alike, and states that range.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

using ::testing::HasSubstr;

class ValueRefusalWording : public LibraryTest {};

TEST_F(ValueRefusalWording, NamesTheValueAndWhatTheFieldTakes) {
  const std::string nines20(20, '9');
  const struct Row {
    const char* name;
    TKavrelDataTypeQM type;
    std::uint32_t size;
    std::int32_t decimals;
    std::function<void(TKavrelValueAdapterQM&)> set;
    std::string message;  // part of it; empty: taken, and stored as `stored`
    std::u16string stored = {};
  } rows[] = {
      {"NUMC(20) from twenty nines", dtNumQM, CharBytes(20), 0,
       [&](auto& a) { a.SetAsString(FromUtf8(nines20)); }, "", FromUtf8(nines20)},
      {"NUMC(20) from a double above the signed 64-bit numbers", dtNumQM, CharBytes(20), 0,
       [](auto& a) { a.SetAsDouble(1e19); }, "", u"10000000000000000000"},
      {"NUMC(20) from a double above the unsigned 64-bit numbers", dtNumQM, CharBytes(20), 0,
       [](auto& a) { a.SetAsDouble(5e19); }, "", u"50000000000000000000"},
      {"NUMC(20) from a double above its nines", dtNumQM, CharBytes(20), 0, [](auto& a) { a.SetAsDouble(1e20); },
       "is out of the range of dtNumQM (0 to " + nines20 + ")."},
      {"NUMC(20) from a negative integer", dtNumQM, CharBytes(20), 0, [](auto& a) { a.SetAsInteger(-1); },
       "Value -1 is out of the range of dtNumQM (0 to " + nines20 + ")."},
      {"NUMC(20) from a negative currency", dtNumQM, CharBytes(20), 0, [](auto& a) { a.SetAsBCD(-25000); },
       "Value -2.5 is out of the range of dtNumQM (0 to " + nines20 + ")."},
      {"NUMC(20) from 21 digits", dtNumQM, CharBytes(20), 0, [&](auto& a) { a.SetAsString(FromUtf8("1" + nines20)); },
       "Value 1" + nines20 + " is out of the range of dtNumQM (0 to " + nines20 + ")."},
      {"NUMC(20) from 21 digits with a leading zero", dtNumQM, CharBytes(20), 0,
       [&](auto& a) { a.SetAsString(FromUtf8("0" + nines20)); }, "", FromUtf8(nines20)},
      // The same refusal from text as from a number: the value and the
      // field's range, never a length in bytes.
      {"NUMC(6) from the text 1234567", dtNumQM, CharBytes(6), 0, [](auto& a) { a.SetAsString(u"1234567"); },
       "Value 1234567 is out of the range of dtNumQM (0 to 999999)."},
      {"NUMC(6) from the integer 1234567", dtNumQM, CharBytes(6), 0, [](auto& a) { a.SetAsInteger(1234567); },
       "Value 1234567 is out of the range of dtNumQM (0 to 999999)."},
      {"NUMC(6) from a plus sign", dtNumQM, CharBytes(6), 0, [](auto& a) { a.SetAsString(u"+1"); },
       "'+1' is not a valid unsigned integer value"},
      {"STRING with U+0000", dtStringQM, 0, 0, [](auto& a) { a.SetAsString(std::u16string(u"a\0b  ", 5)); },
       "The text holds U+0000 at character 2: a STRING or XMLDATA value ends at U+0000 and cannot carry it."},
      {"NUMC(19) from a negative double", dtNumQM, CharBytes(19), 0, [](auto& a) { a.SetAsDouble(-1); },
       "Value -1 is out of the range of dtNumQM (0 to 9999999999999999999)."},
      {"NUMC(6) from a negative double", dtNumQM, CharBytes(6), 0, [](auto& a) { a.SetAsDouble(-1); },
       "Value -1 is out of the range of dtNumQM (0 to 999999)."},
      // Full-width digits are no digits of a packed number, in either
      // character width.
      {"packed from full-width digits", dtBCDQM, 8, 3, [](auto& a) { a.SetAsString(u"\uFF11\uFF12"); },
       "Value '\xEF\xBC\x91\xEF\xBC\x92' is not a number: a packed number takes digits, one decimal point and a sign."},
#if KAVREL_SAP_UC_SIZE == 1
      {"CHAR with a character code page 1252 lacks", dtCharQM, CharBytes(10), 0,
       [](auto& a) { a.SetAsString(u"a\u03A9"); },
       "The value 'a\xCE\xA9': the character '\xCE\xA9' (U+03A9) has no place in code page 1252."},
#else
      {"CHAR with a character code page 1252 lacks", dtCharQM, CharBytes(10), 0,
       [](auto& a) { a.SetAsString(u"a\u03A9"); }, "", u"a\u03A9"},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeOwner owner;
    owner.Define(row.type, row.size, vtFlatQM, row.decimals);
    std::string message = "<none>";
    try {
      row.set(owner.adapter);
    } catch (const std::exception& e) {
      message = e.what();
    }
    if (row.message.empty()) {
      EXPECT_EQ(message, "<none>");
      EXPECT_EQ(owner.adapter.AsString(), row.stored);
    } else {
      EXPECT_THAT(message, HasSubstr(row.message));
    }
  }
}

}  // namespace
}  // namespace kavrel::test
