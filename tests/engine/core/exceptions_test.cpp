/*
 * Checks that a custom exception keeps its ID, RFC code and message, and that UTF-16 text survives
 * UTF-8 conversion and formatting.
 */
#include <gtest/gtest.h>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

TEST(Exceptions, CustomExceptionCarriesIdAndCodeTwo) {
  try {
    KavrelRaiseCustomException(u"NO_FUNCTION_FOUND");
    FAIL() << "no exception";
  } catch (const EKavrelCustomExceptionQM& e) {
    EXPECT_EQ(e.ID(), u"NO_FUNCTION_FOUND");
    EXPECT_EQ(e.RFCCode(), C_RFC_EXCEPTION);
    EXPECT_EQ(e.Message(), u"RFC custom exception 'NO_FUNCTION_FOUND'.");
    EXPECT_STREQ(e.what(), "RFC custom exception 'NO_FUNCTION_FOUND'.");
  }
}

TEST(Text, Utf8RoundTripKeepsSurrogatePairs) {
  // U+1F600 lies outside the Basic Multilingual Plane, so UTF-16 holds it as a surrogate pair that
  // the conversion must rejoin.
  const std::u16string text = u"Gr\u00fc\u00dfe \U0001F600 \u20AC";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  // %.8X pads 0xABC to eight hex digits, giving 00000ABC.
  EXPECT_EQ(Format(u"%s=%d [%.8X]", std::u16string(u"a\u00e4"), 42, 0xABCu), u"a\u00e4=42 [00000ABC]");
}

}  // namespace
}  // namespace kavrel
