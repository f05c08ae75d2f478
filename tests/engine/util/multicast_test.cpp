/*
 * Tests multicast event lists that key handlers by object and method, call them in the order they
 * were added, and tolerate changes made during a call. The fixture gives each test a fresh notify
 * list and five named listeners. Handlers append to a shared log that SetUp clears, and each test
 * compares the recorded sequence.
 */
#include "kavrel/util/multicast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavrel/platform/errors.h"

namespace kavrel {
namespace {

// The log is shared by every handler and emptied per test in SetUp.
std::vector<std::string> calls;

struct Listener {
  explicit Listener(std::string n) : name(std::move(n)) {}
  void OnNotify(void*) { calls.push_back(name); }
  void OnOther(void*) { calls.push_back(name + "'"); }
  std::string name;
};

class Multicast : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  TKavoMulticastNotifyEventQM list;
  Listener a{"a"}, b{"b"}, c{"c"}, d{"d"}, e{"e"};
};

TEST_F(Multicast, HandlersAreDistinctByObjectAndMethod) {
  list.Add(&a, &Listener::OnNotify);
  list.Add(&a, &Listener::OnNotify);
  list.Add(&b, &Listener::OnNotify);
  list.Add(&a, &Listener::OnOther);
  // The repeated (a, OnNotify) pair is ignored, while the same object with another method counts
  // separately, which leaves 3 entries.
  EXPECT_EQ(list.Count(), 3);
  list.Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a'"}));
  EXPECT_EQ(list.IndexOf(TKavrelMethodKeyQM::OfMethod(&b, &Listener::OnNotify)), 1);
  EXPECT_EQ(list.IndexOf(TKavrelMethodKeyQM::OfMethod(&c, &Listener::OnNotify)), -1);
}

TEST_F(Multicast, RemovalKeepsTheOrderAndReAddingAppends) {
  list.Add(&a, &Listener::OnNotify);
  list.Add(&b, &Listener::OnNotify);
  list.Add(&c, &Listener::OnNotify);
  // Removing keeps the order of the rest, and removing a handler that is not listed does nothing.
  list.Remove(&a, &Listener::OnNotify);
  list.Remove(&d, &Listener::OnNotify);  // not in the list: nothing
  list.Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
  calls.clear();
  list.Remove(&b, &Listener::OnNotify);
  // A handler that is removed and added again goes to the end of the list.
  list.Add(&b, &Listener::OnNotify);
  list.Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"c", "b"}));

  TKavoMulticastNotifyEventQM empty;
  empty.Remove(&a, &Listener::OnNotify);
  EXPECT_TRUE(empty.IsEmpty());
  // The static IsEmpty treats a null list as empty.
  EXPECT_TRUE(TKavoMulticastEventBaseQM::IsEmpty(nullptr));
  EXPECT_FALSE(TKavoMulticastEventBaseQM::IsEmpty(&list));
}

TEST_F(Multicast, StorageGrowsByFourAtTheFirstAndFifthAddition) {
  std::vector<int> capacities;
  for (Listener* l : {&a, &b, &c, &d, &e}) {
    list.Add(l, &Listener::OnNotify);
    capacities.push_back(list.Capacity());
  }
  // Storage is 4 from the first addition and grows to 8 at the fifth.
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8}));
  list.Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(Multicast, GetMethodOutsideTheLiveEntriesRaises) {
  list.Add(&a, &Listener::OnNotify);
  EXPECT_EQ(list.GetMethod(0), TKavrelMethodKeyQM::OfMethod(&a, &Listener::OnNotify));
  // Both -1 and Count() (1 here) lie outside the live entries.
  for (int index : {-1, 1}) {
    try {
      list.GetMethod(index);
      FAIL() << index;
    } catch (const PlainError& e) {
      EXPECT_EQ(e.Message(), u"Index out of bounds.");
    }
  }
}

// A handler that removes entries of its own list while it is being called
// must not break the call: what is still listed runs, in order.
TEST_F(Multicast, HandlersRemovedDuringACallLeaveTheRestRunningInOrder) {
  // These keys pair an object address with a text tag, for handlers given as lambdas.
  const auto self = TKavrelMethodKeyQM::Of(&a, "self");
  const auto later = TKavrelMethodKeyQM::Of(&c, "later");
  list.Add(TKavrelMethodKeyQM::Of(&b, "first"), [&](void*) { calls.push_back("first"); });
  list.Add(self, [&](void*) {
    calls.push_back("self");
    list.Remove(self);
    list.Remove(later);
  });
  list.Add(later, [&](void*) { calls.push_back("later"); });
  list.Add(TKavrelMethodKeyQM::Of(&d, "last"), [&](void*) {
    calls.push_back("last");
    list.Add(TKavrelMethodKeyQM::Of(&e, "added"), [&](void*) { calls.push_back("added"); });
  });
  list.Call(nullptr);
  // "later" is removed before its turn, so it does not run. "added" joins during the call and runs
  // only on the next Call.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "last"}));
  calls.clear();
  list.Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "last", "added"}));
}

TEST_F(Multicast, AHandlerMayFreeTheListItIsCalledFrom) {
  // The first handler deletes the list it is called from, and the test expects the call to stop
  // there, so "after" never runs.
  auto* owned = new TKavoMulticastNotifyEventQM;
  owned->Add(TKavrelMethodKeyQM::Of(&a, "free"), [&](void*) {
    calls.push_back("free");
    delete owned;
  });
  owned->Add(TKavrelMethodKeyQM::Of(&b, "after"), [&](void*) { calls.push_back("after"); });
  owned->Call(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"free"}));
}

enum class Action { Default, Silence };

TEST_F(Multicast, AReferenceArgumentIsSharedAlongTheList) {
  TKavoMulticastEventQM<void*, Action&> errors;
  std::vector<Action> seen;
  errors.Add(TKavrelMethodKeyQM::Of(&a, "set"), [&](void*, Action& act) { act = Action::Silence; });
  errors.Add(TKavrelMethodKeyQM::Of(&b, "see"), [&](void*, Action& act) { seen.push_back(act); });
  Action action = Action::Default;
  // The second handler sees the value set by the first because the Action& argument refers to the
  // caller's variable, which keeps that value after the call.
  errors.Call(this, action);
  EXPECT_EQ(seen, std::vector<Action>{Action::Silence});
  EXPECT_EQ(action, Action::Silence);
}

}  // namespace
}  // namespace kavrel
