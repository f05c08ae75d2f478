/*
 * Tests the Variant value type: its kind codes, conversions between kinds, byte strings read as
 * ANSI text, conversion errors and equality, plus replacing the process-wide format settings. The
 * fixture installs comma-decimal, day-first settings before each test and restores the saved ones
 * afterwards. Variant conversions follow CurrentFormatSettings and take no settings argument, so
 * without this fixture the results would depend on whichever settings an earlier test left behind.
 */
#include "kavrel/platform/variant.h"

#include <gtest/gtest.h>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"

namespace kavrel {
namespace {

class VariantTest : public ::testing::Test {
 protected:
  // A copy is saved before the settings change, so TearDown restores the exact settings even when
  // a test fails partway through.
  void SetUp() override {
    saved_ = *CurrentFormatSettings();
    SetCurrentFormatSettings(FormatSettings{u',', u'.', u"dd.mm.yyyy", u"hh:nn:ss"});
  }
  void TearDown() override { SetCurrentFormatSettings(saved_); }
  FormatSettings saved_;
};

TEST_F(VariantTest, KindsCarryTheirTypeCodes) {
  struct {
    Variant v;
    unsigned code;
  } const cases[] = {
      {Variant(), 0},         {Variant::Null(), 1},
      {Variant(std::int16_t{1}), 2}, {Variant(1), 3},
      {Variant(1.0), 5},      {Variant::FromCurrency(1), 6},
      {Variant::FromDateTime(1), 7}, {Variant(true), 11},
      {Variant(std::uint8_t{1}), 17}, {Variant(std::int64_t{1}), 20},
      {Variant(std::uint64_t{1}), 21}, {Variant::FromBytes("x"), 256},
      {Variant(u"x"), 258},
  };
  // The codes are pinned one per kind, so a renumbered kind fails this loop.
  for (const auto& c : cases) EXPECT_EQ(c.v.VarType(), c.code);
}

TEST_F(VariantTest, ConversionsUseTheCurrentSettingsAndRoundHalfToEven) {
  EXPECT_EQ(Variant(2.5).ToText(), u"2,5");
  EXPECT_EQ(Variant::FromCurrency(12345).ToText(), u"1,2345");
  EXPECT_EQ(Variant::FromDateTime(EncodeDateTime(2001, 2, 3)).ToText(), u"03.02.2001");
  EXPECT_EQ(Variant(std::uint64_t{18446744073709551615ull}).ToText(), u"18446744073709551615");
  EXPECT_EQ(Variant(true).ToText(), u"True");
  // A float becomes an Int32 with halves rounded to the even neighbour: 2.5 gives 2, 3.5 gives 4
  // and -2.5 gives -2. The currency value 25000 is 2.5 and gives 2 as well.
  EXPECT_EQ(Variant(2.5).ToInt32(), 2);
  EXPECT_EQ(Variant(3.5).ToInt32(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt32(), -2);
  EXPECT_EQ(Variant::FromCurrency(25000).ToInt32(), 2);
  EXPECT_EQ(Variant(u" 42 ").ToInt32(), 42);
  // Text is read as a number under the current settings first, so '2,5' is 2.5 and rounds to 2.
  EXPECT_EQ(Variant(u"2,5").ToInt32(), 2);
  EXPECT_DOUBLE_EQ(Variant(u"1,25").ToDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Variant(u"03.02.2001").ToDouble(), EncodeDateTime(2001, 2, 3));
  // Text becomes currency with four decimals: 1,23456 is 12345.6 ten-thousandths and rounds to
  // 12346. An integer is scaled, so 7 gives 70000.
  EXPECT_EQ(Variant(u"1,23456").ToCurrency(), 12346);
  EXPECT_EQ(Variant(7).ToCurrency(), 70000);
  EXPECT_EQ(Variant(u"18446744073709551615").ToUInt64(), 18446744073709551615ull);
  // An empty Variant converts to 0 and to empty text, whereas Null throws.
  EXPECT_EQ(Variant().ToInt32(), 0);
  EXPECT_EQ(Variant().ToText(), u"");
}

TEST_F(VariantTest, ByteStringsAreAnsiText) {
  // ToBytes uses the single-byte code page and puts '?' for what it lacks. Byte variants keep
  // embedded zeros because their length is explicit.
  EXPECT_EQ(Variant(u"\u00E9\u20AC\u4E2D").ToBytes(), std::string("\xE9\x80?"));
  EXPECT_EQ(Variant::FromBytes(std::string("\0\xFF", 2)).ToBytes(), std::string("\0\xFF", 2));
  EXPECT_EQ(Variant::FromBytes("\xE9").ToText(), u"\u00E9");
}

TEST_F(VariantTest, UnconvertibleValuesRaiseConversionErrors) {
  try {
    Variant(u"abc").ToInt32();
    FAIL();
  } catch (const ConvertError& e) {
    // The message names the source kind and the target kind, but not the value.
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (Text) into type (Int32)");
  }
  EXPECT_THROW(Variant::Null().ToText(), ConvertError);
  // Out-of-range values throw rather than wrap: 3e9 is above the Int32 range, 2^63 above the Int64
  // range and 1e300 above the currency range.
  EXPECT_THROW(Variant(3e9).ToInt32(), ConvertError);
  EXPECT_THROW(Variant(std::uint64_t{1} << 63).ToInt64(), ConvertError);
  EXPECT_THROW(Variant(-1).ToUInt64(), ConvertError);
  EXPECT_THROW(Variant(1e300).ToCurrency(), ConvertError);
}

TEST_F(VariantTest, EqualityNeedsTheSameKind) {
  EXPECT_EQ(Variant(u"a"), Variant(u"a"));
  // Equality checks the kind before the value, so an int 1 and an int64 1 differ.
  EXPECT_FALSE(Variant(1) == Variant(std::int64_t{1}));
  EXPECT_EQ(Variant::Null(), Variant::Null());
}

TEST(FormatSettingsTest, ReplaceableAndInvariant) {
  const FormatSettings saved = *CurrentFormatSettings();
  // held keeps the object that is current now; installing new settings leaves held's values
  // unchanged.
  const auto held = CurrentFormatSettings();
  SetCurrentFormatSettings(FormatSettings{u';', 0, u"yyyy/mm/dd", u"hh.nn"});
  EXPECT_EQ(CurrentFormatSettings()->DecimalSeparator, u';');
  EXPECT_EQ(held->DecimalSeparator, saved.DecimalSeparator);  // still readable
  EXPECT_EQ(InvariantFormatSettings().DecimalSeparator, u'.');
  EXPECT_EQ(InvariantFormatSettings().ThousandSeparator, 0);
  ResetCurrentFormatSettings();
  // The process runs in the C locale here; its "%y" is taken as four digits.
  EXPECT_EQ(CurrentFormatSettings()->DecimalSeparator, u'.');
  EXPECT_EQ(CurrentFormatSettings()->ShortDateFormat, u"mm/dd/yyyy");
  EXPECT_EQ(CurrentFormatSettings()->LongTimeFormat, u"hh:nn:ss");
  SetCurrentFormatSettings(saved);
}

}  // namespace
}  // namespace kavrel
