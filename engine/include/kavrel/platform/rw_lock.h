// TKavrelRWLockQM: a multi-reader single-writer lock that lets the thread
// holding it in again.
//
//   - Reading nests, and a thread that reads is never held back by a writer
//     waiting for it (that would deadlock it against itself).
//   - The writer's thread may take the lock again for writing or for
//     reading: a connection detaches its objects while writing, and each
//     object removes itself under the writer side again.
//   - A thread that reads may also write (an event handler that detaches an
//     object while the registry is walked): it waits until every other
//     reader has left. When a second thread tries the same while the first
//     waits, the two could only wait for each other; that second attempt
//     throws PlainError instead of hanging.
//   - Waiting writers keep new readers of other threads out, so a stream of
//     readers cannot starve them.
// Every Begin must be paired with its End on the same thread; the guards
// below do it.
#ifndef KAVREL_PLATFORM_RW_LOCK_H
#define KAVREL_PLATFORM_RW_LOCK_H

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kavrel {

class TKavrelRWLockQM {
 public:
  TKavrelRWLockQM() = default;
  TKavrelRWLockQM(const TKavrelRWLockQM&) = delete;
  TKavrelRWLockQM& operator=(const TKavrelRWLockQM&) = delete;
  ~TKavrelRWLockQM();

  void BeginRead();
  void EndRead();
  void BeginWrite();
  void EndWrite();

  // For diagnostics and tests.
  bool IsWriter() const;
  int ReadDepth() const;

 private:
  bool OtherReaders(std::thread::id self) const;

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::unordered_map<std::thread::id, int> FReaders;  // thread -> read depth
  std::thread::id FWriter;                            // none while nobody writes
  int FWriteDepth = 0;
  int FWaitingWriters = 0;
  std::thread::id FUpgrader;  // the reader that waits to write, if any
};

class TKavrelReadGuardQM {
 public:
  explicit TKavrelReadGuardQM(TKavrelRWLockQM& lock) : FLock(lock) { FLock.BeginRead(); }
  ~TKavrelReadGuardQM() { FLock.EndRead(); }
  TKavrelReadGuardQM(const TKavrelReadGuardQM&) = delete;
  TKavrelReadGuardQM& operator=(const TKavrelReadGuardQM&) = delete;

 private:
  TKavrelRWLockQM& FLock;
};

class TKavrelWriteGuardQM {
 public:
  explicit TKavrelWriteGuardQM(TKavrelRWLockQM& lock) : FLock(lock) { FLock.BeginWrite(); }
  ~TKavrelWriteGuardQM() { FLock.EndWrite(); }
  TKavrelWriteGuardQM(const TKavrelWriteGuardQM&) = delete;
  TKavrelWriteGuardQM& operator=(const TKavrelWriteGuardQM&) = delete;

 private:
  TKavrelRWLockQM& FLock;
};

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_RW_LOCK_H
