// Rows per second read from an SAP table: through the table reader (call,
// text layout, typed field access) against the same RFC_READ_TABLE call
// made with raw library calls and the text rows cut by hand. Both read
// the same 100,000 rows of a table that a repository file adds to the
// stand-in's demo system.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/datamove/easy_data_move.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "rfcsim/control.h"

namespace {

using namespace kavrel;

constexpr int kRows = 100000;
const std::u16string kLogon = u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=";

// The repository file with table ZKV_BENCH (ID, NAME, AMOUNT), written
// once, and the stand-in pointed at it before the first connection.
void EnsureSetup() {
  static const bool done = [] {
    const auto file = std::filesystem::temp_directory_path() / "kavrel_table_reader_bench.json";
    {
      std::ofstream out(file);
      out << R"({"systems":[{"sysid":"KVD","structures":[{"name":"ZKV_BENCH","fields":[)"
          << R"({"name":"ID","type":"I"},{"name":"NAME","type":"C","length":20},)"
          << R"({"name":"AMOUNT","type":"P","length":8,"decimals":2}]}],)"
          << R"("tables":[{"name":"ZKV_BENCH","structure":"ZKV_BENCH","rows":[)";
      for (int i = 1; i <= kRows; ++i) {
        out << (i > 1 ? "," : "") << R"({"ID":")" << i << R"(","NAME":"Row )" << i << R"(","AMOUNT":")" << i % 1000
            << "." << i % 100 << "\"}";
      }
      out << "]}]}]}";
    }
    ::setenv("KAVREL_RFCSIM_REPOSITORY", file.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    RfcSimReset();
    KavrelInitialize();
    return true;
  }();
  (void)done;
}

std::u16string Trimmed(std::u16string_view s) {
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  return std::u16string(s);
}

void BM_TableReader(benchmark::State& state) {
  EnsureSetup();
  TKavrelClientConnectionQM connection;
  connection.SetLoginPrompt(false);
  connection.Params()->SetConnectionString(kLogon + RFCSIM_DEMO_PASSWORD);
  connection.Open();
  TKavrelEasyDataMoveQM reader;
  reader.SetConnection(&connection);
  reader.SetName(u"ZKV_BENCH");
  reader.SetPrepared(true);
  TKavrelTableQM& data = reader.Table();
  TKavrelFieldQM* id = data.FieldByName(u"ID");
  TKavrelFieldQM* name = data.FieldByName(u"NAME");
  TKavrelFieldQM* amount = data.FieldByName(u"AMOUNT");
  std::int64_t sum = 0;
  for (auto _ : state) {
    reader.Open();
    for (data.First(); !data.Eof(); data.Next()) {
      sum += id->AsInteger() + amount->AsBCD();
      benchmark::DoNotOptimize(name->AsString());
    }
    if (data.RecordCount() != kRows) state.SkipWithError("wrong row count");
    reader.Close();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableReader)->Unit(benchmark::kMillisecond);

// One character parameter of the call.
struct CharParam {
  CharParam(std::u16string n, std::u16string value, std::size_t chars) : name(std::move(n)), text(std::move(value)) {
    text.resize(chars, u' ');
  }
  std::u16string name;
  std::u16string text;
};

void BM_RawStandInCalls(benchmark::State& state) {
  EnsureSetup();
  std::u16string logon = kLogon + RFCSIM_DEMO_PASSWORD;
  RFC_ERROR_INFO_EX error{};
  const RFC_HANDLE handle = RfcOpenEx(logon.data(), &error);
  if (handle == 0) {
    state.SkipWithError("logon failed");
    return;
  }
  CharParam query(u"QUERY_TABLE", u"ZKV_BENCH", 30), delimiter(u"DELIMITER", u"", 1), noData(u"NO_DATA", u"", 1);
  std::int32_t zero = 0;
  std::u16string rowCount = u"ROWCOUNT", rowSkips = u"ROWSKIPS";
  const auto text = [](CharParam& p) {
    return RFC_PARAMETER{p.name.data(), static_cast<std::uint32_t>(p.name.size()), RFCTYPE_CHAR,
                         static_cast<std::uint32_t>(2 * p.text.size()), p.text.data()};
  };
  RFC_PARAMETER exporting[] = {text(query), text(delimiter), text(noData),
                               {rowCount.data(), 8, RFCTYPE_INT, 4, &zero},
                               {rowSkips.data(), 8, RFCTYPE_INT, 4, &zero},
                               {}};
  RFC_PARAMETER importing[] = {{}};
  std::u16string dataName = u"DATA", fieldsName = u"FIELDS", optionsName = u"OPTIONS";
  // Rows of TAB512's full 1024 bytes, or of the 96 bytes the three fields
  // take (as the reader lays DATA out).
  const auto rowBytes = static_cast<std::uint32_t>(state.range(0));
  ITAB_H dataTab = itCreate(dataName.data(), rowBytes, 0, 0);
  ITAB_H fieldsTab = itCreate(fieldsName.data(), 2 * (30 + 6 + 6 + 1 + 60), 0, 0);
  ITAB_H optionsTab = itCreate(optionsName.data(), 2 * 72, 0, 0);
  RFC_TABLE tables[] = {{dataName.data(), 4, RFCTYPE_CHAR, 0, dataTab, RFC_ITMODE_BYREFERENCE, 0},
                        {fieldsName.data(), 6, RFCTYPE_CHAR, 0, fieldsTab, RFC_ITMODE_BYREFERENCE, 0},
                        {optionsName.data(), 7, RFCTYPE_CHAR, 0, optionsTab, RFC_ITMODE_BYREFERENCE, 0},
                        {}};
  std::u16string function = u"RFC_READ_TABLE";
  std::int64_t sum = 0;
  for (auto _ : state) {
    rfc_char_t* exception = nullptr;
    if (RfcCallReceive(handle, function.data(), exporting, importing, tables, &exception) != RFC_OK) {
      state.SkipWithError("call failed");
      break;
    }
    // Text rows: ID 11 characters, NAME 20, AMOUNT 17 (all fields, no
    // delimiter), cut and converted as the reader's fields do.
    const std::uint32_t rows = itFill(dataTab);
    for (std::uint32_t i = 1; i <= rows; ++i) {
      const auto* row = static_cast<const char16_t*>(itGetLine(dataTab, i));
      const std::u16string_view line(row, rowBytes / 2);
      sum += TextToInt32(Trimmed(line.substr(0, 11))) + TextToCurr(Trimmed(line.substr(31, 17)));
      benchmark::DoNotOptimize(Trimmed(line.substr(11, 20)));
    }
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  benchmark::DoNotOptimize(sum);
  itDelete(dataTab);
  itDelete(fieldsTab);
  itDelete(optionsTab);
  RfcClose(handle);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawStandInCalls)->Arg(1024)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
