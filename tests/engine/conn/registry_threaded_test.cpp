// The object registry and the reader/writer lock under several threads:
// objects and connections made and freed on worker threads while another
// thread walks the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conn_test_support.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/rw_lock.h"

namespace kavrel {
namespace {

using test::TestConnection;
using test::TestObject;
using Registry = test::ConnTest;

TEST(RWLock, WriterAndReadersComeBackInOnTheirOwnThread) {
  TKavrelRWLockQM lock;
  lock.BeginWrite();
  lock.BeginWrite();
  lock.BeginRead();
  EXPECT_TRUE(lock.IsWriter());
  EXPECT_EQ(lock.ReadDepth(), 1);
  lock.EndRead();
  lock.EndWrite();
  EXPECT_TRUE(lock.IsWriter());

  // Another thread's reader waits for the writer to leave.
  std::atomic<bool> read{false};
  std::thread reader([&] {
    TKavrelReadGuardQM guard(lock);
    read = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(read.load());
  lock.EndWrite();
  reader.join();
  EXPECT_TRUE(read.load());
  EXPECT_FALSE(lock.IsWriter());
}

TEST(RWLock, TwoReadersThatBothWantToWriteDoNotHang) {
  // Each would wait for the other to stop reading: one of them is refused.
  TKavrelRWLockQM lock;
  std::barrier bothReading(2);
  std::atomic<int> refused{0};
  std::atomic<int> wrote{0};
  const auto run = [&] {
    lock.BeginRead();
    bothReading.arrive_and_wait();
    try {
      lock.BeginWrite();
      ++wrote;
      lock.EndWrite();
    } catch (const PlainError&) {
      ++refused;
    }
    lock.EndRead();
  };
  std::thread a(run);
  std::thread b(run);
  a.join();
  b.join();
  EXPECT_EQ(refused.load(), 1);
  EXPECT_EQ(wrote.load(), 1);
}

TEST_F(Registry, ObjectsComeAndGoOnSeveralThreadsWhileTheRegistryIsWalked) {
  TestConnection conn;
  conn.Open();
  std::atomic<bool> stop{false};
  std::thread walker([&] {
    while (!stop) {
      conn.PrepareObjects();
      // Only looked for: another thread may free what is found right after.
      conn.FindConnectedObject(u"W1", KavrelConnectedClassOf<TestObject>());
      conn.UnprepareObjects();
    }
  });
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const std::u16string name = u"W" + std::u16string(1, char16_t(u'0' + t));
      for (int i = 0; i < kRounds; ++i) {
        auto object = std::make_unique<TestObject>(name);
        object->SetConnection(&conn);
        EXPECT_NE(conn.FindConnectedObject<TestObject>(name), nullptr);
        object.reset();
      }
    });
  }
  for (auto& w : workers) w.join();
  stop = true;
  walker.join();
  EXPECT_EQ(conn.ObjectCount(), 0);
}

TEST_F(Registry, ConnectionsMadeAndFreedOnSeveralThreadsCountTheirUses) {
  const int before = TKavrelEnvironmentQM::ObjectCount();
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([] {
      for (int i = 0; i < 100; ++i) {
        TestConnection conn;
        TestObject object;
        object.SetConnection(&conn);
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), before);
}

}  // namespace
}  // namespace kavrel
