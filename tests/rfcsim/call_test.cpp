// Calls: marshalling of every type, structures and tables by name, ABAP
// exceptions, failures that close the connection, asynchronous calls with
// RFC_RETRY, cancelling, and transactional calls (one run per TID).
#include <gtest/gtest.h>


#include "sim_test_util.h"

namespace {

using namespace rfcsim_test;

using CallTest = DemoConnectionTest;

// Installs ZKV_ALLTYPES with one component of each fixed-length elementary type; PACKED also
// passes 3. The test below uses the handle both as a type code and as the type of a structure
// parameter.
Installed AllTypes() {
  return Installed(u"ZKV_ALLTYPES", {{u"CHAR10", RFCTYPE_CHAR, 10},
                                     {u"DATE", RFCTYPE_DATE, 8},
                                     {u"TIME", RFCTYPE_TIME, 6},
                                     {u"NUMC6", RFCTYPE_NUM, 6},
                                     {u"PACKED", RFCTYPE_BCD, 8, 3},
                                     {u"RAW4", RFCTYPE_BYTE, 4},
                                     {u"INT4", RFCTYPE_INT, 4},
                                     {u"INT2", RFCTYPE_INT2, 2},
                                     {u"INT1", RFCTYPE_INT1, 1},
                                     {u"FLOAT", RFCTYPE_FLOAT, 8}});
}

// Sets one value of every type, echoes it, and compares the bytes.
TEST_F(CallTest, EveryTypeTravelsBothWays) {
  Installed all = AllTypes();
  // An installed structure handle is expected at or above RFCTYPE_MAX_ELEMENTARY, so it cannot be
  // mistaken for an elementary type code.
  ASSERT_GE(all.handle(), static_cast<RFC_TYPEHANDLE>(RFCTYPE_MAX_ELEMENTARY));
  // leng is the buffer size in bytes. Character-like types take twice their character count
  // (CHAR10 is 20, DATE 16), STRING, XSTRING and XML carry 0, and STRUCT carries the installed
  // size.
  struct Slot {
    const char16_t* name;
    RFC_TYPEHANDLE type;
    std::uint32_t leng;
  } slots[] = {{u"CHAR10", RFCTYPE_CHAR, 20}, {u"DATE", RFCTYPE_DATE, 16},
               {u"TIME", RFCTYPE_TIME, 12},   {u"NUMC6", RFCTYPE_NUM, 12},
               {u"PACKED", RFCTYPE_BCD, 8},   {u"RAW4", RFCTYPE_BYTE, 4},
               {u"INT4", RFCTYPE_INT, 4},     {u"INT2", RFCTYPE_INT2, 2},
               {u"INT1", RFCTYPE_INT1, 1},    {u"FLOAT", RFCTYPE_FLOAT, 8},
               {u"STRING", RFCTYPE_STRING, 0}, {u"XSTRING", RFCTYPE_XSTRING, 0},
               {u"XML", RFCTYPE_XMLDATA, 0},  {u"STRUCT", all.handle(), all.size()}};
  // Each slot becomes an I_ and an E_ parameter in the same order, so ins[i] and outs[i] both
  // belong to slots[i].
  Params in, out;
  std::vector<void*> ins, outs;
  for (const auto& s : slots) ins.push_back(in.Add(std::u16string(u"I_") + s.name, s.type, s.leng));
  // C_COUNTER sits in both lists, after the slots; it is sent as 41 and expected back as 42.
  void* counter_in = in.Add(u"C_COUNTER", RFCTYPE_INT, 4);
  for (const auto& s : slots) outs.push_back(out.Add(std::u16string(u"E_") + s.name, s.type, s.leng));
  void* counter_out = out.Add(u"C_COUNTER", RFCTYPE_INT, 4);

  // Indices follow the slots table: 0 is CHAR10, 4 PACKED, 9 FLOAT, 10 STRING, 11 XSTRING, 12 XML
  // and 13 STRUCT.
  PutChars(ins[0], u"Grüße", 10);
  PutChars(ins[1], u"20241231", 8);
  PutChars(ins[2], u"235959", 6);
  PutChars(ins[3], u"001234", 6);
  const unsigned char packed[8] = {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x7D};  // -1234.567
  std::memcpy(ins[4], packed, 8);
  const unsigned char raw[4] = {0xDE, 0xAD, 0x00, 0x01};
  std::memcpy(ins[5], raw, 4);
  std::int32_t i4 = -123456;
  std::memcpy(ins[6], &i4, 4);
  std::int16_t i2 = -321;
  std::memcpy(ins[7], &i2, 2);
  *static_cast<unsigned char*>(ins[8]) = 200;
  double f = 3.25e-7;
  std::memcpy(ins[9], &f, 8);
  in.SetString(10, "long text, ünïcödé");
  RFC_XSTRING* xin = static_cast<RFC_XSTRING*>(ins[11]);
  // The XSTRING is sized to 3 bytes before its content is copied in. That content includes a zero
  // byte, so only the length can mark its end.
  RfcResizeXStringU(xin, 3);
  std::memcpy(xin->content, "\x01\x00\xFF", 3);
  in.SetString(12, "<a>1</a>");
  // Only six components are set, each at the offset that the installed layout gives for its name.
  auto* st = static_cast<char*>(ins[13]);
  PutChars(st + all.Off(u"CHAR10"), u"in struct", 10);
  PutChars(st + all.Off(u"DATE"), u"20000229", 8);
  PutChars(st + all.Off(u"TIME"), u"120000", 6);
  PutChars(st + all.Off(u"NUMC6"), u"000042", 6);
  std::memcpy(st + all.Off(u"INT4"), &i4, 4);
  std::memcpy(st + all.Off(u"FLOAT"), &f, 8);
  std::int32_t counter = 41;
  std::memcpy(counter_in, &counter, 4);

  Tables tables;
  ASSERT_EQ(Call(h_, u"Z_KV_ECHO_ALL_TYPES", in, out, tables), RFC_OK) << N(ErrorMessage());
  // Only the first ten slots have fixed lengths, so they are compared byte for byte over
  // slots[i].leng. The string, xstring, XML and structure slots are checked separately below.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(Hex(static_cast<unsigned char*>(outs[i]), slots[i].leng),
              Hex(static_cast<unsigned char*>(ins[i]), slots[i].leng))
        << N(slots[i].name);
  EXPECT_STREQ(*static_cast<RFC_STRING*>(outs[10]), "long text, ünïcödé");
  // The expected length is the byte count that strlen gives for the literal, not its character
  // count.
  EXPECT_EQ(out.At(10).leng, std::strlen("long text, ünïcödé"));
  auto* xout = static_cast<RFC_XSTRING*>(outs[11]);
  ASSERT_EQ(xout->length, 3u);
  EXPECT_EQ(Hex(xout->content, 3), "0100FF");
  EXPECT_STREQ(*static_cast<RFC_STRING*>(outs[12]), "<a>1</a>");
  // The structure comes back whole; components the caller left zero read as initial.
  auto* so = static_cast<char*>(outs[13]);
  EXPECT_EQ(all.Text(so, u"CHAR10"), u"in struct");
  EXPECT_EQ(all.Text(so, u"DATE"), u"20000229");
  EXPECT_EQ(all.Int(so, u"INT4"), i4);
  double fo;
  std::memcpy(&fo, so + all.Off(u"FLOAT"), 8);
  EXPECT_EQ(fo, f);
  std::int32_t counter_back;
  std::memcpy(&counter_back, counter_out, 4);
  EXPECT_EQ(counter_back, 42);
}

// I_INT4 goes out as CHAR 10 and E_INT4 comes back as NUM 16, so the value passes through a
// conversion each way. "  42" comes back as 00000042, while "4x2" gives RFC_CONVERSION with the
// bad text in the message.
TEST_F(CallTest, ValuesAreConvertedBetweenTypesOrRefused) {
  Params in, out;
  void* text = in.Add(u"I_INT4", RFCTYPE_CHAR, 10);  // an integer sent as text
  void* back = out.Add(u"E_INT4", RFCTYPE_NUM, 16);   // and received as numeric text
  Tables tables;
  PutChars(text, u"  42", 5);
  ASSERT_EQ(Call(h_, u"Z_KV_ECHO_ALL_TYPES", in, out, tables), RFC_OK) << N(ErrorMessage());
  // The 16-byte NUM buffer holds eight characters, so 42 is read back padded with zeros to
  // 00000042.
  EXPECT_EQ(GetChars(back, 8), u"00000042");
  PutChars(text, u"4x2", 5);
  EXPECT_EQ(Call(h_, u"Z_KV_ECHO_ALL_TYPES", in, out, tables), RFC_CONVERSION);
  EXPECT_NE(ErrorMessage().find(u"4x2"), std::u16string::npos);
  // The connection survives a refused value.
  PutChars(text, u"7", 5);
  EXPECT_EQ(Call(h_, u"Z_KV_ECHO_ALL_TYPES", in, out, tables), RFC_OK);
}

TEST_F(CallTest, PartnerNumberFormatAppliesToRawIntegers) {
  // After this setting, the raw INT result 3 is expected as the bytes 00 00 00 03, most
  // significant first. RFC_SYSTEM_INFO is then expected to report BIG and IBM.
  RfcSimSetNumberFormat(1, 1);
  Params in, out;
  PutChars(in.Add(u"TEXT", RFCTYPE_CHAR, 510), u"abc", 255);
  void* length = out.Add(u"LENGTH", RFCTYPE_INT, 4);
  Tables tables;
  ASSERT_EQ(Call(h_, u"Z_KV_ECHO_TEXT", in, out, tables), RFC_OK);
  EXPECT_EQ(Hex(static_cast<unsigned char*>(length), 4), "00000003");
  // Only four components of RFCSI are installed, so only those are read back from RFCSI_EXPORT.
  Installed si(u"RFCSI", {{u"RFCPROTO", RFCTYPE_CHAR, 3}, {u"RFCCHARTYP", RFCTYPE_CHAR, 4},
                          {u"RFCINTTYP", RFCTYPE_CHAR, 3}, {u"RFCFLOTYP", RFCTYPE_CHAR, 3}});
  Params none, info;
  void* rfcsi = info.Add(u"RFCSI_EXPORT", si.handle(), si.size());
  ASSERT_EQ(Call(h_, u"RFC_SYSTEM_INFO", none, info, tables), RFC_OK);
  EXPECT_EQ(si.Text(rfcsi, u"RFCINTTYP"), u"BIG");
  EXPECT_EQ(si.Text(rfcsi, u"RFCFLOTYP"), u"IBM");
  EXPECT_EQ(si.Text(rfcsi, u"RFCCHARTYP"), u"4103");
}

TEST_F(CallTest, TablesGoInAndComeBackReplaced) {
  Installed all = AllTypes();
  Params in, out;
  PutChars(static_cast<char*>(in.Add(u"IMPORTSTRUCT", all.handle(), all.size())) +
               all.Off(u"CHAR10"),
           u"appended", 10);
  void* resp = out.Add(u"RESPTEXT", RFCTYPE_CHAR, 510);
  Tables tables;
  // Three rows go in. The module is expected to append IMPORTSTRUCT's CHAR10 as a fourth row and
  // to answer "rows: 4".
  ITAB_H rows = tables.Add(u"ROWS", all.handle(), all.size());
  for (int i = 0; i < 3; ++i) {
    auto* row = static_cast<char*>(ItAppLineU(rows));
    PutChars(row + all.Off(u"CHAR10"), u"row" + std::u16string(1, u'1' + i), 10);
  }
  ASSERT_EQ(Call(h_, u"Z_KV_ECHO_STRUCT", in, out, tables), RFC_OK) << N(ErrorMessage());
  EXPECT_EQ(GetChars(resp, 255), u"rows: 4");
  ASSERT_EQ(ItFillU(rows), 4u);
  EXPECT_EQ(all.Text(ItGetLineU(rows, 1), u"CHAR10"), u"row1");
  EXPECT_EQ(all.Text(ItGetLineU(rows, 4), u"CHAR10"), u"appended");
  // A caller's structure that knows only some components gets just those.
  Installed slim(u"ZKV_ROW_SLIM", {{u"NAME", RFCTYPE_CHAR, 20}, {u"EXTRA", RFCTYPE_CHAR, 5}});
  Params count, none;
  std::int32_t n = 5;
  std::memcpy(count.Add(u"COUNT", RFCTYPE_INT, 4), &n, 4);
  Tables produced;
  // With COUNT 5, the fifth produced row is expected to carry NAME "ROW5" and an empty EXTRA.
  ITAB_H p = produced.Add(u"ROWS", slim.handle(), slim.size());
  ASSERT_EQ(Call(h_, u"Z_KV_PRODUCE_ROWS", count, none, produced), RFC_OK);
  ASSERT_EQ(ItFillU(p), 5u);
  EXPECT_EQ(slim.Text(ItGetLineU(p, 5), u"NAME"), u"ROW5");
  EXPECT_EQ(slim.Text(ItGetLineU(p, 5), u"EXTRA"), u"");
}

TEST_F(CallTest, ExceptionsAndFailures) {
  Params in, out;
  void* ex = in.Add(u"EXCEPTION", RFCTYPE_CHAR, 60);
  Tables tables;
  std::u16string name;
  PutChars(ex, u"NOT_FOUND", 30);
  EXPECT_EQ(Call(h_, u"Z_KV_RAISE", in, out, tables, &name), RFC_EXCEPTION);
  EXPECT_EQ(name, u"NOT_FOUND");
  // An empty exception name is expected to give RFC_OK and to clear name, so name does not keep
  // NOT_FOUND from the call before.
  PutChars(ex, u"", 30);
  EXPECT_EQ(Call(h_, u"Z_KV_RAISE", in, out, tables, &name), RFC_OK);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(Call(h_, u"Z_KV_NO_SUCH_MODULE", in, out, tables), RFC_NOT_FOUND);

  // Each case opens a handle of its own because the failure is expected to end it; h_ stays open
  // for the rest of the fixture.
  struct Case {
    const char16_t* function;
    RFC_RC rc;
  } cases[] = {{u"Z_KV_SYSTEM_FAILURE", RFC_SYS_EXCEPTION}, {u"Z_KV_DROP_CONNECTION", RFC_CLOSED}};
  for (const auto& c : cases) {
    RFC_HANDLE h = OpenDemo();
    Params none, none_out;
    EXPECT_EQ(Call(h, c.function, none, none_out, tables), c.rc) << N(c.function);
    EXPECT_FALSE(ErrorMessage().empty());
    // The handle is gone afterwards.
    EXPECT_EQ(Call(h, u"RFC_PING", none, none_out, tables), RFC_INVALID_HANDLE);
  }
}

TEST_F(CallTest, AsynchronousCallAnswersRetryUntilDone) {
  // Scripts three RFC_RETRY answers before the listen can report the result, so retries is at
  // least 3.
  RfcSimSetListenRetries(3);
  Params in, out;
  PutChars(in.Add(u"TEXT", RFCTYPE_CHAR, 510), u"later", 255);
  void* echo = out.Add(u"ECHO", RFCTYPE_CHAR, 510);
  Tables tables;
  std::u16string fn = u"Z_KV_ECHO_TEXT";
  // RfcCallU only sends the call; the result is fetched later with RfcListenU and RfcReceiveU.
  ASSERT_EQ(RfcCallU(h_, fn.data(), in.data(), tables.data()), RFC_OK);
  // While the call is outstanding no other call gets through.
  Params none;
  EXPECT_EQ(Call(h_, u"RFC_PING", none, none, tables), RFC_FAILURE);
  int retries = 0;
  RFC_RC rc;
  while ((rc = RfcListenU(h_)) == RFC_RETRY) ++retries;
  EXPECT_EQ(rc, RFC_OK);
  EXPECT_GE(retries, 3);  // scripted ones, then as long as the module runs
  rfc_char_t* ex = nullptr;
  ASSERT_EQ(RfcReceiveU(h_, out.data(), tables.data(), &ex), RFC_OK);
  EXPECT_EQ(GetChars(echo, 255), u"later");
  EXPECT_EQ(RfcListenU(h_), RFC_FAILURE);  // nothing outstanding any more
  SAP_RFC_STATISTIC stat{};
  ASSERT_EQ(RfcStatisticU(h_, &stat), RFC_OK);
  EXPECT_EQ(stat.no_call, 1u);
  EXPECT_EQ(stat.no_receive, 1u);
  // Every listen is counted: the retries, the one that returned RFC_OK and the last one that
  // returned RFC_FAILURE. With exactly 3 retries, that makes 5.
  EXPECT_EQ(stat.no_listen, static_cast<std::uint32_t>(retries + 2));
}

TEST_F(CallTest, SlowCallIsCancelledAndTheConnectionEnds) {
  // Sent asynchronously, the call is outstanding when RfcCall returns: the
  // cancel cannot come before it, however loaded the machine is.
  Params in, out;
  std::int32_t ms = 3600 * 1000;  // only the cancel ends it
  std::memcpy(in.Add(u"MILLISECONDS", RFCTYPE_INT, 4), &ms, 4);
  Tables tables;
  std::u16string fn = u"Z_KV_SLOW";
  ASSERT_EQ(RfcCallU(h_, fn.data(), in.data(), tables.data()), RFC_OK);
  // The cancel goes to a call that is still running, since it was set to wait an hour.
  EXPECT_EQ(RfcCancelU(h_, 0), RFC_OK);
  rfc_char_t* ex = nullptr;
  EXPECT_EQ(RfcReceiveU(h_, out.data(), tables.data(), &ex), RFC_CANCELED);
  // After the cancel the handle is expected to be gone, so a second cancel gets
  // RFC_INVALID_HANDLE.
  EXPECT_EQ(RfcCancelU(h_, 0), RFC_INVALID_HANDLE);
}

TEST_F(CallTest, ResetEndsAnOutstandingSlowCall) {
  Params in;
  std::int32_t ms = 3600 * 1000;  // only the reset ends it
  std::memcpy(in.Add(u"MILLISECONDS", RFCTYPE_INT, 4), &ms, 4);
  Tables tables;
  std::u16string fn = u"Z_KV_SLOW";
  ASSERT_EQ(RfcCallU(h_, fn.data(), in.data(), tables.data()), RFC_OK);
  // RFC_RETRY shows the call is still outstanding just before the reset.
  EXPECT_EQ(RfcListenU(h_), RFC_RETRY);
  RfcSimReset();  // returns only once the call has ended
  EXPECT_EQ(RfcListenU(h_), RFC_INVALID_HANDLE);
}

// Counts the ZKV_ORDER rows whose ORDERNO matches, via RFC_READ_TABLE with one OPTIONS line such
// as ORDERNO = '0000777001'; the result is the number of DATA rows. It uses EXPECT_EQ because
// gtest's ASSERT macros can only be used in a void function.
std::size_t OrdersWith(RFC_HANDLE h, const std::u16string& orderno) {
  Installed opt(u"RFC_DB_OPT", {{u"TEXT", RFCTYPE_CHAR, 72}});
  Installed wa(u"TAB512", {{u"WA", RFCTYPE_CHAR, 512}});
  Params in, out;
  PutChars(in.Add(u"QUERY_TABLE", RFCTYPE_CHAR, 60), u"ZKV_ORDER", 30);
  Tables tables;
  ITAB_H options = tables.Add(u"OPTIONS", opt.handle(), opt.size());
  PutChars(ItAppLineU(options), u"ORDERNO = '" + orderno + u"'", 72);
  ITAB_H data = tables.Add(u"DATA", wa.handle(), wa.size());
  EXPECT_EQ(Call(h, u"RFC_READ_TABLE", in, out, tables), RFC_OK) << N(ErrorMessage());
  return ItFillU(data);
}

TEST_F(CallTest, TransactionalCallRunsOncePerTid) {
  RFC_TID tid{};
  ASSERT_EQ(RfcCreateTransIDU(h_, tid), RFC_OK);
  // A TID is expected to be 24 characters long, and two TIDs created on the same handle must
  // differ.
  EXPECT_EQ(std::u16string(tid).size(), 24u);
  RFC_TID other{};
  RfcCreateTransIDU(h_, other);
  EXPECT_NE(std::u16string(tid), std::u16string(other));
  Params in;
  PutChars(in.Add(u"ORDERNO", RFCTYPE_NUM, 20), u"0000777001", 10);
  Tables tables;
  std::u16string fn = u"Z_KV_POST_ORDER";
  // The same TID sent three times is expected to post the order only once.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(RfcIndirectCallExU(h_, fn.data(), in.data(), tables.data(), tid), RFC_OK);
  EXPECT_EQ(OrdersWith(h_, u"0000777001"), 1u);
  // Once confirmed the partner forgets the id: the same id runs again.
  ASSERT_EQ(RfcConfirmTransIDU(h_, tid), RFC_OK);
  ASSERT_EQ(RfcIndirectCallExU(h_, fn.data(), in.data(), tables.data(), tid), RFC_OK);
  EXPECT_EQ(OrdersWith(h_, u"0000777001"), 2u);
  // A three-character TID is expected to be refused with RFC_INVALID_PARAMETER.
  std::u16string short_tid = u"ABC";
  EXPECT_EQ(RfcIndirectCallExU(h_, fn.data(), in.data(), tables.data(), short_tid.data()),
            RFC_INVALID_PARAMETER);
}

TEST_F(CallTest, NestedStructuresTravelThroughTheirOwnHandles) {
  Installed address(u"ZKV_ADDRESS", {{u"STREET", RFCTYPE_CHAR, 30},
                                     {u"CITY", RFCTYPE_CHAR, 25},
                                     {u"ZIP", RFCTYPE_NUM, 5},
                                     {u"COUNTRY", RFCTYPE_CHAR, 3}});
  // ZKV_PERSON: NAME C(30), BIRTH D, ADDRESS (nested), SCORE I.
  std::u16string n1 = u"NAME", n2 = u"BIRTH", n3 = u"ADDRESS", n4 = u"SCORE";
  std::uint32_t a2 = address.size();
  // The test writes PERSON at each entry's seventh value: ADDRESS starts at 76 and SCORE at 204.
  // The size 208 is SCORE's offset 204 plus its 4 bytes.
  std::vector<RFC_UNICODE_TYPE_ELEMENT> elements = {
      {n1.data(), RFCTYPE_CHAR, 0, 30, 0, 60, 0, 120, 0},
      {n2.data(), RFCTYPE_DATE, 0, 8, 30, 16, 60, 32, 120},
      {n3.data(), address.handle(), 0, a2 / 2, 38, a2, 76, a2 * 2, 152},
      {n4.data(), RFCTYPE_INT, 0, 4, 104, 4, 204, 4, 404}};
  std::u16string name = u"ZKV_PERSON";
  RFC_TYPEHANDLE person = 0;
  ASSERT_EQ(RfcInstallUnicodeStructureU(name.data(), elements.data(), 4, 0, nullptr, &person),
            RFC_OK);
  const std::uint32_t size = 208;
  Params in, out;
  auto* p = static_cast<char*>(in.Add(u"PERSON", person, size));
  PutChars(p, u"Ada", 30);
  PutChars(p + 76 + address.Off(u"CITY"), u"London", 25);
  std::int32_t score = 99;
  std::memcpy(p + 204, &score, 4);
  auto* back = static_cast<char*>(out.Add(u"PERSON_OUT", person, size));
  Tables tables;
  ITAB_H persons = tables.Add(u"PERSONS", person, size);
  for (const char16_t* who : {u"first", u"second"}) PutChars(ItAppLineU(persons), who, 30);
  ASSERT_EQ(Call(h_, u"Z_KV_ECHO_NESTED", in, out, tables), RFC_OK) << N(ErrorMessage());
  EXPECT_EQ(GetChars(back, 30), u"Ada");
  EXPECT_EQ(address.Text(back + 76, u"CITY"), u"London");
  // ZIP was never set, and this NUM field is expected back as five zeros.
  EXPECT_EQ(address.Text(back + 76, u"ZIP"), u"00000");
  std::int32_t score_back;
  std::memcpy(&score_back, back + 204, 4);
  EXPECT_EQ(score_back, 99);
  EXPECT_EQ(GetChars(ItGetLineU(persons, 1), 30), u"second");
  // Installing the same layout again gives the same handle; another layout a new one.
  RFC_TYPEHANDLE again = 0;
  RfcInstallUnicodeStructureU(name.data(), elements.data(), 4, 0, nullptr, &again);
  EXPECT_EQ(again, person);
  // Passing 3 components instead of 4 makes another layout under the same name, which is expected
  // to get a new handle.
  RfcInstallUnicodeStructureU(name.data(), elements.data(), 3, 0, nullptr, &again);
  EXPECT_NE(again, person);
  // A component that names a handle nobody installed is refused.
  elements[2].type = 9999;
  EXPECT_EQ(RfcInstallUnicodeStructureU(name.data(), elements.data(), 4, 0, nullptr, &again),
            RFC_INVALID_PARAMETER);
}

TEST_F(CallTest, InjectedExceptionNamesTheException) {
  // The injected result applies to the next call only: the first ping gets RFC_EXCEPTION with the
  // scripted name, and the second gets RFC_OK.
  RfcSimFailNext(u"RfcCallReceive", RFC_EXCEPTION, u"COMMUNICATION_TEST");
  Params none, none_out;
  Tables tables;
  std::u16string name;
  EXPECT_EQ(Call(h_, u"RFC_PING", none, none_out, tables, &name), RFC_EXCEPTION);
  EXPECT_EQ(name, u"COMMUNICATION_TEST");
  EXPECT_EQ(Call(h_, u"RFC_PING", none, none_out, tables, &name), RFC_OK);
}

}  // namespace
