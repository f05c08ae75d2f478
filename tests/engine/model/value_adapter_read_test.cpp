// Reading raw RFC values through the value adapter: one table of type x raw
// bytes x accessor, plus the cases a table cannot show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

// The accessor a read row goes through, one value for each adapter getter that the read table
// uses.
enum class Get { IsNull, Variant, String, Bytes, Integer, Byte, Word, Number, Double };

// Wraps each getter's result in a Variant so that every row is checked with one Kind and one ==
// test. AsByte and AsWord are widened to int32, so rows for them want int32: "int1 as byte" reads
// C8 as -56. The return after the switch is reached only for a value outside the enum, and it
// gives an empty Variant.
Variant Read(const TKavrelValueAdapterQM& a, Get get) {
  switch (get) {
    case Get::IsNull: return Variant(a.IsNull());
    case Get::Variant: return a.AsVariant();
    case Get::String: return Variant(a.AsString());
    case Get::Bytes: return Variant::FromBytes(a.AsBytes());
    case Get::Integer: return Variant(a.AsInteger());
    case Get::Byte: return Variant(std::int32_t{a.AsByte()});
    case Get::Word: return Variant(std::int32_t{a.AsWord()});
    case Get::Number: return Variant(a.AsNumber());
    case Get::Double: return Variant(a.AsDouble());
  }
  return {};
}

// One case of the read table. The owner's slot gets exactly raw.size() bytes. The last three
// fields default to flat values, little-endian integers and IEEE floats, so only rows that test
// another form set them.
struct ReadRow {
  const char* name;
  TKavrelDataTypeQM type;
  std::string raw;
  Get get;
  Variant want;                // unless converting fails
  bool convertError = false;   // ConvertError expected
  // The value format must follow want and convertError in aggregate order, so a row that sets it
  // must also spell out convertError.
  TKavrelValueFormatQM valueFormat = vtFlatQM;
  TKavrelIntTypeQM intType = itLittleEndian;
  TKavrelFloatTypeQM floatType = ftIEEE;
};

// Day numbers as literals: these tables are built before other units' statics.
const double kLeapDay = 45351.0;  // 2024-02-29
// 23*3600 + 59*60 + 59 = 86399 seconds, so this is 86399/86400 of a day. The "time last second"
// row compares it exactly, so the adapter must produce the same double.
const double kLastSecond = (23 * 3600 + 59 * 60 + 59) / 86400.0;

const ReadRow kReadRows[] = {
    // C: trailing blanks go, leading ones stay; blank is null.
    {"char trimmed", dtCharQM, Chars(u"ABC  "), Get::String, Variant(u"ABC")},
    {"char leading blanks", dtCharQM, Chars(u"  AB "), Get::String, Variant(u"  AB")},
    {"char blank is null", dtCharQM, Chars(u"    "), Get::IsNull, Variant(true)},
    {"char blank string", dtCharQM, Chars(u"    "), Get::String, Variant(u"")},
    {"char zero-filled is null", dtCharQM, std::string(8, '\0'), Get::IsNull, Variant(true)},
    // Padding is dropped in runs of several characters, then one by one.
    {"char long padding", dtCharQM, Chars(u"Customer name                           "), Get::String,
     Variant(u"Customer name")},
    {"char padding ends inside a run", dtCharQM, Chars(u"ABCDEFG H       "), Get::String,
     Variant(u"ABCDEFG H")},
    {"char long blank", dtCharQM, Chars(u"                 "), Get::String, Variant(u"")},
    {"char code page letters", dtCharQM, Chars(u"\u20ACuro \u00E4\u00DF        "), Get::String,
     Variant(u"\u20ACuro \u00E4\u00DF")},
    // D and T.
    {"date leap day", dtDateQM, Chars(u"20240229"), Get::Double, Variant(kLeapDay)},
    {"date zeros null", dtDateQM, Chars(u"00000000"), Get::IsNull, Variant(true)},
    {"date nul null", dtDateQM, std::string(16, '\0'), Get::IsNull, Variant(true)},
    {"date blank null", dtDateQM, Chars(u"        "), Get::IsNull, Variant(true)},
    {"date 30 February", dtDateQM, Chars(u"20230230"), Get::Double, {}, true},
    {"date not digits", dtDateQM, Chars(u"2023AB01"), Get::Double, {}, true},
    {"time zero null", dtTimeQM, Chars(u"000000"), Get::IsNull, Variant(true)},
    {"time last second", dtTimeQM, Chars(u"235959"), Get::Double, Variant(kLastSecond)},
    {"time 24 hours", dtTimeQM, Chars(u"240000"), Get::Double, {}, true},
    {"time zero-filled null", dtTimeQM, std::string(12, '\0'), Get::IsNull, Variant(true)},
    // X: trailing 0x00 bytes are padding, the fill SetAsBytes writes; 0x20
    // is data and stays, so that the bytes read are written back the same.
    {"bytes trimmed", dtByteQM, Hex("01 20 00 00"), Get::Bytes, Variant::FromBytes(Hex("01 20"))},
    {"bytes keep a trailing 0x20", dtByteQM, Hex("41 42 43 20"), Get::Bytes, Variant::FromBytes(Hex("41 42 43 20"))},
    {"bytes zero null", dtByteQM, Hex("00 00 00"), Get::IsNull, Variant(true)},
    // N: digits as they stand, not null when zero.
    {"num text", dtNumQM, Chars(u"00042"), Get::Variant, Variant(u"00042")},
    {"num integer", dtNumQM, Chars(u"00042"), Get::Integer, Variant(std::int32_t{42})},
    {"num number", dtNumQM, Chars(u"00042"), Get::Number, Variant(std::uint64_t{42})},
    {"num integer trailing blanks", dtNumQM, Chars(u"42   "), Get::Integer, Variant(std::int32_t{42})},
    {"num blank integer", dtNumQM, Chars(u"     "), Get::Integer, Variant(std::int32_t{0})},
    {"num ten digits integer", dtNumQM, Chars(u"1234567890"), Get::Integer,
     Variant(std::int32_t{1234567890})},
    {"num inner blank integer", dtNumQM, Chars(u"4 2  "), Get::Integer, {}, true},
    {"num zeros not null", dtNumQM, Chars(u"00000"), Get::IsNull, Variant(false)},
    {"num blank number", dtNumQM, Chars(u"     "), Get::Number, {}, true},
    // F, I, s, b in machine form and byte order.
    {"float zero null", dtFloatQM, Hex("00 00 00 00 00 00 00 00"), Get::IsNull, Variant(true)},
    {"float negative zero null", dtFloatQM, Hex("00 00 00 00 00 00 00 80"), Get::IsNull,
     Variant(true)},
    {"float zero double", dtFloatQM, Hex("00 00 00 00 00 00 00 00"), Get::Double, Variant(0.0)},
    {"float ibm370", dtFloatQM, Hex("40 09 21 FB 54 44 2D 18"), Get::Double,
     Variant(3.141592653589793), false, vtFlatQM, itLittleEndian, ftIBM370},
    {"int little endian", dtIntQM, Hex("00 00 01 00"), Get::Variant, Variant(std::int32_t{65536})},
    {"int big endian", dtIntQM, Hex("00 00 01 00"), Get::Variant, Variant(std::int32_t{256}),
     false, vtFlatQM, itBigEndian},
    {"int zero null", dtIntQM, Hex("00 00 00 00"), Get::IsNull, Variant(true)},
    {"int2 big endian", dtInt2QM, Hex("01 00"), Get::Variant, Variant(std::int16_t{256}), false,
     vtFlatQM, itBigEndian},
    {"int2 negative", dtInt2QM, Hex("FE FF"), Get::Integer, Variant(std::int32_t{-2})},
    {"int1 unsigned", dtInt1QM, Hex("C8"), Get::Variant, Variant(std::uint8_t{200})},
    {"int1 as byte", dtInt1QM, Hex("C8"), Get::Byte, Variant(std::int32_t{-56})},
    {"int as word low bits", dtIntQM, Hex("01 00 01 00"), Get::Word, Variant(std::int32_t{1})},
    // Rows read in text form.
    {"text int", dtIntQM, Chars(u"42  "), Get::Variant, Variant(std::int32_t{42}), false, vtTextQM},
    {"text int zero null", dtIntQM, Chars(u"0   "), Get::IsNull, Variant(true), false, vtTextQM},
    {"text int blank machine", dtIntQM, Chars(u"    "), Get::Integer,
     Variant(std::int32_t{KAVREL_SAP_UC_SIZE == 2 ? 0x00200020 : 0x20202020}), false, vtTextQM},
    // AsInteger of a text I value: blanks around it, a sign in front or behind.
    {"text int integer leading blanks", dtIntQM, Chars(u"    -42"), Get::Integer, Variant(std::int32_t{-42}),
     false, vtTextQM},
    {"text int integer trailing minus", dtIntQM, Chars(u"   42-  "), Get::Integer,
     Variant(std::int32_t{-42}), false, vtTextQM},
    {"text int integer nine digits", dtIntQM, Chars(u" 999999999"), Get::Integer,
     Variant(std::int32_t{999999999}), false, vtTextQM},
    {"text int integer lowest", dtIntQM, Chars(u"-2147483648"), Get::Integer,
     Variant(std::int32_t{-2147483647 - 1}), false, vtTextQM},
    {"text int integer too large", dtIntQM, Chars(u" 2147483648"), Get::Integer, {}, true, vtTextQM},
    {"text int integer inner blank", dtIntQM, Chars(u"  4 2"), Get::Integer, {}, true, vtTextQM},
    {"text int integer two signs", dtIntQM, Chars(u"  -4-"), Get::Integer, {}, true, vtTextQM},
    {"text int integer overflow mark", dtIntQM, Chars(u"*1234"), Get::Integer, {}, true, vtTextQM},
    {"text int2 trailing minus", dtInt2QM, Chars(u"  7-"), Get::Variant, Variant(std::int32_t{-7}),
     false, vtTextQM},
    {"text float", dtFloatQM, Chars(u"1.5 "), Get::Double, Variant(1.5), false, vtTextQM},
    {"text float zero null", dtFloatQM, Chars(u"0.0 "), Get::IsNull, Variant(true), false, vtTextQM},
    {"text float exponent zero null", dtFloatQM, Chars(u"0.0E+00"), Get::IsNull, Variant(true),
     false, vtTextQM},
    // Structures: every byte, null only when blank or zero-filled.
    {"struct keeps trailing 0x20", dtStructureQM, Hex("41 00 42 00 07 20"), Get::Bytes,
     Variant::FromBytes(Hex("41 00 42 00 07 20"))},
    {"struct blank null", dtStructureQM, Hex("20 20 20 20"), Get::IsNull, Variant(true)},
    {"struct zero null", dtStructureQM, Hex("00 00 00 00"), Get::IsNull, Variant(true)},
    {"struct blank chars null", dtStructureQM, Chars(u"    "), Get::IsNull, Variant(true)},
    // STRING and XMLDATA: UTF-8, inside a record up to the first zero byte.
    {"string utf8", dtStringQM, "Gr\xC3\xBC\xC3\x9F" "e" + std::string(10, '\0'), Get::String,
     Variant(u"Grüße")},
    {"string fills its slot", dtStringQM, "ABCDEFGH", Get::String, Variant(u"ABCDEFGH")},
    {"string trailing blanks", dtStringQM, "AB  ", Get::String, Variant(u"AB  "), false,
     vtDeepQM},
    {"string empty null", dtStringQM, "", Get::IsNull, Variant(true), false, vtDeepQM},
    {"string zero slot null", dtStringQM, std::string(8, '\0'), Get::IsNull, Variant(true)},
    {"xmldata utf8", dtXMLDataQM, "<a>\xE2\x82\xAC</a>", Get::String, Variant(u"<a>€</a>"), false,
     vtDeepQM},
    {"xstring bytes", dtXStringQM, Hex("00 01 20"), Get::Bytes,
     Variant::FromBytes(Hex("00 01 20")), false, vtDeepQM},
    {"xstring empty null", dtXStringQM, "", Get::IsNull, Variant(true), false, vtDeepQM},
};

// LibraryTest supplies the library set-up, and WithParamInterface hands each ReadRow to the test
// as GetParam().
class ReadMatrix : public LibraryTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(ReadMatrix, ReadsRawValue) {
  const ReadRow& row = GetParam();
  FakeOwner owner;
  // The slot size is taken from the raw bytes, so Hex("00 00 01 00") defines a 4-byte int. Define
  // also sets owner.code to the handle of the row's type.
  owner.Define(row.type, static_cast<std::uint32_t>(row.raw.size()), row.valueFormat);
  // The adapter fetches this format object through its OnGetDataFormat callback when it reads, so
  // setting it here changes what the next getter sees.
  owner.format.SetIntType(row.intType);
  owner.format.SetFloatType(row.floatType);
  // Hold also marks the value present, so OnGetData hands out the buffer instead of nullptr.
  owner.Hold(row.raw);
  // An error row only needs the throw, so it returns before anything compares want.
  if (row.convertError) {
    EXPECT_THROW(Read(owner.adapter, row.get), ConvertError);
    return;
  }
  const Variant got = Read(owner.adapter, row.get);
  // The Variant kind is part of each expectation: "int2 big endian" wants int16 256, while "text
  // int2 trailing minus" wants int32 -7.
  EXPECT_EQ(got.Kind(), row.want.Kind());
  // On failure the message shows the value read, as UTF-8 text.
  EXPECT_TRUE(got == row.want) << ToUtf8(got.ToText());
}

// gtest parameter names may hold only letters, digits and underscores, and duplicates fail at
// start-up; "char 30 February" becomes "char_30_February".
INSTANTIATE_TEST_SUITE_P(Types, ReadMatrix, ::testing::ValuesIn(kReadRows),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 0x7F.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

class ValueAdapterRead : public LibraryTest {};

// A default adapter has no callbacks at all, so every getter must fall back to null, empty or zero
// without reaching any owner.
TEST_F(ValueAdapterRead, WithoutOwnerValueEveryGetterIsEmpty) {
  TKavrelValueAdapterQM unwired;
  EXPECT_TRUE(unwired.IsNull());
  EXPECT_EQ(unwired.AsString(), u"");
  EXPECT_EQ(unwired.AsNumber(), 0u);
  EXPECT_EQ(unwired.AsBCD(), 0);

  FakeOwner owner;  // wired, but the owner has no buffer
  // Define without Hold leaves present false, so OnGetData hands out nullptr with a size of 0.
  owner.Define(dtIntQM, 4);
  EXPECT_TRUE(owner.adapter.IsNull());
  EXPECT_EQ(owner.adapter.AsInteger(), 0);
  EXPECT_EQ(owner.adapter.AsBytes(), "");
  EXPECT_EQ(owner.adapter.AsNumber(), 0u);
}

// Only the read callback is replaced, so the adapter gets a pointer one byte past the start of the
// buffer; that address is misaligned for char16_t whenever characters take two bytes.
TEST_F(ValueAdapterRead, CharTextAtAnOddAddressReadsTheSame) {
  // A row's bytes need not be aligned for the characters they hold.
  FakeOwner owner;
  // The size matches the 20-character text, and the trailing blanks are trimmed on read.
  owner.Define(dtCharQM, CharBytes(20));
  const std::string text = Chars(u"Odd place           ");
  std::string buffer = "x" + text;
  owner.adapter.SetOnGetData([&](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) {
    // Define set owner.code to the char handle, so only the data pointer differs from FakeOwner's
    // own callback.
    h = owner.code;
    p = buffer.data() + 1;
    n = static_cast<std::uint32_t>(text.size());
  });
  EXPECT_EQ(owner.adapter.AsString(), u"Odd place");
}

// The adapter is defined as an 8-byte char, but the owner reports the int handle and holds 4
// bytes. 2A 00 00 00 read little-endian gives 42, so the type used comes from the handle OnGetData
// returns.
TEST_F(ValueAdapterRead, TypeComesFromTheOwnersCodeNotTheAdapters) {
  FakeOwner owner;
  owner.Define(dtCharQM, 8);
  owner.Hold(Hex("2A 00 00 00"));
  owner.code = KavrelDataType2TypeHandle(dtIntQM);
  EXPECT_EQ(owner.adapter.AsInteger(), 42);
}

// DecimalSeparator switches the process number format to a comma and restores the invariant
// settings at the end of the test. The stored text "1.5 " with its point must still read as 1.5.
TEST_F(ValueAdapterRead, TextFloatReadsInAnyLocale) {
  DecimalSeparator comma(u',');
  FakeOwner owner;
  owner.Define(dtFloatQM, 8, vtTextQM);
  owner.Hold(Chars(u"1.5 "));
  EXPECT_EQ(owner.adapter.AsDouble(), 1.5);
  // Zero is null under a comma too, where "0.0" is normalised to "0,0".
  owner.Hold(Chars(u"0.0 "));
  EXPECT_TRUE(owner.adapter.IsNull());
}

}  // namespace
}  // namespace kavrel::test
