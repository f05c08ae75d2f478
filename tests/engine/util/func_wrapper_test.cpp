/*
 * Tests the wrappers that turn an object and a static function taking that object into a plain
 * callback address. A wrapper claims a slot from a fixed pool for its signature on the first
 * CallAddress and keeps it until Clear or its destructor. After that, the old address returns
 * RFC_FAILURE without reaching the object.
 */
#include "kavrel/util/func_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "kavrel/platform/errors.h"

namespace kavrel {
namespace {

// Server counts calls so a test can see which object a callback reached. Commit adds 10 to tell
// its calls apart from Execute's, and returns 0 for a tid starting with 'T'.
struct Server {
  int calls = 0;
  RFC_HANDLE last = 0;
  static RFC_RC Execute(void* self, RFC_HANDLE handle) {
    auto* s = static_cast<Server*>(self);
    ++s->calls;
    s->last = handle;
    return RFC_OK;
  }
  static int Commit(void* self, SAP_UC* tid) {
    static_cast<Server*>(self)->calls += 10;
    return tid[0] == u'T' ? 0 : 1;
  }
};

TEST(FuncWrapper, ACallbackAddressReachesItsObject) {
  Server one, two;
  TKavrelOnCallWrapperQM w1(&one, &Server::Execute), w2(&two, &Server::Execute);
  // No slot is claimed until CallAddress is first called.
  EXPECT_FALSE(w1.HasCallAddress());
  const RFC_ONCALL f1 = w1.CallAddress();
  const RFC_ONCALL f2 = w2.CallAddress();
  EXPECT_NE(f1, f2);
  EXPECT_EQ(w1.CallAddress(), f1);  // claimed once
  EXPECT_EQ(f1(7), RFC_OK);
  EXPECT_EQ(f2(9), RFC_OK);
  EXPECT_EQ(one.calls, 1);
  EXPECT_EQ(one.last, 7u);
  EXPECT_EQ(two.last, 9u);

  TKavrelTIDIntWrapperQM commit(&one, &Server::Commit);
  SAP_UC tid[] = u"TID0001";
  // The commit callback reaches one, so its count goes from 1 to 11.
  EXPECT_EQ(commit.CallAddress()(tid), 0);
  EXPECT_EQ(one.calls, 11);
}

TEST(FuncWrapper, ClearGivesTheTrampolineBackAndItThenDoesNothing) {
  Server s;
  // The pool is static and shared across the process, so counts are checked relative to the slots
  // already in use.
  const std::size_t before = TKavrelOnCallWrapperQM::PoolInUse();
  RFC_ONCALL f = nullptr;
  {
    TKavrelOnCallWrapperQM w(&s, &Server::Execute);
    f = w.CallAddress();
    EXPECT_EQ(TKavrelOnCallWrapperQM::PoolInUse(), before + 1);
    w.Clear();
    EXPECT_EQ(TKavrelOnCallWrapperQM::PoolInUse(), before);
    EXPECT_NE(w.CallAddress(), nullptr);  // claims again
  }  // the destructor gives it back
  EXPECT_EQ(TKavrelOnCallWrapperQM::PoolInUse(), before);
  // The returned slot no longer reaches s: it reports RFC_FAILURE and leaves the count at 0.
  EXPECT_EQ(f(1), RFC_FAILURE);
  EXPECT_EQ(s.calls, 0);
}

TEST(FuncWrapper, AnExhaustedPoolRaisesAndRecoversWhenOneIsGivenBack) {
  Server s;
  std::vector<std::unique_ptr<TKavrelOnCallWrapperQM>> wrappers;
  std::set<RFC_ONCALL> addresses;
  // This fills exactly the free slots, and every claimed address must be distinct.
  const std::size_t free = TKavrelOnCallWrapperQM::PoolSize() - TKavrelOnCallWrapperQM::PoolInUse();
  for (std::size_t i = 0; i < free; ++i) {
    wrappers.push_back(std::make_unique<TKavrelOnCallWrapperQM>(&s, &Server::Execute));
    addresses.insert(wrappers.back()->CallAddress());
  }
  EXPECT_EQ(addresses.size(), free);
  TKavrelOnCallWrapperQM extra(&s, &Server::Execute);
  try {
    extra.CallAddress();
    FAIL() << "no exception";
  } catch (const PlainError& e) {
    EXPECT_EQ(e.Message(), u"Function wrapper cannot get the call address.");
  }
  EXPECT_FALSE(extra.HasCallAddress());
  // Clear on one wrapper returns its slot, which extra can then claim.
  wrappers.front()->Clear();
  EXPECT_NE(extra.CallAddress(), nullptr);
  // The other signatures have pools of their own.
  TKavrelTIDVoidWrapperQM rollback(&s, [](void*, SAP_UC*) {});
  EXPECT_NE(rollback.CallAddress(), nullptr);
}

}  // namespace
}  // namespace kavrel
