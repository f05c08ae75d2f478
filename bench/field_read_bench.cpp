// Typed reads and writes per second through the fields of a binary record
// (a table row or a structure), one benchmark per type and accessor: what
// an application pays per field when it walks the rows of a table. The
// fields live in a list of their own with its own record buffer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/model/field.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;

// The packed conversions and the type codes need the library.
void EnsureLibrary() {
  static const bool loaded = [] {
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    KavrelInitialize();
    return true;
  }();
  (void)loaded;
}

// One record with a field of every type the cases read.
struct Record {
  Record() {
    EnsureLibrary();
    chars = Add(u"NAME", dtCharQM, 40);
    date = Add(u"DAY", dtDateQM, 0);
    time = Add(u"AT", dtTimeQM, 0);
    integer = Add(u"COUNT", dtIntQM, 0);
    real = Add(u"RATE", dtFloatQM, 0);
    packed = Add(u"AMOUNT", dtBCDQM, 8);
    packed->SetDecimals(2);
    chars->SetAsString(u"Customer name");
    date->SetAsDate(46000.0);
    time->SetAsTime(0.5);
    integer->SetAsInteger(123456);
    real->SetAsDouble(3.25);
    packed->SetAsBCD(123456700);  // 12345.67
  }
  TKavrelFieldQM* Add(const char16_t* name, TKavrelDataTypeQM type, std::uint32_t size) {
    TKavrelFieldQM* field = list.AddField();
    field->SetName(name);
    field->SetDataType(type);
    if (size > 0) field->SetDataSize(size);
    return field;
  }
  TKavrelFieldsListQM list{nullptr};
  TKavrelFieldQM* chars;
  TKavrelFieldQM* date;
  TKavrelFieldQM* time;
  TKavrelFieldQM* integer;
  TKavrelFieldQM* real;
  TKavrelFieldQM* packed;
};

template <class F>
void Run(benchmark::State& state, F&& access) {
  Record record;
  for (auto _ : state) access(record);
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadChar(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.chars->AsString()); });
}
void BM_ReadDate(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.date->AsDate()); });
}
void BM_ReadTime(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.time->AsTime()); });
}
void BM_ReadInt(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.integer->AsInteger()); });
}
void BM_ReadFloat(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.real->AsDouble()); });
}
// A float's text: 3.25 needs few digits, 0.1+0.2 the most a double takes
// (17) to read back.
constexpr double kFloats[] = {3.25, 0.1 + 0.2};
void BM_ReadFloatAsString(benchmark::State& s) {
  Run(s, [x = kFloats[s.range(0)]](Record& r) {
    r.real->SetAsDouble(x);
    benchmark::DoNotOptimize(r.real->AsString());
  });
}
void BM_ReadPackedAsBCD(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.packed->AsBCD()); });
}
void BM_ReadPackedAsString(benchmark::State& s) {
  Run(s, [](Record& r) { benchmark::DoNotOptimize(r.packed->AsString()); });
}
void BM_WritePackedAsBCD(benchmark::State& s) {
  Run(s, [](Record& r) { r.packed->SetAsBCD(123456700); });
}
void BM_WriteChar(benchmark::State& s) {
  const std::u16string text = u"Customer name";
  Run(s, [&](Record& r) { r.chars->SetAsString(text); });
}
void BM_WriteInt(benchmark::State& s) {
  Run(s, [](Record& r) { r.integer->SetAsInteger(123456); });
}

BENCHMARK(BM_ReadChar);
BENCHMARK(BM_ReadDate);
BENCHMARK(BM_ReadTime);
BENCHMARK(BM_ReadInt);
BENCHMARK(BM_ReadFloat);
BENCHMARK(BM_ReadFloatAsString)->DenseRange(0, 1);
BENCHMARK(BM_ReadPackedAsBCD);
BENCHMARK(BM_ReadPackedAsString);
BENCHMARK(BM_WritePackedAsBCD);
BENCHMARK(BM_WriteChar);
BENCHMARK(BM_WriteInt);

}  // namespace

BENCHMARK_MAIN();
