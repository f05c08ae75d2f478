// Actions racing with worker threads: every action must be acknowledged,
// also when a connection ends on its own at the same moment, and a resume
// right after a pause is never lost.
#include <atomic>
#include <thread>

#include "server_test_support.h"

namespace kavrel::test {
namespace {

const std::u16string kProgram = u"KAVRACE";
constexpr int kRounds = 25;

using ServerRaces = ServerTest;

TEST_F(ServerRaces, ResumeRightAfterPauseIsNeverLost) {
  TestServer a(kProgram), b(kProgram), c(kProgram);
  App().Start();
  for (int i = 0; i < kRounds * 4; ++i) {
    App().Pause();
    App().Resume();
  }
  EXPECT_FALSE(App().Suspended());
  EXPECT_EQ(ControlCall(kProgram, u"Z_KV_SRV_ECHO", u"still"), RFC_OK);
}

// Each round: the registrations are dropped (the worker threads then fail,
// abort and end) while the action runs on this thread.
void RaceWithEndingThreads(const std::function<void()>& AAction) {
  for (int i = 0; i < kRounds; ++i) {
    KavrelServerApplication()->Start();
    std::thread dropper([] { RfcSimDropRegistrations(kProgram.c_str()); });
    AAction();
    dropper.join();
    KavrelServerApplication()->Stop();
    EXPECT_TRUE(KavrelServerApplication()->Terminated());
    // Threads that ended by themselves are freed by the Stop as well.
    for (int c = 0; c < KavrelServerApplication()->ConnectionCount(); ++c)
      EXPECT_EQ(KavrelServerApplication()->Connections(c)->Thread(), nullptr);
  }
}

TEST_F(ServerRaces, StopRacingWithConnectionsThatEndIsAcknowledged) {
  TestServer a(kProgram), b(kProgram);
  RaceWithEndingThreads([] { KavrelServerApplication()->Stop(); });
}

TEST_F(ServerRaces, PauseRacingWithConnectionsThatEndIsAcknowledged) {
  TestServer a(kProgram), b(kProgram);
  RaceWithEndingThreads([] {
    KavrelServerApplication()->Pause();
    KavrelServerApplication()->Resume();
  });
}

TEST_F(ServerRaces, StartMeetingThreadsThatEndIsAcknowledged) {
  TestServer a(kProgram), b(kProgram);
  RaceWithEndingThreads([] { KavrelServerApplication()->Start(); });
  // Ended threads are replaced by the next start, which then serves.
  App().Start();
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 2u);
}

TEST_F(ServerRaces, DestroyingRunningConnectionsWhileCallsArrive) {
  for (int i = 0; i < kRounds; ++i) {
    auto server = std::make_unique<TestServer>(kProgram);
    App().Start();
    std::atomic<bool> stop{false};
    std::thread caller([&] {
      while (!stop) ControlCall(kProgram, u"Z_KV_SRV_ECHO", u"x");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server->connection.reset();  // its thread ends before any part goes
    server->echo.reset();
    stop = true;
    caller.join();
    server.reset();
  }
  EXPECT_EQ(App().ConnectionCount(), 0);
}

}  // namespace
}  // namespace kavrel::test
