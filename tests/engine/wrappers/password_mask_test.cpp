// The password of a connection string never reaches a trace in clear text.
#include <gtest/gtest.h>

#include "hostile_connection_strings.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/text.h"
#include "wrappers_support.h"

namespace kavrel {
namespace {

struct MaskCase {
  const char16_t* input;
  const char16_t* masked;
};

const MaskCase kMaskCases[] = {
    // between other pairs, last, lower case, mixed case
    {u"TYPE=A PASSWD=s3cret USER=me", u"TYPE=A PASSWD=******** USER=me"},
    {u"USER=me CLIENT=000 PASSWD=s3cret", u"USER=me CLIENT=000 PASSWD=********"},
    {u"passwd=s3cret CLIENT=000", u"passwd=******** CLIENT=000"},
    {u"PassWd=s3cret", u"PassWd=********"},
    // quoted values with blanks, quotes inside, no closing quote
    {u"PASSWD=\"my s3cret\" USER=me", u"PASSWD=******** USER=me"},
    {u"PASSWD=\"a\"b s3cret\" USER=me", u"PASSWD=********"},
    {u"PASSWD=ab\"cd s3cret USER=me", u"PASSWD=********"},
    {u"PASSWD=\"unclosed s3cret USER=me", u"PASSWD=********"},
    {u"\"PASSWD=my s3cret\" USER=me", u"\"PASSWD=********\" USER=me"},
    // several, empty, other separators
    {u"PASSWD=s3cret USER=me passwd=s3cret2", u"PASSWD=******** USER=me passwd=********"},
    {u"USER=me PASSWD=", u"USER=me PASSWD=********"},
    {u"USER=me\tPASSWD=s3cret\tLANG=E", u"USER=me\tPASSWD=********\tLANG=E"},
    // keys the library reads as PASSWD: blanks inside quotes, quotes inside
    {u"\" PASSWD=s3cret\"", u"\" PASSWD=********\""},
    {u"USER=me \" PASSWD\"=s3cret", u"USER=me \" PASSWD\"=********"},
    {u"\"PASSWD\t\"=s3cret", u"\"PASSWD\t\"=********"},
    {u"PA\"SS\"WD=s3cret", u"PA\"SS\"WD=********"},
    {u"\"\u00a0passwd\u3000\"=s3cret", u"\"\u00a0passwd\u3000\"=********"},
    // a quoted value read to its last quote leaves the library inside an
    // item that goes on - and whose key is PASSWD as well
    {u"PASSWD=\"a\"b s3cret\" X=\"Y PASSWD=s3cret2 USER=me", u"PASSWD=******** PASSWD=******** USER=me"},
    // look-alikes and other quoted values stay as they are
    {u"XPASSWD=abc PASSWD2=abc USER=PASSWD=abc", u"XPASSWD=abc PASSWD2=abc USER=PASSWD=abc"},
    {u"ASHOST=\"host one\" SYSNR=00", u"ASHOST=\"host one\" SYSNR=00"},
    {u"", u""},
    // a quote that nothing closes makes the rest one value of another key,
    // which may hold the password: what follows it is masked
    {u"USER=DEMO\" PASSWD=s3cret", u"USER=DEMO\"********"},
    {u"\"USER=DEMO PASSWD=s3cret", u"\"********"},
    {u"USER=a\"b\"c\" PASSWD=s3cret LANG=E", u"USER=a\"b\"c\"********"},
    {u"ASHOST=\"host one\" LANG=E\" PASSWD=s3cret", u"ASHOST=\"host one\" LANG=E\"********"},
    {u"PASSWD=s3cret USER=x\" passwd=s3cret2", u"PASSWD=******** USER=x\"********"},
};

TEST(PasswordMask, ConnectionStringPasswordsAreMaskedAndTheRestKept) {
  for (const auto& c : kMaskCases) {
    SCOPED_TRACE(ToUtf8(c.input));
    const std::u16string masked = detail::KavrelMaskPasswords(c.input);
    EXPECT_EQ(masked, c.masked);
    EXPECT_EQ(masked.find(u"s3cret"), std::u16string::npos);
  }
}

RFC_HANDLE FakeOpenForMask(rfc_char_t*, RFC_ERROR_INFO_EX*) { return 0x1234; }

// What reaches RfcOpenEx is traced masked, also where a quote never closed
// hides the PASSWD pair in another value.
TEST(PasswordMask, OpenTraceOfAStringWithAnUnclosedQuoteHoldsNoPassword) {
  test::TraceCapture capture;
  {
    test::ScopedValue<TKavrelOpenExQM> open(kavrel::RfcOpenEx, &FakeOpenForMask);
    for (const std::u16string_view text : test::kUnclosedQuoteConnectionStrings) {
      RFC_ERROR_INFO_EX err{};
      TKavrelLibraryCallsQM::RfcOpenEx(test::Lib(std::u16string(text)).c_str(), err);
    }
  }
  int opens = 0;
  for (const std::u16string& line : capture.Lines()) {
    if (line.rfind(u"RfcOpenEx(", 0) == 0) ++opens;
    EXPECT_EQ(line.find(test::kHostilePassword), std::u16string::npos) << ToUtf8(line);
  }
  EXPECT_EQ(opens, static_cast<int>(std::size(test::kUnclosedQuoteConnectionStrings)));
}

TEST(PasswordMask, AcceptArgumentsAreJoinedAndMasked) {
  KavrelApiString entries[] = {test::Lib(u"/srv/prog"), test::Lib(u"-aPROG"),
                               test::Lib(u"-gHOST"),     test::Lib(u"-xsapgw00"),
                               test::Lib(u"PASSWD=s3cret"), test::Lib(u"-t")};
  SAP_UC* argv[] = {entries[0].data(), entries[1].data(), entries[2].data(), entries[3].data(),
                    entries[4].data(), entries[5].data(), nullptr};
  EXPECT_EQ(detail::KavrelArgvTraceText(argv),
            u"/srv/prog;-aPROG;-gHOST;-xsapgw00;PASSWD=********;-t");
  EXPECT_EQ(detail::KavrelArgvTraceText(nullptr), u"");
}

}  // namespace
}  // namespace kavrel
