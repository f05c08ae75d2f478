// The owning list: class check, ownership, lookup, the record array and
// the error-handler hook.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kavrel/core/exceptions.h"
#include "kavrel/model/objects_list.h"

namespace kavrel {
namespace {

// The record each item contributes to the list's array: two 32-bit values, 8 bytes per item.
struct TestRecord {
  std::uint32_t id;
  std::uint32_t size;
};

// A list item with a small record: its id and a "size" that counts as
// layout, so changing it must drop the list's array.
class TTestItemQM : public TKavrelListObjectQM {
 public:
  // One size for the whole class, which GetRfcDataSize returns for every item.
  static std::size_t ClassRfcDataSize() { return sizeof(TestRecord); }
  std::size_t GetRfcDataSize() const override { return ClassRfcDataSize(); }
  void* GetRfcData() override { return &record; }
  void SetName(const std::u16string& AName) override { name = AName; }
  std::u16string GetName() const override { return name; }
  // Bracketing the change with ObjectDataChanging/Changed marks it as a layout change. The first
  // test shows the list then drops its array, and the next RfcData shows the new size.
  void SetSize(std::uint32_t value) {
    ObjectDataChanging();
    record.size = value;
    ObjectDataChanged();
  }
  // Name and record are copied from any TTestItemQM, subclasses included. Anything else goes to
  // the base, which for nullptr throws the message the last test checks.
  void Assign(const TKavrelDataObjectQM* AObj) override {
    if (auto* other = dynamic_cast<const TTestItemQM*>(AObj)) {
      name = other->name;
      record = other->record;
      return;
    }
    TKavrelListObjectQM::Assign(AObj);
  }
  ~TTestItemQM() override { ++destroyed; }

  TestRecord record{};
  std::u16string name;
  // Counts destructor runs across all instances. Tests compare it before and after to prove an
  // item was freed exactly once, or not at all.
  static inline int destroyed = 0;
};

class TDerivedItemQM : public TTestItemQM {};
class TOtherItemQM : public TTestItemQM {};

class TTestListQM : public TKavrelObjectsListQM {
 public:
  using TKavrelObjectsListQM::TKavrelObjectsListQM;
  // The list takes TTestItemQM and, as the class-check test shows, classes derived from it.
  TKavrelListObjectClassQM GetObjectClass() const override { return KavrelClassOf<TTestItemQM>(); }
};

// A list that accepts only TOtherItemQM.
class TOtherListQM : public TKavrelObjectsListQM {
 public:
  using TKavrelObjectsListQM::TKavrelObjectsListQM;
  TKavrelListObjectClassQM GetObjectClass() const override { return KavrelClassOf<TOtherItemQM>(); }
};

// AddObject creates an item of the list's class, which justifies the static_cast. The id is
// written straight into the record, without SetSize.
TTestItemQM* AddItem(TTestListQM& list, const std::u16string& name, std::uint32_t id) {
  auto* item = static_cast<TTestItemQM*>(list.AddObject());
  item->SetName(name);
  item->record.id = id;
  return item;
}

// One element more than Count holds the zero terminator. The memcpy relies on RfcDataSize being
// (Count + 1) records, which the tests assert.
std::vector<TestRecord> Records(TKavrelObjectsListQM& list) {
  std::vector<TestRecord> out(static_cast<std::size_t>(list.Count()) + 1);
  std::memcpy(out.data(), list.RfcData(), list.RfcDataSize());
  return out;
}

// Even an empty list has an array: one all-zero record. Three items give four records, the last
// one zero.
TEST(ObjectsList, RecordArrayIsZeroTerminatedAndRebuiltAfterEveryLayoutChange) {
  TTestListQM list(nullptr);
  EXPECT_EQ(list.RfcDataSize(), sizeof(TestRecord));
  EXPECT_EQ(Records(list)[0].id, 0u);

  AddItem(list, u"A", 1);
  AddItem(list, u"B", 2);
  TTestItemQM* c = AddItem(list, u"C", 3);
  ASSERT_EQ(list.RfcDataSize(), 4 * sizeof(TestRecord));
  auto records = Records(list);
  EXPECT_EQ(records[0].id, 1u);
  EXPECT_EQ(records[2].id, 3u);
  EXPECT_EQ(records[3].id, 0u);
  EXPECT_EQ(records[3].size, 0u);

  // An item's layout change drops the array; the next one shows it.
  c->SetSize(77);
  EXPECT_EQ(Records(list)[2].size, 77u);
  // Deleting A moves B (id 2) to the front and the terminator to index 2.
  list.Delete(0);
  records = Records(list);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].id, 2u);
  EXPECT_EQ(records[2].id, 0u);
}

// Refresh copies the array back into the items. Before RfcData has built an array there is nothing
// to read, so the item keeps its own id.
TEST(ObjectsList, RefreshReadsWhatTheLibraryWroteAndNeedsAnArray) {
  TTestListQM list(nullptr);
  TTestItemQM* a = AddItem(list, u"A", 1);
  list.Refresh();  // no array yet: nothing happens
  EXPECT_EQ(a->record.id, 1u);

  auto* data = static_cast<TestRecord*>(list.RfcData());
  data[0].id = 42;
  list.Refresh();
  EXPECT_EQ(a->record.id, 42u);
}

// A derived item is accepted. An item of the wrong class is refused while the caller's unique_ptr
// still holds it: not destroyed, not counted and attached to no list. nullptr is refused as class
// 'nil'.
TEST(ObjectsList, ClassCheckRejectsOtherClassesAndLeavesTheObjectWithTheCaller) {
  TTestListQM list(nullptr);
  list.Add(std::make_unique<TDerivedItemQM>());  // derived classes are welcome

  TOtherListQM other(nullptr);
  std::unique_ptr<TKavrelListObjectQM> wrong = std::make_unique<TTestItemQM>();
  TKavrelListObjectQM* raw = wrong.get();
  const int destroyed = TTestItemQM::destroyed;
  try {
    other.Add(std::move(wrong));
    FAIL() << "no exception";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(),
              u"Cannot add object of class 'TTestItemQM' to list of class 'TOtherListQM'.\r\n"
              u"Expecting class 'TOtherItemQM'.");
  }
  EXPECT_EQ(wrong.get(), raw);  // still the caller's, not freed
  EXPECT_EQ(TTestItemQM::destroyed, destroyed);
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(raw->List(), nullptr);

  try {
    list.Add(nullptr);
    FAIL() << "no exception";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_NE(e.Message().find(u"class 'nil'"), std::u16string::npos);
  }
}

// Adding an item that the first list still holds moves it. The first list is left with zero items
// and only its terminator record. At the end of the scope the item is destroyed exactly once.
TEST(ObjectsList, AnItemHandedToASecondListMovesAndIsFreedOnce) {
  const int destroyed = TTestItemQM::destroyed;
  {
    TTestListQM first(nullptr);
    TTestListQM second(nullptr);
    TTestItemQM* item = AddItem(first, u"A", 1);
    // Builds the first list's array, so the test can see it shrink back to the terminator alone
    // once the item leaves.
    first.RfcData();
    // A caller that adopts an item still held by another list.
    second.Add(std::unique_ptr<TKavrelListObjectQM>(item));
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.Count(), 1);
    EXPECT_EQ(item->List(), &second);
    EXPECT_EQ(first.RfcDataSize(), sizeof(TestRecord));

    // Remove hands the item back: the caller owns it now.
    std::unique_ptr<TKavrelListObjectQM> back = second.Remove(0);
    EXPECT_EQ(back->List(), nullptr);
    first.Add(std::move(back));
    EXPECT_EQ(first.Count(), 1);
  }
  EXPECT_EQ(TTestItemQM::destroyed, destroyed + 1);
}

// With names that differ only by case, the earlier item wins.
TEST(ObjectsList, FindObjectIgnoresCaseAndReturnsTheFirstMatch) {
  TTestListQM list(nullptr);
  TTestItemQM* first = AddItem(list, u"MATNR", 1);
  AddItem(list, u"matnr", 2);
  EXPECT_EQ(list.FindObject(u"matnr"), first);
  EXPECT_EQ(list.FindObject(u"MAKTX"), nullptr);
  EXPECT_EQ(list.IndexOf(first), 0);
}

// Assign replaces the target's items with copies, which are distinct objects from the source's.
// Assigning a list to itself changes nothing, and nullptr empties it.
TEST(ObjectsList, AssignCopiesItemsAndNilEmpties) {
  TTestListQM source(nullptr);
  AddItem(source, u"A", 1);
  AddItem(source, u"B", 2);
  TTestListQM target(nullptr);
  AddItem(target, u"OLD", 9);
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Items(1)->Name(), u"B");
  EXPECT_NE(target.Items(1), source.Items(1));
  target.Assign(&target);  // onto itself: unchanged
  EXPECT_EQ(target.Count(), 2);
  target.Assign(nullptr);
  EXPECT_EQ(target.Count(), 0);
}

// The owner offers itself as error handler only while installed is true. OnError records the call,
// and its answer decides the outcome: true means handled, so Items returns nullptr; false makes
// the list raise.
class TOwnerQM : public TKavrelObjectQM, public IKavrelErrorHandlerQM {
 public:
  IKavrelErrorHandlerQM* GetErrorHandler() const override {
    return installed ? const_cast<TOwnerQM*>(this) : nullptr;
  }
  bool OnError(const std::exception& E, TKavrelObjectsListQM* ASender) override {
    ++calls;
    sender = ASender;
    isListError = dynamic_cast<const ListError*>(&E) != nullptr;
    return answer;
  }
  bool installed = true;
  bool answer = true;
  int calls = 0;
  bool isListError = false;
  TKavrelObjectsListQM* sender = nullptr;
};

// Trace: the first bad index is handled (1 call). With the answer false, the handler is asked and
// the list still throws (2 calls). Uninstalled, it is not asked, and the count stays 2.
TEST(ObjectsList, BadIndexAsksTheOwnersErrorHandler) {
  TOwnerQM owner;
  TTestListQM list(&owner);
  AddItem(list, u"A", 1);

  EXPECT_EQ(list.Items(1), nullptr);  // dealt with by the handler
  EXPECT_EQ(owner.calls, 1);
  EXPECT_TRUE(owner.isListError);
  EXPECT_EQ(owner.sender, &list);

  owner.answer = false;
  EXPECT_THROW(list.Items(1), ListError);
  owner.installed = false;
  EXPECT_THROW(list.Items(-1), ListError);
  EXPECT_EQ(owner.calls, 2);

  // A list with no owner has nobody to ask and throws at once.
  TTestListQM orphan(nullptr);
  EXPECT_THROW(orphan.Items(0), ListError);
  // Remove and Delete raise directly, without asking.
  owner.installed = true;
  EXPECT_THROW(list.Delete(5), ListError);
  EXPECT_EQ(owner.calls, 2);
}

// The base Assign is called explicitly, so nullptr reaches it past TTestItemQM's override.
TEST(ObjectsList, ItemAssignOfAnUnknownClassNamesBothClasses) {
  TTestItemQM item;
  try {
    item.TKavrelListObjectQM::Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign object of class 'nil' to object of class 'TTestItemQM'.");
  }
}

}  // namespace
}  // namespace kavrel
