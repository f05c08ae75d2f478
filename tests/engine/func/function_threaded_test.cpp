// Functions of several threads over one connection: the call lock
// serialises them, a caller that does not wait gets false, and preparing
// inside a call group never deadlocks with a thread that describes a
// structure.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "func_test_support.h"

namespace kavrel::test {
namespace {

using FunctionThreads = FuncTest;
using namespace std::chrono_literals;

TEST_F(FunctionThreads, TwoThreadsCallThroughOneConnection) {
  constexpr int kCalls = 40;
  std::atomic<int> wrong{0};
  std::mutex failuresLock;
  std::vector<std::u16string> failures;
  const auto worker = [&](const std::u16string& tag) {
    try {
      auto f = Function(u"Z_KV_ECHO_TEXT");
      f->SetPrepared(true);  // both describe the interface at the same time
      for (int i = 0; i < kCalls; ++i) {
        const std::u16string text = tag + IntToStr(i);
        f->InParameterByName(u"TEXT")->SetAsString(text);
        if (!f->ExecFunction(true) || f->OutParameterByName(u"ECHO")->AsString() != text) ++wrong;
      }
    } catch (const EKavrelExceptionQM& e) {
      std::lock_guard<std::mutex> lock(failuresLock);
      failures.push_back(e.Message());
    }
  };
  std::thread a([&] { worker(u"a"); });
  std::thread b([&] { worker(u"b"); });
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failures, std::vector<std::u16string>{});
  EXPECT_EQ(LoggedCalls(u"Z_KV_ECHO_TEXT"), 2 * kCalls);
  EXPECT_EQ(FConnection->BusyCount(), 0);
}

TEST_F(FunctionThreads, CallerThatDoesNotWaitGetsFalse) {
  auto f = Function(u"Z_KV_ECHO_NESTED");
  f->SetPrepared(true);
  TKavrelTableQM* persons = f->TableByName(u"PERSONS");
  persons->SetActive(true);
  persons->Append();
  persons->FieldByName(u"NAME")->SetAsString(u"kept");
  persons->Post();
  std::vector<std::string> events;
  f->BeforeCallEvent().Add(TKavrelMethodKeyQM::Of(f.get(), nullptr), [&](void*) { events.push_back("before"); });
  f->AfterCallEvent().Add(TKavrelMethodKeyQM::Of(&events, nullptr), [&](void*) { events.push_back("after"); });

  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    FConnection->BeginCall();
    held.set_value();
    release.get_future().wait();
    FConnection->EndCall();
  });
  held.get_future().wait();
  EXPECT_FALSE(f->ExecFunction(false));
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(persons->RecordCount(), 1);
  EXPECT_EQ(LoggedCalls(u"Z_KV_ECHO_NESTED"), 0);
  release.set_value();
  holder.join();
  EXPECT_TRUE(f->ExecFunction(false));
}

TEST_F(FunctionThreads, PreparingInsideACallGroupDoesNotDeadlock) {
  // Thread B prepares a function whose parameter structure is not cached
  // yet and so waits, inside the structure lookup, for the call lock that
  // thread A holds for its call group; A then prepares a function that
  // needs other uncached structures. Were the cache lock held across B's
  // description call, A would wait for it while B waits for A.
  auto nested = Function(u"Z_KV_ECHO_NESTED");
  TKavrelParameterQM* person = nested->InParams().AddParameter();
  person->SetName(u"PERSON");
  person->SetStructName(u"ZKV_PERSON");
  auto echo = Function(u"Z_KV_ECHO_STRUCT");
  // B's description call makes the connection busy just before it asks for
  // the call lock, which A holds: from then on B is bound to wait there.
  // The handler stays with the connection after the test (its closing makes
  // it busy again), so it shares its state rather than pointing at locals.
  struct Handshake {
    std::promise<void> bAtCallLock;
    std::atomic<bool> bArrived{false};
  };
  auto handshake = std::make_shared<Handshake>();
  FConnection->OnEnterBusyEvent().Add(TKavrelMethodKeyQM::Of(nullptr, handshake.get()), [handshake](void*) {
    if (!handshake->bArrived.exchange(true)) handshake->bAtCallLock.set_value();
  });
  std::future<bool> b;
  auto a = std::async(std::launch::async, [&] {
    FConnection->BeginCall();
    b = std::async(std::launch::async, [&] {
      nested->SetPrepared(true);
      return nested->Prepared();
    });
    handshake->bAtCallLock.get_future().wait();
    echo->SetPrepared(true);
    const bool called = echo->ExecFunction();
    FConnection->EndCall();
    return called;
  });
  if (a.wait_for(20s) != std::future_status::ready) {
    // The threads cannot be freed any more: end the run with a clear failure.
    std::fprintf(stderr, "deadlock between a call group and a structure description\n");
    std::_Exit(1);
  }
  EXPECT_TRUE(a.get());
  ASSERT_EQ(b.wait_for(20s), std::future_status::ready) << "deadlock";
  EXPECT_TRUE(b.get());
  EXPECT_TRUE(echo->Prepared());
}

}  // namespace
}  // namespace kavrel::test
