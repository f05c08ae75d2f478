// A 100,000-row table sent to the stand-in and received back (the demo
// module Z_KV_ECHO_NESTED returns its table PERSONS reversed), once
// through TKavrelFunctionQM::ExecFunction and once through the library's
// entry points with hand-built records and rows. The ratio of the two is
// what the object model costs on top of the library.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "rfcsim/control.h"

namespace {

using namespace kavrel;

// Rows sent in each call; after the loop both benchmarks compare the table's count with it and
// report iterations times it as items.
constexpr int kRows = 100000;

// Both benchmarks log on with this one string: the connection's parameters in one case, RfcOpenEx
// in the other.
const std::u16string kLogon = std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") + RFCSIM_DEMO_CLIENT +
                              u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" + RFCSIM_DEMO_PASSWORD;

// The function-local static runs the setup only on the first call, so each benchmark can call this
// first without initializing the library twice.
void EnsureLibrary() {
  static const bool loaded = [] {
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    KavrelInitialize();
    return true;
  }();
  (void)loaded;
}

// Writes exactly AChars two-byte characters, padding with spaces past the text and cutting longer
// texts: "AB" into 4 characters gives A, B, space, space, 8 bytes. memcpy copies each character
// because the destination may sit at any byte offset.
void PutText(unsigned char* ADest, std::size_t AChars, const std::u16string& AText) {
  for (std::size_t i = 0; i < AChars; ++i) {
    const char16_t c = i < AText.size() ? AText[i] : u' ';
    std::memcpy(ADest + 2 * i, &c, 2);
  }
}

void BM_ExecFunction(benchmark::State& state) {
  EnsureLibrary();
  TKavrelClientConnectionQM connection;
  connection.Params()->SetConnectionString(kLogon);
  connection.SetActive(true);
  TKavrelFunctionQM function;
  function.SetName(u"Z_KV_ECHO_NESTED");
  function.SetConnection(&connection);
  function.SetPrepared(true);
  TKavrelTableQM* persons = function.TableByName(u"PERSONS");
  persons->SetActive(true);
  TKavrelFieldQM* name = persons->FieldByName(u"NAME");
  TKavrelFieldQM* score = persons->FieldByName(u"SCORE");
  for (int i = 0; i < kRows; ++i) {
    persons->Append();
    // The name cycles through the letters by i % 26, so row 27 gets "person B".
    name->SetAsString(u"person " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    score->SetAsInteger(i);
    persons->Post();
  }
  for (auto _ : state) {
    if (!function.ExecFunction(true)) state.SkipWithError("call failed");
    benchmark::DoNotOptimize(persons->RecordCount());
  }
  // The module returns the table reversed but whole, so any count other than kRows after the last
  // round means rows went missing.
  if (persons->RecordCount() != kRows) state.SkipWithError("rows lost");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExecFunction)->Unit(benchmark::kMillisecond);

// The layout of ZKV_PERSON in two-byte characters, written out by hand:
// NAME C(30), BIRTH D, ADDRESS (STREET C(30), CITY C(25), ZIP N(5),
// COUNTRY C(3)), SCORE I aligned to 4.
RFC_UNICODE_TYPE_ELEMENT Element(const char16_t* AName, RFC_TYPEHANDLE AType, std::uint32_t ALen1,
                                 std::uint32_t AOff1, std::uint32_t ALen2, std::uint32_t AOff2) {
  // Each element carries its one-byte length and offset, then its two-byte pair, then the two-byte
  // pair doubled (CITY 50 and 60 give 100 and 120). const_cast is needed because the struct takes
  // a non-const name.
  return RFC_UNICODE_TYPE_ELEMENT{const_cast<SAP_UC*>(AName), AType, 0, ALen1, AOff1, ALen2, AOff2, ALen2 * 2, AOff2 * 2};
}

void BM_RawLibraryCalls(benchmark::State& state) {
  EnsureLibrary();
  std::u16string connect = kLogon;
  RFC_ERROR_INFO_EX error{};
  const RFC_HANDLE handle = kavrel::RfcOpenEx(connect.data(), &error);
  if (handle == 0) {
    state.SkipWithError("open failed");
    return;
  }
  // Two-byte layout: STREET 0–60, CITY 60–110, ZIP 110–120, COUNTRY 120–126, so the structure
  // takes 126 bytes, the ADDRESS length below.
  RFC_UNICODE_TYPE_ELEMENT address[] = {Element(u"STREET", RFCTYPE_CHAR, 30, 0, 60, 0),
                                        Element(u"CITY", RFCTYPE_CHAR, 25, 30, 50, 60),
                                        Element(u"ZIP", RFCTYPE_NUM, 5, 55, 10, 110),
                                        Element(u"COUNTRY", RFCTYPE_CHAR, 3, 60, 6, 120)};
  RFC_TYPEHANDLE addressType = 0;
  std::u16string addressName = u"BENCH_ADDRESS";
  kavrel::RfcInstallUnicodeStructure(addressName.data(), address, 4, 0, nullptr, &addressType);
  // NAME 60 bytes at 0, BIRTH 16 at 60, ADDRESS 126 at 76 ending at 202; SCORE moves up to 204 for
  // 4-byte alignment, so a row ends at 208.
  RFC_UNICODE_TYPE_ELEMENT person[] = {Element(u"NAME", RFCTYPE_CHAR, 30, 0, 60, 0),
                                       Element(u"BIRTH", RFCTYPE_DATE, 8, 30, 16, 60),
                                       Element(u"ADDRESS", addressType, 63, 38, 126, 76),
                                       Element(u"SCORE", RFCTYPE_INT, 4, 104, 4, 204)};
  RFC_TYPEHANDLE personType = 0;
  std::u16string personName = u"BENCH_PERSON";
  kavrel::RfcInstallUnicodeStructure(personName.data(), person, 4, 0, nullptr, &personType);
  constexpr std::uint32_t kRowSize = 208;

  std::u16string tableName = u"PERSONS";
  ITAB_H itab = kavrel::itCreate(tableName.data(), kRowSize, 0, 0);
  for (int i = 0; i < kRows; ++i) {
    auto* row = static_cast<unsigned char*>(kavrel::itAppLine(itab));
    std::memset(row, 0, kRowSize);
    PutText(row, 30, u"person " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    // BIRTH gets eight zero digits; the 63 blank characters from 76 cover all of ADDRESS, then ZIP
    // at 76 + 110 is overwritten with digits because it is numeric.
    PutText(row + 60, 8, u"00000000");
    PutText(row + 76, 63, u"");
    PutText(row + 76 + 110, 5, u"00000");
    const std::int32_t score = i;
    std::memcpy(row + 204, &score, 4);
  }
  unsigned char in[kRowSize] = {};
  unsigned char out[kRowSize] = {};
  PutText(in, 104, u"");
  std::u16string inName = u"PERSON", outName = u"PERSON_OUT", function = u"Z_KV_ECHO_NESTED";
  // Each array ends with a zeroed entry; name lengths are character counts (PERSON 6, PERSON_OUT
  // 10, PERSONS 7).
  RFC_PARAMETER exporting[2] = {{inName.data(), 6, personType, kRowSize, in}, {}};
  RFC_PARAMETER importing[2] = {{outName.data(), 10, personType, kRowSize, out}, {}};
  // The table is passed by reference, so the rows the call returns replace those in itab, and the
  // same itab is sent again in the next round.
  RFC_TABLE tables[2] = {{tableName.data(), 7, personType, kRowSize, itab, RFC_ITMODE_BYREFERENCE, 0}, {}};
  for (auto _ : state) {
    SAP_UC* exception = nullptr;
    if (kavrel::RfcCallReceive(handle, function.data(), exporting, importing, tables, &exception) != RFC_OK) {
      state.SkipWithError("call failed");
      break;
    }
    benchmark::DoNotOptimize(kavrel::itFill(itab));
  }
  if (static_cast<int>(kavrel::itFill(itab)) != kRows) state.SkipWithError("rows lost");
  state.SetItemsProcessed(state.iterations() * kRows);
  // The table is freed before the handle is closed.
  kavrel::itDelete(itab);
  kavrel::RfcClose(handle);
}
BENCHMARK(BM_RawLibraryCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
