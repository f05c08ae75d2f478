// The password of a connection string never reaches a trace in clear text.
#include <gtest/gtest.h>

#include "kavrel/core/library_calls.h"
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
};

TEST(PasswordMask, ConnectionStringPasswordsAreMaskedAndTheRestKept) {
  for (const auto& c : kMaskCases) {
    SCOPED_TRACE(ToUtf8(c.input));
    const std::u16string masked = detail::KavrelMaskPasswords(c.input);
    EXPECT_EQ(masked, c.masked);
    EXPECT_EQ(masked.find(u"s3cret"), std::u16string::npos);
  }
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
