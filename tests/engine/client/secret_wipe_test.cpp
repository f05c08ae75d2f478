// Passwords do not stay behind in freed memory: every buffer that held one
// (alias lines, the connection string built for RfcOpenEx, its trace copy,
// the login callback's answer) is wiped before it is given back. The watch
// searches each block as it is freed, so what it finds is certain.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "demo_connection.h"
#include "freed_memory_watch.h"
#include "kavrel/client/alias.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"
#include "rfcsim/control.h"

namespace kavrel {
namespace {

constexpr std::u16string_view kDemoPassword = RFCSIM_DEMO_PASSWORD;

// The demo logon, the password taken from a literal: the test itself makes
// no copy of it on the heap.
void SetDemoLogon(TKavrelAliasQM& alias, bool withPassword = true) {
  alias.SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=" RFCSIM_DEMO_CLIENT
                            u" USER=" RFCSIM_DEMO_USER);
  if (withPassword) alias.SetPASSWD(kDemoPassword);
}

bool GiveDemoPassword(std::u16string&, std::u16string&, std::u16string& APwd, std::u16string&) {
  APwd = kDemoPassword;
  return true;
}

class SecretWipe : public test::DemoConnectionTest {
 protected:
  void SetUp() override {
    test::DemoConnectionTest::SetUp();
    if (!test::FreedMemoryWatchAvailable()) GTEST_SKIP() << "the watch replaces operator new, which this build owns";
  }
};

TEST_F(SecretWipe, NoFreedBlockHoldsAPassword) {
  {
    // The watch itself: a password freed as it is counts.
    test::FreedMemoryWatch watch(kDemoPassword);
    { std::u16string copy(kDemoPassword); }
    ASSERT_GE(watch.Hits(), 1);
  }
  const std::u16string traceFile = FromUtf8((Dir().path() / "wipe.trc").string());
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a password replaced",
       [] {
         TKavrelAliasQM alias;
         alias.SetPASSWD(kDemoPassword);
         alias.SetPASSWD(u"another-password");
       }},
      {"a password removed",
       [] {
         TKavrelAliasQM alias;
         alias.SetPASSWD(kDemoPassword);
         alias.SetPASSWD(u"");
         alias.SetValue(u"USER", u"someone-else");
       }},
      {"an alias destroyed", [] { TKavrelAliasQM alias; SetDemoLogon(alias); }},
      {"an alias copied, overridden and cleared",
       [] {
         TKavrelAliasQM source, copy, merged;
         SetDemoLogon(source);
         copy.Assign(&source);
         merged.SetConnectionString(u"USER=OTHER PASSWD=earlier-password");
         merged.OverrideBy(&source);
         copy.Clear();
         merged.Assign(nullptr);
       }},
      {"a connection string built and parsed",
       [] {
         TKavrelAliasQM source, parsed;
         SetDemoLogon(source);
         std::u16string text = source.GetConnectionString();
         parsed.SetConnectionString(text);
         SecureWipe(text);
       }},
      {"a connection opened, closed and destroyed",
       [] {
         TKavrelClientConnectionQM connection;
         SetDemoLogon(*connection.Params());
         connection.Open();
         connection.Close();
       }},
      {"the same with tracing on",
       [&] {
         KavrelSetTracing(true, traceFile);
         {
           TKavrelClientConnectionQM connection;
           SetDemoLogon(*connection.Params());
           connection.Open();
         }
         KavrelSetTracing(false);
       }},
      {"a logon refused",
       [] {
         TKavrelClientConnectionQM connection;
         SetDemoLogon(*connection.Params());
         connection.Params()->SetUSER(u"NOBODY");
         EXPECT_ANY_THROW(connection.Open());
       }},
      {"the password from the login callback",
       [] {
         const TKavrelLoginCallBackQM before = FKavrelLoginCallBack.exchange(&GiveDemoPassword);
         {
           TKavrelClientConnectionQM connection;
           SetDemoLogon(*connection.Params(), false);
           connection.Open();
           EXPECT_TRUE(connection.Active());
         }
         FKavrelLoginCallBack.store(before);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FreedMemoryWatch watch(kDemoPassword);
    c.run();
    EXPECT_EQ(watch.Hits(), 0);
  }
}

// The wipe itself: the whole buffer, also what lies beyond the text after
// it shrank, and the string stays usable.
TEST(SecureWipeText, ZeroesTheWholeBufferAndEmptiesTheString) {
  std::u16string text(40, u'x');
  const char16_t* buffer = text.data();
  text.resize(3);
  SecureWipe(text);
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(text.data(), buffer) << "the buffer stays with the string";
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(buffer[i], u'\0') << i;
  text = u"usable";
  EXPECT_EQ(text, u"usable");
}

}  // namespace
}  // namespace kavrel
