/*
 * Keeps a mutex-guarded list of handler entries keyed by method key, and makes removal wait for
 * calls still running. All state sits in a Shared block held by shared_ptr, and one mutex guards
 * it. Enter and Exit bracket a handler call and record the calling thread in the entry's running
 * list. EndEntry marks the entry removed, then waits on the condition variable until no other
 * thread is inside it. Enter returns false for a removed entry.
 */
#include "kavrel/util/multicast.h"

#include <algorithm>

#include "kavrel/platform/errors.h"

namespace kavrel {

TKavoMulticastEventBaseQM::TKavoMulticastEventBaseQM() : shared_(std::make_shared<Shared>()) {}

// Moving the entries out under the lock means none can be found any more; each one is then ended
// in turn, which blocks until calls on other threads have left it.
TKavoMulticastEventBaseQM::~TKavoMulticastEventBaseQM() {
  std::unique_lock<std::mutex> lock(shared_->lock);
  const Snapshot entries = std::move(shared_->entries);
  // A moved-from vector's contents are unspecified, and clear makes sure it is empty.
  shared_->entries.clear();
  for (const auto& entry : entries) EndEntry(lock, *shared_, *entry);
}

int TKavoMulticastEventBaseQM::Count() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return static_cast<int>(shared_->entries.size());
}

int TKavoMulticastEventBaseQM::Capacity() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->capacity;
}

int TKavoMulticastEventBaseQM::IndexOf(const TKavrelMethodKeyQM& key) const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  const Snapshot& entries = shared_->entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->key == key) return static_cast<int>(i);
  return -1;
}

TKavrelMethodKeyQM TKavoMulticastEventBaseQM::GetMethod(int index) const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  const Snapshot& entries = shared_->entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) throw PlainError(u"Index out of bounds.");
  return entries[static_cast<std::size_t>(index)]->key;
}

// Returns false for a duplicate key. Capacity grows in steps: with 3 entries and capacity 3,
// adding one sets capacity to 3 + 4 = 7 and reserves room for 7.
bool TKavoMulticastEventBaseQM::AddEntry(const TKavrelMethodKeyQM& key, std::shared_ptr<void> handler) {
  auto entry = std::make_shared<Entry>();
  entry->key = key;
  entry->handler = std::move(handler);
  std::lock_guard<std::mutex> guard(shared_->lock);
  Snapshot& entries = shared_->entries;
  for (const auto& known : entries)
    if (known->key == key) return false;
  const int count = static_cast<int>(entries.size());
  if (shared_->capacity < count + 1) {
    shared_->capacity = count + 4;
    entries.reserve(static_cast<std::size_t>(shared_->capacity));
  }
  entries.push_back(std::move(entry));
  return true;
}

void TKavoMulticastEventBaseQM::Remove(const TKavrelMethodKeyQM& key) {
  std::unique_lock<std::mutex> lock(shared_->lock);
  Snapshot& entries = shared_->entries;
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->key == key; });
  if (it == entries.end()) return;
  // This copy of the shared_ptr keeps the entry alive after erase, while EndEntry waits on it.
  const std::shared_ptr<Entry> entry = *it;
  entries.erase(it);
  EndEntry(lock, *shared_, *entry);
}

bool TKavoMulticastEventBaseQM::Enter(Shared& shared, Entry& entry) {
  std::lock_guard<std::mutex> guard(shared.lock);
  if (entry.removed) return false;
  // One id is added per active call, so nested calls on one thread add duplicates, and each Exit
  // erases only one of them.
  entry.running.push_back(std::this_thread::get_id());
  return true;
}

void TKavoMulticastEventBaseQM::Exit(Shared& shared, Entry& entry) noexcept {
  {
    std::lock_guard<std::mutex> guard(shared.lock);
    const auto it = std::find(entry.running.begin(), entry.running.end(), std::this_thread::get_id());
    if (it != entry.running.end()) entry.running.erase(it);
  }
  // The notify comes after the lock is released, so a woken waiter can take the lock at once.
  shared.ended.notify_all();
}

void TKavoMulticastEventBaseQM::EndEntry(std::unique_lock<std::mutex>& lock, Shared& shared, Entry& entry) {
  entry.removed = true;
  // A call on this thread (the handler removing itself, or a handler
  // removing another one further up its own stack) cannot be waited for.
  const std::thread::id self = std::this_thread::get_id();
  // The wait releases the lock, so Exit on other threads can run. An empty running list, or one
  // holding only this thread's id, passes at once.
  shared.ended.wait(lock, [&] {
    return std::all_of(entry.running.begin(), entry.running.end(), [&](std::thread::id t) { return t == self; });
  });
}

}  // namespace kavrel
