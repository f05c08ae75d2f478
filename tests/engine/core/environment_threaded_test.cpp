// Tracing and use counting from several threads at once. These also run
// under ThreadSanitizer (label "threaded").
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/tracer.h"
#include "test_env.h"
#include "trace_file_support.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += what.size()) ++n;
  return n;
}

// The flush triggers of a tracer and the bound of its queue.
struct TracerLoad {
  const char* name;
  int flushMaxMsgNo;
  int flushTimeInterval;
  std::size_t maxQueueBytes;
};

class TracerThreads : public ::testing::TestWithParam<TracerLoad> {};

// Eight threads trace at once, half their lines as message objects and half
// from their parts. Bounded, the queue never counts more than its bound
// (its producers wait for the writer, which a full queue wakes even without
// a flush trigger), and no line is lost or reordered within its thread.
TEST_P(TracerThreads, EveryMessageOfEveryThreadIsWrittenOnceInOrder) {
  const TracerLoad& load = GetParam();
  test::TempDir dir;
  const fs::path file = dir / "threads.trc";
  constexpr int kThreads = 8, kEach = 2000;
  std::atomic<std::size_t> mostQueued{0};
  {
    TKavrelTracerQM tracer(FromUtf8(file.string()), false);
    tracer.SetFlushMaxMsgNo(load.flushMaxMsgNo);
    tracer.SetFlushTimeInterval(load.flushTimeInterval);
    tracer.SetMaxQueueBytes(load.maxQueueBytes);
    tracer.SetActive(true);
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done.load()) {
        mostQueued.store(std::max(mostQueued.load(), tracer.QueuedBytes()));
        std::this_thread::yield();
      }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&tracer, t] {
        for (int i = 0; i < kEach; ++i) {
          const std::u16string text = FromUtf8("line t" + std::to_string(t) + "#" + std::to_string(i));
          if (i % 2)
            tracer.AddTechMsg(u"C", u"---", text, mtInformationQM);
          else
            tracer.AddTraceMsg(std::make_unique<TKavrelTracerTechMsgQM>(u"C", u"---", text, mtInformationQM));
        }
      });
    for (auto& thread : threads) thread.join();
    done = true;
    watcher.join();
  }
  EXPECT_LE(mostQueued.load(), load.maxQueueBytes);
  const std::string text = test::ReadTraceText(file);
  std::vector<int> next(kThreads, 0);
  std::size_t lines = 0;
  for (std::size_t pos = 0; (pos = text.find(" line t", pos)) != std::string::npos; ++pos) {
    const std::size_t hash = text.find('#', pos);
    const int thread = std::stoi(text.substr(pos + 7, hash - pos - 7));
    const int index = std::stoi(text.substr(hash + 1, 8));
    ASSERT_EQ(index, next[std::size_t(thread)]) << "thread " << thread;
    ++next[std::size_t(thread)];
    ++lines;
  }
  EXPECT_EQ(lines, std::size_t(kThreads * kEach));
  EXPECT_EQ(Count(text, "Tracer          terminated"), 1u);
}

const TracerLoad kTracerLoads[] = {
    {"FlushedByCountAndTime", 50, 5, TKavrelTracerQM::kDefaultMaxQueueBytes},
    // About 30 lines fit: the writer is woken by the full queue alone.
    {"BoundedWithoutTriggers", 0, -1, 16 * 1024},
};
INSTANTIATE_TEST_SUITE_P(Loads, TracerThreads, ::testing::ValuesIn(kTracerLoads),
                         [](const auto& info) { return std::string(info.param.name); });

// Eight threads trace long lines flat out. What the queue holds, counted
// afresh record by record (the texts' real heap, its spare blocks
// included), never exceeds its bound by more than the one line that may
// enter a queue holding no line, whatever the lines' length; nor does what
// it reports.
class TracerLongLines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TracerLongLines, QueueHoldsNoMoreThanItsBound) {
  const std::size_t length = GetParam();
  test::TempDir dir;
  constexpr std::size_t kBound = std::size_t(4) << 20;
  constexpr int kThreads = 8;
  // About 40 MB of lines each time: ten times the bound.
  const int each = int((std::size_t(40) << 20) / (2 * length) / kThreads);
  const std::u16string text(length, u'x');
  // A line's record and text, with room for the allocator's rounding.
  const std::size_t oneLine = 2 * length + 1024;
  std::size_t mostHeld = 0, mostReported = 0;
  {
    TKavrelTracerQM tracer(FromUtf8((dir / "long.trc").string()), false);
    tracer.SetMaxQueueBytes(kBound);
    tracer.SetActive(true);
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done.load()) {
        mostHeld = std::max(mostHeld, tracer.CountHeldBytes());
        mostReported = std::max(mostReported, tracer.QueuedBytes());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < each; ++i) tracer.AddTechMsg(u"C", u"---", text, mtInformationQM);
      });
    for (auto& thread : threads) thread.join();
    done = true;
    watcher.join();
    mostHeld = std::max(mostHeld, tracer.CountHeldBytes());
  }
  EXPECT_LE(mostHeld, kBound + oneLine);
  EXPECT_LE(mostReported, kBound + oneLine);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TracerLongLines, ::testing::Values(std::size_t(300), std::size_t(300000)),
                         [](const auto& info) { return "Chars" + std::to_string(info.param); });

class EnvironmentThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
    test::UseLibraryPath(test::StandInDir());
    FKavrelEnableUnload = false;
    KavrelSetTracing(false);
  }
  void TearDown() override {
    while (TKavrelEnvironmentQM::ObjectCount() > 0) KavrelFinalize();
    KavrelSetTracing(false);
  }
  test::TempDir dir_;
};

// Trace on many threads while another switches tracing on and off: no line
// may reach a freed tracer, and the last file is complete.
TEST_F(EnvironmentThreads, TraceWhileTracingIsSwitched) {
  KavrelInitialize();
  std::atomic<bool> stop{false};
  std::vector<std::thread> tracers;
  for (int t = 0; t < 4; ++t)
    tracers.emplace_back([&stop] {
      while (!stop.load()) TKavrelEnvironmentQM::TraceEnv(u"busy");
    });
  for (int i = 0; i < 40; ++i) {
    KavrelSetTracing(i % 2 == 0, FromUtf8((dir_ / ("switch" + std::to_string(i % 3))).string()));
    std::this_thread::yield();
  }
  stop = true;
  for (auto& thread : tracers) thread.join();
  KavrelSetTracing(false);
  // The last switch on (i = 38) wrote "switch2": its tracer ended cleanly,
  // so the file has its mark, whole lines only and the closing line last.
  const std::string text = test::ReadTraceText(dir_ / "switch2");
  EXPECT_EQ(text.rfind("<no BOM>", 0), std::string::npos);
  EXPECT_EQ(text.find("<CR missing>"), std::string::npos);
  ASSERT_FALSE(text.empty());
  const std::size_t lastLine = text.rfind('\n', text.size() - 2);
  EXPECT_NE(text.substr(lastLine == std::string::npos ? 0 : lastLine + 1).find("terminated"), std::string::npos)
      << text.substr(text.size() > 400 ? text.size() - 400 : 0);
}

// Uses taken and given back on many threads, with tracing on: the count
// ends at zero with no environment, and every trace reached a live one.
TEST_F(EnvironmentThreads, UsesFromManyThreads) {
  KavrelSetTracing(true, FromUtf8((dir_ / "uses.trc").string()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        TKavrelEnvironmentQM::IncObjects();
        TKavrelEnvironmentQM::TraceEnv(u"in use");
        TKavrelEnvironmentQM::DecObjects();
        TKavrelEnvironmentQM::TraceEnv(u"maybe gone");
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  EXPECT_TRUE(fs::exists(dir_ / "uses.trc"));
}

}  // namespace
}  // namespace kavrel
