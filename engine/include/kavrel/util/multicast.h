// The multicast event family: ordered lists of distinct handlers, so that
// several listeners (a component, the explorer, application code) can hook
// the same event of an engine object.
//
// A handler is known by its key: the listening object and its method (or
// any tag the listener chooses). Adding a key that is already in the list
// does nothing; removing keeps the order of the rest. Call runs the
// handlers that were in the list when it started, in order, with the same
// arguments (a reference argument is shared, so a later handler sees what an
// earlier one set). A handler may remove itself or any other handler while
// the list is being called: a removed handler that has not run yet is
// skipped, the rest still run in order; handlers added during a call run
// from the next call on. No locks: a list is changed and called on the
// thread that owns its object.
#ifndef KAVREL_UTIL_MULTICAST_H
#define KAVREL_UTIL_MULTICAST_H

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavrel {

// Identity of a handler: the object and the method's code (the bytes of a
// member function pointer, or a tag pointer).
struct TKavrelMethodKeyQM {
  const void* Object = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> Code{};

  static TKavrelMethodKeyQM Of(const void* object, const void* tag) {
    TKavrelMethodKeyQM key;
    key.Object = object;
    std::memcpy(key.Code.data(), &tag, sizeof tag);
    return key;
  }
  template <class C, class M>
  static TKavrelMethodKeyQM OfMethod(const C* object, M C::*method) {
    static_assert(sizeof(method) <= sizeof(Code), "member function pointer too large");
    TKavrelMethodKeyQM key;
    key.Object = object;
    std::memcpy(key.Code.data(), &method, sizeof method);
    return key;
  }
  friend bool operator==(const TKavrelMethodKeyQM&, const TKavrelMethodKeyQM&) = default;
};

class TKavoMulticastEventBaseQM {
 public:
  TKavoMulticastEventBaseQM() = default;
  TKavoMulticastEventBaseQM(const TKavoMulticastEventBaseQM&) = delete;
  TKavoMulticastEventBaseQM& operator=(const TKavoMulticastEventBaseQM&) = delete;
  ~TKavoMulticastEventBaseQM();

  // True for a null list or one without handlers.
  static bool IsEmpty(const TKavoMulticastEventBaseQM* list) { return !list || list->IsEmpty(); }
  bool IsEmpty() const { return entries_.empty(); }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Storage entries: grows by four when full.
  int Capacity() const { return capacity_; }

  // Index of the handler with this key, or -1.
  int IndexOf(const TKavrelMethodKeyQM& key) const;
  // The key of the handler at index; PlainError "Index out of bounds."
  // outside 0 .. Count - 1.
  TKavrelMethodKeyQM GetMethod(int index) const;
  // Removes the handler with this key; an unknown key does nothing.
  void Remove(const TKavrelMethodKeyQM& key);

 protected:
  struct Entry {
    TKavrelMethodKeyQM key;
    std::shared_ptr<void> handler;  // the member's std::function
    bool removed = false;
  };
  using Snapshot = std::vector<std::shared_ptr<Entry>>;

  // Appends unless the key is present; false when it was present.
  bool AddEntry(const TKavrelMethodKeyQM& key, std::shared_ptr<void> handler);
  // The handlers in their order, for one call.
  Snapshot Take() const { return entries_; }

 private:
  Snapshot entries_;
  int capacity_ = 0;
};

// A member of the family for handlers of the given parameters.
template <class... Args>
class TKavoMulticastEventQM : public TKavoMulticastEventBaseQM {
 public:
  using THandlerQM = std::function<void(Args...)>;

  void Add(const TKavrelMethodKeyQM& key, THandlerQM handler) {
    AddEntry(key, std::make_shared<THandlerQM>(std::move(handler)));
  }
  template <class C>
  void Add(C* object, void (C::*method)(Args...)) {
    Add(TKavrelMethodKeyQM::OfMethod(object, method),
        [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); });
  }
  using TKavoMulticastEventBaseQM::Remove;
  template <class C>
  void Remove(C* object, void (C::*method)(Args...)) {
    Remove(TKavrelMethodKeyQM::OfMethod(object, method));
  }

  void Call(Args... args) const {
    // The snapshot keeps every entry (and its handler) alive for the whole
    // call, even when a handler removes it or frees this list.
    const Snapshot handlers = Take();
    for (const auto& entry : handlers) {
      if (entry->removed) continue;
      const auto& handler = *std::static_pointer_cast<THandlerQM>(entry->handler);
      if (handler) handler(args...);
    }
  }
};

// Notify events: connect, disconnect, busy, idle, prepare and call events;
// the sender is the object that raises the event.
class TKavoMulticastNotifyEventQM : public TKavoMulticastEventQM<void*> {};

}  // namespace kavrel

#endif  // KAVREL_UTIL_MULTICAST_H
