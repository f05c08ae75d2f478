// What the wrappers write into the trace file (time and thread left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/text.h"
#include "wrappers_support.h"

namespace kavrel {
namespace {

using test::CharBytes;
using test::ScopedValue;
using test::TraceCapture;
using Calls = TKavrelLibraryCallsQM;
using Lines = std::vector<std::u16string>;

// The lines from the first one equal to `first` on, `count` of them.
Lines Slice(const Lines& lines, const std::u16string& first, std::size_t count) {
  // Linear search for the first line equal to first. The slice stops at the end of lines, so a
  // short tail yields fewer than count lines and the comparison with the full expected list fails.
  // It returns an empty list when first never appears.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == first) return Lines(lines.begin() + i, lines.begin() + std::min(lines.size(), i + count));
  return {};
}

// Joins the captured lines as UTF-8, one per line, so a failed comparison prints the whole trace.
std::string Dump(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += ToUtf8(l) + "\n";
  return out;
}

// "  value[<leng>]: <text>", the value line of a parameter dump.
std::u16string Value(std::uint32_t leng, const std::u16string& text) {
  // Value(6, u"\"ab\"") gives "  value[6]: \"ab\"". The number in brackets is the byte length
  // passed in, not the text's length.
  return u"  value[" + IntToStr(leng) + u"]: " + text;
}

// One parameter of every kind the dump knows; character values in the
// library's characters of the build, their lengths in its bytes.
struct ParamFixture {
  // Mixes an ASCII letter, a Latin-1 letter and the euro sign, so the dump must show characters
  // converted from the library's own character set.
  KavrelApiString chars = test::Lib(u"a\u00E4\u20AC");
  KavrelApiString date = test::Lib(u"20261214");
  KavrelApiString bcd = test::Lib(u"12");
  KavrelApiString time = test::Lib(u"235959");
  // 0x80 and 0x9F: the bytes that code page 1252 and the byte codes read
  // differently.
  unsigned char bytes[6] = {0x41, 0x42, 0xE4, 0x80, 0x9F, 0x43};
  KavrelApiString num = test::Lib(u"0042");
  double flt = 1e20;
  std::int32_t i4 = -7;
  std::int16_t i2 = -300;
  std::int8_t i1 = -1;
  char structure[3] = {'X', 'Y', ' '};
  char utf8[7] = "h\xC3\xA9llo";
  // The parameter's addr points at this cell, and the cell holds the pointer to the text.
  RFC_STRING stringCell = utf8;
  // A null cell is dumped as "value[0]: NULL" whatever its length, as V shows with length 5. Z
  // shows the same result for a null addr.
  RFC_STRING emptyCell = nullptr;
  unsigned char xbytes[3] = {0x01, 0xAB, 0xFF};
  // Length 3 and a pointer to three bytes, which the dump shows as the hex text "01ABFF".
  RFC_XSTRING xstring{3, xbytes};
  char itab[3] = {'x', 'y', 'z'};
  std::int32_t imported = 0;

  std::vector<RFC_PARAMETER> exporting;
  RFC_PARAMETER importing[2]{};

  // Builds one parameter. The name is converted to library text, and its length is counted in
  // characters up to the first zero.
  static RFC_PARAMETER P(const char16_t* name, RFC_TYPEHANDLE type, std::uint32_t leng, void* addr) {
    SAP_UC* libName = test::LibraryText(name);
    return RFC_PARAMETER{libName, std::uint32_t(std::char_traits<SAP_UC>::length(libName)), type,
                         leng, addr};
  }

  // The order here matches exportDump. The zeroed parameter at the end closes the list, and the
  // dump stops before it, after C0. Type 40 is shown as RFCTYPE_STRUCTURE[$00000028]. RFCTYPE_ITAB
  // is shown as unknown, with its three bytes unquoted. C0 has length 0, so it is dumped as NULL
  // even though its addr is set.
  ParamFixture() {
    exporting = {
        P(u"C", RFCTYPE_CHAR, CharBytes(3), chars.data()),
        P(u"D", RFCTYPE_DATE, CharBytes(8), date.data()),
        P(u"P", RFCTYPE_BCD, CharBytes(2), bcd.data()),
        P(u"T", RFCTYPE_TIME, CharBytes(6), time.data()),
        P(u"X", RFCTYPE_BYTE, 6, bytes),
        P(u"N", RFCTYPE_NUM, CharBytes(4), num.data()),
        P(u"F", RFCTYPE_FLOAT, 8, &flt),       P(u"I", RFCTYPE_INT, 4, &i4),
        P(u"S", RFCTYPE_INT2, 2, &i2),         P(u"B", RFCTYPE_INT1, 1, &i1),
        P(u"U", 40, 3, structure),             P(u"G", RFCTYPE_STRING, 99, &stringCell),
        P(u"V", RFCTYPE_XMLDATA, 5, &emptyCell), P(u"Z", RFCTYPE_STRING, 5, nullptr),
        P(u"Y", RFCTYPE_XSTRING, 3, &xstring), P(u"H", RFCTYPE_ITAB, 3, itab),
        P(u"C0", RFCTYPE_CHAR, 0, chars.data()),
        RFC_PARAMETER{},
    };
    // importing has two entries. The second stays zeroed from its {} initializer and ends the
    // import list after OUT.
    importing[0] = P(u"OUT", RFCTYPE_INT, 4, &imported);
  }
};

// Created once, before any test runs, so every fake call hands back the same name through
// exception.
SAP_UC* const g_traceNotFound = test::LibraryText(u"NOT_FOUND");
// Writes 99 into the first import and reports RFC_EXCEPTION with the name NOT_FOUND. The dump
// after the call therefore shows 99, and the wrapper then raises a custom exception.
RFC_RC FakeCallReceive(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_PARAMETER* importing,
                       RFC_TABLE*, rfc_char_t** exception) {
  *static_cast<std::int32_t*>(importing[0].addr) = 99;
  *exception = g_traceNotFound;
  return RFC_EXCEPTION;
}

TEST(TraceText, CallReceiveDumpsEveryParameterKindBeforeAndAfter) {
  ParamFixture f;
  const Lines exportDump = {
      u"export",
      u"*****", u"  Name: C", u"  type: RFCTYPE_CHAR", Value(CharBytes(3), u"\"a\u00E4\u20AC\""),
      u"*****", u"  Name: D", u"  type: RFCTYPE_DATE", Value(CharBytes(8), u"\"20261214\""),
      u"*****", u"  Name: P", u"  type: RFCTYPE_BCD", Value(CharBytes(2), u"\"12\""),
      u"*****", u"  Name: T", u"  type: RFCTYPE_TIME", Value(CharBytes(6), u"\"235959\""),
      u"*****", u"  Name: X", u"  type: RFCTYPE_BYTE",
      Value(6, u"\"" + test::ByteChars("AB\xE4\x80\x9F" "C") + u"\""),
      u"*****", u"  Name: N", u"  type: RFCTYPE_NUM", Value(CharBytes(4), u"\"0042\""),
      u"*****", u"  Name: F", u"  type: RFCTYPE_FLOAT", u"  value[8]: 1E20",
      u"*****", u"  Name: I", u"  type: RFCTYPE_INT", u"  value[4]: -7",
      u"*****", u"  Name: S", u"  type: RFCTYPE_INT2", u"  value[2]: -300",
      u"*****", u"  Name: B", u"  type: RFCTYPE_INT1", u"  value[1]: -1",
      u"*****", u"  Name: U", u"  type: RFCTYPE_STRUCTURE[$00000028]", u"  value[3]: \"XY \"",
      u"*****", u"  Name: G", u"  type: RFCTYPE_STRING", u"  value[6]: \"h\u00E9llo\"",
      u"*****", u"  Name: V", u"  type: RFCTYPE_XMLDATA", u"  value[0]: NULL",
      u"*****", u"  Name: Z", u"  type: RFCTYPE_STRING", u"  value[0]: NULL",
      u"*****", u"  Name: Y", u"  type: RFCTYPE_XSTRING", u"  value[3]: \"01ABFF\"",
      u"*****", u"  Name: H", u"  type: *** unknown[ 5] ***", u"  value[3]: xyz",
      u"*****", u"  Name: C0", u"  type: RFCTYPE_CHAR", u"  value[0]: NULL",
  };
  // Builds the import section of one dump. Only the value line differs between the dumps before
  // and after the call.
  auto importDump = [](const char16_t* value) {
    return Lines{u"import", u"*****", u"  Name: OUT", u"  type: RFCTYPE_INT", value};
  };

  // Handle 42 is traced as eight hex digits, $0000002A.
  Lines expected = {u"RfcCallReceive(Handle=$0000002A, function='Z_ALL_TYPES')"};
  // Pass 0 is the dump before the call, with OUT still 0. Pass 1 is the dump after it, with the 99
  // written by the fake. Both passes repeat the full export list.
  for (int pass = 0; pass < 2; ++pass) {
    expected.insert(expected.end(), exportDump.begin(), exportDump.end());
    const Lines import = importDump(pass == 0 ? u"  value[4]: 0" : u"  value[4]: 99");
    expected.insert(expected.end(), import.begin(), import.end());
  }
  // RFC_EXCEPTION is traced as its number, 2, followed by the name returned through exception.
  expected.push_back(u"         -> 2, exception='NOT_FOUND'");

  TraceCapture capture;
  {
    // The inner block ends the fake's scope before the captured lines are read.
    ScopedValue<TKavrelCallReceiveQM> fake(kavrel::RfcCallReceive, &FakeCallReceive);
    EXPECT_THROW(Calls::RfcCallReceive(42, test::Lib(u"Z_ALL_TYPES").c_str(), f.exporting.data(),
                                       f.importing, nullptr),
                 EKavrelCustomExceptionQM);
  }
  const Lines lines = capture.Lines();
  // Slicing from the header line makes the comparison ignore whatever was traced before the call.
  const Lines got = Slice(lines, expected[0], expected.size());
  EXPECT_EQ(got, expected) << Dump(lines);
}

// RFC_CLOSED is traced as "-> 6", and the wrapper raises a native exception.
RFC_RC FakeCallClosed(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_TABLE*) { return RFC_CLOSED; }
int FakeLastErrorPeerGone(RFC_ERROR_INFO_EX* info) {
  info->group = 3;
  test::PutLibraryText(info->key, u"KEY");
  test::PutLibraryText(info->message, u"peer gone");
  return 0;
}
// This handle is traced as $00001234.
RFC_HANDLE FakeOpen(rfc_char_t*, RFC_ERROR_INFO_EX*) { return 0x1234; }
void* g_row;
void* FakeGetLine(ITAB_H, std::uint32_t line) { return line == 1 ? g_row : nullptr; }
// Returning the handle as the row lets the 64-bit run check that a pointer wider than eight hex
// digits keeps all its digits.
void* FakeAppLine(ITAB_H itab) { return itab; }  // hands back what it got: any pointer value

// Formats the pointer with at least eight upper-case hex digits through %.8 PRIXPTR, then the row
// text in brackets. A pointer of 0x10 gives "         -> $00000010 [text]".
std::u16string RowLine(const void* row, const std::u16string& text) {
  return u"         -> $" + Format(u"%.8" PRIXPTR, reinterpret_cast<std::uintptr_t>(row)) + u" [" +
         text + u"]";
}

TEST(TraceText, FailuresPasswordsRowsAndPointers) {
  KavrelApiString row = test::Lib(u"ABCD");
  g_row = row.data();
  KavrelApiString argv0 = test::Lib(u"prog"), argv1 = test::Lib(u"PASSWD=s3cret");
  // argv ends with a null entry.
  SAP_UC* argv[] = {argv0.data(), argv1.data(), nullptr};
  TraceCapture capture;
  {
    ScopedValue<TKavrelCallQM> call(kavrel::RfcCall, &FakeCallClosed);
    ScopedValue<TKavrelLastErrorExQM> info(kavrel::RfcLastErrorEx, &FakeLastErrorPeerGone);
    ScopedValue<TKavrelOpenExQM> open(kavrel::RfcOpenEx, &FakeOpen);
    ScopedValue<TKavrelAcceptQM> accept(kavrel::RfcAccept, [](rfc_char_t**) -> RFC_HANDLE { return 9; });
    ScopedValue<TKavrelitGetLineQM> getLine(kavrel::itGetLine, &FakeGetLine);
    ScopedValue<TKavrelitAppLineQM> appLine(kavrel::itAppLine, &FakeAppLine);

    // A null export list is traced as "export" and "  none". After the failure the wrapper calls
    // RfcLastErrorEx and traces both that call and an error-info line. That line joins the
    // description of code 6 with the group, key and message.
    EXPECT_THROW(Calls::RfcCall(1, test::Lib(u"F").c_str(), nullptr, nullptr),
                 EKavrelNativeExceptionQM);
    RFC_ERROR_INFO_EX err{};
    // The quoted password, space included, is replaced by eight asterisks. So is PASSWD= in argv,
    // which shows the key is matched in either case.
    Calls::RfcOpenEx(test::Lib(u"TYPE=A passwd=\"s3cret pw\" USER=me").c_str(), err);
    Calls::RfcAccept(argv);
    // The record size of three characters limits the traced row to "ABC" out of "ABCD".
    Calls::itGetLine(reinterpret_cast<ITAB_H>(0x10), 1, CharBytes(3));
    EXPECT_THROW(Calls::itGetLine(reinterpret_cast<ITAB_H>(0x10), 2, CharBytes(3)),
                 EKavrelNativeExceptionQM);
    Calls::itAppLine(reinterpret_cast<ITAB_H>(0x10));
    // Only pointers of 8 bytes can hold a value above 32 bits.
    if (sizeof(void*) == 8) Calls::itAppLine(reinterpret_cast<ITAB_H>(0x123456789AB0ull));
  }
  const Lines lines = capture.Lines();
  const Lines failure = {
      u"RfcCall(Handle=$00000001, function='F')",
      u"export",
      u"  none",
      u"         -> 6",
      u"RfcLastErrorEx()",
      u"         -> 0, e.Group=3, e.key='KEY', e.Message='peer gone'",
      u"*** Error info ***, Description='C_RFC_CLOSED: Connection was closed by the other side', "
      u"Group=3, key='KEY', Message='peer gone'",
  };
  EXPECT_EQ(Slice(lines, failure[0], failure.size()), failure) << Dump(lines);
  const Lines rest = {
      u"RfcOpenEx(connect_param='TYPE=A passwd=******** USER=me')",
      u"         -> $00001234",
      u"RfcAccept(Argv='prog;PASSWD=********')",
      u"         -> $00000009",
      u"itGetLine(itab=$00000010, Line=1)",
      RowLine(row.data(), u"ABC"),
      u"itGetLine(itab=$00000010, Line=2)",
      u"         -> $00000000 []",
  };
  EXPECT_EQ(Slice(lines, rest[0], rest.size()), rest) << Dump(lines);
  const Lines appended = {u"itAppLine(itab=$00000010)", u"         -> $00000010"};
  EXPECT_EQ(Slice(lines, appended[0], 2), appended) << Dump(lines);
  if (sizeof(void*) == 8) {
    const Lines wide = {u"itAppLine(itab=$123456789AB0)", u"         -> $123456789AB0"};
    EXPECT_EQ(Slice(lines, wide[0], 2), wide) << Dump(lines);
  }
  // No captured line may contain the password in any form.
  for (const auto& l : lines) EXPECT_EQ(l.find(u"s3cret"), std::u16string::npos) << ToUtf8(l);
}

// A row holds the library's characters (code page 1252 in the 8-bit build,
// not pairs of bytes read as UTF-16); the record size counts its bytes.
TEST(TraceText, TableRowShowsTheLibrarysCharacters) {
  // Four non-ASCII characters followed by more text. The record size CharBytes(4) limits the
  // traced row to those four characters.
  KavrelApiString row = test::Lib(u"\u00E4\u00F6\u00FC\u20AC and more");
  g_row = row.data();
  TraceCapture capture;
  {
    ScopedValue<TKavrelitGetLineQM> getLine(kavrel::itGetLine, &FakeGetLine);
    Calls::itGetLine(reinterpret_cast<ITAB_H>(0x10), 1, CharBytes(4));
  }
  const Lines lines = capture.Lines();
  const Lines expected = {u"itGetLine(itab=$00000010, Line=1)",
                          RowLine(row.data(), u"\u00E4\u00F6\u00FC\u20AC")};
  EXPECT_EQ(Slice(lines, expected[0], 2), expected) << Dump(lines);
}

// The element records differ between the builds: lengths and offsets of
// three layouts against librfc32u.so, one of one byte per character (and
// another entry point) against librfc32.so.
#if KAVREL_SAP_UC_SIZE == 1
RFC_RC FakeInstallStructure(rfc_char_t*, RFC_TYPE_ELEMENT*, std::uint32_t, RFC_TYPEHANDLE* handle) {
  *handle = 0x51;
  return RFC_OK;
}
#else
// Sets the handle to 0x51 and returns RFC_OK, so the trace ends with "-> 0,
// pTypeHandle=$00000051".
RFC_RC FakeInstallUnicodeStructure(rfc_char_t*, RFC_UNICODE_TYPE_ELEMENT*, std::uint32_t,
                                   std::uint32_t, void*, RFC_TYPEHANDLE* handle) {
  *handle = 0x51;
  return RFC_OK;
}
#endif

TEST(TraceText, StructureInstallationDumpsTheElementsOfTheBuild) {
  SAP_UC* city = test::LibraryText(u"CITY");
  SAP_UC* amount = test::LibraryText(u"AMOUNT");
  RFC_TYPEHANDLE handle = 0;
  TraceCapture capture;
#if KAVREL_SAP_UC_SIZE == 1
  // Each element is name, type, length, decimals and offset. AMOUNT starts at offset 25, right
  // after the 25 bytes of CITY. The zeroed entry closes the list.
  RFC_TYPE_ELEMENT elements[] = {
      {city, RFCTYPE_CHAR, 25, 0, 0}, {amount, RFCTYPE_BCD, 8, 2, 25}, {nullptr, 0, 0, 0, 0}};
  const Lines expected = {
      u"RfcInstallStructure(Name='ZKV_ADDRESS', entries=2)",
      u"*****", u"  Name   : CITY", u"  type   : RFCTYPE_CHAR", u"  length : 25", u"  decimal: 0",
      u"  offset : 0",
      u"*****", u"  Name   : AMOUNT", u"  type   : RFCTYPE_BCD", u"  length : 8", u"  decimal: 2",
      u"  offset : 25",
      u"         -> 0, pTypeHandle=$00000051",
  };
  {
    ScopedValue<TKavrelInstallStructureQM> fake(kavrel::RfcInstallStructure, &FakeInstallStructure);
    Calls::RfcInstallStructure(test::Lib(u"ZKV_ADDRESS").c_str(), elements, 2, handle);
  }
#else
  // Each element is name, type, decimals, then the length and offset for one, two and four bytes
  // per character. CITY's lengths scale 25, 50 and 100, while the packed AMOUNT stays 8 bytes in
  // each layout. AMOUNT's offsets 25, 50 and 100 follow CITY's lengths.
  RFC_UNICODE_TYPE_ELEMENT elements[] = {{city, RFCTYPE_CHAR, 0, 25, 0, 50, 0, 100, 0},
                                         {amount, RFCTYPE_BCD, 2, 8, 25, 8, 50, 8, 100},
                                         {nullptr, 0, 0, 0, 0, 0, 0, 0, 0}};
  const Lines expected = {
      u"RfcInstallUnicodeStructure(Name='ZKV_ADDRESS', entries=2)",
      u"*****", u"  Name     : CITY", u"  type     : RFCTYPE_CHAR", u"  decimal  : 0",
      u"  c1_length: 25", u"  c1_offset: 0", u"  c2_length: 50", u"  c2_offset: 0",
      u"  c4_length: 100", u"  c4_offset: 0",
      u"*****", u"  Name     : AMOUNT", u"  type     : RFCTYPE_BCD", u"  decimal  : 2",
      u"  c1_length: 8", u"  c1_offset: 25", u"  c2_length: 8", u"  c2_offset: 50",
      u"  c4_length: 8", u"  c4_offset: 100",
      u"         -> 0, pTypeHandle=$00000051",
  };
  {
    ScopedValue<TKavrelInstallUnicodeStructureQM> fake(kavrel::RfcInstallUnicodeStructure,
                                                       &FakeInstallUnicodeStructure);
    Calls::RfcInstallUnicodeStructure(test::Lib(u"ZKV_ADDRESS").c_str(), elements, 2, handle);
  }
#endif
  // The handle written by the fake comes back through the wrapper's out parameter.
  EXPECT_EQ(handle, 0x51u);
  const Lines lines = capture.Lines();
  EXPECT_EQ(Slice(lines, expected[0], expected.size()), expected) << Dump(lines);
}

TEST(TraceText, DataTypeNames) {
  // With the maximum at 31, codes from RFCTYPE_STRUCTURE (shown as $00000011) up to 31 are shown
  // as structures. RFCTYPE_ITAB is shown as unknown, with its number padded to two places.
  ScopedValue<int> maxValue(_RFCTYPE_max_value, 31);
  EXPECT_EQ(Calls::DumpDataType(RFCTYPE_CHAR), u"RFCTYPE_CHAR");
  EXPECT_EQ(Calls::DumpDataType(RFCTYPE_XSTRING), u"RFCTYPE_XSTRING");
  EXPECT_EQ(Calls::DumpDataType(RFCTYPE_STRUCTURE), u"RFCTYPE_STRUCTURE[$00000011]");
  EXPECT_EQ(Calls::DumpDataType(31), u"RFCTYPE_STRUCTURE[$0000001F]");
  EXPECT_EQ(Calls::DumpDataType(RFCTYPE_ITAB), u"*** unknown[ 5] ***");
  ScopedValue<int> oldLibrary(_RFCTYPE_max_value, 28);
  // With the maximum lowered to 28, RFCTYPE_STRING (29, shown as $0000001D) is no longer named and
  // is shown as a structure.
  EXPECT_EQ(Calls::DumpDataType(RFCTYPE_STRING), u"RFCTYPE_STRUCTURE[$0000001D]");
}

}  // namespace
}  // namespace kavrel
