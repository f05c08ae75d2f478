// What differs between the 16-bit-character build and the 8-bit one. The
// same file is compiled into each build's suites; each build checks its own
// row of the table, so the two rows side by side are the list of
// differences.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "kavrel/conn/type_element.h"
#include "kavrel/core/loader.h"
#include "kavrel/datamove/easy_data_move.h"
#include "kavrel/model/field.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/library_level.h"
#include "kavrel/util/string_builder.h"
#include "../model/value_adapter_test_support.h"

namespace kavrel {
namespace {

struct TCharWidthRow {
  int bytesPerChar;
  const char16_t* libraryFile;
  std::size_t attributesSize;    // RFC_ATTRIBUTES
  std::size_t elementSize;       // the structure element record (64-bit)
  std::uint32_t dateSize;        // a DATE component
  std::uint32_t timeSize;        // a TIME component
  std::uint32_t sizeOfFiveChars; // DataSize after CharacterSize := 5
  int charIntLength10;           // AdjustIntLength(10, C) without a connection
  int intIntLength10;            // AdjustIntLength(10, I): never adjusted
  std::uint32_t readTableRow;    // the table reader's longest row (TAB512)
};

constexpr TCharWidthRow kRows[] = {
    {2, u"librfc32u.so", 1110, 40, 16, 12, 10, 20, 10, 1024},
    {1, u"librfc32.so", 555, 24, 8, 6, 5, 10, 10, 512},
};

// Type codes read as elementary ones, as after loading a current library.
class ElementaryTypeCodes {
 public:
  ElementaryTypeCodes() : kept_(_RFCTYPE_max_value) { _RFCTYPE_max_value = RFCTYPE_MAX_ELEMENTARY; }
  ~ElementaryTypeCodes() { _RFCTYPE_max_value = kept_; }
  ElementaryTypeCodes(const ElementaryTypeCodes&) = delete;
  ElementaryTypeCodes& operator=(const ElementaryTypeCodes&) = delete;

 private:
  int kept_;
};

const TCharWidthRow& ThisBuild() {
  for (const auto& row : kRows)
    if (row.bytesPerChar == KAVREL_SAP_UC_SIZE) return row;
  throw PlainError(u"no row for this build's character width");
}

TEST(CharWidth, SizesAndNamesFollowTheBuildsCharacterWidth) {
  const TCharWidthRow& row = ThisBuild();
  const ElementaryTypeCodes codes;
  EXPECT_EQ(int(sizeof(SAP_UC)), row.bytesPerChar);
  EXPECT_EQ(FKavrelDllFileName, row.libraryFile);
  EXPECT_EQ(sizeof(RFC_ATTRIBUTES), row.attributesSize);
  EXPECT_EQ(TKavrelTypeElementQM::ClassRfcDataSize(), row.elementSize);

  // A structure element and a field take the same sizes from their type.
  for (const auto& [type, size] : {std::pair{dtDateQM, row.dateSize}, std::pair{dtTimeQM, row.timeSize}}) {
    SCOPED_TRACE(static_cast<int>(type));
    TKavrelTypeElementQM element;
    element.SetDataType(type);
    EXPECT_EQ(element.DataSize(), size);
    TKavrelFieldQM field;
    field.SetDataType(type);
    EXPECT_EQ(field.DataSize(), size);
  }
  TKavrelTypeElementQM text;
  text.SetCharacterSize(5);
  EXPECT_EQ(text.DataSize(), row.sizeOfFiveChars);
  EXPECT_EQ(text.CharacterSize(), 5u);
  TKavrelValueAdapterQM adapter;
  adapter.SetCharacterSize(5);
  EXPECT_EQ(adapter.DataSize(), row.sizeOfFiveChars);
  EXPECT_EQ(adapter.CharacterSize(), 5u);

  const TKavrelDataFormatQM format;
  EXPECT_EQ(format.AdjustIntLength(10, dtCharQM), row.charIntLength10);
  EXPECT_EQ(format.AdjustIntLength(10, dtIntQM), row.intIntLength10);
  EXPECT_EQ(TKavrelEasyDataMoveQM::KavrelMaxRowBytes, row.readTableRow);
}

// Only in the 8-bit build can a character fail to reach the library; there
// the error names what was converted and the character.
TEST(CharWidth, TextForTheLibraryKeepsEveryCharacterOrSaysWhichItCannot) {
  const std::u16string text = u"Stra\u00DFe \u20AC \u4E2D";
  if (KAVREL_SAP_UC_SIZE == 2) {
    EXPECT_EQ(KavrelFromApiText(KavrelToApiText(text, u"Field CITY").c_str()), text);
    return;
  }
  const std::u16string fits = u"Stra\u00DFe \u20AC";
  EXPECT_EQ(KavrelFromApiText(KavrelToApiText(fits, u"Field CITY").c_str()), fits);
  try {
    (void)KavrelToApiText(text, u"Field CITY");
    FAIL() << "a character outside code page 1252 was converted";
  } catch (const ConvertError& e) {
    EXPECT_NE(e.Message().find(u"Field CITY"), std::u16string::npos) << e.what();
    EXPECT_NE(e.Message().find(u"\u4E2D"), std::u16string::npos) << e.what();
  }
  // Messages for people still get through, with "?" in place.
  EXPECT_EQ(KavrelFromApiText(KavrelMessageToApiText(text).c_str()), u"Stra\u00DFe \u20AC ?");
}

// A character value in the library's buffer: two bytes per character, or
// one in code page 1252; a character that code page cannot hold is refused
// with the field's name rather than stored as "?".
TEST(CharWidth, CharacterValuesTakeTheLibrarysWidth) {
  const ElementaryTypeCodes codes;
  test::FakeOwner owner;
  owner.adapter.SetOnGetPlace([] { return std::u16string(u"field CITY"); });
  owner.Define(dtCharQM, 0);
  owner.adapter.SetCharacterSize(5);
  owner.adapter.SetAsString(u"Ab\u00E9\u20AC");
  const std::string expected =
      KAVREL_SAP_UC_SIZE == 1 ? std::string("Ab\xE9\x80 ") : test::U16(u"Ab\u00E9\u20AC ");
  EXPECT_EQ(owner.bytes, expected);
  EXPECT_EQ(owner.adapter.AsString(), u"Ab\u00E9\u20AC");
  if (KAVREL_SAP_UC_SIZE == 2) return;
  try {
    owner.adapter.SetAsString(u"\u4E2D");
    FAIL() << "a character outside code page 1252 was stored";
  } catch (const ConvertError& e) {
    EXPECT_NE(e.Message().find(u"field CITY"), std::u16string::npos) << e.what();
    EXPECT_NE(e.Message().find(u"U+4E2D"), std::u16string::npos) << e.what();
  }
  // The refused value left the one before it in place.
  EXPECT_EQ(owner.adapter.AsString(), u"Ab\u00E9\u20AC");
}

// A packed field of a text row holds number text, a negative number with a
// trailing minus. One byte per character, that minus (0x2D) ends in a sign
// nibble as packed bytes do; the value is still the text's.
TEST(CharWidth, NumberTextOfATextRowReadsAsTextWithItsTrailingMinus) {
  const ElementaryTypeCodes codes;
  test::FakeOwner owner;
  owner.Define(dtBCDQM, 7 * KAVREL_SAP_UC_SIZE, vtTextQM, 2);
  owner.Hold(KAVREL_SAP_UC_SIZE == 1 ? std::string("  1.50-") : test::U16(u"  1.50-"));
  EXPECT_EQ(owner.adapter.AsBCD(), -15000);
  EXPECT_DOUBLE_EQ(owner.adapter.AsDouble(), -1.5);
}

// Text written into a structure becomes code page 1252 bytes, the form of
// its character components in the 8-bit build; a character that code page
// cannot hold is refused with the place rather than sent as "?".
TEST(CharWidth, TextIntoAStructureKeepsEveryCharacterOrSaysWhichItCannot) {
  const ElementaryTypeCodes codes;
  test::FakeOwner owner;
  owner.adapter.SetOnGetPlace([] { return std::u16string(u"parameter ADDRESS"); });
  owner.Define(dtStructureQM, 4);
  owner.adapter.SetAsString(u"\u00C4\u20AC");
  EXPECT_EQ(owner.bytes, std::string("\xC4\x80\0\0", 4));
  try {
    owner.adapter.SetAsString(u"\u4E2D");
    FAIL() << "a character outside code page 1252 was stored";
  } catch (const ConvertError& e) {
    EXPECT_NE(e.Message().find(u"parameter ADDRESS"), std::u16string::npos) << e.what();
    EXPECT_NE(e.Message().find(u"U+4E2D"), std::u16string::npos) << e.what();
  }
  EXPECT_EQ(owner.bytes, std::string("\xC4\x80\0\0", 4));
}

TEST(CharWidth, TheStringBuilderHoldsTheLibrarysCharacters) {
  TKavrelStringBuilderQM builder;
  builder.Append(u"12,5");
  EXPECT_EQ(builder.Length(), 4 * KAVREL_SAP_UC_SIZE);
  EXPECT_EQ(builder.ToString(), u"12,5");
}

}  // namespace
}  // namespace kavrel
