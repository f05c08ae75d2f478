/*
 * Tests the mapping functions between TKavrelDataTypeQM, its name, RFC type handles, one-letter
 * EXID codes and field sizes. One table row per type drives a round-trip test. Further tests probe
 * the handle ranges, how a letter is parsed at different library levels, the errors raised for
 * unsupported letters, and how blank and structure letters depend on the partner type held by
 * TKavrelConnectionAttributesQM.
 */
#include "kavrel/types/data_types.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/connection_attributes.h"

namespace kavrel {
namespace {

// In each row, fromCode and fromLetter give what the reverse maps return; they differ from type
// only where a map is not one-to-one.
struct TypeCase {
  TKavrelDataTypeQM type;
  const char16_t* name;
  RFC_TYPEHANDLE code;
  char16_t letter;     // letter handed to and produced by the EXID maps
  int fieldSize;
  TKavrelDataTypeQM fromCode;   // what the code maps back to
  TKavrelDataTypeQM fromLetter; // what the letter maps back to (no partner)
};

// dtNullQM and dtLineTypeQM share code 14, and code 14 maps back to dtNullQM. The blank letter of
// dtNullQM maps back to dtStructureQM when no connection is given.
const TypeCase kTypeRows[] = {
    {dtNullQM, u"dtNullQM", 14, u' ', 0, dtNullQM, dtStructureQM},
    {dtCharQM, u"dtCharQM", 0, u'C', 0, dtCharQM, dtCharQM},
    {dtDateQM, u"dtDateQM", 1, u'D', 16, dtDateQM, dtDateQM},
    {dtBCDQM, u"dtBCDQM", 2, u'P', 0, dtBCDQM, dtBCDQM},
    {dtTimeQM, u"dtTimeQM", 3, u'T', 12, dtTimeQM, dtTimeQM},
    {dtByteQM, u"dtByteQM", 4, u'X', 0, dtByteQM, dtByteQM},
    {dtNumQM, u"dtNumQM", 6, u'N', 0, dtNumQM, dtNumQM},
    {dtFloatQM, u"dtFloatQM", 7, u'F', 8, dtFloatQM, dtFloatQM},
    {dtIntQM, u"dtIntQM", 8, u'I', 4, dtIntQM, dtIntQM},
    {dtInt2QM, u"dtInt2QM", 9, u's', 2, dtInt2QM, dtInt2QM},
    {dtInt1QM, u"dtInt1QM", 10, u'b', 1, dtInt1QM, dtInt1QM},
    {dtStructureQM, u"dtStructureQM", 17, u' ', 0, dtStructureQM, dtStructureQM},
    {dtStringQM, u"dtStringQM", 29, u'g', 1024, dtStringQM, dtStringQM},
    {dtXStringQM, u"dtXStringQM", 30, u'y', 1024, dtXStringQM, dtXStringQM},
    {dtXMLDataQM, u"dtXMLDataQM", 28, u'v', 1024, dtXMLDataQM, dtXMLDataQM},
    {dtLineTypeQM, u"dtLineTypeQM", 14, u'L', 0, dtNullQM, dtLineTypeQM},
};

TEST(DataTypeTable, EveryTypeMapsBothWaysWithItsLetterAndSize) {
  // The row count must equal KavrelDataTypeCount, so a type added without a row fails here before
  // the loop runs.
  ASSERT_EQ(std::size(kTypeRows), static_cast<std::size_t>(KavrelDataTypeCount));
  for (const TypeCase& row : kTypeRows) {
    SCOPED_TRACE(ToUtf8(row.name));
    EXPECT_EQ(KavrelDataType2Str(row.type), row.name);
    EXPECT_EQ(KavrelDataType2TypeHandle(row.type), row.code);
    EXPECT_EQ(KavrelTypeHandle2DataType(row.code, RFCTYPE_MAX_ELEMENTARY), row.fromCode);
    EXPECT_EQ(KavrelTypeHandle2ExID(row.type, nullptr), row.letter);
    // Letters are parsed with no connection attributes and library level 60, where every letter in
    // the table is accepted.
    EXPECT_EQ(KavrelExID2TypeHandle(std::u16string(1, row.letter), nullptr, true, 60), row.fromLetter);
    EXPECT_EQ(KavrelDataTypeFieldSize(row.type), row.fieldSize);
  }
}

// A code at or above maxValue is a structure: for example, 28 with a maximum of 28 is a structure,
// while 28 with a maximum of 31 is dtXMLDataQM. Code 17 and any large code are structures. Codes
// with no type below the maximum (5, 11, 16 and 27) give dtNullQM.
TEST(DataTypeTable, CodesAboveTheElementaryRangeAreStructuresAndUnknownCodesNull) {
  struct {
    RFC_TYPEHANDLE code;
    int maxValue;
    TKavrelDataTypeQM expected;
  } const cases[] = {
      {28, 31, dtXMLDataQM}, {29, 31, dtStringQM}, {30, 31, dtXStringQM},
      {28, 28, dtStructureQM}, {29, 28, dtStructureQM}, {30, 28, dtStructureQM},
      {17, 31, dtStructureQM}, {31, 31, dtStructureQM}, {4711, 31, dtStructureQM},
      {5, 31, dtNullQM}, {11, 31, dtNullQM}, {16, 31, dtNullQM}, {27, 31, dtNullQM},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KavrelTypeHandle2DataType(c.code, c.maxValue), c.expected)
        << "code " << c.code << " max " << c.maxValue;
  }
}

TEST(DataTypeTable, ParameterTypeNames) {
  EXPECT_EQ(KavrelParameterType2Str(ptExportQM), u"ptExportQM");
  EXPECT_EQ(KavrelParameterType2Str(ptImportQM), u"ptImportQM");
  EXPECT_EQ(KavrelParameterType2Str(ptImportExportQM), u"ptImportExportQM");
}

// The release is copied without its NUL, and the zero fill from memset ends it, as long as it is
// shorter than the field.
RFC_ATTRIBUTES WithPartner(SAP_UC partnerType, const char16_t* release = u"700") {
  RFC_ATTRIBUTES a;
  std::memset(&a, 0, sizeof a);
  a.partner_type = partnerType;
  std::memcpy(a.partner_rel, release, std::char_traits<char16_t>::length(release) * 2);
  return a;
}

// Without a connection, an empty or blank text and 'u' all read as a structure. Only the first
// letter is read, so "CHAR20" gives dtCharQM. At level 46, 'g', 'y' and 'v' give dtNullQM. With
// the third argument false, 'h' and 'Q' give dtNullQM instead of raising as they do in the next
// test.
TEST(ExIDMap, OnlyTheFirstLetterCountsAndNewTypesNeedLibrary60) {
  EXPECT_EQ(KavrelExID2TypeHandle(u"", nullptr, true, 60), dtStructureQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u" ", nullptr, true, 60), dtStructureQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u"u", nullptr, true, 60), dtStructureQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u"CHAR20", nullptr, true, 60), dtCharQM);
  for (const char16_t* letter : {u"g", u"y", u"v"})
    EXPECT_EQ(KavrelExID2TypeHandle(letter, nullptr, true, 46), dtNullQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u"h", nullptr, false, 60), dtNullQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u"Q", nullptr, false, 60), dtNullQM);
  // Letters are case-sensitive.
  EXPECT_EQ(KavrelExID2TypeHandle(u"S", nullptr, false, 60), dtNullQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u"c", nullptr, false, 60), dtNullQM);
}

// Both messages quote the whole text passed in, not just its first letter.
TEST(ExIDMap, UnsupportedLettersRaiseTheirMessagesWithTheWholeText) {
  try {
    KavrelExID2TypeHandle(u"hTAB", nullptr, true, 60);
    FAIL() << "no exception";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(),
              u"Table type ('hTAB') parameters are not supported.\r\n"
              u"As workaround, wrap the RFC function module into another RFC\r\n"
              u"function module that forwards table type parameters through tables.");
  }
  try {
    KavrelExID2TypeHandle(u"Qz", nullptr, true, 60);
    FAIL() << "no exception";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"Data type 'Qz' is unsupported .");
  }
}

// Partner '6' reads a blank as dtNullQM and writes a structure as 'u'. Partner '3' keeps the blank
// letter for a structure.
TEST(ExIDMap, BlankAndStructureFollowThePartnerType) {
  TKavrelConnectionAttributesQM newer, older, external;
  newer.Initialize(WithPartner(u'6'));
  older.Initialize(WithPartner(u'3'));
  external.Initialize(WithPartner(u'E'));

  EXPECT_EQ(KavrelExID2TypeHandle(u" ", &newer, true, 60), dtNullQM);
  EXPECT_EQ(KavrelExID2TypeHandle(u" ", &older, true, 60), dtStructureQM);
  EXPECT_EQ(KavrelTypeHandle2ExID(dtStructureQM, &newer), u'u');
  EXPECT_EQ(KavrelTypeHandle2ExID(dtStructureQM, &older), u' ');
  EXPECT_TRUE(KavrelIsStructType(u"u", &newer));
  EXPECT_FALSE(KavrelIsStructType(u" ", &newer));
  // With no connection, an empty text counts as a structure type.
  EXPECT_TRUE(KavrelIsStructType(u"", nullptr));

  // A partner type that is not a number is named in a conversion error.
  try {
    // Partner type 'E' cannot be converted, but the error is raised only when the letter needs the
    // partner type.
    KavrelExID2TypeHandle(u" ", &external, true, 60);
    FAIL() << "no exception";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"Partner type 'E' of the connection is not a number.");
  }
  EXPECT_THROW(KavrelTypeHandle2ExID(dtStructureQM, &external), ConvertError);
  // Letters that do not ask the partner still work.
  EXPECT_EQ(KavrelExID2TypeHandle(u"C", &external, true, 60), dtCharQM);
}

}  // namespace
}  // namespace kavrel
