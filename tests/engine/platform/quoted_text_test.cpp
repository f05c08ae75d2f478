// How messages quote a caller's text: short, whole or by its first
// characters and its length, and on one line.
#include <gtest/gtest.h>

#include <string>

#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

TEST(QuotedText, QuotesShortTextWholeAndLongTextByItsFirstCharacters) {
  const std::u16string forty(40, u'x');
  EXPECT_EQ(QuotedText(u""), u"''");
  EXPECT_EQ(QuotedText(forty), u"'" + forty + u"'");
  EXPECT_EQ(QuotedText(forty + u"y"), u"'" + forty + u"...' (41 characters)");
  // A surrogate pair across the cut is left out whole.
  const std::u16string pair = std::u16string(39, u'x') + u"\U0001F600" + u"tail";
  EXPECT_EQ(QuotedText(pair), u"'" + std::u16string(39, u'x') + u"...' (45 characters)");
  // UTF-8 text is cut between sequences and counted as the UTF-16 form.
  const std::string utf8 = std::string(39, 'x') + "\xC3\xA9\xC3\xA9" + "\xF0\x9F\x98\x80";
  EXPECT_EQ(QuotedText(utf8), std::string("'") + std::string(39, 'x') + "\xC3\xA9...' (43 characters)");
}

// Every control character is written as an escape, so that a quoted text
// neither breaks the message's line nor sends a terminal a control
// sequence, and a U+0000 does not end the message for what().
TEST(QuotedText, EscapesControlCharacters) {
  const struct {
    std::u16string text;
    std::u16string escaped;
  } cases[] = {
      {u"a\nb", u"a\\nb"},
      {u"a\r\n\tb", u"a\\r\\n\\tb"},
      {u"\x1b[2J", u"\\x1b[2J"},
      {std::u16string(u"a\0b", 3), u"a\\x00b"},
      {u"\x01\x1f\x7f", u"\\x01\\x1f\\x7f"},
      {u"\u0080\u0085\u009f", u"\\u0080\\u0085\\u009f"},
      // Neighbours that are no control characters stay as they are.
      {u" ~\u00a0\u00e4\u2028", u" ~\u00a0\u00e4\u2028"},
      {u"C:\\temp", u"C:\\temp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.escaped));
    EXPECT_EQ(EscapedControls(c.text), c.escaped);
    EXPECT_EQ(QuotedText(c.text), u"'" + c.escaped + u"'");
    EXPECT_EQ(ShortText(c.text), c.escaped);
    EXPECT_EQ(QuotedText(ToUtf8(c.text)), "'" + ToUtf8(c.escaped) + "'");
  }
  // Doubled backslashes: the escaped text reads back unambiguously.
  EXPECT_EQ(EscapedControls(u"a\\nb\n", Backslashes::kDoubled), u"a\\\\nb\\n");
  // A long text is cut before it is escaped: the length is the text's own.
  const std::u16string nuls(50, u'\0');
  EXPECT_EQ(QuotedText(nuls), u"'" + [] {
    std::u16string s;
    for (int i = 0; i < 40; ++i) s += u"\\x00";
    return s;
  }() + u"...' (50 characters)");
}

}  // namespace
}  // namespace kavrel
