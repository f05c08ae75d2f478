#include "kavrel/platform/rw_lock.h"

#include "kavrel/platform/errors.h"

namespace kavrel {

TKavrelRWLockQM::~TKavrelRWLockQM() = default;

bool TKavrelRWLockQM::OtherReaders(std::thread::id self) const {
  for (const auto& [thread, depth] : FReaders) {
    if (thread != self && depth > 0) return true;
  }
  return false;
}

void TKavrelRWLockQM::BeginRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(FMutex);
  auto it = FReaders.find(self);
  // The writer's thread and a thread that reads already come in at once:
  // making them wait for writers would make them wait for themselves.
  if (FWriter == self || it != FReaders.end()) {
    ++FReaders[self];
    return;
  }
  FChanged.wait(lock, [&] {
    return FWriter == std::thread::id() && FWaitingWriters == 0 && FUpgrader == std::thread::id();
  });
  FReaders[self] = 1;
}

void TKavrelRWLockQM::EndRead() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = FReaders.find(self);
  if (it == FReaders.end()) return;
  if (--it->second == 0) {
    FReaders.erase(it);
    FChanged.notify_all();
  }
}

void TKavrelRWLockQM::BeginWrite() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(FMutex);
  if (FWriter == self) {
    ++FWriteDepth;
    return;
  }
  if (FReaders.count(self) != 0) {
    // A reader that wants to write waits for the other readers to leave;
    // a second such reader would wait for the first and the first for it.
    if (FUpgrader != std::thread::id()) {
      throw PlainError(u"The object list is being changed by another thread while this thread reads it.");
    }
    FUpgrader = self;
    FChanged.wait(lock, [&] { return FWriter == std::thread::id() && !OtherReaders(self); });
    FUpgrader = std::thread::id();
  } else {
    ++FWaitingWriters;
    FChanged.wait(lock, [&] {
      return FWriter == std::thread::id() && FUpgrader == std::thread::id() && !OtherReaders(self);
    });
    --FWaitingWriters;
  }
  FWriter = self;
  FWriteDepth = 1;
}

void TKavrelRWLockQM::EndWrite() {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(FMutex);
  if (FWriter != self) return;
  if (--FWriteDepth == 0) {
    FWriter = std::thread::id();
    FChanged.notify_all();
  }
}

bool TKavrelRWLockQM::IsWriter() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FWriter == std::this_thread::get_id();
}

int TKavrelRWLockQM::ReadDepth() const {
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = FReaders.find(std::this_thread::get_id());
  return it == FReaders.end() ? 0 : it->second;
}

}  // namespace kavrel
