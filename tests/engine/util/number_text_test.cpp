/*
 * Pins how numbers, currency amounts, dates and text convert into one another under an explicit
 * FormatSettings value. Each test passes literal inputs through the conversion functions, using
 * either the invariant settings or a hand-built set, and compares the exact result, so the
 * separators come from the settings passed and never from the process's current ones. The float,
 * currency and integer tests cover round trips and range edges. The number-form table runs two
 * readers side by side on each text: ReadNumberText for program text and TypedNumberReadings for
 * typed text. The date tests tie day counts to calendar dates, and the code-page tests cover lossy
 * and checked conversion to single-byte text.
 */
#include "kavrel/platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// Comma as decimal separator, dot as group separator and day-first dates; each call builds a fresh
// value, so no test can change another's copy.
FormatSettings German() {
  return FormatSettings{u',', u'.', u"dd.mm.yyyy", u"hh:nn:ss"};
}

// The general format: up to 15 significant digits where they read back as
// the same double, otherwise the fewest digits that do.
TEST(FloatText, GeneralFormatWithTheFewestDigitsThatReadBack) {
  // Each row pairs a double with its exact text: -0.0 prints without a sign, and 1/3 takes 16
  // digits because 15 do not read back as the same double.
  struct {
    double value;
    const char16_t* text;
  } const cases[] = {
      {0.0, u"0"},
      {-0.0, u"0"},
      {1.5, u"1.5"},
      {-2.25, u"-2.25"},
      {100.0, u"100"},
      {1.0 / 3.0, u"0.3333333333333333"},
      {0.1 + 0.2, u"0.30000000000000004"},
      {0.3, u"0.3"},
      {0.0001, u"0.0001"},
      {0.00001, u"0.00001"},
      {-1.5e-5, u"-0.000015"},
      {9.5e-6, u"9.5E-6"},
      {-1.5e-7, u"-1.5E-7"},
      {99999999999999.9, u"99999999999999.9"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {1.7976931348623157e308, u"1.7976931348623157E308"},
      {INFINITY, u"INF"},
  };
  // The streamed value names the failing row. The rows mark the switch points: 123456789012345 has
  // 15 integer digits and stays plain, while 1E15 would need 16 and takes exponent form; 0.00001
  // stays plain, but 9.5E-6 lies below it and does not.
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value, InvariantFormatSettings()), c.text) << c.value;
  // Only the decimal separator follows the settings; the exponent letter and its sign look the
  // same as in the invariant form.
  EXPECT_EQ(FloatToText(-1.5e-7, German()), u"-1,5E-7");
}

// Blanks around the number are accepted. TextToFloat reports bad text by throwing ConvertError,
// while TryTextToFloat returns false and leaves the caller to decide.
TEST(FloatText, ParsingFollowsTheSettingsAndNamesTheBadText) {
  EXPECT_DOUBLE_EQ(TextToFloat(u" 1,25 ", German()), 1.25);
  EXPECT_DOUBLE_EQ(TextToFloat(u"-1.5E3", InvariantFormatSettings()), -1500);
  double d = 0;
  // A program's text never groups digits: the point is SAP's decimal point
  // beside the locale's comma, and a text with both is no number.
  for (const char16_t* bad : {u"", u"1.000,5", u"1,2,3", u"E5", u"1E", u"1.00,5"})
    EXPECT_FALSE(TryTextToFloat(bad, d, German())) << ToUtf8(bad);
  // Under German settings a lone dot is still SAP's decimal point, so 1.234 is one and a fraction
  // and never a grouped thousand.
  EXPECT_DOUBLE_EQ(TextToFloat(u"1.5", German()), 1.5);
  EXPECT_DOUBLE_EQ(TextToFloat(u"1.234", German()), 1.234);
  // The message quotes the rejected text in single quotes; reaching FAIL means nothing was thrown.
  try {
    TextToFloat(u"abc", German());
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
  }
}

// A program's number text: plain digits, never grouped; decimals after the
// settings' separator or, for a float or a packed number, SAP's point.
// Text a person types: also the whole part grouped by three from the right
// with the settings' group separator; both readings where they differ.
// Anything else is no number, never another one.
TEST(TypedNumberText, PlainDigitsForProgramsGroupsOfThreeWherePeopleType) {
  // A zero group separator means there is no group separator, so under plain even typed text may
  // not be grouped, as the 1,234.5 row shows.
  const FormatSettings plain{u'.', 0, u"yyyy-mm-dd", u"hh:nn:ss"};
  const FormatSettings english{u'.', u',', u"dd/mm/yyyy", u"hh:nn:ss"};
  // The group separator is the no-break space; an ordinary blank in its place is refused, as the 1
  // 234,5 row shows.
  const FormatSettings spaced{u',', u'\u00A0', u"dd.mm.yyyy", u"hh:nn:ss"};
  // Decimal and group separator are the same dot, so 1.234 is read only as a decimal and 1.234.567
  // is refused outright.
  const FormatSettings same{u'.', u'.', u"yyyy-mm-dd", u"hh:nn:ss"};
  const FormatSettings german = German();
  // program is the ASCII text written by ReadNumberText, with '.' as the point, the minus in front
  // and a lower-case exponent letter. typed lists every reading in order, the program-style
  // reading first where there are two.
  const struct {
    const FormatSettings& settings;
    NumberForm form;
    const char16_t* text;
    const char* program;  // ReadNumberText; nullptr: refused
    const char* typed;    // TypedNumberReadings joined by "|"; "": none
  } cases[] = {
      {plain, NumberForm::Decimal, u"1234.5", "1234.5", "1234.5"},
      {plain, NumberForm::Decimal, u"1,5", nullptr, ""},
      {plain, NumberForm::Decimal, u"1,234.5", nullptr, ""},
      {plain, NumberForm::Whole, u" -42 ", "-42", "-42"},
      {plain, NumberForm::Whole, u"4.0", nullptr, ""},
      {english, NumberForm::Decimal, u"1,234.5", nullptr, "1234.5"},
      {english, NumberForm::Decimal, u"+1,234,567.25", nullptr, "1234567.25"},
      {english, NumberForm::Decimal, u"1234567.25", "1234567.25", "1234567.25"},
      {english, NumberForm::Decimal, u"1,5", nullptr, ""},
      {english, NumberForm::Decimal, u"1,2,3.5", nullptr, ""},
      {english, NumberForm::Decimal, u"1234,567", nullptr, ""},
      {english, NumberForm::Decimal, u"1,234567", nullptr, ""},
      {english, NumberForm::Decimal, u"1,234,56", nullptr, ""},
      {english, NumberForm::Decimal, u",234", nullptr, ""},
      {english, NumberForm::Decimal, u"1,,234", nullptr, ""},
      {english, NumberForm::Decimal, u"1,234.567,8", nullptr, ""},
      {english, NumberForm::Decimal, u"1,", nullptr, ""},
      {english, NumberForm::WithExponent, u"1,500E3", nullptr, "1500e3"},
      {english, NumberForm::WithExponent, u"1.5E3", "1.5e3", "1.5e3"},
      {english, NumberForm::Decimal, u"1.5E3", nullptr, ""},
      {english, NumberForm::Whole, u"-32,768", nullptr, "-32768"},
      {english, NumberForm::Whole, u"1,234", nullptr, "1234"},
      {english, NumberForm::Whole, u"1,234.0", nullptr, ""},
      {spaced, NumberForm::Decimal, u"1\u00A0234,5", nullptr, "1234.5"},
      {spaced, NumberForm::Decimal, u"1.5", "1.5", "1.5"},
      {spaced, NumberForm::Decimal, u"1 234,5", nullptr, ""},
      {spaced, NumberForm::WithExponent, u"1.500", "1.500", "1.500"},
      {same, NumberForm::Decimal, u"1.234", "1.234", "1.234"},
      {same, NumberForm::Decimal, u"1.234.567", nullptr, ""},
      // Under de_DE a float reads 1.234 as a packed number does: SAP's point.
      {german, NumberForm::WithExponent, u"1.234", "1.234", "1.234|1234"},
      {german, NumberForm::WithExponent, u"1.500", "1.500", "1.500|1500"},
      {german, NumberForm::WithExponent, u"1.234,5", nullptr, "1234.5"},
      {german, NumberForm::WithExponent, u"1,5", "1.5", "1.5"},
      {german, NumberForm::Whole, u"1.234", nullptr, "1234"},
      // A packed number: plain digits, the decimal separator or SAP's
      // point, the sign before or after the digits.
      {english, NumberForm::Packed, u"1234.5", "1234.5", "1234.5"},
      {english, NumberForm::Packed, u"1,234.5", nullptr, "1234.5"},
      {english, NumberForm::Packed, u" 12.5- ", "-12.5", "-12.5"},
      {english, NumberForm::Packed, u"+12.5", "12.5", "12.5"},
      {english, NumberForm::Packed, u"12.5+", "12.5", "12.5"},
      {english, NumberForm::Packed, u"-12.5-", nullptr, ""},
      {english, NumberForm::Packed, u"1.5E3", nullptr, ""},
      {english, NumberForm::Packed, u"-", nullptr, ""},
      {english, NumberForm::Packed, u".5", ".5", ".5"},
      {spaced, NumberForm::Packed, u"1,5", "1.5", "1.5"},
      {spaced, NumberForm::Packed, u"1.5", "1.5", "1.5"},
      {spaced, NumberForm::Packed, u"1.500", "1.500", "1.500"},
      {spaced, NumberForm::Packed, u"1.234,5", nullptr, ""},
      {spaced, NumberForm::Packed, u"1\u00A0234,5", nullptr, "1234.5"},
      {spaced, NumberForm::Packed, u"1.234.567", nullptr, ""},
      {german, NumberForm::Packed, u"1.500", "1.500", "1.500|1500"},
      {german, NumberForm::Packed, u"1.500-", "-1.500", "-1.500|-1500"},
      {german, NumberForm::Packed, u"1.234,5", nullptr, "1234.5"},
  };
  // Both readers run on the same text. ascii starts out non-empty, so a refused read that still
  // wrote something shows up in the failure message.
  for (const auto& c : cases) {
    std::string ascii = "untouched";
    // The packed rows show that a trailing sign moves to the front (' 12.5- ' gives -12.5), while
    // a sign on both sides or an exponent is refused.
    const bool read = ReadNumberText(c.text, c.settings, c.form, ascii);
    if (c.program != nullptr) {
      EXPECT_TRUE(read) << ToUtf8(c.text);
      EXPECT_EQ(ascii, c.program) << ToUtf8(c.text);
    } else {
      EXPECT_FALSE(read) << ToUtf8(c.text) << " read as " << ascii;
    }
    std::string typed;
    // Joining with '|' compares the number and the order of the readings at once; no readings give
    // the empty string.
    for (const std::string& r : TypedNumberReadings(c.text, c.settings, c.form)) typed += (typed.empty() ? "" : "|") + r;
    EXPECT_EQ(typed, c.typed) << ToUtf8(c.text) << " typed";
  }
  std::int64_t whole = 0;
  // INT64_MIN reads because the sign is checked together with the magnitude; the same digits
  // without a minus overflow. Grouped digits are refused even though english has a group
  // separator.
  EXPECT_TRUE(TryTextToInt64(u"-9223372036854775808", whole, english));
  EXPECT_EQ(whole, INT64_MIN);
  EXPECT_FALSE(TryTextToInt64(u"9223372036854775808", whole, english));
  EXPECT_FALSE(TryTextToInt64(u"-9,223,372,036,854,775,808", whole, english));
  // NumberTextForms builds the sample text a refusal names: one example per accepted shape, joined
  // by ' or '. English packed shows a single form because its decimal separator already is the
  // point.
  EXPECT_EQ(NumberTextForms(plain, NumberForm::Decimal), u"1234.5");
  EXPECT_EQ(NumberTextForms(english, NumberForm::Whole), u"1234");
  EXPECT_EQ(NumberTextForms(German(), NumberForm::WithExponent), u"1234,5 or 1234.5 or 1,5E3");
  EXPECT_EQ(NumberTextForms(German(), NumberForm::Packed), u"1234,5 or 1234.5");
  EXPECT_EQ(NumberTextForms(english, NumberForm::Packed), u"1234.5");
}

// Currency values are whole ten-thousandths: 12345678 prints as 1234,5678 and 10000 as 1, with
// trailing zeros of the fraction dropped.
TEST(CurrencyText, ExactBothWays) {
  EXPECT_EQ(CurrToText(12345678, German()), u"1234,5678");
  EXPECT_EQ(CurrToText(10000, German()), u"1");
  const struct {
    std::int64_t value;
    const char16_t* text;
  } kTexts[] = {
      {0, u"0"},
      {-500, u"-0,05"},
      {1234500, u"123,45"},
      {-10000, u"-1"},
      {INT64_MAX, u"922337203685477,5807"},
      {INT64_MIN, u"-922337203685477,5808"},
  };
  // Both int64 ends print exactly, down to the last of their 19 digits.
  for (const auto& t : kTexts) EXPECT_EQ(CurrToText(t.value, German()), t.text) << t.value;
  // A fifth decimal rounds half away from zero: 1234,56785 is 12345678.5 ten-thousandths and gives
  // 12345679, and -0,00005 gives -1 rather than 0.
  EXPECT_EQ(TextToCurr(u"1234,56785", German()), 12345679);
  EXPECT_EQ(TextToCurr(u"-0,00005", German()), -1);
  EXPECT_EQ(TextToCurr(u"922337203685477.5807", InvariantFormatSettings()), INT64_MAX);
  std::int64_t c = 0;
  // One ten-thousandth past INT64_MAX is refused rather than wrapped. Exponent text is accepted:
  // 1.5E2 is 150, which is 1500000 ten-thousandths.
  EXPECT_FALSE(TryTextToCurr(u"922337203685477.5808", c, InvariantFormatSettings()));
  EXPECT_TRUE(TryTextToCurr(u"1.5E2", c, InvariantFormatSettings()));
  EXPECT_EQ(c, 1500000);
}

// The integer readers accept blanks around the number and a sign. They refuse fractions, a bare
// sign and values one past the type's range, and the unsigned reader refuses any minus.
TEST(IntegerText, RangesAndSigns) {
  EXPECT_EQ(TextToInt32(u" -2147483648 "), INT32_MIN);
  EXPECT_EQ(TextToUInt64(u"18446744073709551615"), UINT64_MAX);
  std::int32_t i = 0;
  std::uint64_t u = 0;
  EXPECT_FALSE(TryTextToInt32(u"2147483648", i));
  EXPECT_FALSE(TryTextToInt32(u"1.5", i));
  EXPECT_FALSE(TryTextToInt32(u"-", i));
  EXPECT_FALSE(TryTextToUInt64(u"-1", u));
  EXPECT_THROW(TextToInt64(u"12a"), ConvertError);
}

// A date-time counts days since 1899-12-30, with the time as the fraction: 2000-01-01 18:00 is
// 36526 + 18/24 = 36526.75.
TEST(DateTimeText, DaysSince18991230InTheSettingsFormats) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDateTime(2000, 1, 1), 36526.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 18), 36526.75);
  // Before day zero, the day and the time share the minus sign: one day back at 06:00 gives -1.25,
  // not -0.75.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6), -1.25);
  int y, m, d, h, n, s, ms;
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{1899, 12, 29, 6, 0, 0}));
  // Both ends of the supported range, year 1 and 9999-12-31 23:59:59, decode back to their own
  // fields.
  DecodeDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{9999, 12, 31, 23, 59, 59}));
  DecodeDateTime(EncodeDateTime(1, 1, 1), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{1, 1, 1}));
  // Day counts without a calendar date (raw bytes read as a date-time).
  for (const double bad : {2958466.0, -693594.5, -4.2459e96, double(NAN), double(INFINITY)}) {
    // None of these values has a calendar date, so decoding throws instead of returning fields.
    EXPECT_THROW(DecodeDateTime(bad, y, m, d, h, n, s, ms), ConvertError) << bad;
  }

  const double value = EncodeDateTime(2024, 2, 29, 13, 5, 9);
  EXPECT_EQ(DateTimeToText(value, German()), u"29.02.2024 13:05:09");
  // A zero time part leaves the time out of the text entirely.
  EXPECT_EQ(DateTimeToText(EncodeDateTime(2024, 2, 29), German()), u"29.02.2024");
  double parsed = 0;
  ASSERT_TRUE(TryTextToDateTime(u"29.02.2024 13:05:09", parsed, German()));
  EXPECT_NEAR(parsed, value, 1e-9);
  // Day 30 of February is refused, and so is a date without its year.
  EXPECT_FALSE(TryTextToDateTime(u"30.02.2024", parsed, German()));
  EXPECT_FALSE(TryTextToDateTime(u"29.02", parsed, German()));
  // ISO 8601 besides the format's own order, a time after a blank or a "T".
  for (const char16_t* iso : {u"2024-02-29 13:05:09", u"2024-02-29T13:05:09"}) {
    // Both ISO separators between date and time give the same value as the format's own order.
    ASSERT_TRUE(TryTextToDateTime(iso, parsed, German()));
    EXPECT_NEAR(parsed, value, 1e-9);
  }
  // February 29 is refused in 2023, which is not a leap year.
  EXPECT_FALSE(TryTextToDateTime(u"2023-02-29", parsed, German()));
}

// The readers take the format's own separators, whichever they are, and
// ISO 8601 besides; the forms a refusal names follow the format.
TEST(DateTimeText, FormatsWithOtherSeparatorsReadTheirOwnTextAndIso) {
  // The time separator now equals the date separator, so which reader is called decides how a text
  // such as 13.05 is taken.
  FormatSettings dotted = German();
  dotted.LongTimeFormat = u"hh.nn.ss";
  const struct {
    const char16_t* text;
    bool isDate;
    double expected;  // < 0: refused
  } cases[] = {
      {u"29.02.2024", true, EncodeDateTime(2024, 2, 29)},
      {u"1.2.49", true, EncodeDateTime(2049, 2, 1)},
      {u"29/02/2024", true, -1},
      {u"29-02-2024", true, -1},
      {u"2024-02-29", true, EncodeDateTime(2024, 2, 29)},
      {u"29.02.2024 13.05", true, EncodeDateTime(2024, 2, 29)},
      {u"13.05.09", false, EncodeDateTime(1899, 12, 30, 13, 5, 9)},
      {u"13.05", false, EncodeDateTime(1899, 12, 30, 13, 5)},
      {u"13:05:09", false, EncodeDateTime(1899, 12, 30, 13, 5, 9)},
      {u"13,05", false, -1},
      {u"13.05:09", false, -1},
      {u"29.02.2024 13.05.09", false, EncodeDateTime(1899, 12, 30, 13, 5, 9)},
  };
  // The date reader ignores a time that follows the date, and the time reader ignores a date in
  // front of the time. '1.2.49' shows single-digit fields and a two-digit year taken as 2049, and
  // mixing separators within one time, as in 13.05:09, is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    double value = -1;
    const bool read = c.isDate ? TryTextToDate(c.text, value, dotted) : TryTextToTime(c.text, value, dotted);
    EXPECT_EQ(read, c.expected >= 0);
    if (read) {
      EXPECT_NEAR(value, c.expected, 1e-9);
    }
  }
  // A refusal lists ISO first and then the format's own order. Times list the format's separator
  // and then the colon, each with and without seconds; invariant settings add nothing beyond ISO
  // and the colon.
  EXPECT_EQ(DateTextForms(dotted), u"YYYY-MM-DD or DD.MM.YYYY");
  EXPECT_EQ(TimeTextForms(dotted), u"HH.MM.SS, HH.MM, HH:MM:SS or HH:MM");
  EXPECT_EQ(DateTextForms(InvariantFormatSettings()), u"YYYY-MM-DD");
  EXPECT_EQ(TimeTextForms(InvariantFormatSettings()), u"HH:MM:SS or HH:MM");
  // A date before 1899-12-30 with a time still gives its own day.
  double days = 0;
  // A time on a day before day zero must not pull the result into the next day, so the result
  // equals the bare date.
  ASSERT_TRUE(TryTextToDate(u"1899-12-29 12:00", days, dotted));
  EXPECT_EQ(days, EncodeDateTime(1899, 12, 29));
}

// Characters outside the code page become one '?' each, including the character beyond U+FFFF that
// UTF-16 holds as two units.
TEST(AnsiCodePage, Windows1252WithQuestionMarksForTheRest) {
  const std::u16string text = u"A\u00E9\u20AC\u0152\u4E2D\U0001F600";
  EXPECT_EQ(UnicodeToAnsi(text), std::string("A\xE9\x80\x8C??"));
  EXPECT_EQ(AnsiToUnicode("A\xE9\x80\x8C"), u"A\u00E9\u20AC\u0152");
  // Every byte survives the way there and back.
  std::string all;
  // All 256 byte values, zero included, come back unchanged after the round trip.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(all)), all);
}

// Where a "?" would change data on its way to SAP, the checked conversion
// stops at the first character the code page has no place for and names it,
// a character beyond U+FFFF included.
TEST(AnsiCodePage, CheckedConversionNamesWhatAndTheCharacter) {
  // Text the code page can hold converts just as the unchecked version does; the second argument
  // only names the value in an error.
  EXPECT_EQ(UnicodeToAnsiChecked(u"A\u00E9\u20AC", u"Field NAME1"), std::string("A\xE9\x80"));
  const struct {
    std::u16string text;
    std::u16string shown;
  } cases[] = {
      {u"ab\u4E2Dc", u"'\u4E2D' (U+4E2D)"},
      {u"x\U0001F600", u"'\U0001F600' (U+1F600)"},
  };
  for (const auto& c : cases) {
    try {
      (void)UnicodeToAnsiChecked(c.text, u"Field NAME1");
      ADD_FAILURE() << "converted: " << ToUtf8(c.text);
    } catch (const ConvertError& e) {
      // What, then the value quoted, then the character.
      EXPECT_EQ(e.Message().rfind(u"Field NAME1 '" + c.text + u"': ", 0), 0u) << e.what();
      // The character is shown along with its code point, with the surrogate pair joined into
      // U+1F600.
      EXPECT_NE(e.Message().find(c.shown), std::u16string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kavrel
