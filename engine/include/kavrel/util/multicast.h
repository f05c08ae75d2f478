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
// from the next call on.
//
// Threads: adding, removing and calling are safe from any thread (a server
// connection raises its events on its worker thread while components hook
// and unhook on the GUI thread). Once Remove (or the list's destructor)
// returns, the removed handler is not called again, and no call of it is
// running on another thread: Remove waits for such a call to end. A handler
// must therefore not wait for a thread that may be removing it; a handler
// that removes itself, on its own thread, does not wait.
#include <condition_variable>
#include <mutex>
#include <thread>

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
  TKavoMulticastEventBaseQM();
  TKavoMulticastEventBaseQM(const TKavoMulticastEventBaseQM&) = delete;
  TKavoMulticastEventBaseQM& operator=(const TKavoMulticastEventBaseQM&) = delete;
  // Ends every handler as Remove does.
  ~TKavoMulticastEventBaseQM();

  // True for a null list or one without handlers.
  static bool IsEmpty(const TKavoMulticastEventBaseQM* list) { return !list || list->IsEmpty(); }
  bool IsEmpty() const { return Count() == 0; }
  int Count() const;
  // Storage entries: grows by four when full.
  int Capacity() const;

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
    // Under the shared state's lock:
    bool removed = false;
    std::vector<std::thread::id> running;  // threads inside the handler now
  };
  using Snapshot = std::vector<std::shared_ptr<Entry>>;
  // The lock and the entries live apart from the list, so that a call still
  // running when a handler frees the list finds them.
  struct Shared {
    mutable std::mutex lock;
    std::condition_variable ended;  // a handler's call ended
    Snapshot entries;
    int capacity = 0;
  };

  // Appends unless the key is present; false when it was present.
  bool AddEntry(const TKavrelMethodKeyQM& key, std::shared_ptr<void> handler);
  // Runs each handler of the list (as it was when the call started) that
  // is not removed by the time its turn comes.
  template <class F>
  void CallEach(F&& invoke) const {
    const std::shared_ptr<Shared> shared = shared_;
    Snapshot handlers;
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      handlers = shared->entries;
    }
    for (const auto& entry : handlers) {
      if (!Enter(*shared, *entry)) continue;
      struct Leave {
        Shared& s;
        Entry& e;
        ~Leave() { Exit(s, e); }
      } leave{*shared, *entry};
      invoke(entry->handler);
    }
  }

 private:
  static bool Enter(Shared& shared, Entry& entry);
  static void Exit(Shared& shared, Entry& entry) noexcept;
  // Marks entry removed and waits until no other thread runs it.
  static void EndEntry(std::unique_lock<std::mutex>& lock, Shared& shared, Entry& entry);

  std::shared_ptr<Shared> shared_;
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
    CallEach([&](const std::shared_ptr<void>& stored) {
      const auto& handler = *std::static_pointer_cast<THandlerQM>(stored);
      if (handler) handler(args...);
    });
  }
};

// Notify events: connect, disconnect, busy, idle, prepare and call events;
// the sender is the object that raises the event.
class TKavoMulticastNotifyEventQM : public TKavoMulticastEventQM<void*> {};

}  // namespace kavrel

#endif  // KAVREL_UTIL_MULTICAST_H
