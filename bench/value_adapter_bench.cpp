// Values per second read and written through the value adapter, one
// benchmark pair per data type, over a small owner that holds one buffer
// (as a field slot in a record does).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;

// Stands in for a record's field slot: the adapter reads from and writes to bytes and code only
// through the callbacks set here. Those callbacks capture this, so an Owner is used where it was
// built.
struct Owner {
  Owner(TKavrelDataTypeQM type, std::uint32_t size, std::int32_t decimals = 0) {
    adapter.SetDataType(type);
    adapter.SetDataSize(size);
    adapter.SetDecimals(decimals);
    adapter.SetValueFormat(vtFlatQM);
    // Starts as the type's handle; each write through the set callback replaces it with the handle
    // the adapter passes.
    code = KavrelDataType2TypeHandle(type);
    adapter.SetOnGetData([this](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) {
      h = code;
      p = bytes.data();
      n = static_cast<std::uint32_t>(bytes.size());
    });
    adapter.SetOnSetData([this](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) {
      code = h;
      // Copies the n bytes the adapter hands over, so the value outlives the adapter's own buffer.
      bytes.assign(static_cast<const char*>(p), n);
    });
    adapter.SetOnGetDataFormat([this](TKavrelDataFormatQM*& f) { f = &format; });
  }
  TKavrelDataFormatQM format;
  std::string bytes;
  RFC_TYPEHANDLE code;
  TKavrelValueAdapterQM adapter;
};

// The packed conversions and the type codes need the library.
void EnsureLibrary() {
  // A function-local static, so the library is initialized once per process, by whichever
  // benchmark runs first and before its timed loop.
  static const bool loaded = [] {
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    KavrelInitialize();
    return true;
  }();
  (void)loaded;
}

// One row per data type: size and decimals configure the Owner, and write stores one sample value
// through that type's setter.
struct TypeCase {
  TKavrelDataTypeQM type;
  std::uint32_t size;
  std::int32_t decimals;
  void (*write)(TKavrelValueAdapterQM&);
};

// A row's index is the benchmark argument, so a new row adds a read and write pair, and reordering
// changes which argument means which type.
const TypeCase kCases[] = {
    {dtCharQM, 40, 0, [](TKavrelValueAdapterQM& a) { a.SetAsString(u"Customer name"); }},
    {dtNumQM, 20, 0, [](TKavrelValueAdapterQM& a) { a.SetAsNumber(4711); }},
    {dtDateQM, 16, 0, [](TKavrelValueAdapterQM& a) { a.SetAsDate(46000.0); }},
    {dtTimeQM, 12, 0, [](TKavrelValueAdapterQM& a) { a.SetAsTime(0.5); }},
    {dtBCDQM, 8, 2, [](TKavrelValueAdapterQM& a) { a.SetAsBCD(1234567); }},
    {dtByteQM, 16, 0, [](TKavrelValueAdapterQM& a) { a.SetAsBytes("\x01\x02\x03\x04"); }},
    {dtFloatQM, 8, 0, [](TKavrelValueAdapterQM& a) { a.SetAsDouble(3.25); }},
    {dtIntQM, 4, 0, [](TKavrelValueAdapterQM& a) { a.SetAsInteger(123456); }},
    {dtInt2QM, 2, 0, [](TKavrelValueAdapterQM& a) { a.SetAsWord(1234); }},
    {dtInt1QM, 1, 0, [](TKavrelValueAdapterQM& a) { a.SetAsByte(12); }},
    {dtStructureQM, 32, 0, [](TKavrelValueAdapterQM& a) { a.SetAsStruct("record bytes"); }},
    {dtStringQM, 64, 0, [](TKavrelValueAdapterQM& a) { a.SetAsVarString(u"Some text"); }},
};

// Writes the sample once, then times only the conversion to a variant. DoNotOptimize keeps each
// result from being dropped.
void BM_Read(benchmark::State& state) {
  EnsureLibrary();
  const TypeCase& c = kCases[state.range(0)];
  Owner owner(c.type, c.size, c.decimals);
  c.write(owner.adapter);
  state.SetLabel(ToUtf8(KavrelDataType2Str(c.type)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(owner.adapter.AsVariant());
  }
  state.SetItemsProcessed(state.iterations());
}

// Each iteration times the setter's conversion and the set callback's copy into bytes.
void BM_Write(benchmark::State& state) {
  EnsureLibrary();
  const TypeCase& c = kCases[state.range(0)];
  Owner owner(c.type, c.size, c.decimals);
  state.SetLabel(ToUtf8(KavrelDataType2Str(c.type)));
  for (auto _ : state) {
    c.write(owner.adapter);
    benchmark::DoNotOptimize(owner.bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Covers every row: 0 to 11 for the twelve cases.
BENCHMARK(BM_Read)->DenseRange(0, std::size(kCases) - 1);
BENCHMARK(BM_Write)->DenseRange(0, std::size(kCases) - 1);

}  // namespace

BENCHMARK_MAIN();
