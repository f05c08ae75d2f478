/*
 * Holds list items through unique_ptr and keeps each item's FList back-pointer aimed at the list
 * that owns it. On demand it also builds one flat, zero-terminated array of the item records for
 * library calls. Every change goes through ListDataChanging, which drops that cached array, so the
 * next GetRfcData rebuilds it from the items; Refresh copies an existing array back into them. Add
 * accepts only instances of the list's object class and takes an item out of any previous list
 * first. Out-of-range reads in GetItems can be turned into a null result by the owner's error
 * handler.
 */
#include "kavrel/model/objects_list.h"

#include <algorithm>
#include <utility>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/text.h"

namespace kavrel {

ListError::~ListError() = default;

TKavrelObjectsListQM::TKavrelObjectsListQM(TKavrelObjectQM* AOwner) : FOwner(AOwner) {}

TKavrelObjectsListQM::~TKavrelObjectsListQM() {
  // The items go without telling this list about it: it is being torn
  // down, and a derived list's overrides are gone already.
  for (auto& item : FList) item->FList = nullptr;
  while (!FList.empty()) FList.pop_back();
  // The cached array is freed after the items.
  FData.reset();
}

TKavrelListObjectClassQM TKavrelObjectsListQM::GetObjectClass() const { return nullptr; }

std::u16string TKavrelObjectsListQM::ClassName() const { return detail::KavrelClassNameOf(typeid(*this)); }

// A list without an object class has a record size of 0. Its array size is then 0 as well, and its
// items are never written into an array.
std::size_t TKavrelObjectsListQM::ItemRecordSize() const {
  const TKavrelListObjectClassQM cls = GetObjectClass();
  return cls != nullptr ? cls->RfcDataSize : 0;
}

// Gives up ownership without freeing the object and returns false if the object is not in this
// list. The caller, or the list the object moves to, becomes its owner.
bool TKavrelObjectsListQM::Detach(TKavrelListObjectQM* AObj) {
  auto it = std::find_if(FList.begin(), FList.end(), [AObj](const auto& p) { return p.get() == AObj; });
  if (it == FList.end()) return false;
  ListDataChanging();
  // The pointer is released before erase so that erasing the slot does not delete the object.
  it->release();
  FList.erase(it);
  AObj->FList = nullptr;
  ListDataChanged();
  return true;
}

TKavrelListObjectQM* TKavrelObjectsListQM::Add(std::unique_ptr<TKavrelListObjectQM>&& AObj) {
  // The change check runs before anything is touched, so an exception from it leaves the list and
  // the object as they were.
  if (FChangeCheck) FChangeCheck();
  ListDataChanging();
  const TKavrelListObjectClassQM cls = GetObjectClass();
  // A null object, a list without a class, and an object that is not of the class all fall through
  // to the exception. In that case the caller's unique_ptr still owns the object.
  if (AObj != nullptr && cls != nullptr && cls->IsInstance(*AObj)) {
    TKavrelListObjectQM* obj = AObj.get();
    if (TKavrelObjectsListQM* previous = obj->FList; previous != nullptr) {
      // The caller hands over an object another list still owns: take it
      // out of that list first, so that it is freed exactly once.
      try {
        previous->Detach(obj);
      } catch (...) {
        // The previous list keeps it (and stays its only owner).
        (void)AObj.release();
        throw;
      }
    }
    obj->FList = this;
    FList.push_back(std::move(AObj));
    ListDataChanged();
    return obj;
  }
  KavrelRaiseException(
      Format(KavrelMsgCannotAddToList,
             AObj != nullptr ? AObj->ClassName() : std::u16string(u"nil"), ClassName(),
             cls != nullptr ? cls->Name : std::u16string(u"nil")));
}

TKavrelListObjectQM* TKavrelObjectsListQM::AddObjectEx(TKavrelListObjectClassQM AClass) {
  if (AClass == nullptr) return Add(nullptr);  // raises KavrelMsgCannotAddToList naming "nil"
  return Add(AClass->Create());
}

TKavrelListObjectQM* TKavrelObjectsListQM::AddObject() { return AddObjectEx(GetObjectClass()); }

void TKavrelObjectsListQM::CheckIndex(int AIndex) const {
  // Valid indexes are 0 to Count()-1; with 3 items, index 3 raises "List index out of bounds (3)".
  if (AIndex < 0 || AIndex >= Count()) throw ListError(Format(u"List index out of bounds (%d)", AIndex));
}

std::unique_ptr<TKavrelListObjectQM> TKavrelObjectsListQM::Remove(int AIndex) {
  CheckIndex(AIndex);
  if (FChangeCheck) FChangeCheck();
  ListDataChanging();
  // Ownership passes to the caller, and the object's back-pointer is cleared so that it no longer
  // reports to this list.
  std::unique_ptr<TKavrelListObjectQM> obj = std::move(FList[static_cast<std::size_t>(AIndex)]);
  FList.erase(FList.begin() + AIndex);
  obj->FList = nullptr;
  return obj;
}

void TKavrelObjectsListQM::Delete(int AIndex) { Remove(AIndex).reset(); }

// Items are deleted from the end, so nothing shifts. Each removal runs the change check and drops
// the cached array.
void TKavrelObjectsListQM::Clear() {
  while (!FList.empty()) Delete(Count() - 1);
}

void TKavrelObjectsListQM::Assign(const TKavrelObjectsListQM* AList) {
  // Copying a list onto itself would empty it before reading it.
  if (AList == this) return;
  if (FChangeCheck) FChangeCheck();
  Clear();
  if (AList == nullptr) return;
  // Each copy is a fresh item of this list's own class that then takes the source item through its
  // Assign. If an item cannot be assigned, the exception leaves the items already added in place.
  for (int i = 0; i < AList->Count(); ++i) AddObject()->Assign(AList->FList[static_cast<std::size_t>(i)].get());
}

int TKavrelObjectsListQM::IndexOf(const TKavrelListObjectQM* AObj) const {
  for (std::size_t i = 0; i < FList.size(); ++i) {
    // Items are matched by address, not by value; -1 means the object is not in this list.
    if (FList[i].get() == AObj) return static_cast<int>(i);
  }
  return -1;
}

TKavrelListObjectQM* TKavrelObjectsListQM::GetItems(int AIndex) const {
  if (AIndex >= 0 && AIndex < Count()) return FList[static_cast<std::size_t>(AIndex)].get();
  const ListError error(Format(u"List index out of bounds (%d)", AIndex));
  if (FOwner != nullptr) {
    if (IKavrelErrorHandlerQM* handler = FOwner->GetErrorHandler()) {
      // If the owner's handler reports the error as handled, the caller gets null instead of an
      // exception; otherwise the ListError is thrown.
      if (handler->OnError(error, const_cast<TKavrelObjectsListQM*>(this))) return nullptr;
    }
  }
  throw error;
}

TKavrelListObjectQM* TKavrelObjectsListQM::FindObject(std::u16string_view AName) const {
  for (const auto& item : FList) {
    // Returns the first item whose name matches by SameText, or null if none does.
    if (SameText(item->GetName(), AName)) return item.get();
  }
  return nullptr;
}

void TKavrelObjectsListQM::CheckDefinition() {
  for (std::size_t i = 0; i < FList.size(); ++i) FList[i]->CheckDefinition();
}

void* TKavrelObjectsListQM::GetRfcData() {
  if (FData == nullptr) {
    const std::size_t size = GetRfcDataSize();
    const std::size_t record = ItemRecordSize();
    // Zero-filled: the record after the last item terminates the array.
    auto data = std::make_unique<unsigned char[]>(size > 0 ? size : 1);
    for (std::size_t i = 0; i < FList.size(); ++i) FList[i]->WriteToBuffer(data.get() + i * record);
    FData = std::move(data);
  }
  return FData.get();
}

// One record more than there are items, for the zero terminator.
std::size_t TKavrelObjectsListQM::GetRfcDataSize() const { return (FList.size() + 1) * ItemRecordSize(); }

void TKavrelObjectsListQM::FreeRfcData() { FData.reset(); }

// Any change invalidates the cached array. Derived lists that override this must keep that effect.
void TKavrelObjectsListQM::ListDataChanging() { FreeRfcData(); }

void TKavrelObjectsListQM::ListDataChanged() {}

void TKavrelObjectsListQM::Refresh() {
  // Copies each item's record back from the array built by GetRfcData. If no array exists, the
  // first check ends the loop and nothing is read.
  const std::size_t record = ItemRecordSize();
  for (std::size_t i = 0; i < FList.size(); ++i) {
    // An item whose read-back changed the layout has dropped the array.
    if (FData == nullptr) break;
    FList[i]->ReadFromBuffer(FData.get() + i * record);
  }
}

}  // namespace kavrel
