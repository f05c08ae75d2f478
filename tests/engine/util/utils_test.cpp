/*
 * Tests the helper routines that normalise SAP number text, pad and trim strings, test characters
 * against sets, copy wide strings, reverse bytes and turn numbers into invariant text. Tests that
 * depend on the process-wide decimal separator run under WithSettings. It replaces the current
 * format settings for one scope and restores them on destruction, so no case can leak its
 * separator into the tests that follow.
 */
#include "kavrel/util/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// Runs a test under given format settings and puts the old ones back.
class WithSettings {
 public:
  // The whole current set is copied before only the decimal separator changes, so the destructor
  // can put back every field.
  explicit WithSettings(char16_t decimal) : saved_(*CurrentFormatSettings()) {
    FormatSettings fs = saved_;
    fs.DecimalSeparator = decimal;
    SetCurrentFormatSettings(fs);
  }
  ~WithSettings() { SetCurrentFormatSettings(saved_); }

 private:
  FormatSettings saved_;
};

// KavrelIsTextNum edits the string in place: blanks go, a trailing minus moves to the front, and a
// '.' or ',' becomes the current separator; in '1.5,2' only the dot changes. An empty text counts
// as a number, and on false the text is left as it was.
TEST(IsTextNum, NormalisesSapNumberTextForTheDecimalSeparator) {
  struct {
    char16_t decimal;
    const char16_t* in;
    bool ok;
    const char16_t* out;
  } const cases[] = {
      {u'.', u"", true, u""},
      {u'.', u"12,5", true, u"12.5"},
      {u'.', u"  12.50-", true, u"-12.50"},
      {u'.', u"-7", true, u"-7"},
      {u'.', u"-", false, u"-"},
      {u'.', u"-x", false, u"-x"},
      {u'.', u"A12", false, u"A12"},
      {u'.', u"*", false, u"*"},
      {u'.', u"*A", false, u"*A"},
      {u',', u"1.5", true, u"1,5"},
      {u',', u"1,5", true, u"1,5"},
      {u';', u"1,5", true, u"1;5"},
      {u';', u"1.5,2", true, u"1;5,2"},
  };
  for (const auto& c : cases) {
    // Each row gets its own WithSettings, so it runs under its own separator and the old one is
    // back before the next row.
    WithSettings settings(c.decimal);
    std::u16string s = c.in;
    EXPECT_EQ(KavrelIsTextNum(s), c.ok) << ToUtf8(c.in);
    EXPECT_EQ(s, c.out) << ToUtf8(c.in);
  }
}

// SAP marks a number that did not fit its field with a leading "*"; the
// digits behind it are not the value.
TEST(IsTextNum, TheOverflowMarkerIsAnErrorNotANumber) {
  for (const char16_t* text : {u"*5", u"*12345", u"* 12"}) {
    std::u16string s = text;
    // The marker throws instead of returning false, and the text is left untouched.
    EXPECT_THROW(KavrelIsTextNum(s), ConvertError) << ToUtf8(text);
    EXPECT_EQ(s, text);
  }
}

TEST(IsNumEmpty, OnlyZerosAndTheSeparatorAreEmpty) {
  WithSettings settings(u'.');
  EXPECT_TRUE(KavrelIsNumEmpty(u""));
  EXPECT_TRUE(KavrelIsNumEmpty(u"000"));
  EXPECT_TRUE(KavrelIsNumEmpty(u"0.00"));
  EXPECT_TRUE(KavrelIsNumEmpty(u"."));
  // A sign makes the text non-empty even when every digit is zero.
  EXPECT_FALSE(KavrelIsNumEmpty(u"-0.00"));
  EXPECT_FALSE(KavrelIsNumEmpty(u"0.01"));
  // Under '.' settings a comma is not the separator, so 0,00 is not empty.
  EXPECT_FALSE(KavrelIsNumEmpty(u"0,00"));
}

TEST(PadLeft, PadsAndRefusesToCutLeadingDigits) {
  EXPECT_EQ(KavrelPadLeft(u"42", 5, u'0'), u"00042");
  EXPECT_EQ(KavrelPadLeft(u"42", 2, u'0'), u"42");
  try {
    // Padding never cuts: a width below the text's length throws, naming both the value and the
    // width.
    KavrelPadLeft(u"42", 1, u'0');
    FAIL() << "no exception";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"Value '42' does not fit in 1 characters.");
  }
}

TEST(SmallRoutines, TrimCharacterSetsAndWideStrings) {
  std::u16string s = u"00120";
  // Strips the character from both ends and returns whether anything is left, so a text made only
  // of that character gives false and the empty string.
  EXPECT_TRUE(KavrelTrimAll(s, u'0'));
  EXPECT_EQ(s, u"12");
  s = u"   ";
  EXPECT_FALSE(KavrelTrimAll(s, u' '));
  EXPECT_EQ(s, u"");
  EXPECT_EQ(KavrelStrToCh(u""), u' ');
  EXPECT_EQ(KavrelStrToCh(u"xy"), u'x');
  EXPECT_TRUE(KavrelCharInSet(u'b', {'a', 'b'}));
  // The comparison uses the full UTF-16 unit, so U+01E9 does not match the byte E9.
  EXPECT_TRUE(KavrelCharInSet(u'\xE9', {'\xE9'}));
  EXPECT_FALSE(KavrelCharInSet(u'\x01E9', {'\xE9'}));
  // An empty string becomes a null API pointer, and KavrelWideStrLen counts null as length 0.
  EXPECT_EQ(KavrelStrToAPIStr(u""), nullptr);
  SAP_UC buf[8] = {};
  EXPECT_EQ(KavrelWStrCopy(buf, u"abc"), buf);
  EXPECT_EQ(KavrelWideStrLen(buf), 3);
  EXPECT_EQ(KavrelWideStrLen(nullptr), 0);
}

TEST(SmallRoutines, ReverseBytesTurnsBigEndianValuesAround) {
  const std::uint8_t big[4] = {0x00, 0x00, 0x01, 0x02};
  std::uint8_t little[4] = {};
  const void* src = big;
  // The reversed bytes go into the second buffer and src is repointed at it, so the caller reads
  // the value through the same pointer.
  KavrelReverseBytes(src, little, 4);
  EXPECT_EQ(src, little);
  std::int32_t value = 0;
  std::memcpy(&value, src, 4);
  EXPECT_EQ(value, 0x0102);
}

TEST(InvariantNumbers, IgnoreTheProcessDecimalSeparator) {
  WithSettings settings(u',');
  // The ',' setting has no effect here: currency text always uses '.' and drops trailing zeros, so
  // 123450 ten-thousandths print as 12.345.
  EXPECT_EQ(KavrelCurrToStr(123450), u"12.345");
  EXPECT_EQ(KavrelCurrToStr(-5), u"-0.0005");
  EXPECT_EQ(KavrelCurrToStr(INT64_MIN), u"-922337203685477.5808");
  EXPECT_EQ(KavrelFloatToStr(1.5), u"1.5");
  EXPECT_EQ(KavrelFloatToStr(1e20), u"1E20");
}

}  // namespace
}  // namespace kavrel
