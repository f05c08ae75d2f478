// The raw counterpart of value_adapter_bench's packed-number pair: the same
// 8-byte packed value (2 decimals) converted by the RFC library's own entry
// points, called directly with fixed buffers. The adapter's figures divided
// by these show what its typing, checks and tracing hooks add.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>

#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"

namespace {

using namespace kavrel;

void EnsureLibrary() {
  static const bool loaded = [] {
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    KavrelInitialize();
    return true;
  }();
  (void)loaded;
}

void BM_RawBcdToChar(benchmark::State& state) {
  EnsureLibrary();
  // 12345.67 as an 8-byte packed number (sign nibble C).
  const unsigned char packed[8] = {0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x7C};
  unsigned char in[8];
  rfc_char_t out[64];
  for (auto _ : state) {
    __builtin_memcpy(in, packed, sizeof in);
    benchmark::DoNotOptimize(RfcConvertBCDToChar(in, sizeof in, 2, out, 64));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RawCharToBcd(benchmark::State& state) {
  EnsureLibrary();
  const rfc_char_t text[] = u"12345.67";
  rfc_char_t in[9];
  unsigned char out[8];
  for (auto _ : state) {
    __builtin_memcpy(in, text, sizeof in);
    int decimals = 2;
    benchmark::DoNotOptimize(RfcConvertCharToBCD(in, 8, &decimals, out, sizeof out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RawBcdToChar);
BENCHMARK(BM_RawCharToBcd);

}  // namespace

BENCHMARK_MAIN();
