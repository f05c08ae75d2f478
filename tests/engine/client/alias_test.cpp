// Aliases in memory: the line list, typed keys, connection string.
#include <gtest/gtest.h>

#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

using Lines = std::vector<std::u16string>;

TEST(AliasConnectionString, BuildsPairsInFixedOrderAndParsesThemBack) {
  TKavrelAliasQM alias;
  alias.SetRFC_TRACE(true);
  // Every pair added here should come out in the sent string, whatever order it was set in.
  alias.SetValue(u"sysnr", u"00");  // keys are found without regard to case
  alias.SetValue(u"ASHOST", u"app host");
  alias.SetValue(u"OTHER", u"never sent");
  alias.SetSAPTYPE(stExplicitAppServer_AQM);
  const std::u16string cs = alias.GetConnectionString();
  // The order is fixed by the alias: TYPE, ASHOST, SYSNR, RFC_TRACE, then TRACE, and never the
  // order of the SetValue calls. "sysnr" set in lower case still comes out as SYSNR=00, and "app
  // host" is quoted because it holds a blank. OTHER is left out although it was set, and
  // RFC_TRACE=1 brings a TRACE=1 pair after it.
  EXPECT_EQ(cs, u"TYPE=A ASHOST=\"app host\" SYSNR=00 RFC_TRACE=1 TRACE=1");

  TKavrelAliasQM back;
  // Parsing keeps TRACE=1 as a line of its own. Sending again still gives one TRACE pair, because
  // TRACE is written from RFC_TRACE and the parsed line is not sent again.
  back.SetConnectionString(cs);
  EXPECT_EQ(back.Lines(),
            (Lines{u"TYPE=A", u"ASHOST=app host", u"SYSNR=00", u"RFC_TRACE=1", u"TRACE=1"}));
  EXPECT_EQ(back.GetConnectionString(), cs) << "TRACE is not a key of its own";
}

// A value is sent as given: its blanks stay (a password may begin or end
// with one, or be blanks only); only an empty value is left out.
TEST(AliasConnectionString, KeepsValuesAsGivenAndLeavesOutEmptyOnes) {
  // Each case gives the lines that parsing must keep and the string that must be sent from them.
  struct Case {
    Lines lines;
    const char16_t* expected;
  } cases[] = {
      {{u"USER=", u"PASSWD=   "}, u"PASSWD=\"   \""},
      {{u"USER=  bob  ", u"PASSWD= pw with blanks "}, u"USER=\"  bob  \" PASSWD=\" pw with blanks \""},
      {{u"RFC_TRACE=0"}, u"RFC_TRACE=0 TRACE=0"},
      {{u"USER=first", u"USER=second"}, u"USER=first"},
      {{u"no equals sign", u"=x", u"DEST=D1"}, u"DEST=D1"},
  };
  // An empty USER is dropped, while a blanks-only PASSWD is sent in quotes. RFC_TRACE=0 still adds
  // TRACE=0. Of two USER lines only the first is sent, and lines with no '=' or an empty key are
  // kept but never sent.
  for (const auto& c : cases) {
    // Each line as a whole pair in quotes, which keeps its blanks.
    std::u16string text;
    // Parsing splits only outside quotes, so quoting each whole line lets "USER=  bob  " reach
    // Lines() with its blanks.
    for (const auto& l : c.lines) text += u"\"" + l + u"\" ";
    TKavrelAliasQM alias;
    alias.SetConnectionString(text);
    // This is an ASSERT because a line lost in parsing would make the checks on the sent string
    // below compare the wrong lines.
    ASSERT_EQ(alias.Lines(), c.lines);
    EXPECT_EQ(alias.GetConnectionString(), c.expected) << ToUtf8(text);
    TKavrelAliasQM back;
    // The sent string, parsed again, must give the same password, so "   " comes back as three
    // blanks and never as an empty value.
    back.SetConnectionString(alias.GetConnectionString());
    EXPECT_EQ(back.PASSWD(), alias.PASSWD()) << ToUtf8(text);
  }
}

TEST(AliasConnectionString, ParsingSplitsOutsideQuotesOnly) {
  struct Case {
    const char16_t* text;
    Lines lines;
  } cases[] = {
      {u"USER=bob CLIENT=100", {u"USER=bob", u"CLIENT=100"}},
      {u"  A=1\t\tB=2\r\n", {u"A=1", u"B=2"}},
      {u"\"USER=a b\" PASSWD=\"c  d\"", {u"USER=a b", u"PASSWD=c  d"}},
      {u"USER=x\"y z\"w", {u"USER=xy zw"}},
      {u"\"\" USER=\"\" X", {u"USER=", u"X"}},
      {u"", {}},
  };
  // Tabs, CR and LF separate words as blanks do. A quote inside a word is removed but still
  // protects its blanks, so USER=x"y z"w becomes USER=xy zw. A bare "" gives no line, while
  // USER="" gives "USER=".
  for (const auto& c : cases) {
    TKavrelAliasQM alias;
    alias.SetValue(u"OLD", u"gone");
    alias.SetConnectionString(c.text);
    EXPECT_EQ(alias.Lines(), c.lines) << ToUtf8(c.text);
  }
}

// A value must never end its pair early and add pairs of its own.
TEST(AliasConnectionString, ValueCannotAddOrChangePairs) {
  // A quote, a tab, CR, LF, DEL or another control character anywhere in a value makes
  // GetConnectionString throw. Plain blanks, '=' and single quotes are accepted, because the value
  // is sent inside quotes.
  struct Case {
    const char16_t* key;
    std::u16string value;
    bool refused;
  } cases[] = {
      {u"USER", u"x\" ASHOST=other \"", true},
      {u"USER", u"x\"", true},
      {u"PASSWD", u"se\"cret", true},
      {u"PASSWD", u"se\tcret", true},
      {u"USER", u"a\nASHOST=other", true},
      {u"USER", u"a\x7f", true},
      {u"PASSWD", u"A\x01", true},  // never sent as "A"
      {u"PASSWD", u"\tsecret", true},
      {u"CLIENT", u"\t100\r", true},
      {u"USER", u"x ASHOST=other", false},  // quoted: stays one value
      {u"PASSWD", u"p=w d", false},
      {u"USER", u"=", false},
      {u"USER", u"'single'", false},
      {u"PASSWD", u" pw with blanks ", false},
      {u"PASSWD", u"   ", false},
  };
  for (const auto& c : cases) {
    TKavrelAliasQM alias;
    alias.SetSAPTYPE(stExplicitAppServer_AQM);
    alias.SetASHOST(u"intended");
    alias.SetValue(c.key, c.value);
    if (c.refused) {
      try {
        alias.GetConnectionString();
        ADD_FAILURE() << "accepted " << ToUtf8(c.value);
      } catch (const EKavrelExceptionQM& e) {
        // The refusal must name the key but must not contain the value, so a refused password
        // never shows in the message.
        EXPECT_NE(e.Message().find(c.key), std::u16string::npos) << e.what();
        EXPECT_EQ(e.Message().find(c.value), std::u16string::npos) << "the value must not show";
      }
      continue;
    }
    // Accepted values must survive a round trip.
    TKavrelAliasQM back;
    back.SetConnectionString(alias.GetConnectionString());
    EXPECT_EQ(back.Value(c.key), c.value) << ToUtf8(alias.GetConnectionString());
    EXPECT_EQ(back.ASHOST(), u"intended");
    EXPECT_EQ(back.Lines().size(), 3u) << ToUtf8(alias.GetConnectionString());
  }
}

// A string may give a key twice, in any case: a value set (or removed)
// covers every line of the key, so no second password stays behind.
TEST(AliasKeys, SettingAKeyCoversEveryLineOfIt) {
  struct Case {
    const char16_t* text;
    const char16_t* value;
    Lines lines;
  } cases[] = {
      {u"USER=u PASSWD=first passwd=SECOND LANG=EN", u"", {u"USER=u", u"LANG=EN"}},
      {u"PASSWD= USER=u Passwd=SECOND", u"", {u"USER=u"}},
      {u"passwd=a USER=u PASSWD=b PASSWD=c", u"new", {u"PASSWD=new", u"USER=u"}},
      {u"USER=u", u"new", {u"USER=u", u"PASSWD=new"}},
  };
  // Setting a key rewrites its first line in place and drops every other line of it, whatever its
  // case. "passwd=a USER=u PASSWD=b PASSWD=c" set to "new" gives PASSWD=new, USER=u. An empty
  // value drops them all, and a missing key is appended at the end.
  for (const auto& c : cases) {
    TKavrelAliasQM alias;
    alias.SetConnectionString(c.text);
    alias.SetPASSWD(c.value);
    EXPECT_EQ(alias.Lines(), c.lines) << ToUtf8(c.text);
  }
}

TEST(AliasKeys, TypedPropertiesReadAndWriteTheirLines) {
  struct Case {
    const char16_t* type;
    TKavrelSapTypeQM expected;
  } types[] = {{u"B", stLoadBalancing_BQM}, {u"A", stExplicitAppServer_AQM},
               {u"E", stExternalRFCProgram_EQM}, {u"R", stRegisteredRFCServer_RQM},
               {u"2", stR2_2QM}, {u"3", stR3_3QM}, {u"a", stNoneQM}, {u"X", stNoneQM},
               {u"Bxx", stLoadBalancing_BQM}, {u"", stNoneQM}};
  // TYPE is read from its first character only and with case: "Bxx" is load balancing, while "a",
  // "X" and "" give stNoneQM. Writing a type back stores just its one letter.
  for (const auto& c : types) {
    TKavrelAliasQM alias;
    alias.SetValue(u"TYPE", c.type);
    EXPECT_EQ(alias.SAPTYPE(), c.expected) << ToUtf8(c.type);
    if (c.expected != stNoneQM) {
      TKavrelAliasQM written;
      written.SetSAPTYPE(c.expected);
      EXPECT_EQ(written.Value(u"TYPE"), std::u16string(1, c.type[0]));
    }
  }
  TKavrelAliasQM alias;
  alias.SetSAPTYPE(stR3_3QM);
  // Setting stNoneQM removes the TYPE line rather than writing a letter for it.
  alias.SetSAPTYPE(stNoneQM);
  EXPECT_TRUE(alias.Lines().empty());

  // Flags are true for any number but 0, and false for "x" or "". USE_SAPGUI maps 1 to on, 2 to
  // invisible and anything else to off. SNC_QOP maps 0 to invalid, 1 to 3 to open, integrity and
  // privacy, and 8 or anything else to default.
  struct Num {
    const char16_t* text;
    bool flag;
    TKavrelUseSapGUIQM gui;
    TKavrelSncQopQM qop;
  } nums[] = {
      {u"0", false, usgOffQM, qopInvalidQM}, {u"1", true, usgOnQM, qopOpenQM},
      {u"2", true, usgInvisibleQM, qopIntegrityQM}, {u"3", true, usgOffQM, qopPrivacyQM},
      {u"8", true, usgOffQM, qopDefaultQM}, {u"5", true, usgOffQM, qopDefaultQM},
      {u"-1", true, usgOffQM, qopDefaultQM}, {u"x", false, usgOffQM, qopDefaultQM},
      {u"", false, usgOffQM, qopDefaultQM},
  };
  for (const auto& c : nums) {
    TKavrelAliasQM a;
    for (auto key : {u"SNC_MODE", u"RFC_TRACE", u"ABAP_DEBUG", u"WAN_CONN", u"USE_SAPGUI",
                     u"SNC_QOP"}) {
      a.SetValue(key, c.text);
    }
    EXPECT_EQ(a.SNC_MODE(), c.flag) << ToUtf8(c.text);
    EXPECT_EQ(a.RFC_TRACE(), c.flag);
    EXPECT_EQ(a.ABAP_DEBUG(), c.flag);
    EXPECT_EQ(a.WAN_CONN(), c.flag);
    EXPECT_EQ(a.USE_SAPGUI(), c.gui) << ToUtf8(c.text);
    EXPECT_EQ(a.SNC_QOP(), c.qop) << ToUtf8(c.text);
  }

  TKavrelAliasQM w;
  w.SetWAN_CONN(false);
  w.SetUSE_SAPGUI(usgInvisibleQM);
  w.SetSNC_QOP(qopDefaultQM);
  w.SetUSER(u"bob");
  w.SetUSER(u"");
  // A false flag, an enum and the default qop are each written as a line with their number, such
  // as WAN_CONN=0 and SNC_QOP=8. A USER set to empty leaves no line.
  EXPECT_EQ(w.Lines(), (Lines{u"WAN_CONN=0", u"USE_SAPGUI=2", u"SNC_QOP=8"}));
}

TEST(Alias, AssignOverrideAndChangeNotices) {
  TKavrelAliasQM stored;
  stored.SetConnectionString(u"CLIENT=100 USER=bob LANG=EN");
  stored.DataFormat()->SetIntType(itBigEndian);
  stored.SetName(u"Stored");
  stored.SetPasswordMode(pmSaveQM);

  TKavrelAliasQM merged;
  int changing = 0;
  int changed = 0;
  merged.SetOnChanging([&](void*) { ++changing; });
  merged.SetOnChanged([&](void*) { ++changed; });
  // Assign copies the lines and the data format but not Name, and the password mode comes out as
  // pmNotSaveQM, not the stored pmSaveQM.
  merged.Assign(&stored);
  EXPECT_EQ(merged.Lines(), stored.Lines());
  EXPECT_EQ(merged.DataFormat()->IntType(), itBigEndian);
  EXPECT_TRUE(merged.Name().empty());
  EXPECT_EQ(merged.PasswordMode(), pmNotSaveQM);
  EXPECT_GE(changing, 2);  // the lines and the data format
  // Each change notice is paired: as many "changed" calls as "changing" ones.
  EXPECT_EQ(changing, changed);

  TKavrelAliasQM params;
  params.SetConnectionString(u"CLIENT=200 \"USER=\" PASSWD=pw");
  params.DataFormat()->SetFloatType(ftIBM370);
  // Non-empty params replace values in place (CLIENT 100 becomes 200). The empty USER= keeps bob,
  // and a new key is appended (PASSWD=pw at the end). In the data format only values assigned in
  // params are taken, so FloatType comes in and IntType stays big-endian.
  merged.OverrideBy(&params);
  EXPECT_EQ(merged.Lines(), (Lines{u"CLIENT=200", u"USER=bob", u"LANG=EN", u"PASSWD=pw"}));
  EXPECT_EQ(merged.DataFormat()->IntType(), itBigEndian);
  EXPECT_EQ(merged.DataFormat()->FloatType(), ftIBM370);

  // Overriding by null changes nothing, while Assign(nullptr) clears the lines and every assigned
  // data-format value.
  merged.OverrideBy(nullptr);
  EXPECT_EQ(merged.Lines().size(), 4u);
  merged.Assign(nullptr);
  EXPECT_TRUE(merged.Lines().empty());
  EXPECT_TRUE(merged.DataFormat()->AssignedValues().Empty());
}

}  // namespace
}  // namespace kavrel
