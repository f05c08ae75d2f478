// What a traced call pays to hand a message to the tracer, with 1 and 8
// threads tracing at once, against the bare cost of appending an owned
// string to a mutex-guarded queue (the least any such hand-over can cost).
// The tracer's own thread writes the file meanwhile, as in a traced program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kavrel/core/tracer.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;

const std::u16string kText = u"RfcCallReceiveExU: Handle: 00000001 Function: BAPI_CUSTOMER_GETLIST";

std::string TraceFileName() {
  return "/tmp/kavrel-trace-bench-" + std::to_string(::getpid()) + ".trc";
}

// One tracer for the whole run, shared by the benchmark's threads; its file
// goes away at the end.
TKavrelTracerQM& Tracer() {
  static const std::unique_ptr<TKavrelTracerQM> tracer = [] {
    auto t = std::make_unique<TKavrelTracerQM>(FromUtf8(TraceFileName()), false);
    t->SetActive(true);
    std::atexit([] { std::remove(TraceFileName().c_str()); });
    return t;
  }();
  return *tracer;
}

void BM_TraceEnqueue(benchmark::State& state) {
  TKavrelTracerQM& tracer = Tracer();
  for (auto _ : state) {
    tracer.AddTraceMsg(std::make_unique<TKavrelTracerMsgQM>(kText, mtInformationQM));
  }
  state.SetItemsProcessed(state.iterations());
}

// The raw hand-over: an owned copy of the text appended under a lock, the
// queue taken whole now and then (as a consumer would).
struct RawQueue {
  std::mutex lock;
  std::vector<std::unique_ptr<std::u16string>> items;
};

void BM_RawEnqueue(benchmark::State& state) {
  static RawQueue queue;
  for (auto _ : state) {
    auto item = std::make_unique<std::u16string>(kText);
    std::vector<std::unique_ptr<std::u16string>> taken;
    {
      std::lock_guard<std::mutex> hold(queue.lock);
      queue.items.push_back(std::move(item));
      if (queue.items.size() >= 100) taken.swap(queue.items);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TraceEnqueue)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_RawEnqueue)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
