// The worker threads of server connections and the machinery of the
// server application's actions.
//
// TKavrelEventCounterQM counts the acknowledgements an action still waits
// for. TKavrelSrvConnectionThreadQM opens its connection, listens and
// dispatches until told to pause or end, then closes the connection; it
// acknowledges every state the application requires of it. The
// TKavrelServerConnectionListQM carries out an action on a set of
// connections and returns when every affected thread has acknowledged.
//
// Pausing: a worker thread parks itself at a gate (mutex, condition
// variable, flag) and the acting thread opens it. The thread counts as
// suspended from the moment it acknowledges the pause, so a resume that
// follows the acknowledgement at once opens the gate even before the thread
// reaches it, and is never lost.
//
// Every action is acknowledged: a thread that has already given its final
// acknowledgement (it ended after an error, or the connection was lost)
// takes no further counter, so a Stop or Pause racing with its end does not
// wait for it; a Start frees a thread that has ended or is ending (joining
// it) before it creates a new one.
//
// Freed on its own thread (a handler that frees its server connection): the
// thread cannot wait for itself. Its destructor gives the acknowledgement it
// still owes and lets the thread run on detached; from then on the worker
// touches neither the freed thread object nor the connection. When the
// connection went with it, the worker holds an environment use of its own
// until it ends and closes the RFC handle the connection left open once the
// dispatch it is in has returned.
#ifndef KAVREL_SERVER_SERVER_THREAD_H
#define KAVREL_SERVER_SERVER_THREAD_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavrel/model/object.h"
#include "kavrel/platform/rw_lock.h"
#include "kavrel/server/server_connection.h"

namespace kavrel {

class TKavrelEventCounterQM {
 public:
  TKavrelEventCounterQM() = default;
  TKavrelEventCounterQM(const TKavrelEventCounterQM&) = delete;
  TKavrelEventCounterQM& operator=(const TKavrelEventCounterQM&) = delete;

  void BeginEvent();
  void EndEvent();
  // Returns when every begun event has ended; ATimeOut (milliseconds, all
  // ones: none) only bounds each single wait. A thread freed before it
  // acknowledged gives its acknowledgement in its destructor, so the wait
  // ends once every thread has acknowledged or is gone.
  void Wait(std::uint32_t ATimeOut);
  int Count();

 private:
  std::mutex FCountChangeCriticalSection;
  std::condition_variable FEvent;
  std::int32_t FCount = 0;
};

class TKavrelSrvConnectionThreadQM : public TKavrelObjectBaseQM {
 public:
  // Created suspended: nothing runs before the first Resume.
  explicit TKavrelSrvConnectionThreadQM(TKavrelServerConnectionQM* AConnection);
  // Sets Terminated, opens the gate and waits until Execute has returned
  // (a thread that never ran does not run Execute at all).
  ~TKavrelSrvConnectionThreadQM() override;

  // FState := AState; with a counter, one acknowledgement is owed to it,
  // unless the thread has given its final acknowledgement already.
  void RequireState(TKavrelSrvConThreadStateQM AState, TKavrelEventCounterQM* AEventCounter);
  // Opens the gate: starts a thread created suspended, wakes a paused one.
  void Resume();
  bool IsSuspended() const { return FSuspended.load(); }
  bool IsTerminated() const { return FTerminated.load(); }
  void Terminate() { FTerminated = true; }
  TKavrelSrvConThreadStateQM State() const { return FState.load(); }
  TKavrelServerConnectionQM* Connection() const { return FConnection; }
  bool IsCurrentThread() const { return std::this_thread::get_id() == FThread.get_id(); }

  void Trace(const std::u16string& AClassName, const std::u16string& AMsg) const;

 protected:
  virtual void Execute();

 private:
  friend class TKavrelServerConnectionQM;
  friend class TKavrelServerConnectionListQM;

  // What the worker still needs after its thread object was freed on the
  // worker itself; shared between the object and the running thread.
  struct Orphan {
    std::atomic<bool> freed{false};
    bool connectionGone = false;   // the connection was freed with it
    bool environmentHeld = false;  // an environment use to give back
    RFC_HANDLE handle = 0;         // left open by the freed connection
  };

  void Run();
  // The end of a worker whose thread object was freed under it.
  static void FinishOrphan(Orphan& AOrphan);
  void RefreshState();
  // AFinal: the last acknowledgement; no counter is taken after it.
  void NotifyStateChanged(bool AFinal = false);
  // Parks at the gate until Resume (or destruction) opens it.
  void WaitAtGate();
  // Returns early (touching nothing) when the thread object was freed by
  // code it ran.
  void Loop(TKavrelServerConnectionQM& AConnection, const Orphan& AOrphan);

  TKavrelServerConnectionQM* FConnection;
  // Set by the connection's destructor before it frees this thread.
  bool FConnectionGoing = false;
  std::shared_ptr<Orphan> FOrphan = std::make_shared<Orphan>();
  TKavrelEventCounterQM* FEventCounter = nullptr;
  std::mutex FEventCounterLock;
  bool FFinished = false;  // under FEventCounterLock
  std::atomic<TKavrelSrvConThreadStateQM> FState{tsExecuteQM};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FSuspended{true};
  std::mutex FGateLock;
  std::condition_variable FGate;
  bool FGateOpen = false;  // under FGateLock
  std::thread FThread;
};

class TKavrelServerConnectionListQM : public TKavrelObjectBaseQM {
 public:
  TKavrelServerConnectionListQM() = default;

  // Each connection not yet in the list is appended.
  void Add(const std::vector<TKavrelServerConnectionQM*>& AConnections);
  void Add(TKavrelServerConnectionQM* AConnection);
  void Remove(TKavrelServerConnectionQM* AConnection);
  int Count() const { return GetCount(); }
  int GetCount() const;
  // ListError outside 0 .. Count - 1.
  TKavrelServerConnectionQM* GetItem(int AIndex) const;
  TKavrelServerConnectionQM* Items(int AIndex) const { return GetItem(AIndex); }
  // The eligible connections are counted and, with AList, added to it.
  int GetItemsForAction(TKavrelSrvAppActionQM AAction, TKavrelServerConnectionListQM* AList) const;
  int GetItemsForState(TKavrelSrvAppStateQM AState, TKavrelServerConnectionListQM* AList) const;
  // Carries out AAction on every connection of the list and waits for the
  // acknowledgements (ATimeOut bounds each single wait).
  void ExecuteAction(TKavrelSrvAppActionQM AAction, std::uint32_t ATimeOut);
  // Frees the threads that have ended by themselves (a failed open, a lost
  // registration), waiting for the last steps of their end: no action is
  // eligible for them, and their connections count as stopped.
  void FreeEndedThreads();

  static bool EligibleForAction(const TKavrelServerConnectionQM& AConnection,
                                TKavrelSrvAppActionQM AAction);
  static bool InState(const TKavrelServerConnectionQM& AConnection, TKavrelSrvAppStateQM AState);

 private:
  std::vector<TKavrelServerConnectionQM*> FList;
  mutable TKavrelRWLockQM FSync;
};

}  // namespace kavrel

#endif  // KAVREL_SERVER_SERVER_THREAD_H
