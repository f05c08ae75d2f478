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
#include "kavrel/platform/format_settings.h"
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
      // A number's text beyond the type is out of its range, named as given
      // and short when long, as from every other setter.
      {"NUMC(6) from a thousand nines", dtNumQM, CharBytes(6), 0,
       [](auto& a) { a.SetAsString(std::u16string(1000, u'9')); },
       "Value '9999999999999999999999999999999999999999...' (1000 characters) is out of the range of dtNumQM (0 to "
       "999999)."},
      {"INT4 from 23 digits", dtIntQM, 4, 0, [](auto& a) { a.SetAsString(u" 12345678901234567890123 "); },
       "Value 12345678901234567890123 is out of the range of dtIntQM (-2147483648 to 2147483647)."},
      {"INT1 from -23 digits", dtInt1QM, 1, 0, [](auto& a) { a.SetAsString(u"-12345678901234567890123"); },
       "Value -12345678901234567890123 is out of the range of dtInt1QM (0 to 255)."},
      {"FLOAT from 1e400", dtFloatQM, 8, 0, [](auto& a) { a.SetAsString(u"1e400"); },
       "Value 1e400 is out of the range of dtFloatQM (-1.7976931348623157E308 to 1.7976931348623157E308)."},
      {"FLOAT from 1e-400", dtFloatQM, 8, 0, [](auto& a) { a.SetAsString(u"-1e-400"); },
       "Value -1e-400 is out of the range of dtFloatQM (-1.7976931348623157E308 to 1.7976931348623157E308)."},
      {"INT4 from no number", dtIntQM, 4, 0, [](auto& a) { a.SetAsString(u"12x"); },
       "'12x' is not a valid integer value"},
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
      // Text that is no valid UTF-16 is named by its code unit, in both
      // widths, never as the character or U+FFFD.
      {"CHAR with a lone low surrogate", dtCharQM, CharBytes(10), 0,
       [](auto& a) { a.SetAsString(u"a\xDC00" u"b"); },
       "The text holds the lone surrogate U+DC00 at character 2: it is no valid UTF-16 text."},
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

// A packed number's refusal quotes the text as it was given, under a
// decimal comma too, where the library is handed the text with a point.
TEST_F(ValueRefusalWording, APackedRefusalNamesTheTextAsGiven) {
  const FormatSettings saved = *CurrentFormatSettings();
  FormatSettings comma = saved;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetCurrentFormatSettings(comma);
  const struct {
    const char16_t* text;
    const char* message;
  } rows[] = {
      {u"1,234,567", "Value '1,234,567' is not a number"},
      {u" 1,2,3 ", "Value '1,2,3' is not a number"},
      {u"1234567890123,5", "Value 1234567890123,5 does not fit a packed number of 15 digits with 3 decimals"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text));
    FakeOwner owner;
    owner.Define(dtBCDQM, 8, vtFlatQM, 3);
    std::string message = "<none>";
    try {
      owner.adapter.SetAsString(row.text);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_THAT(message, HasSubstr(row.message));
  }
  SetCurrentFormatSettings(saved);
}

}  // namespace
}  // namespace kavrel::test
