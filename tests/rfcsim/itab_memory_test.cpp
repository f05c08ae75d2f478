// Internal tables, library strings and packed-decimal conversions of the
// stand-in, called through its exported entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rfcsim/control.h"
#include "sim_test_util.h"

namespace {

using rfcsim_test::U;

// Rows are numbered from 1, so on an empty table both row 0 and row 1 give nullptr. Row 1 is
// written through the pointer ItAppLineU returns and then compared by address after 100 more
// appends and an insert in front of it: rows keep their storage when the table grows or shifts.
TEST(ITab, LinesAreOneBasedAndKeepTheirAddresses) {
  ITAB_H t = ItCreateU(U(u"T").data(), 4, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ItLengU(t), 4u);
  EXPECT_EQ(ItFillU(t), 0u);
  EXPECT_EQ(ItGetLineU(t, 1), nullptr);
  EXPECT_EQ(ItGetLineU(t, 0), nullptr);
  auto* first = static_cast<char*>(ItAppLineU(t));
  std::memcpy(first, "AAAA", 4);
  for (int i = 0; i < 100; ++i) ItAppLineU(t);  // growth must not move row 1
  EXPECT_EQ(ItGetLineU(t, 1), first);
  EXPECT_EQ(ItFillU(t), 101u);
  auto* inserted = static_cast<char*>(ItInsLineU(t, 1));
  std::memcpy(inserted, "BBBB", 4);
  EXPECT_EQ(ItGetLineU(t, 2), first);
  char buf[4];
  EXPECT_EQ(ItCpyLineU(t, 1, buf), 0);
  EXPECT_EQ(std::string(buf, 4), "BBBB");
  EXPECT_EQ(ItCpyLineU(t, 500, buf), -1);
  EXPECT_EQ(ItPutLineU(t, 2, const_cast<char*>("CCCC")), 0);
  EXPECT_EQ(std::string(first, 4), "CCCC");
  EXPECT_EQ(ItGupLineU(t, 103), nullptr);
  EXPECT_NE(ItInsLineU(t, 103), nullptr);  // one past the end appends
  EXPECT_EQ(ItInsLineU(t, 105), nullptr);
  // A row number past the fill answers 1 on a live table; the same call on a deleted handle below
  // answers -1.
  EXPECT_EQ(ItDelLineU(t, 999), 1);
  // Deleting the inserted row brings the first row back to number 1 at its old address.
  EXPECT_EQ(ItDelLineU(t, 1), 0);
  EXPECT_EQ(ItGetLineU(t, 1), first);
  EXPECT_EQ(ItFreeU(t), 0);
  EXPECT_EQ(ItFillU(t), 0u);
  EXPECT_EQ(ItDeleteU(t), 0);
  // The handle is gone: refused, not dereferenced.
  EXPECT_EQ(ItDeleteU(t), 1);
  EXPECT_EQ(ItDelLineU(t, 1), -1);
  EXPECT_EQ(ItAppLineU(t), nullptr);
  // The refused calls leave an error behind: RfcLastErrorExU returns 0 and fills a group that is
  // not 0.
  RFC_ERROR_INFO_EX info{};
  EXPECT_EQ(RfcLastErrorExU(&info), 0);
  EXPECT_NE(info.group, 0);
}

// RfcAllocStringU(5) gives five characters plus a terminator, all zeroed, so indexes 0 to 5 are
// checked. Resizing an XString keeps its bytes, zero-fills the new ones, and at 0 leaves content
// null.
TEST(LibraryMemory, StringsAndXStrings) {
  RFC_STRING s = RfcAllocStringU(5);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(s[i], 0);
  RfcFreeStringU(s);
  RFC_XSTRING x{0, nullptr};
  EXPECT_EQ(RfcResizeXStringU(&x, 3), RFC_OK);
  ASSERT_NE(x.content, nullptr);
  x.content[0] = 7;
  EXPECT_EQ(RfcResizeXStringU(&x, 10), RFC_OK);
  EXPECT_EQ(x.length, 10u);
  EXPECT_EQ(x.content[0], 7);
  EXPECT_EQ(x.content[9], 0);
  EXPECT_EQ(RfcResizeXStringU(&x, 0), RFC_OK);
  EXPECT_EQ(x.content, nullptr);
  EXPECT_EQ(RfcResizeXStringU(nullptr, 1), RFC_INVALID_PARAMETER);
}

// Packed results hold two digits a byte and a closing sign nibble, C for plus and D for minus:
// "123.45" with 2 decimals is 12345, which in 4 bytes is 0012345C. Code 2 means the digits don't
// fit (12345 needs 3 bytes, 2 are given), 3 a bad character, 4 no input.
TEST(Bcd, CharToBcdCodes) {
  struct Case {
    std::u16string in;
    int decs;
    unsigned out_len;
    int rc;
    std::string packed;  // hex of the result when rc == 0
  } cases[] = {
      {u"123.45", 2, 4, 0, "0012345C"},
      {u"-1.5", 2, 2, 0, "150D"},
      {u"  7-", 0, 1, 0, "7D"},
      {u"1.005", 2, 2, 0, "101C"},  // rounded half away from zero
      {u"0", 0, 1, 0, "0C"},
      {u"-0.00", 2, 2, 0, "000C"},
      {u"12345", 0, 2, 2, ""},
      {u"12a", 0, 4, 3, ""},
      {u"1.2.3", 0, 4, 3, ""},
      {u"", 0, 4, 4, ""},
  };
  for (const auto& c : cases) {
    unsigned char out[32] = {};
    int decs = c.decs;
    std::u16string in = c.in;
    // An empty input is passed as a null pointer with length 0.
    int rc = RfcConvertCharToBcdU(in.empty() ? nullptr : in.data(),
                                  static_cast<std::uint32_t>(in.size()), &decs, out, c.out_len);
    EXPECT_EQ(rc, c.rc) << rfcsim_test::N(c.in);
    if (rc == 0) {
      EXPECT_EQ(rfcsim_test::Hex(out, c.out_len), c.packed) << rfcsim_test::N(c.in);
    }
  }
}

TEST(Bcd, BcdToCharCodes) {
  // Digits 0123456 with sign D: with 2 decimals this reads -1234.56, with 0 it reads -123456.
  unsigned char v[] = {0x01, 0x23, 0x45, 0x6D};
  rfc_char_t out[32];
  EXPECT_EQ(RfcConvertBcdToCharU(v, 4, 2, out, 32), 0);
  EXPECT_EQ(std::u16string(out), u"-1234.56");
  EXPECT_EQ(RfcConvertBcdToCharU(v, 4, 0, out, 32), 0);
  EXPECT_EQ(std::u16string(out), u"-123456");
  unsigned char small[] = {0x5C};
  EXPECT_EQ(RfcConvertBcdToCharU(small, 1, 3, out, 32), 0);
  EXPECT_EQ(std::u16string(out), u"0.005");
  // -1234.56 is 8 characters and needs a ninth for the terminator, so a buffer of 8 returns 2.
  EXPECT_EQ(RfcConvertBcdToCharU(v, 4, 2, out, 8), 2);  // 8 characters + terminator
  unsigned char bad[] = {0x1A, 0x2C};
  // The nibble A is no digit and returns 3; a length of 0 returns 4.
  EXPECT_EQ(RfcConvertBcdToCharU(bad, 2, 0, out, 32), 3);
  EXPECT_EQ(RfcConvertBcdToCharU(v, 0, 0, out, 32), 4);
}

}  // namespace
