// Rows per second read from an SAP table: through the table reader (call,
// text layout, typed field access) against the same RFC_READ_TABLE call
// made with raw library calls and the text rows cut by hand. Both read
// the same 100,000 rows of 150 columns of a table that a repository file
// adds to the stand-in's demo system; the columns are of the types C, N,
// I, P, D and F, each read with the accessor a program uses for it.
//
// Each benchmark also reports the heap the rows hold once read (held_MB,
// glibc's count of bytes in use after the read minus before it) and that
// figure over the raw row data (100,000 rows of kRowBytes): a reader that
// copies or converts the rows on the way shows there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
constexpr int kColumns = 150;

// The column types with the characters each takes in a text row (the
// stand-in's output lengths). A text row holds at most 512 characters, so
// each group of 30 columns is 26 narrow C and N columns in turn, then one
// I, P, D and F column each: 99 characters, 495 a row. The packed column
// has no decimals: FIELDS does not say a column's decimals, so the
// reader's packed fields read their text as a whole number.
enum class Kind { kChar, kNum, kInt, kPacked, kDate, kFloat };
struct ColumnType {
  Kind kind;
  char code;
  int length;
  int decimals;
  int chars;
};
constexpr ColumnType kTypes[] = {
    {Kind::kChar, 'C', 2, 0, 2},   {Kind::kNum, 'N', 2, 0, 2},  {Kind::kInt, 'I', 4, 0, 11},
    {Kind::kPacked, 'P', 2, 0, 4}, {Kind::kDate, 'D', 8, 0, 8}, {Kind::kFloat, 'F', 8, 0, 24},
};
constexpr int kGroup = 30, kNarrow = 26;
static_assert(kColumns % kGroup == 0);
constexpr const ColumnType& TypeOf(int k) {
  const int j = k % kGroup;
  return j < kNarrow ? kTypes[j % 2] : kTypes[2 + j - kNarrow];
}

constexpr int RowChars() {
  int chars = 0;
  for (int k = 0; k < kColumns; ++k) chars += TypeOf(k).chars;
  return chars;
}
static_assert(RowChars() <= 512);
constexpr std::uint32_t kRowBytes = 2 * RowChars();
const std::u16string kLogon = u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=";

std::string ColumnName(int k) {
  char name[16];  // room for any int, so the name is never cut
  std::snprintf(name, sizeof name, "F%03d", k + 1);
  return name;
}

// The value of row i, column k, as the repository file spells it.
std::string CellText(int i, int k) {
  const int v = (i * 7 + k) % 1000;
  char cell[32];
  switch (TypeOf(k).kind) {
    case Kind::kChar: std::snprintf(cell, sizeof cell, "%c%c", 'A' + v % 26, '0' + v % 10); break;
    case Kind::kNum: std::snprintf(cell, sizeof cell, "%d", v % 100); break;
    case Kind::kInt: std::snprintf(cell, sizeof cell, "%d", (v - 500) * 1009); break;
    case Kind::kPacked: std::snprintf(cell, sizeof cell, "%d", v % 1000 - 500); break;
    case Kind::kDate: std::snprintf(cell, sizeof cell, "20%02d%02d%02d", v % 100, v % 12 + 1, v % 28 + 1); break;
    case Kind::kFloat: std::snprintf(cell, sizeof cell, "%d.125E%d", v - 500, v % 7); break;
  }
  return cell;
}

// The repository file with table ZKV_BENCH, written once, and the stand-in
// pointed at it before the first connection.
void EnsureSetup() {
  static const bool done = [] {
    // One file per process: two runs at once must not write each other's.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kavrel_table_reader_bench-" + std::to_string(::getpid()) + ".json");
    {
      std::ofstream out(file);
      out << R"({"systems":[{"sysid":"KVD","structures":[{"name":"ZKV_BENCH","fields":[)";
      for (int k = 0; k < kColumns; ++k) {
        const ColumnType& type = TypeOf(k);
        out << (k > 0 ? "," : "") << R"({"name":")" << ColumnName(k) << R"(","type":")" << type.code
            << R"(","length":)" << type.length << R"(,"decimals":)" << type.decimals << "}";
      }
      out << R"(]}],"tables":[{"name":"ZKV_BENCH","structure":"ZKV_BENCH","rows":[)";
      std::string row;
      for (int i = 0; i < kRows; ++i) {
        row.assign(i > 0 ? ",{" : "{");
        for (int k = 0; k < kColumns; ++k)
          row += (k > 0 ? ",\"" : "\"") + ColumnName(k) + "\":\"" + CellText(i, k) + "\"";
        row += "}";
        out << row;
      }
      out << "]}]}]}";
    }
    ::setenv("KAVREL_RFCSIM_REPOSITORY", file.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    RfcSimReset();
    KavrelInitialize();
    // The stand-in reads the file at the first connection; it goes at exit.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    });
    return true;
  }();
  (void)done;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void ReportHeld(benchmark::State& state, std::size_t before, std::size_t after) {
  const double held = after > before ? double(after - before) : 0.0;
  state.counters["held_MB"] = held / 1e6;
  state.counters["held_per_row_data"] = held / (double(kRows) * kRowBytes);
}

// The time of one iteration spent in the call and in reading the fields,
// each as nanoseconds per field of the 100,000 rows: where the reader's
// extra time goes.
class PhaseClock {
 public:
  void Start() { FStart = std::chrono::steady_clock::now(); }
  void EndCall() { FCall += Lap(); }
  void EndFields() { FFields += Lap(); }
  void Report(benchmark::State& state) const {
    const double fields = double(state.iterations()) * kRows * kColumns;
    state.counters["call_ns_per_field"] = fields > 0 ? FCall / fields : 0;
    state.counters["read_ns_per_field"] = fields > 0 ? FFields / fields : 0;
  }

 private:
  double Lap() {
    const auto now = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(now - FStart).count();
    FStart = now;
    return ns;
  }
  std::chrono::steady_clock::time_point FStart;
  double FCall = 0, FFields = 0;
};

std::u16string Trimmed(std::u16string_view s) {
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  return std::u16string(s);
}

// The days of a date's eight digits, as the reader's AsDate gives them.
double DateDays(std::u16string_view cell) {
  const auto digits = [cell](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t k = from; k < from + count; ++k) value = value * 10 + (cell[k] - u'0');
    return value;
  };
  return EncodeDateTime(digits(0, 4), digits(4, 2), digits(6, 2));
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
  std::vector<TKavrelFieldQM*> fields;
  for (int k = 0; k < kColumns; ++k) fields.push_back(data.FieldByName(FromUtf8(ColumnName(k))));
  std::int64_t sum = 0;
  double real = 0;
  std::size_t before = 0, after = 0;
  // One read before the timing: the first one takes its memory from the
  // system, later ones reuse the heap (the raw side does the same).
  reader.Open();
  reader.Close();
  PhaseClock clock;
  for (auto _ : state) {
    clock.Start();
    before = HeapInUse();
    reader.Open();
    after = HeapInUse();
    clock.EndCall();
    for (data.First(); !data.Eof(); data.Next()) {
      for (int k = 0; k < kColumns; ++k) {
        switch (TypeOf(k).kind) {
          case Kind::kChar: benchmark::DoNotOptimize(fields[k]->AsString()); break;
          case Kind::kNum:
          case Kind::kInt: sum += fields[k]->AsInteger(); break;
          case Kind::kPacked: sum += fields[k]->AsBCD(); break;
          case Kind::kDate: real += fields[k]->AsDate(); break;
          case Kind::kFloat: real += fields[k]->AsDouble(); break;
        }
      }
    }
    clock.EndFields();
    if (data.RecordCount() != kRows) state.SkipWithError("wrong row count");
    reader.Close();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(real);
  clock.Report(state);
  state.SetItemsProcessed(state.iterations() * kRows);
  ReportHeld(state, before, after);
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
  // Rows of the bytes the fields take, as the reader lays DATA out.
  ITAB_H dataTab = itCreate(dataName.data(), kRowBytes, 0, 0);
  ITAB_H fieldsTab = itCreate(fieldsName.data(), 2 * (30 + 6 + 6 + 1 + 60), 0, 0);
  ITAB_H optionsTab = itCreate(optionsName.data(), 2 * 72, 0, 0);
  RFC_TABLE tables[] = {{dataName.data(), 4, RFCTYPE_CHAR, 0, dataTab, RFC_ITMODE_BYREFERENCE, 0},
                        {fieldsName.data(), 6, RFCTYPE_CHAR, 0, fieldsTab, RFC_ITMODE_BYREFERENCE, 0},
                        {optionsName.data(), 7, RFCTYPE_CHAR, 0, optionsTab, RFC_ITMODE_BYREFERENCE, 0},
                        {}};
  std::u16string function = u"RFC_READ_TABLE";
  std::int64_t sum = 0;
  double real = 0;
  std::size_t before = 0, after = 0;
  rfc_char_t* warmUp = nullptr;
  if (RfcCallReceive(handle, function.data(), exporting, importing, tables, &warmUp) != RFC_OK) {
    state.SkipWithError("call failed");
  }
  PhaseClock clock;
  for (auto _ : state) {
    clock.Start();
    itFree(dataTab);
    before = HeapInUse();
    rfc_char_t* exception = nullptr;
    if (RfcCallReceive(handle, function.data(), exporting, importing, tables, &exception) != RFC_OK) {
      state.SkipWithError("call failed");
      break;
    }
    after = HeapInUse();
    clock.EndCall();
    // Every field cut from the text row (no delimiter) and converted as the
    // reader's fields do: text trimmed, numbers and dates parsed.
    const std::uint32_t rows = itFill(dataTab);
    for (std::uint32_t i = 1; i <= rows; ++i) {
      const auto* row = static_cast<const char16_t*>(itGetLine(dataTab, i));
      const std::u16string_view line(row, kRowBytes / 2);
      std::size_t offset = 0;
      for (int k = 0; k < kColumns; ++k) {
        const ColumnType& type = TypeOf(k);
        const std::u16string_view cell = line.substr(offset, std::size_t(type.chars));
        offset += std::size_t(type.chars);
        switch (type.kind) {
          case Kind::kChar: benchmark::DoNotOptimize(Trimmed(cell)); break;
          case Kind::kNum:
          case Kind::kInt: sum += TextToInt32(Trimmed(cell)); break;
          case Kind::kPacked: sum += TextToCurr(Trimmed(cell)); break;
          case Kind::kDate: real += DateDays(cell); break;
          case Kind::kFloat: real += TextToFloat(Trimmed(cell)); break;
        }
      }
    }
    clock.EndFields();
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(real);
  clock.Report(state);
  itDelete(dataTab);
  itDelete(fieldsTab);
  itDelete(optionsTab);
  RfcClose(handle);
  state.SetItemsProcessed(state.iterations() * kRows);
  ReportHeld(state, before, after);
}
BENCHMARK(BM_RawStandInCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
