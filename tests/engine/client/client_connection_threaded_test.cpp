// The call lock of a client connection across threads, and the refusal of
// a call that an asynchronous call's idle handlers start on its connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/parameter.h"
#include "demo_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel {
namespace {

using namespace std::chrono_literals;

// Long enough for a scheduler hiccup, short enough that a hang fails fast.
constexpr auto kPatience = 10s;

// Each test gets its own connection in c_, and that connection starts closed. Tests that never
// call OpenDemo use the call lock alone, without any logon.
class CallLock : public test::DemoConnectionTest {
 protected:
  // The connection has to be open before ExecFunction can reach the simulated library. The logon
  // parameters must be set before Open.
  void OpenDemo() {
    UseDemoLogon(c_);
    c_.Open();
  }

  // The function is bound to c_ but is not prepared. Each test calls SetPrepared itself, so the
  // interface is read at a point the test chooses, and every later call goes through c_'s lock.
  std::unique_ptr<TKavrelFunctionQM> Echo() {
    auto f = std::make_unique<TKavrelFunctionQM>();
    f->SetName(u"STFC_CONNECTION");
    f->SetConnection(&c_);
    return f;
  }

  // Runs body on another thread and gives its result.
  template <class F>
  static auto OnOtherThread(F body) {
    // std::launch::async forces a new thread. With a deferred launch, body would run on the
    // calling thread and be seen as the lock holder.
    auto result = std::async(std::launch::async, body);
    // A timeout is recorded as a failure, but get() below still waits for body to finish.
    EXPECT_EQ(result.wait_for(kPatience), std::future_status::ready);
    return result.get();
  }

  TKavrelClientConnectionQM c_;
};

TEST_F(CallLock, IsReentrantForItsHolderAndClosedToOthers) {
  c_.BeginCall();
  // A second BeginCall on the holding thread nests. The lock now has depth two, so it needs two
  // EndCalls before it is free.
  EXPECT_TRUE(c_.TryBeginCall());  // own thread nests
  EXPECT_FALSE(OnOtherThread([&] { return c_.TryBeginCall(); }));
  c_.EndCall();
  // The depth has gone from two to one, so other threads are still shut out.
  EXPECT_FALSE(OnOtherThread([&] { return c_.TryBeginCall(); }));  // still held once
  c_.EndCall();
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = c_.TryBeginCall();
    // The other thread releases what it took, so the lock is not left held by a thread that has
    // already finished.
    if (got) c_.EndCall();
    return got;
  }));
}

TEST_F(CallLock, BeginCallWaitsUntilTheHolderLeaves) {
  c_.BeginCall();
  std::atomic<bool> entered{false};
  auto waiter = std::async(std::launch::async, [&] {
    c_.BeginCall();
    entered = true;
    c_.EndCall();
  });
  // The waiter still blocked after 50 ms shows that BeginCall waits rather than entering or
  // failing.
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(entered);
  c_.EndCall();
  ASSERT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(entered);
}

TEST_F(CallLock, LeavingALockNotHeldIsRefused) {
  // EndCall with no lock held at all throws instead of going below zero.
  EXPECT_THROW(c_.EndCall(), EKavrelExceptionQM);
  c_.BeginCall();
  // An EndCall from a thread that does not hold the lock throws, and the next line checks that it
  // did not release the lock.
  EXPECT_TRUE(OnOtherThread([&] {
    try {
      c_.EndCall();
      return false;
    } catch (const EKavrelExceptionQM&) {
      return true;
    }
  }));
  EXPECT_FALSE(OnOtherThread([&] { return c_.TryBeginCall(); }));  // still ours
  c_.EndCall();
}

TEST_F(CallLock, ExecutionWithoutWaitingIsSkippedWhileAnotherThreadCalls) {
  OpenDemo();
  auto f = Echo();
  // The interface is read here, while the lock is still free.
  f->SetPrepared(true);
  c_.BeginCall();
  // Without waiting, ExecFunction returns false instead of blocking while another thread holds the
  // lock.
  EXPECT_FALSE(OnOtherThread([&] { return f->ExecFunction(false); }));
  c_.EndCall();
  EXPECT_TRUE(OnOtherThread([&] { return f->ExecFunction(false); }));
}

TEST_F(CallLock, CallsFromTwoThreadsOnOneConnectionAllCompleteWithTheirOwnResults) {
  OpenDemo();
  // The delay on RfcCallReceive makes the calls of the two threads overlap, so the lock has to
  // order them.
  RfcSimSetDelay(u"RfcCallReceive", 2);
  constexpr int kCalls = 20;
  auto worker = [&](const std::u16string& tag) {
    auto f = Echo();
    f->SetPrepared(true);  // the interface call takes the lock on its own
    int good = 0;
    for (int i = 0; i < kCalls; ++i) {
      // Each text is distinct, for example "one-a" up to "one-t" for i from 0 to 19, so a result
      // taken from the other thread's call fails the comparison.
      const std::u16string text = tag + u"-" + std::u16string(1, static_cast<char16_t>(u'a' + i));
      f->InParameterByName(u"REQUTEXT")->SetAsString(text);
      // A call counts as good only if it succeeded and echoed this worker's own text.
      if (f->ExecFunction(true) && f->OutParameterByName(u"ECHOTEXT")->AsString() == text) ++good;
    }
    return good;
  };
  auto a = std::async(std::launch::async, worker, u"one");
  auto b = std::async(std::launch::async, worker, u"two");
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(a.get(), kCalls);
  EXPECT_EQ(b.get(), kCalls);
}

TEST_F(CallLock, ACallStartedFromIdleHandlersOnTheSameConnectionIsRefused) {
  OpenDemo();
  auto outer = Echo();
  auto inner = Echo();
  inner->SetPrepared(true);
  outer->SetPrepared(true);
  // An asynchronous call runs its idle handlers while ExecFunction(true) waits for the answer.
  outer->SetAsync(true);
  outer->InParameterByName(u"REQUTEXT")->SetAsString(u"outer");
  int idle_passes = 0;
  std::vector<std::string> refusals;
  // The static variable gives the handler key an address unique to this test.
  static char tag;
  outer->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(nullptr, &tag), [&](void*) {
    ++idle_passes;
    // Both the waiting and the non-waiting form must throw. Blocking here would deadlock, and
    // returning false would not be a refusal.
    for (bool wait : {true, false}) {
      try {
        inner->ExecFunction(wait);
        refusals.push_back("not refused");
      } catch (const EKavrelExceptionQM& e) {
        refusals.push_back(e.what());
      }
    }
  });
  // Two listen retries give the idle handlers the two passes that the ASSERT_GE below requires.
  RfcSimSetListenRetries(2);
  // Clearing the log leaves only this test's entries to be checked.
  RfcSimClearCallLog();
  ASSERT_TRUE(outer->ExecFunction(true));
  EXPECT_EQ(outer->OutParameterByName(u"ECHOTEXT")->AsString(), u"outer");
  ASSERT_GE(idle_passes, 2);
  // Each refusal must name the other call. A "not refused" entry fails this check.
  for (const auto& r : refusals) EXPECT_NE(r.find("another call"), std::string::npos) << r;
  // The refused calls never reached the library.
  for (unsigned i = 0; i < RfcSimCallLogCount(); ++i) {
    RFCSIM_LOG_ENTRY e{};
    RfcSimCallLogEntry(i, &e);
    // Every entry is checked, so the outer asynchronous call must log under other entry points,
    // and no inner call may appear.
    EXPECT_NE(std::u16string(e.entry_point), u"RfcCallReceive");
  }
  // Grouping on the caller's own thread still nests.
  c_.BeginCall();
  // Here the lock is held by this same thread, so the call nests and succeeds.
  EXPECT_TRUE(inner->ExecFunction(true));
  c_.EndCall();
}

TEST_F(CallLock, ClosingFromIdleHandlersOfARunningCallIsRefused) {
  OpenDemo();
  auto f = Echo();
  f->SetPrepared(true);
  f->SetAsync(true);
  f->InParameterByName(u"REQUTEXT")->SetAsString(u"still here");
  int refused = 0;
  static char tag;
  f->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(nullptr, &tag), [&](void*) {
    try {
      // Closing the connection while its call is still running throws, and the connection stays
      // open.
      c_.SetActive(false);
    } catch (const EKavrelExceptionQM&) {
      ++refused;
    }
  });
  // One retry is enough for at least one idle pass.
  RfcSimSetListenRetries(1);
  ASSERT_TRUE(f->ExecFunction(true));
  EXPECT_GE(refused, 1);
  EXPECT_TRUE(c_.Active());
  EXPECT_EQ(f->OutParameterByName(u"ECHOTEXT")->AsString(), u"still here");
  c_.Close();  // once the call is done, closing works
  EXPECT_FALSE(c_.Active());
}

}  // namespace
}  // namespace kavrel
