// A bounded soak of the transactional server: 8 server connections of one
// program, several senders, registrations dropped and restored while calls
// run, a function that fails half-way through the first run of some
// transactions (its work rolled back, the id sent again), and every id
// confirmed once acknowledged (after which the server forgets it). Every
// transaction id a sender saw acknowledged was committed exactly once,
// however often it had to be sent, and every confirmed id was forgotten.
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "server_test_support.h"

namespace kavrel::test {
namespace {

const std::u16string kSoakProgram = u"KAVSOAK";
constexpr int kConnections = 8;
constexpr int kSenders = 4;
constexpr unsigned kCallsPerSender = 500;
// Registrations are dropped after every this many acknowledgements: the
// disturbance follows the work done, not the clock.
constexpr int kDropEvery = 40;

// The server's side of the transactions: work done in a function stays
// pending until its commit, and is dropped by a rollback; a confirmed id is
// forgotten (its count moves to `forgotten`).
struct Ledger {
  std::mutex lock;
  std::map<std::u16string, int> pending;
  std::map<std::u16string, int> committed;
  std::map<std::u16string, int> forgotten;
  std::set<std::u16string> failedOnce;
  int rollbacks = 0;
};

// Every seventh id fails in the middle of its first run.
bool FailsFirst(const std::u16string& tid) { return std::stoul(ToUtf8(tid)) % 7 == 0; }

using ServerSoak = ServerTest;

TEST_F(ServerSoak, EveryAcknowledgedTransactionRunsExactlyOnce) {
  App().SetUseTransactionControl(true);
  Ledger ledger;
  std::vector<std::unique_ptr<TestServer>> servers;
  for (int i = 0; i < kConnections; ++i) {
    servers.push_back(std::make_unique<TestServer>(kSoakProgram));
    TKavrelServerConnectionQM& c = *servers.back()->connection;
    // Where the current transaction's work is kept (one dispatch at a time).
    c.OnCheckTIDEvent().Add(Key(), [&ledger](void*, const std::u16string& tid, TKavrelCheckTIDResultQM& r) {
      std::lock_guard<std::mutex> g(ledger.lock);
      if (ledger.committed.count(tid) != 0) r = crCancelQM;
    });
    c.OnCommitEvent().Add(Key(), [&ledger](void*, const std::u16string& tid) {
      std::lock_guard<std::mutex> g(ledger.lock);
      ledger.committed[tid] += ledger.pending[tid];
      ledger.pending.erase(tid);
    });
    c.OnRollbackEvent().Add(Key(), [&ledger](void*, const std::u16string& tid) {
      std::lock_guard<std::mutex> g(ledger.lock);
      ledger.pending.erase(tid);
      ++ledger.rollbacks;
    });
    c.OnConfirmEvent().Add(Key(), [&ledger](void*, const std::u16string& tid) {
      std::lock_guard<std::mutex> g(ledger.lock);
      if (auto it = ledger.committed.find(tid); it != ledger.committed.end()) {
        ledger.forgotten[tid] += it->second;
        ledger.committed.erase(it);
      }
    });
    servers.back()->echo->SetOnExecute([&ledger](TKavrelServerFunctionQM* F) {
      // The id travels in TEXT as well, so the function knows whose work it is.
      std::u16string tid = F->InParameters().ParameterByName(u"TEXT")->AsString();
      tid = std::u16string(24 - tid.size(), u'0') + tid;
      std::lock_guard<std::mutex> g(ledger.lock);
      ledger.pending[tid] = 1;
      // Work done, then a failure: the rollback must drop it.
      if (FailsFirst(tid) && ledger.failedOnce.insert(tid).second) KavrelRaiseException(u"HALF_DONE");
    });
  }
  App().Start();
  ASSERT_EQ(RfcSimRegistrations(kSoakProgram.c_str()), static_cast<unsigned>(kConnections));

  // Every sender sends all its ids however long that takes: the count at
  // the end is exact, never what a deadline left.
  std::atomic<int> finished{0};
  std::atomic<int> acknowledgements{0};
  std::vector<std::vector<std::u16string>> acknowledged(kSenders);
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (unsigned n = 0; n < kCallsPerSender; ++n) {
        const unsigned number = static_cast<unsigned>(s) * 100000u + n + 1;
        const std::u16string tid = Tid(number);
        const std::u16string text = FromUtf8(std::to_string(number));
        // Resent until acknowledged, as a caller of transactional RFC does;
        // every tenth id is sent once more after its acknowledgement.
        for (;;) {
          if (ControlCall(kSoakProgram, u"Z_KV_SRV_ECHO", text, tid) == RFC_OK) {
            acknowledged[static_cast<std::size_t>(s)].push_back(tid);
            // Registrations dropped while the other senders' calls run.
            if (++acknowledgements % kDropEvery == 0) RfcSimDropRegistrations(kSoakProgram.c_str());
            break;
          }
          std::this_thread::yield();  // the connections are being restored
        }
        if (n % 10 == 0) ControlCall(kSoakProgram, u"Z_KV_SRV_ECHO", text, tid);
        // Confirmed until a server takes the confirmation; never sent again.
        // Eventually's deadline only turns a hang into a failure.
        EXPECT_TRUE(Eventually(
            [&] { return RfcSimServerConfirm(kSoakProgram.c_str(), tid.c_str()) == RFC_OK; }))
            << ToUtf8(tid);
      }
      ++finished;
    });
  }
  while (finished < kSenders) {
    App().Start();  // restores the connections whose threads ended
    // Only paces the restarts (each is a whole server action); what the
    // test checks does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& t : senders) t.join();
  App().Stop();

  std::size_t count = 0;
  std::lock_guard<std::mutex> g(ledger.lock);
  for (const auto& list : acknowledged) {
    for (const auto& tid : list) {
      ++count;
      // Confirmed: forgotten by the server, and run exactly once before.
      EXPECT_EQ(ledger.committed.count(tid), 0u) << ToUtf8(tid);
      auto it = ledger.forgotten.find(tid);
      ASSERT_NE(it, ledger.forgotten.end()) << ToUtf8(tid);
      EXPECT_EQ(it->second, 1) << ToUtf8(tid);
      if (FailsFirst(tid)) {
        EXPECT_EQ(ledger.failedOnce.count(tid), 1u) << ToUtf8(tid);
      }
    }
  }
  EXPECT_EQ(count, static_cast<std::size_t>(kSenders) * kCallsPerSender);
  EXPECT_GE(ledger.rollbacks, static_cast<int>(count / 7));
  EXPECT_TRUE(ledger.pending.empty());
  for (const auto& [tid, times] : ledger.forgotten) EXPECT_EQ(times, 1) << ToUtf8(tid);
}

}  // namespace
}  // namespace kavrel::test
