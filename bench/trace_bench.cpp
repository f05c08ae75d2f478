// What a traced call pays to hand a message to the tracer, with 1 and 8
// threads tracing at once, against the bare cost of appending an owned
// string to a mutex-guarded queue (the least any such hand-over can cost).
// The tracer's own thread writes the file meanwhile, as in a traced program.
//
// Besides throughput, each benchmark reports the latency of single
// enqueues (p50, p99, p99.9 in nanoseconds, each thread's percentile
// averaged over the threads): a producer that now and then waits for the
// worker or for a regrowing queue shows there, not in the mean.
// BM_TraceResident reports what tracing flat out from 8 threads makes the
// process hold at most, against the queue's bound. Run each benchmark in a
// process of its own (scripts/bench.sh does): a tracer's backlog and the
// heap it leaves change what the next benchmark of the process measures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kavrel/core/tracer.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;
using Clock = std::chrono::steady_clock;

const std::u16string kText = u"RfcCallReceiveExU: Handle: 00000001 Function: BAPI_CUSTOMER_GETLIST";
const std::u16string kClass = u"TKavrelEnvironmentQM";

std::string TraceFileName() {
  return "/tmp/kavrel-trace-bench-" + std::to_string(::getpid()) + ".trc";
}

// A line "<key>: <n> kB" of /proc/self/status, in bytes.
double ProcStatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stod(line.substr(key.size() + 1)) * 1024;
  return 0;
}

// The resident size before the tracer is made: what the process holds of
// its own.
const double kStartResident = ProcStatusBytes("VmRSS");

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

// Latencies of single enqueues of one thread, in nanoseconds.
class Latencies {
 public:
  Latencies() { samples_.reserve(1 << 22); }
  template <class F>
  void Time(F&& enqueue) {
    const auto start = Clock::now();
    enqueue();
    const auto end = Clock::now();
    if (samples_.size() < samples_.capacity())
      samples_.push_back(
          std::uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
  }
  void Report(benchmark::State& state) {
    if (samples_.empty()) return;
    std::sort(samples_.begin(), samples_.end());
    auto at = [this](double q) {
      return double(samples_[std::min(samples_.size() - 1, std::size_t(q * samples_.size()))]);
    };
    state.counters["p50_ns"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
    state.counters["p999_ns"] = benchmark::Counter(at(0.999), benchmark::Counter::kAvgThreads);
  }

 private:
  std::vector<std::uint32_t> samples_;
};

// The hand-over every traced call uses (TKavrelEnvironmentQM::Trace): the
// line's parts copied into a queued record.
void BM_TraceEnqueue(benchmark::State& state) {
  TKavrelTracerQM& tracer = Tracer();
  Latencies latencies;
  for (auto _ : state) {
    latencies.Time([&] { tracer.AddTechMsg(kClass, u"---", kText, mtInformationQM); });
  }
  state.SetItemsProcessed(state.iterations());
  latencies.Report(state);
}

// Flat out from every thread with the line text, without latency samples
// (whose buffers would count): the peak resident size of the process over
// its size before the tracer was made, against the queue's bound.
void TraceResident(benchmark::State& state, const std::u16string& text) {
  TKavrelTracerQM& tracer = Tracer();
  for (auto _ : state) tracer.AddTechMsg(kClass, u"---", text, mtInformationQM);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["peak_resident_MB"] = (ProcStatusBytes("VmHWM") - kStartResident) / kMB;
    state.counters["bound_MB"] = double(tracer.MaxQueueBytes()) / kMB;
  }
}

void BM_TraceResident(benchmark::State& state) { TraceResident(state, kText); }

// The same with long lines of state.range(0) characters: the tracer's
// memory stays near the bound whatever the lines' length.
void BM_TraceResidentLongLines(benchmark::State& state) {
  TraceResident(state, std::u16string(std::size_t(state.range(0)), u'x'));
}

// A message object created by the caller and handed over whole.
void BM_TraceEnqueueMsgObject(benchmark::State& state) {
  TKavrelTracerQM& tracer = Tracer();
  Latencies latencies;
  for (auto _ : state) {
    latencies.Time([&] {
      tracer.AddTraceMsg(std::make_unique<TKavrelTracerMsgQM>(kText, mtInformationQM));
    });
  }
  state.SetItemsProcessed(state.iterations());
  latencies.Report(state);
}

// The raw hand-over: an owned copy of the text appended under a lock, the
// queue taken whole now and then (as a consumer would).
struct RawQueue {
  std::mutex lock;
  std::vector<std::unique_ptr<std::u16string>> items;
};


// A traced program does work between its trace lines. Here each thread
// spends about 10 microseconds between enqueues, so that the tracer's
// thread keeps up with 8 threads: the hand-over's own latency, without
// the memory a backlog that only grows takes.
void SpinMicros(int micros) {
  const auto until = Clock::now() + std::chrono::microseconds(micros);
  while (Clock::now() < until) {
  }
}

void BM_TraceEnqueuePaced(benchmark::State& state) {
  TKavrelTracerQM& tracer = Tracer();
  Latencies latencies;
  for (auto _ : state) {
    SpinMicros(10);
    latencies.Time([&] { tracer.AddTechMsg(kClass, u"---", kText, mtInformationQM); });
  }
  state.SetItemsProcessed(state.iterations());
  latencies.Report(state);
}

// The bare hand-over: an owned copy of the line into a mutex-guarded
// vector, taken whole every 100 items; paceMicros of work before each.
void RunRawEnqueue(benchmark::State& state, RawQueue& queue, int paceMicros) {
  Latencies latencies;
  for (auto _ : state) {
    if (paceMicros > 0) SpinMicros(paceMicros);
    std::vector<std::unique_ptr<std::u16string>> taken;
    latencies.Time([&] {
      auto item = std::make_unique<std::u16string>(kText);
      std::lock_guard<std::mutex> hold(queue.lock);
      queue.items.push_back(std::move(item));
      if (queue.items.size() >= 100) taken.swap(queue.items);
    });
  }
  state.SetItemsProcessed(state.iterations());
  latencies.Report(state);
}

void BM_RawEnqueue(benchmark::State& state) {
  static RawQueue queue;
  RunRawEnqueue(state, queue, 0);
}

void BM_RawEnqueuePaced(benchmark::State& state) {
  static RawQueue queue;
  RunRawEnqueue(state, queue, 10);
}

BENCHMARK(BM_TraceEnqueue)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TraceResident)->Threads(8)->UseRealTime();
BENCHMARK(BM_TraceResidentLongLines)->Arg(300)->Arg(300000)->Threads(8)->UseRealTime();
BENCHMARK(BM_TraceEnqueueMsgObject)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_RawEnqueue)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_TraceEnqueuePaced)->Threads(8)->UseRealTime();
BENCHMARK(BM_RawEnqueuePaced)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
