// Multicast lists used from several threads: a server connection's worker
// calls the handlers while components hook and unhook on the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kavrel/util/multicast.h"

namespace kavrel {
namespace {

TKavrelMethodKeyQM Key(const void* tag) { return TKavrelMethodKeyQM::Of(nullptr, tag); }

// A one-shot signal between two threads.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Once Remove returns, the handler's running call has ended and no later
// call reaches it: the remover may free what the handler uses.
TEST(MulticastThreaded, RemoveWaitsForTheRunningCallAndNoLaterCallRunsIt) {
  TKavoMulticastEventQM<int> list;
  const char tag = 0;
  Gate entered, go;
  std::atomic<bool> finished{false};
  std::atomic<int> calls{0};
  list.Add(Key(&tag), [&](int) {
    if (calls++ == 0) {
      entered.Open();
      go.Wait();
      finished = true;
    }
  });
  std::thread caller([&] { list.Call(1); });
  entered.Wait();
  std::thread remover([&] {
    list.Remove(Key(&tag));
    EXPECT_TRUE(finished.load());
  });
  go.Open();
  remover.join();
  caller.join();
  list.Call(2);
  EXPECT_EQ(calls.load(), 1);
}

// A handler that removes itself on its own thread does not wait for itself.
TEST(MulticastThreaded, AHandlerRemovingItselfReturns) {
  TKavoMulticastEventQM<int> list;
  const char tag = 0;
  int calls = 0;
  list.Add(Key(&tag), [&](int) {
    ++calls;
    list.Remove(Key(&tag));
  });
  std::thread([&] { list.Call(1); }).join();
  list.Call(2);
  EXPECT_EQ(calls, 1);
}

// Adding, removing and calling on several threads at once (the sanitizer
// build checks that nothing races).
TEST(MulticastThreaded, AddRemoveAndCallFromManyThreads) {
  TKavoMulticastEventQM<int&> list;
  char tags[8] = {};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const void* tag = &tags[(t * 2 + i) % 8];
        list.Add(Key(tag), [](int& sum) { ++sum; });
        list.Remove(Key(tag));
      }
    });
  }
  std::thread caller([&] {
    while (!stop) {
      int sum = 0;
      list.Call(sum);
      EXPECT_GE(sum, 0);
      EXPECT_LE(sum, 8);
    }
  });
  for (std::thread& t : threads) t.join();
  stop = true;
  caller.join();
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace kavrel
