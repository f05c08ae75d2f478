// TKavrelObjectsListQM: the owning list of the object model.
//
// A list owns its items (TKavrelListObjectQM): Add takes ownership, Delete,
// Clear and the destructor free them, Remove hands one back. Add accepts
// only instances of the list's item class (GetObjectClass) or of classes
// derived from it. Items are found by name without regard to case; the
// first match wins.
//
// The record array (GetRfcData) is what the library's entry points take:
// (Count + 1) records of the item class's record size, record i written by
// item i, the last one all zero. It is built on first use and dropped on
// every change of the list or of an item's layout (ListDataChanging), so a
// pointer obtained from GetRfcData is valid only until the next such change.
// Refresh reads what the library wrote into the array back into the items.
//
// Throws: EKavrelExceptionQM KavrelMsgCannotAddToList (wrong class on Add) and
// KavrelMsgCannotAssign (item Assign); ListError for a bad index (Items asks the owner's error
// handler first, see IKavrelErrorHandlerQM).
#ifndef KAVREL_MODEL_OBJECTS_LIST_H
#define KAVREL_MODEL_OBJECTS_LIST_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/model/object.h"
#include "kavrel/platform/errors.h"

namespace kavrel {

// The platform's list error: an index out of bounds.
class ListError : public PlainError {
 public:
  using PlainError::PlainError;
  ~ListError() override;
};

class TKavrelObjectsListQM {
 public:
  // AOwner (not owned, may be null) supplies the items' data format and
  // error handler.
  explicit TKavrelObjectsListQM(TKavrelObjectQM* AOwner);
  TKavrelObjectsListQM(const TKavrelObjectsListQM&) = delete;
  TKavrelObjectsListQM& operator=(const TKavrelObjectsListQM&) = delete;
  virtual ~TKavrelObjectsListQM();

  // The class of the items; null here, each list class answers its own.
  virtual TKavrelListObjectClassQM GetObjectClass() const;

  // Takes ownership of AObj and appends it. On a class mismatch (or null)
  // raises KavrelMsgCannotAddToList; AObj is then left with the caller (a temporary passed in
  // frees it). An object that another list still holds is taken out of
  // that list, so no object is ever owned twice.
  virtual TKavrelListObjectQM* Add(std::unique_ptr<TKavrelListObjectQM>&& AObj);
  // A new item of AClass (through its factory), added.
  TKavrelListObjectQM* AddObjectEx(TKavrelListObjectClassQM AClass);
  // A new item of the list's item class, added.
  TKavrelListObjectQM* AddObject();
  // Takes an item out without freeing it; the caller owns it.
  std::unique_ptr<TKavrelListObjectQM> Remove(int AIndex);
  void Delete(int AIndex);
  // Deletes from the last item to the first.
  void Clear();
  // Clear, then one new item per item of AList, each copied by its Assign.
  // Null only empties the list.
  virtual void Assign(const TKavrelObjectsListQM* AList);

  int IndexOf(const TKavrelListObjectQM* AObj) const;
  int Count() const { return static_cast<int>(FList.size()); }
  // A bad index asks the owner's error handler; null when it dealt with it.
  TKavrelListObjectQM* Items(int AIndex) const { return GetItems(AIndex); }
  // First item whose name equals AName without regard to case, or null.
  TKavrelListObjectQM* FindObject(std::u16string_view AName) const;

  // Each item's CheckDefinition in order.
  virtual void CheckDefinition();

  // The record array, built on first use.
  virtual void* GetRfcData();
  // (Count + 1) * the item class's record size.
  virtual std::size_t GetRfcDataSize() const;
  virtual void FreeRfcData();
  // Drops the record array.
  virtual void ListDataChanging();
  virtual void ListDataChanged();
  // Items read their records back from the array; nothing without one.
  void Refresh();

  // Called before every change of the list's items (Add, Remove, Delete,
  // Clear, Assign); what it raises stops the change. Its owner sets it to
  // refuse changes it cannot take, such as a running server's.
  void SetChangeCheck(std::function<void()> ACheck) { FChangeCheck = std::move(ACheck); }

  void* RfcData() { return GetRfcData(); }
  std::size_t RfcDataSize() const { return GetRfcDataSize(); }
  TKavrelObjectQM* Owner() const { return FOwner; }

  // "TKavrelParametersListQM", ...
  std::u16string ClassName() const;

 protected:
  virtual TKavrelListObjectQM* GetItems(int AIndex) const;
  // Record size of the item class (0 without one).
  std::size_t ItemRecordSize() const;

 private:
  // Takes AObj out of this list without freeing it; false when not here.
  bool Detach(TKavrelListObjectQM* AObj);
  void CheckIndex(int AIndex) const;

  std::vector<std::unique_ptr<TKavrelListObjectQM>> FList;
  std::unique_ptr<unsigned char[]> FData;
  TKavrelObjectQM* FOwner;
  std::function<void()> FChangeCheck;
};

}  // namespace kavrel

#endif  // KAVREL_MODEL_OBJECTS_LIST_H
