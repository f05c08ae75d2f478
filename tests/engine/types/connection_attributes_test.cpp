/*
 * Checks how TKavrelConnectionAttributesQM turns a raw RFC_ATTRIBUTES record into text fields and
 * answers whether the partner is older than release 46D. The helpers build a zeroed record and
 * copy UTF-16 text into its fixed-size character arrays. Each test then calls Initialize and reads
 * the accessors, or reads them without it.
 */
#include "kavrel/types/connection_attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kavrel/platform/errors.h"

namespace kavrel {
namespace {

// Zeroes the whole field, then copies at most N characters of two bytes each. Longer text is cut
// off, and text of exactly N characters leaves no terminating NUL, which the sysid case depends
// on.
template <std::size_t N>
void Put(SAP_UC (&field)[N], std::u16string_view text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), N) * 2);
}

// The record is zeroed first so that every field a test leaves alone reads as empty, and
// partner_type stays 0 unless one is given.
RFC_ATTRIBUTES Record(SAP_UC partnerType, std::u16string_view partnerRel) {
  RFC_ATTRIBUTES a;
  std::memset(&a, 0, sizeof a);
  a.partner_type = partnerType;
  Put(a.partner_rel, partnerRel);
  return a;
}

TEST(ConnectionAttributes, FieldsReadUpToTheirFirstNulOrWhole) {
  RFC_ATTRIBUTES a = Record(u'3', u"46C");
  Put(a.dest, u"DEV");
  Put(a.sysid, u"ABCDEFGHI");  // all nine characters, no NUL
  Put(a.own_codepage, u"4103");
  Put(a.own_codepage_pcs, u"4102");
  a.trace = 0;
  a.rfc_role = u'C';
  TKavrelConnectionAttributesQM attributes;
  // Before Initialize, the accessors give empty text.
  EXPECT_EQ(attributes.Destination(), u"");
  attributes.Initialize(a);
  EXPECT_EQ(attributes.Destination(), u"DEV");
  EXPECT_EQ(attributes.SystemID(), u"ABCDEFGHI");
  EXPECT_EQ(attributes.OwnCodePage(), u"4103");
  EXPECT_EQ(attributes.OwnCodepagePCS(), u"4102");
  EXPECT_EQ(attributes.RfcRole(), u"C");
  // One-character fields always give one character, a NUL included.
  EXPECT_EQ(attributes.Trace(), std::u16string(1, u'\0'));
  EXPECT_EQ(attributes.PartnerRel(), u"46C");
}

// The table shows that only partner type '3' with a numeric three-character release below "700"
// counts as older. A one-character, non-numeric or empty release does not, and neither does any
// other partner type.
TEST(ConnectionAttributes, PartnerOlderThan46DAsTheReleaseTestIsWritten) {
  struct {
    SAP_UC type;
    const char16_t* rel;
    bool older;
  } const cases[] = {
      {u'3', u"46C", true},  {u'3', u"46D", true}, {u'3', u"620", true},
      {u'3', u"700", false}, {u'E', u"46C", false}, {u'5', u"46C", false},
      {u'3', u"4", false},   {u'3', u"X6C", false}, {0, u"46C", false},
      {u'3', u"", false},
  };
  for (const auto& c : cases) {
    TKavrelConnectionAttributesQM attributes;
    attributes.Initialize(Record(c.type, c.rel));
    // The release is narrowed character by character into a std::string for the failure message,
    // which is readable only for ASCII text such as these releases.
    EXPECT_EQ(attributes.IsPartnerOlder46D(), c.older)
        << "type " << int{c.type} << " rel " << std::string(c.rel, c.rel + std::char_traits<char16_t>::length(c.rel));
  }
}

// Initialize must drop the answer computed for the earlier record; otherwise the second check
// would still report the 46C partner.
TEST(ConnectionAttributes, InitializeForgetsTheCachedPartnerTest) {
  TKavrelConnectionAttributesQM attributes;
  attributes.Initialize(Record(u'3', u"46C"));
  EXPECT_TRUE(attributes.IsPartnerOlder46D());
  attributes.Initialize(Record(u'3', u"700"));
  EXPECT_FALSE(attributes.IsPartnerOlder46D());
}

// A default-built object has partner type 0, which the message shows as '#0'.
TEST(ConnectionAttributes, UnfilledPartnerTypeIsAClearConversionError) {
  TKavrelConnectionAttributesQM attributes;
  try {
    attributes.PartnerTypeNumber();
    FAIL() << "no exception";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"Partner type '#0' of the connection is not a number.");
  }
}

}  // namespace
}  // namespace kavrel
