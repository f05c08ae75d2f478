// Writing host values through the value adapter: one table of target type
// x setter -> the bytes the owner receives or the message raised, then
// Erase, AssignValue and the structure cases.
#include <gtest/gtest.h>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

// The setter a write row goes through, one value for each adapter setter that the write table
// uses.
enum class Set {
  String, VarString, XMLString, Bytes, VarBytes, Struct, Integer, Word, Byte, Number, Double,
  Date, Time, Variant
};

// Converts the row's Variant to the setter's parameter type before the call. Word and Byte narrow
// by static_cast, so a value outside their range wraps before the adapter sees it; -56 goes to
// SetAsByte as the int8 -56.
void Write(TKavrelValueAdapterQM& a, Set set, const Variant& v) {
  switch (set) {
    case Set::String: a.SetAsString(v.ToText()); break;
    case Set::VarString: a.SetAsVarString(v.ToText()); break;
    case Set::XMLString: a.SetAsXMLString(v.ToText()); break;
    case Set::Bytes: a.SetAsBytes(v.ToBytes()); break;
    case Set::VarBytes: a.SetAsVarBytes(v.ToBytes()); break;
    case Set::Struct: a.SetAsStruct(v.ToBytes()); break;
    case Set::Integer: a.SetAsInteger(v.ToInt32()); break;
    case Set::Word: a.SetAsWord(static_cast<std::int16_t>(v.ToInt32())); break;
    case Set::Byte: a.SetAsByte(static_cast<std::int8_t>(v.ToInt32())); break;
    case Set::Number: a.SetAsNumber(v.ToUInt64()); break;
    case Set::Double: a.SetAsDouble(v.ToDouble()); break;
    case Set::Date: a.SetAsDate(v.ToDouble()); break;
    case Set::Time: a.SetAsTime(v.ToDouble()); break;
    case Set::Variant: a.SetAsVariant(v); break;
  }
}

// One case of the write table. A size of 0 leaves DataSize unset. want is compared only when
// message is null. A message of u"ConvertError" is a sentinel that asks for that exception type
// instead of a text.
struct WriteRow {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t size;
  Set set;
  Variant value;
  std::string want;             // bytes handed to the owner
  const char16_t* message = nullptr;  // or the message raised
  TKavrelValueFormatQM valueFormat = vtFlatQM;
  TKavrelIntTypeQM intType = itLittleEndian;
  TKavrelFloatTypeQM floatType = ftIEEE;
};

// 2026-03-05 14:30 as a literal: these tables are built before other units' statics.
const double kMarch5 = 46086.0 + 14.5 / 24;

// Each row hands one value to one setter of an owner defined with the row's type and size.
// Expected bytes use Chars and CharBytes, so the same rows hold for both character widths. A
// U+0000 in a value is built with an explicit length, since a plain literal would end at it.
const WriteRow kWriteRows[] = {
    // C: padded with blanks, limited by the size (or 65535 bytes without).
    // Sizes and the lengths in the messages count bytes of the library's
    // characters: two each, or one in the 8-bit-character build.
    {"char padded", dtCharQM, CharBytes(4), Set::String, Variant(u"AB"), Chars(u"AB  ")},
    {"char too long", dtCharQM, CharBytes(4), Set::String, Variant(u"ABCDE"), "",
     KAVREL_SAP_UC_SIZE == 2 ? u"Character string is too long. Value length = 10. Maximum allowed = 8."
                             : u"Character string is too long. Value length = 5. Maximum allowed = 4."},
    {"char unsized", dtCharQM, 0, Set::String, Variant(u"AB"), Chars(u"AB")},
    {"char unsized empty", dtCharQM, 0, Set::String, Variant(u""), "",
     u"Parameter DataSize is not set"},
    {"char unsized too long", dtCharQM, 0, Set::String, Variant(std::u16string(KAVREL_SAP_UC_SIZE == 2 ? 40000 : 70000, u'x')), "",
     KAVREL_SAP_UC_SIZE == 2 ? u"Character string is too long. Value length = 80000. Maximum allowed = 65535."
                             : u"Character string is too long. Value length = 70000. Maximum allowed = 65535."},
    {"char from bytes", dtCharQM, 4, Set::Bytes, Variant::FromBytes(Hex("41 00 42 00")),
     U16(u"AB")},
    {"char from integer", dtCharQM, CharBytes(4), Set::Integer, Variant(std::int32_t{-12}), Chars(u"-12 ")},
    {"char from number", dtCharQM, CharBytes(20), Set::Number, Variant(std::uint64_t{18446744073709551615u}),
     Chars(u"18446744073709551615")},
    // N: digits padded with zeros on the left.
    {"num padded", dtNumQM, CharBytes(5), Set::Number, Variant(std::uint64_t{42}), Chars(u"00042")},
    {"num too long", dtNumQM, CharBytes(5), Set::Number, Variant(std::uint64_t{123456}), "",
     u"ConvertError"},
    {"num negative integer", dtNumQM, CharBytes(5), Set::Integer, Variant(std::int32_t{-1}), "",
     u"ConvertError"},
    // Number text beyond the digits is refused as the number is from every
    // other setter (a ConvertError with the range); digits only, no sign;
    // leading zeros take no place.
    {"num text too long", dtNumQM, CharBytes(5), Set::String, Variant(u"123456"), "", u"ConvertError"},
    {"num text with a plus sign", dtNumQM, CharBytes(5), Set::String, Variant(u"+1"), "", u"ConvertError"},
    {"num text of minus zero", dtNumQM, CharBytes(5), Set::String, Variant(u"-0"), "", u"ConvertError"},
    {"num text with leading zeros", dtNumQM, CharBytes(4), Set::String, Variant(u"000017"), Chars(u"0017")},
    {"num text between blanks", dtNumQM, CharBytes(4), Set::String, Variant(u"\t 17 \n"), Chars(u"0017")},
    {"num bytes too large", dtNumQM, CharBytes(2), Set::Bytes, Variant::FromBytes(Hex("64 00 00 00 00 00 00 00")), "",
     u"ConvertError"},
    {"num from text", dtNumQM, CharBytes(4), Set::String, Variant(u"17"), Chars(u"0017")},
    {"num rounds half even", dtNumQM, CharBytes(2), Set::Double, Variant(2.5), Chars(u"02")},
    {"num from struct", dtNumQM, 4, Set::Struct, Variant::FromBytes("x"), "",
     u"Cannot convert value to type dtStructureQM."},
    // D and T: fixed characters, no size check.
    {"date", dtDateQM, CharBytes(8), Set::Date, Variant(kMarch5), Chars(u"20260305")},
    {"time", dtTimeQM, CharBytes(6), Set::Time, Variant(kMarch5), Chars(u"143000")},
    {"date from integer days", dtDateQM, CharBytes(8), Set::Integer, Variant(std::int32_t{2}),
     Chars(u"19000101")},
    {"date from struct", dtDateQM, CharBytes(8), Set::Struct, Variant::FromBytes("x"), "",
     u"Cannot convert value to type dtStructureQM."},
    // X and XSTRING.
    {"bytes from string units", dtByteQM, 6, Set::String, Variant(u"AB"),
     Chars(u"AB") + std::string(6 - CharBytes(2), '\0')},
    {"bytes from varstring utf8", dtByteQM, 6, Set::VarString, Variant(u"AB"),
     Hex("41 42 00 00 00 00")},
    {"bytes too long", dtByteQM, 2, Set::Bytes, Variant::FromBytes(Hex("01 02 03")), "",
     u"Byte string is too long. Value length = 3. Maximum allowed = 2."},
    {"bytes unsized empty", dtByteQM, 0, Set::Bytes, Variant::FromBytes(""), "",
     u"Parameter DataSize is not set"},
    {"bytes from integer", dtByteQM, 4, Set::Integer, Variant(std::int32_t{258}),
     Hex("02 01 00 00")},
    {"xstring parameter unpadded", dtXStringQM, 0, Set::String, Variant(u"AB"),
     Chars(u"AB"), nullptr, vtDeepQM},
    {"xstring field padded", dtXStringQM, 4, Set::VarBytes, Variant::FromBytes(Hex("01")),
     Hex("01 00 00 00")},
    // A slot with room for it holds the length first: zero bytes are part
    // of the value.
    {"xstring field counted", dtXStringQM, 8, Set::VarBytes, Variant::FromBytes(Hex("01 00")),
     Hex("02 00 00 00 01 00 00 00")},
    {"xstring field counted too long", dtXStringQM, 8, Set::VarBytes, Variant::FromBytes(Hex("01 02 03 04 05")), "",
     u"Byte string is too long. Value length = 5. Maximum allowed = 4."},
    // Machine numbers.
    {"int rounds down half even", dtIntQM, 4, Set::Double, Variant(2.5), Hex("02 00 00 00")},
    {"int rounds up half even", dtIntQM, 4, Set::Double, Variant(3.5), Hex("04 00 00 00")},
    {"int big endian", dtIntQM, 4, Set::Integer, Variant(std::int32_t{256}), Hex("00 00 01 00"),
     nullptr, vtFlatQM, itBigEndian},
    {"int2 big endian", dtInt2QM, 2, Set::Word, Variant(std::int32_t{258}), Hex("01 02"), nullptr,
     vtFlatQM, itBigEndian},
    {"int1 takes the signed byte's bits", dtInt1QM, 1, Set::Byte, Variant(std::int32_t{-56}), Hex("C8")},
    {"int4 takes the signed byte's value", dtIntQM, 4, Set::Byte, Variant(std::int32_t{-56}),
     Hex("C8 FF FF FF")},
    {"int4 from unsigned byte variant", dtIntQM, 4, Set::Variant, Variant(std::uint8_t{200}),
     Hex("C8 00 00 00")},
    {"int from text", dtIntQM, 4, Set::String, Variant(u"-2"), Hex("FE FF FF FF")},
    {"int from bad text", dtIntQM, 4, Set::String, Variant(u"x"), "", u"ConvertError"},
    {"float ibm370", dtFloatQM, 8, Set::Double, Variant(3.141592653589793),
     Hex("40 09 21 FB 54 44 2D 18"), nullptr, vtFlatQM, itLittleEndian, ftIBM370},
    {"float from number", dtFloatQM, 8, Set::Number, Variant(std::uint64_t{1} << 53),
     Hex("00 00 00 00 00 00 40 43")},
    // Structures, STRING, XMLDATA.
    {"struct padded", dtStructureQM, 4, Set::Struct, Variant::FromBytes(Hex("01 20")),
     Hex("01 20 00 00")},
    {"struct from integer", dtStructureQM, 4, Set::Integer, Variant(std::int32_t{1}), "",
     u"Cannot convert value to type dtIntQM."},
    {"struct from text ansi", dtStructureQM, 2, Set::String, Variant(u"€"), Hex("80 00")},
    {"string field padded", dtStringQM, 8, Set::VarString, Variant(u"Aé"),
     Hex("41 C3 A9 00 00 00 00 00")},
    {"string field too long", dtStringQM, 2, Set::VarString, Variant(u"ABC"), "",
     u"Character string is too long. Value length = 3. Maximum allowed = 2."},
    {"string parameter exact", dtStringQM, 0, Set::VarString, Variant(u"Aé"), Hex("41 C3 A9"),
     nullptr, vtDeepQM},
    // The library ends a STRING at U+0000 and has no UTF-8 for a lone
    // surrogate: refused on every setter rather than cut or replaced.
    {"string parameter with U+0000", dtStringQM, 0, Set::String, Variant(std::u16string(u"a\0b  ", 5)), "",
     u"ConvertError", vtDeepQM},
    {"string parameter with U+0000 as a variant", dtStringQM, 0, Set::Variant,
     Variant(std::u16string(u"a\0b", 3)), "", u"ConvertError", vtDeepQM},
    {"string parameter with a zero byte", dtStringQM, 0, Set::Bytes, Variant::FromBytes(Hex("61 00 62")), "",
     u"ConvertError", vtDeepQM},
    {"string parameter with a lone surrogate", dtStringQM, 0, Set::String, Variant(u"a\xD800z"), "",
     u"ConvertError", vtDeepQM},
    {"string parameter with a surrogate pair", dtStringQM, 0, Set::String, Variant(u"\xD83D\xDE00"),
     Hex("F0 9F 98 80"), nullptr, vtDeepQM},
    {"xmldata parameter with U+0000", dtXMLDataQM, 0, Set::XMLString, Variant(std::u16string(u"<a/>\0", 5)), "",
     u"ConvertError", vtDeepQM},
    {"xmldata parameter with a lone surrogate", dtXMLDataQM, 0, Set::XMLString, Variant(u"\xDFFF"), "",
     u"ConvertError", vtDeepQM},
    {"bytes from varstring with a lone surrogate", dtByteQM, 4, Set::VarString, Variant(u"\xD800"), "",
     u"ConvertError"},
    {"string from struct ansi", dtStringQM, 0, Set::Struct, Variant::FromBytes(Hex("80")),
     Hex("E2 82 AC"), nullptr, vtDeepQM},
    {"xmldata from double", dtXMLDataQM, 0, Set::Double, Variant(1.5), "1.5", nullptr, vtDeepQM},
    // Variants.
    {"variant bool", dtIntQM, 4, Set::Variant, Variant(true), Hex("01 00 00 00")},
    {"variant int64 wide to num", dtNumQM, CharBytes(12), Set::Variant, Variant(std::int64_t{5000000000}),
     Chars(u"005000000000")},
    {"variant int64 wide to float", dtFloatQM, 8, Set::Variant,
     Variant(std::int64_t{-5000000000}), Hex("00 00 00 20 5F A0 F2 C1")},
    {"variant int64 wide to char", dtCharQM, CharBytes(12), Set::Variant,
     Variant(std::int64_t{-5000000000}), Chars(u"-5000000000 ")},
    {"variant uint64 wide to num", dtNumQM, CharBytes(20), Set::Variant,
     Variant(std::uint64_t{10000000000000000000u}), Chars(u"10000000000000000000")},
    {"variant uint64 wide to bytes", dtByteQM, 8, Set::Variant,
     Variant(std::uint64_t{0x0102030405060708u}), Hex("08 07 06 05 04 03 02 01")},
    {"variant int64 small to int", dtIntQM, 4, Set::Variant, Variant(std::int64_t{-3}),
     Hex("FD FF FF FF")},
    {"variant bytes to bytes", dtByteQM, 4, Set::Variant, Variant::FromBytes(Hex("01 02")),
     Hex("01 02 00 00")},
    {"variant bytes to char", dtCharQM, CharBytes(2), Set::Variant, Variant::FromBytes("AB"), Chars(u"AB")},
    // Text into RAW by one rule: its character units, as SetAsString
    // writes them ("bytes from string units").
    {"variant text to bytes as units", dtByteQM, 6, Set::Variant, Variant(u"AB"),
     Chars(u"AB") + std::string(6 - CharBytes(2), '\0')},
    {"variant text to xstring as units", dtXStringQM, 0, Set::Variant, Variant(u"AB"), Chars(u"AB"), nullptr,
     vtDeepQM},
    {"variant uint8 to int1", dtInt1QM, 1, Set::Variant, Variant(std::uint8_t{200}), Hex("C8")},
    {"variant date", dtDateQM, CharBytes(8), Set::Variant, Variant::FromDateTime(kMarch5),
     Chars(u"20260305")},
};

// LibraryTest supplies the library set-up, and WithParamInterface hands each WriteRow to the test.
class WriteMatrix : public LibraryTest, public ::testing::WithParamInterface<WriteRow> {};

TEST_P(WriteMatrix, HandsRawValueToOwner) {
  const WriteRow& row = GetParam();
  FakeOwner owner;
  owner.Define(row.type, row.size, row.valueFormat);
  owner.format.SetIntType(row.intType);
  owner.format.SetFloatType(row.floatType);
  // The old bytes let both paths tell whether OnSetData ran: success must replace them, and
  // failure must leave them.
  owner.Hold("before");
  if (row.message == nullptr) {
    Write(owner.adapter, row.set, row.value);
    // Each setter must reach the owner through exactly one OnSetData call, with no extra write for
    // padding or type.
    EXPECT_EQ(owner.writes, 1);
    EXPECT_EQ(owner.bytes, row.want);
    EXPECT_EQ(owner.code, KavrelDataType2TypeHandle(row.type));
    return;
  }
  // Rows marked with the sentinel check only the exception type, whose message the table does not
  // fix.
  if (std::u16string_view(row.message) == u"ConvertError") {
    EXPECT_THROW(Write(owner.adapter, row.set, row.value), ConvertError);
  } else {
    // The message is compared, so the throw is caught here. An exception that is not an
    // EKavrelExceptionQM propagates and fails the test on its own.
    try {
      Write(owner.adapter, row.set, row.value);
      ADD_FAILURE() << "no exception";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
  EXPECT_EQ(owner.writes, 0);  // a failing write leaves the owner's value
  EXPECT_EQ(owner.bytes, "before");
}

// Same name rule as the read table: each character that is not a letter or digit becomes '_'.
INSTANTIATE_TEST_SUITE_P(Types, WriteMatrix, ::testing::ValuesIn(kWriteRows),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// These four fixtures add nothing to LibraryTest and only give the tests below their suite names.
class ValueAdapterAssign : public LibraryTest {};
class ValueAdapterLifetime : public LibraryTest {};
class ValueAdapterStructure : public LibraryTest {};
class ValueAdapterWrite : public LibraryTest {};

// Without Define the owner keeps its initial code. Each setter then writes its own natural type:
// SetAsInteger gives the int handle with 4 little-endian bytes, and SetAsVarString gives the
// STRING handle with "ab" unpadded.
TEST_F(ValueAdapterWrite, UntypedAdapterWritesTheSettersNaturalType) {
  FakeOwner owner;
  owner.adapter.SetAsInteger(7);
  EXPECT_EQ(owner.code, KavrelDataType2TypeHandle(dtIntQM));
  EXPECT_EQ(owner.bytes, Hex("07 00 00 00"));
  owner.adapter.SetAsVarString(u"ab");
  EXPECT_EQ(owner.code, KavrelDataType2TypeHandle(dtStringQM));
  EXPECT_EQ(owner.bytes, "ab");
}

TEST_F(ValueAdapterWrite, ReadOnlyRefusesEveryWrite) {
  FakeOwner owner;
  owner.Define(dtCharQM, 4);
  owner.adapter.SetReadOnly(true);
  // Wrapping each call in a std::function lets one try/catch loop check them all.
  for (const auto& write : std::initializer_list<std::function<void()>>{
           [&] { owner.adapter.SetAsString(u"A"); }, [&] { owner.adapter.Erase(); },
           [&] { owner.adapter.SetAsVariant(Variant(u"A")); },
           [&] { owner.adapter.AssignValue(nullptr); }}) {
    try {
      write();
      ADD_FAILURE() << "no exception";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message(), u"Object is read only.");
    }
  }
  // No refused call may reach the owner.
  EXPECT_EQ(owner.writes, 0);
}

// A structure's handle is set on the adapter instead of being derived from dtStructureQM, and that
// value is what the owner receives. This is why EraseMatrix skips the code check for structure
// rows.
TEST_F(ValueAdapterWrite, StructureHandleGoesToTheOwner) {
  FakeOwner owner;
  owner.Define(dtStructureQM, 2);
  owner.adapter.SetTypeHandle(0x1234);
  owner.adapter.SetAsStruct(Hex("01 02"));
  EXPECT_EQ(owner.code, 0x1234u);
}

// want is nullopt when Erase must leave the owner without a value (present false). wantCodeOf
// names the type whose handle the owner should hold; untyped rows expect the char handle.
struct EraseRow {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t size;
  bool nilBuffAsNull;
  std::optional<std::string> want;  // nullopt: the owner has no value
  TKavrelDataTypeQM wantCodeOf;
};

// Parameters (nilBuffAsNull true) are erased to no value, except a structure, which still gets
// zero bytes. Fields get initial content: blanks for C, zero digits for D, T and N, and zero bytes
// for the rest.
const EraseRow kEraseRows[] = {
    {"parameter untyped", dtNullQM, 0, true, std::nullopt, dtCharQM},
    {"parameter char", dtCharQM, 8, true, std::nullopt, dtCharQM},
    {"parameter int", dtIntQM, 4, true, std::nullopt, dtIntQM},
    {"field untyped", dtNullQM, 0, false, std::nullopt, dtCharQM},
    {"field char", dtCharQM, CharBytes(2), false, Chars(u"  "), dtCharQM},
    {"field date", dtDateQM, CharBytes(8), false, Chars(u"00000000"), dtDateQM},
    {"field time", dtTimeQM, CharBytes(6), false, Chars(u"000000"), dtTimeQM},
    {"field num", dtNumQM, CharBytes(3), false, Chars(u"000"), dtNumQM},
    {"field bytes", dtByteQM, 3, false, Hex("00 00 00"), dtByteQM},
    {"field float", dtFloatQM, 8, false, std::string(8, '\0'), dtFloatQM},
    {"field int2", dtInt2QM, 2, false, std::string(2, '\0'), dtInt2QM},
    {"field string", dtStringQM, 4, false, std::string(4, '\0'), dtStringQM},
    {"field structure", dtStructureQM, 10, false, std::string(10, '\0'), dtStructureQM},
    {"parameter structure", dtStructureQM, 3, true, std::string(3, '\0'), dtStructureQM},
};

class EraseMatrix : public LibraryTest, public ::testing::WithParamInterface<EraseRow> {};

// The owner first holds "before", so each row shows that Erase wrote exactly once and what it
// wrote.
TEST_P(EraseMatrix, WritesInitialValue) {
  const EraseRow& row = GetParam();
  FakeOwner owner;
  owner.Define(row.type, row.size);
  // This flag decides whether Erase hands nullptr (no value) or initial bytes, as the table's
  // parameter and field rows show.
  owner.adapter.SetNilBuffAsNULL(row.nilBuffAsNull);
  owner.Hold("before");
  owner.adapter.Erase();
  EXPECT_EQ(owner.writes, 1);
  if (row.want) {
    EXPECT_TRUE(owner.present);
    EXPECT_EQ(owner.bytes, *row.want);
  } else {
    EXPECT_FALSE(owner.present);
  }
  // A structure's handle comes from SetTypeHandle, not from its data type, so it is not compared.
  if (row.type != dtStructureQM) {
    EXPECT_EQ(owner.code, KavrelDataType2TypeHandle(row.wantCodeOf));
  }
  // After Erase the adapter must read as null, except for N: zero digits are not null, as the "num
  // zeros not null" read row shows.
  EXPECT_TRUE(owner.adapter.IsNull() || row.type == dtNumQM);
}

INSTANTIATE_TEST_SUITE_P(Types, EraseMatrix, ::testing::ValuesIn(kEraseRows),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// One component of a structure: a slice of the structure owner's bytes.
struct Component {
  // The component's adapter reads offset..offset+size of the structure owner's bytes. It has no
  // OnSetData, so it only reads. It holds the owner by reference, so it must not outlive it. The
  // pointer is computed on each read, so it follows the bytes that Erase put in place.
  Component(FakeOwner& s, TKavrelDataTypeQM type, std::uint32_t offset, std::uint32_t size) {
    adapter.SetDataType(type);
    adapter.SetDataSize(size);
    adapter.SetValueFormat(vtFlatQM);
    adapter.SetOnGetData([&s, type, offset, size](RFC_TYPEHANDLE& h, const void*& p,
                                                  std::uint32_t& n) {
      // The handle comes from the component's own type, not from the structure owner's code.
      h = KavrelDataType2TypeHandle(type);
      p = s.bytes.data() + offset;
      n = size;
    });
    // Components share the structure owner's format, so its int and float settings apply to them
    // too.
    adapter.SetOnGetDataFormat([&s](TKavrelDataFormatQM*& f) { f = &s.format; });
  }
  TKavrelValueAdapterQM adapter;
};

// The seven slices cover offsets 0 to 59 with no gap (8+4+12+16+3+8+8 = 59). The 'x' fill proves
// that Erase rewrote the whole buffer.
TEST_F(ValueAdapterStructure, ErasedComponentsReadAsInitialValues) {
  FakeOwner owner;
  owner.Define(dtStructureQM, 59);
  owner.Hold(std::string(59, 'x'));
  Component c(owner, dtCharQM, 0, 8), i(owner, dtIntQM, 8, 4), t(owner, dtTimeQM, 12, 12),
      d(owner, dtDateQM, 24, 16), p(owner, dtBCDQM, 40, 3), n(owner, dtNumQM, 43, 8),
      f(owner, dtFloatQM, 51, 8);
  owner.adapter.Erase();
  // This is an ASSERT because the components read at fixed offsets; a shorter buffer after Erase
  // would make them read past its end.
  ASSERT_EQ(owner.bytes.size(), 59u);
  EXPECT_TRUE(owner.adapter.IsNull());
  // n is left out because N zero digits do not read as null.
  for (auto* comp : {&c, &i, &t, &d, &p, &f}) {
    EXPECT_TRUE(comp->adapter.IsNull());
  }
  EXPECT_EQ(c.adapter.AsString(), u"");
  EXPECT_EQ(i.adapter.AsInteger(), 0);  // never 538976288
  // U+2020 is the unit two 0x20 bytes form when read as one UTF-16 character, so its absence shows
  // the N slice was not filled with blank bytes.
  EXPECT_EQ(n.adapter.AsString().find(u'\u2020'), std::u16string::npos);
}

// The trailing 0x20 is data for a structure. Both the AsStruct/SetAsStruct path and the Variant
// path must write back the same 6 bytes.
TEST_F(ValueAdapterStructure, TrailingBlankByteSurvivesRoundTrip) {
  FakeOwner owner;
  owner.Define(dtStructureQM, 6);
  const std::string raw = Hex("41 00 42 00 07 20");
  owner.Hold(raw);
  const std::string read = owner.adapter.AsStruct();
  owner.adapter.SetAsStruct(read);
  EXPECT_EQ(owner.bytes, raw);
  owner.adapter.SetAsVariant(owner.adapter.AsVariant());
  EXPECT_EQ(owner.bytes, raw);
}

// AssignValue reads the source through its own type's accessor. The int1 C8 is taken as the signed
// byte -56, so the 4-byte target gets C8 FF FF FF. A date source gives its text in the current
// format settings.
TEST_F(ValueAdapterAssign, CopiesThroughTheSourceTypesAccessors) {
  FakeOwner source, target;
  source.Define(dtInt1QM, 1);
  source.Hold(Hex("C8"));
  target.Define(dtIntQM, 4);
  target.adapter.AssignValue(&source.adapter);
  EXPECT_EQ(target.bytes, Hex("C8 FF FF FF"));  // through AsByte: -56

  // Define rewrites the type, size and code of the same owner, so the source adapter can be reused
  // as a date.
  source.Define(dtDateQM, CharBytes(8));
  source.Hold(Chars(u"20240229"));
  target.Define(dtCharQM, 40);
  target.adapter.AssignValue(&source.adapter);
  EXPECT_EQ(target.adapter.AsString(), DateToText(EncodeDateTime(2024, 2, 29),
                                                  *CurrentFormatSettings()));
}

// A blank char source is null, so the target is erased by its own type: a date field becomes zero
// digits, whatever the source type.
TEST_F(ValueAdapterAssign, NullSourceErasesEvenAcrossTypes) {
  FakeOwner source, target;
  source.Define(dtCharQM, CharBytes(2));
  source.Hold(Chars(u"  "));
  target.Define(dtDateQM, CharBytes(8));
  target.Hold(Chars(u"20240229"));
  target.adapter.AssignValue(&source.adapter);
  EXPECT_EQ(target.bytes, Chars(u"00000000"));
}

// Both a null source and a source without callbacks must leave the target untouched, with no call
// to OnSetData.
TEST_F(ValueAdapterAssign, NothingWithoutSourceOrCallbacks) {
  FakeOwner target;
  target.Define(dtCharQM, 4);
  target.adapter.AssignValue(nullptr);
  TKavrelValueAdapterQM unwired;
  target.adapter.AssignValue(&unwired);
  EXPECT_EQ(target.writes, 0);
}

// Destroying a wired adapter drops the owner's value through OnSetData, so present ends false.
// code ends as 14, the value FakeOwner starts with.
TEST_F(ValueAdapterLifetime, DestructionDropsOwnersValue) {
  FakeOwner owner;
  owner.Hold("x");
  {
    // The inner scope ends the adapter's life before the checks, while the owner still exists.
    TKavrelValueAdapterQM a;
    owner.Wire(a);
  }
  EXPECT_FALSE(owner.present);
  EXPECT_EQ(owner.code, 14u);
}

}  // namespace
}  // namespace kavrel::test
