/*
 * Checks TKavrelStringBuilderQM, a growable UTF-16 buffer whose sizes use two units: Length,
 * Position and SetLength count bytes, while Capacity counts characters. Capacity grows in steps of
 * 64 characters and always keeps room for a terminating zero. The tests cover growth, text written
 * straight into ToBuffer, shrinking, refused negative writes and a capacity set below the content.
 */
#include "kavrel/util/string_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kavrel {
namespace {

TEST(StringBuilder, GrowsInSteps64AndKeepsRoomForTheTerminator) {
  TKavrelStringBuilderQM sb;
  EXPECT_EQ(sb.ToBuffer(), nullptr);
  sb.Append(u"abc");
  EXPECT_EQ(sb.Capacity(), 64);
  EXPECT_EQ(sb.Length(), 6);
  EXPECT_EQ(sb.ToString(), u"abc");
  sb.Append(u'x', 60);  // 126 bytes: 63 characters and the terminator
  EXPECT_EQ(sb.Capacity(), 64);
  sb.Append(u"y");
  // The 64th character would leave no room for the terminator, so the capacity steps up to 128.
  EXPECT_EQ(sb.Capacity(), 128);
  EXPECT_EQ(sb.ToString(), u"abc" + std::u16string(60, u'x') + u"y");
  // Appending zero characters or an empty string leaves the length at 128 bytes.
  sb.Append(u'z', 0);
  sb.Append(u"");
  EXPECT_EQ(sb.Length(), 128);
  sb.Clear();
  // Clear drops the capacity to 0 as well as the text.
  EXPECT_EQ(sb.Capacity(), 0);
  EXPECT_EQ(sb.ToString(), u"");
}

TEST(StringBuilder, ReadsWhatACalledRoutineWroteIntoItsBuffer) {
  // The argument is a capacity, rounded up to the next step of 64, and the length stays 0.
  TKavrelStringBuilderQM sb(32);
  EXPECT_EQ(sb.Capacity(), 64);
  EXPECT_EQ(sb.Length(), 0);
  const char16_t written[] = u"from the library";
  // ToString reads up to the first zero in the buffer, not up to Length, which is still 0 here.
  std::memcpy(sb.ToBuffer(), written, sizeof written);
  EXPECT_EQ(sb.ToString(), u"from the library");
  // An embedded zero ends the text.
  sb.ToBuffer()[4] = 0;
  EXPECT_EQ(sb.ToString(), u"from");
}

TEST(StringBuilder, ShrinkingZeroesTheCutBytes) {
  TKavrelStringBuilderQM sb(u"hello");
  sb.SetLength(4);  // two characters
  EXPECT_EQ(sb.ToString(), u"he");
  EXPECT_EQ(sb.Position(), 4);
  sb.SetLength(200);  // grows: everything beyond the old content is zero
  EXPECT_EQ(sb.Capacity(), 128);
  EXPECT_EQ(sb.ToString(), u"he");
  sb.Append(u"!");
  EXPECT_EQ(sb.Length(), 202);
}

TEST(StringBuilder, WriteRefusesNegativeArguments) {
  TKavrelStringBuilderQM sb;
  const char16_t c = u'a';
  sb.SetPosition(-2);
  // A negative position or count writes nothing and returns 0, and no storage gets reserved.
  EXPECT_EQ(sb.Write(&c, 2), 0);
  sb.SetPosition(0);
  EXPECT_EQ(sb.Write(&c, -1), 0);
  EXPECT_EQ(sb.Write(&c, 0), 0);
  EXPECT_EQ(sb.Capacity(), 0);
}

TEST(StringBuilder, CapacityBelowTheContentCutsTheContent) {
  TKavrelStringBuilderQM sb;
  sb.Append(u'q', 100);
  // A capacity below the content cuts the content down to the rounded capacity, here 64
  // characters, or 128 bytes.
  sb.SetCapacity(10);  // rounded to 64 characters
  EXPECT_EQ(sb.Capacity(), 64);
  EXPECT_EQ(sb.Length(), 128);
  EXPECT_EQ(sb.ToString(), std::u16string(64, u'q'));
  sb.Append(u"r");  // grows again instead of writing past the memory
  EXPECT_EQ(sb.Capacity(), 128);
  EXPECT_EQ(sb.ToString(), std::u16string(64, u'q') + u"r");
}

}  // namespace
}  // namespace kavrel
