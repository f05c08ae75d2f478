#include "kavrel/server/server_thread.h"

#include <chrono>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_function.h"

namespace kavrel {

namespace {
// A constant of the program's image: the thread still traces while the
// process's statics are destroyed.
constexpr char16_t kThreadClass[] = u"TKavrelSrvConnectionThreadQM";

[[noreturn]] void AssertionFailure() { throw PlainError(u"Assertion failure"); }
}  // namespace

// --- event counter ---------------------------------------------------------

void TKavrelEventCounterQM::BeginEvent() {
  std::lock_guard<std::mutex> guard(FCountChangeCriticalSection);
  ++FCount;
}

void TKavrelEventCounterQM::EndEvent() {
  std::lock_guard<std::mutex> guard(FCountChangeCriticalSection);
  --FCount;
  FEvent.notify_all();
}

void TKavrelEventCounterQM::Wait(std::uint32_t ATimeOut) {
  std::unique_lock<std::mutex> lock(FCountChangeCriticalSection);
  while (FCount > 0) {
    if (ATimeOut == 0xFFFFFFFFu) {
      FEvent.wait(lock);
    } else {
      // A time-out ends one wait only; the acknowledgements are still owed.
      FEvent.wait_for(lock, std::chrono::milliseconds(ATimeOut));
    }
  }
}

int TKavrelEventCounterQM::Count() {
  std::lock_guard<std::mutex> guard(FCountChangeCriticalSection);
  return FCount;
}

// --- worker thread ---------------------------------------------------------

TKavrelSrvConnectionThreadQM::TKavrelSrvConnectionThreadQM(TKavrelServerConnectionQM* AConnection)
    : FConnection(AConnection) {
  if (FConnection != nullptr) FConnection->FThread = this;
  // The lambda keeps its own reference to the orphan record: after the
  // object was freed under it, the worker reads that and nothing else.
  FThread = std::thread([this, orphan = FOrphan] {
    Run();
    if (orphan->freed) FinishOrphan(*orphan);
  });
}

TKavrelSrvConnectionThreadQM::~TKavrelSrvConnectionThreadQM() {
  FTerminated = true;
  {
    std::lock_guard<std::mutex> guard(FGateLock);
    FGateOpen = true;
  }
  FGate.notify_all();
  if (FThread.joinable()) {
    if (IsCurrentThread()) {
      // Freed by code the worker runs: it cannot wait for itself.
      Orphan& orphan = *FOrphan;
      if (FConnectionGoing && FConnection != nullptr) {
        orphan.connectionGone = true;
        if (FConnection->Active()) orphan.handle = FConnection->Handle();
        try {
          // The connection's use ends with it; the worker is still inside
          // the library and must keep it loaded until it has left.
          TKavrelEnvironmentQM::IncObjects();
          orphan.environmentHeld = true;
        } catch (...) {
        }
      }
      // Out of the connection before the acknowledgement: the acting thread
      // looks at the connection's thread once it has it, and nothing here
      // writes what it reads after that.
      if (FConnection != nullptr && FConnection->FThread == this) FConnection->FThread = nullptr;
      // Marked before the acknowledgement: the action it wakes must not
      // look at this thread or its connection any more.
      orphan.freed = true;
      // An action waiting for this thread would otherwise wait forever.
      NotifyStateChanged(true);
      FThread.detach();
    } else {
      FThread.join();
    }
  }
  // Cleared once the thread has ended: until then it may still look at it.
  if (FConnection != nullptr && FConnection->FThread == this) FConnection->FThread = nullptr;
  FConnection = nullptr;
  FEventCounter = nullptr;
}

void TKavrelSrvConnectionThreadQM::Trace(const std::u16string& AClassName,
                                         const std::u16string& AMsg) const {
  TKavrelTracingObjectQM::Trace(AClassName, AMsg);
}

void TKavrelSrvConnectionThreadQM::RequireState(TKavrelSrvConThreadStateQM AState,
                                                TKavrelEventCounterQM* AEventCounter) {
  // The state changes under the counter's lock: a thread that sees the new
  // state and then acknowledges finds the counter already registered.
  std::lock_guard<std::mutex> guard(FEventCounterLock);
  FState = AState;
  if (AEventCounter == nullptr) return;
  // After its final acknowledgement the thread acknowledges nothing more:
  // the action must not wait for it.
  if (FFinished) return;
  if (FEventCounter != nullptr) AssertionFailure();
  AEventCounter->BeginEvent();
  FEventCounter = AEventCounter;
}

void TKavrelSrvConnectionThreadQM::Resume() {
  {
    std::lock_guard<std::mutex> guard(FGateLock);
    // Resuming a thread that is neither new nor paused does nothing.
    if (!FSuspended) return;
    FGateOpen = true;
  }
  FGate.notify_all();
}

void TKavrelSrvConnectionThreadQM::WaitAtGate() {
  std::unique_lock<std::mutex> lock(FGateLock);
  FGate.wait(lock, [this] { return FGateOpen; });
  FGateOpen = false;
  FSuspended = false;
}

void TKavrelSrvConnectionThreadQM::FinishOrphan(Orphan& AOrphan) {
  if (!AOrphan.connectionGone) return;  // the connection lives on; it is its owner's
  try {
    if (AOrphan.handle != 0) TKavrelEnvironmentQM::RfcClose(AOrphan.handle);
  } catch (...) {
    // A connection that cannot be closed cleanly is left to the library.
  }
  if (AOrphan.environmentHeld) TKavrelEnvironmentQM::DecObjects();
}

void TKavrelSrvConnectionThreadQM::Run() {
  WaitAtGate();
  // A thread freed before it was ever started does not run.
  if (!IsTerminated()) Execute();
}

void TKavrelSrvConnectionThreadQM::NotifyStateChanged(bool AFinal) {
  Trace(kThreadClass, u"NotifyStateChanged: begin");
  {
    std::lock_guard<std::mutex> guard(FEventCounterLock);
    if (FEventCounter != nullptr) {
      Trace(kThreadClass, u"NotifyStateChanged: FEventCounter.EndCall begin");
      FEventCounter->EndEvent();
      FEventCounter = nullptr;
      Trace(kThreadClass, u"NotifyStateChanged: FEventCounter.EndCall end");
    } else {
      Trace(kThreadClass, u"NotifyStateChanged: No FEventCounter");
    }
    if (AFinal) FFinished = true;
  }
  Trace(kThreadClass, u"NotifyStateChanged: end");
}

void TKavrelSrvConnectionThreadQM::RefreshState() {
  Trace(kThreadClass, u"RefreshState: begin");
  switch (FState.load()) {
    case tsExecuteQM:
      NotifyStateChanged();
      break;
    case tsSuspendQM: {
      {
        // Suspended from here on: a resume after the acknowledgement below
        // opens the gate even if this thread has not reached it yet.
        std::lock_guard<std::mutex> guard(FGateLock);
        FSuspended = true;
      }
      NotifyStateChanged();
      Trace(kThreadClass, u"RefreshState: Suspending ...");
      WaitAtGate();
      NotifyStateChanged();
      Trace(kThreadClass, u"RefreshState: Suspended");
      break;
    }
    case tsTerminateQM:
      Trace(kThreadClass, u"RefreshState: Terminating ...");
      FTerminated = true;
      break;
  }
  Trace(kThreadClass, u"RefreshState: end");
}

void TKavrelSrvConnectionThreadQM::Loop(TKavrelServerConnectionQM& AConnection, const Orphan& AOrphan) {
  // Handlers run in Open, DoIdle, the busy events and the dispatch; any of
  // them may free this thread (and the connection). After each, nothing of
  // either is touched once that happened.
  const auto gone = [&AOrphan] { return AOrphan.freed.load(); };
  AConnection.Open();
  if (gone()) return;
  RefreshState();
  int rc = 0;
  while (!IsTerminated() && AConnection.Active() && rc == 0) {
    try {
      rc = RFC_RETRY;
      while (!IsTerminated() && rc == RFC_RETRY && FState.load() == tsExecuteQM && AConnection.Active()) {
        rc = TKavrelEnvironmentQM::RfcListen(AConnection.Handle());
        if (rc == RFC_RETRY) {
          AConnection.DoIdle();
          if (gone()) return;
        }
      }
      if (rc == RFC_OK && AConnection.Active()) {
        AConnection.EnterBusyState();
        if (gone()) return;
        TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists();
        bool locked = false;
        // The transaction lock of a connection freed with its thread was
        // given back when it left the application; a thread freed alone
        // gives it back here.
        const auto unlockWhenGone = [&] {
          if (locked && !AOrphan.connectionGone) {
            try {
              app->UnlockTransactionConnection();
            } catch (...) {
            }
          }
        };
        bool skipFailure = false;
        try {
          if (app != nullptr && app->HasTransactionControl()) {
            app->LockTransactionConnection(&AConnection);
            locked = true;
          }
          AConnection.FSkipFailure = &skipFailure;
          TKavrelEnvironmentQM::RfcDispatchExt(AConnection.Handle(), skipFailure);
        } catch (...) {
          if (gone()) {
            unlockWhenGone();
            throw;
          }
          AConnection.FSkipFailure = nullptr;
          if (locked) {
            try {
              app->UnlockTransactionConnection();
            } catch (...) {
              // The dispatch's own failure is the one handled.
            }
          }
          AConnection.ExitBusyState();
          throw;
        }
        if (gone()) {
          unlockWhenGone();
          return;
        }
        AConnection.FSkipFailure = nullptr;
        try {
          if (locked) app->UnlockTransactionConnection();
        } catch (...) {
          AConnection.ExitBusyState();
          throw;
        }
        AConnection.ExitBusyState();
        if (gone()) return;
      }
    } catch (...) {
      if (gone()) throw;
      if (rc == RFC_RETRY && FState.load() != tsExecuteQM) rc = 0;
      RefreshState();
      throw;
    }
    if (rc == RFC_RETRY && FState.load() != tsExecuteQM) rc = 0;
    RefreshState();
  }
}

void TKavrelSrvConnectionThreadQM::Execute() {
  Trace(kThreadClass, u"Execute: begin");
  TKavrelServerConnectionQM* connection = FConnection;
  // A copy: the member goes with this object when a handler frees it.
  const std::shared_ptr<Orphan> orphan = FOrphan;
  if (connection == nullptr) {
    Trace(kThreadClass, u"Execute: No Connection");
  } else {
    try {
      Loop(*connection, *orphan);
    } catch (const std::exception& E) {
      if (orphan->freed) return;
      try {
        TKavrelErrorActionQM action = eaDefault;
        connection->DoError(E, action);
        if (orphan->freed) return;
        if ((action == eaDefault || action == eaReRaise) && connection->Active())
          connection->Abort(u"[" + detail::KavrelExceptionClassName(E) + u"] " +
                            detail::KavrelExceptionMessage(E));
      } catch (...) {
        // The worker thread ends in any case; nothing leaves it.
      }
    } catch (...) {
      if (orphan->freed) return;
      try {
        if (connection->Active()) connection->Abort(u"[Exception] Unknown failure.");
      } catch (...) {
      }
    }
    if (orphan->freed) return;
    try {
      if (connection->Active()) connection->Close();
    } catch (...) {
      // A connection that cannot be closed cleanly is left to the library.
    }
    if (orphan->freed) return;
  }
  FTerminated = true;
  NotifyStateChanged(true);
  FState = tsTerminateQM;
  Trace(kThreadClass, u"Execute: end");
}

// --- connection list -------------------------------------------------------

void TKavrelServerConnectionListQM::Add(const std::vector<TKavrelServerConnectionQM*>& AConnections) {
  if (AConnections.empty()) return;
  TKavrelWriteGuardQM guard(FSync);
  for (TKavrelServerConnectionQM* c : AConnections) {
    if (c == nullptr) continue;
    bool present = false;
    for (TKavrelServerConnectionQM* x : FList) present = present || x == c;
    if (!present) FList.push_back(c);
  }
}

void TKavrelServerConnectionListQM::Add(TKavrelServerConnectionQM* AConnection) {
  Add(std::vector<TKavrelServerConnectionQM*>{AConnection});
}

void TKavrelServerConnectionListQM::Remove(TKavrelServerConnectionQM* AConnection) {
  TKavrelWriteGuardQM guard(FSync);
  for (auto it = FList.begin(); it != FList.end(); ++it) {
    if (*it == AConnection) {
      FList.erase(it);
      return;
    }
  }
}

int TKavrelServerConnectionListQM::GetCount() const {
  TKavrelReadGuardQM guard(FSync);
  return static_cast<int>(FList.size());
}

TKavrelServerConnectionQM* TKavrelServerConnectionListQM::GetItem(int AIndex) const {
  TKavrelReadGuardQM guard(FSync);
  if (AIndex < 0 || AIndex >= static_cast<int>(FList.size()))
    throw ListError(Format(u"List index out of bounds (%d)", AIndex));
  return FList[static_cast<std::size_t>(AIndex)];
}

bool TKavrelServerConnectionListQM::EligibleForAction(const TKavrelServerConnectionQM& AConnection,
                                                      TKavrelSrvAppActionQM AAction) {
  const TKavrelSrvConnectionThreadQM* t = AConnection.Thread();
  switch (AAction) {
    case saStartQM: return t == nullptr || t->IsTerminated();
    case saPauseQM: return t != nullptr && !t->IsTerminated() && !t->IsSuspended();
    case saResumeQM: return t != nullptr && !t->IsTerminated() && t->IsSuspended();
    case saStopQM: return t != nullptr && !t->IsTerminated();
  }
  return false;
}

bool TKavrelServerConnectionListQM::InState(const TKavrelServerConnectionQM& AConnection,
                                            TKavrelSrvAppStateQM AState) {
  const TKavrelSrvConnectionThreadQM* t = AConnection.Thread();
  switch (AState) {
    case ssInactiveQM: return t == nullptr;
    case ssActiveQM: return t != nullptr && !t->IsTerminated();
    case ssPausedQM: return t != nullptr && !t->IsTerminated() && t->IsSuspended();
  }
  return false;
}

int TKavrelServerConnectionListQM::GetItemsForAction(TKavrelSrvAppActionQM AAction,
                                                     TKavrelServerConnectionListQM* AList) const {
  std::vector<TKavrelServerConnectionQM*> found;
  {
    TKavrelReadGuardQM guard(FSync);
    for (TKavrelServerConnectionQM* c : FList)
      if (EligibleForAction(*c, AAction)) found.push_back(c);
  }
  if (AList != nullptr) AList->Add(found);
  return static_cast<int>(found.size());
}

int TKavrelServerConnectionListQM::GetItemsForState(TKavrelSrvAppStateQM AState,
                                                    TKavrelServerConnectionListQM* AList) const {
  std::vector<TKavrelServerConnectionQM*> found;
  {
    TKavrelReadGuardQM guard(FSync);
    for (TKavrelServerConnectionQM* c : FList)
      if (InState(*c, AState)) found.push_back(c);
  }
  if (AList != nullptr) AList->Add(found);
  return static_cast<int>(found.size());
}

void TKavrelServerConnectionListQM::ExecuteAction(TKavrelSrvAppActionQM AAction, std::uint32_t ATimeOut) {
  TKavrelReadGuardQM guard(FSync);
  TKavrelEventCounterQM counter;
  // Each connection's thread record as the action found it: a handler may
  // free its own connection (and thread) while the action waits.
  std::vector<std::shared_ptr<TKavrelSrvConnectionThreadQM::Orphan>> orphans;
  orphans.reserve(FList.size());
  for (TKavrelServerConnectionQM* c : FList) {
    TKavrelSrvConnectionThreadQM* t = c->FThread;
    switch (AAction) {
      case saStartQM:
        // A thread that has ended, or is ending, is freed (waiting for its
        // end) before the new one is made: it would acknowledge nothing.
        if (t != nullptr && (t->State() == tsTerminateQM || t->IsTerminated())) {
          delete t;
          t = nullptr;
        }
        if (t == nullptr) t = new TKavrelSrvConnectionThreadQM(c);
        t->RequireState(tsExecuteQM, &counter);
        t->Resume();
        break;
      case saPauseQM:
        if (t != nullptr) t->RequireState(tsSuspendQM, &counter);
        break;
      case saResumeQM:
        if (t != nullptr) {
          t->RequireState(tsExecuteQM, &counter);
          t->Resume();
        }
        break;
      case saStopQM:
        if (t != nullptr) {
          t->RequireState(tsTerminateQM, &counter);
          t->Resume();
        }
        break;
    }
    orphans.push_back(t != nullptr ? t->FOrphan : nullptr);
  }
  TraceEnter(u"WaitCompletion");
  counter.Wait(ATimeOut);
  TraceExit(u"WaitCompletion");
  TraceEnter(u"Killing threads");
  for (std::size_t i = 0; i < FList.size(); ++i) {
    // Freed with its thread on the worker: neither exists any more.
    if (orphans[i] != nullptr && orphans[i]->freed) continue;
    TKavrelSrvConnectionThreadQM* t = FList[i]->FThread;
    if (t != nullptr && (AAction == saStopQM || t->State() == tsTerminateQM)) delete t;
  }
  TraceExit(u"Killing threads");
}

void TKavrelServerConnectionListQM::FreeEndedThreads() {
  TKavrelReadGuardQM guard(FSync);
  for (TKavrelServerConnectionQM* c : FList) {
    TKavrelSrvConnectionThreadQM* t = c->FThread;
    // A thread that ended by itself set its Terminated flag after its last
    // handler ran, so the join in its destructor waits for nothing that
    // could call back.
    if (t != nullptr && t->IsTerminated() && !t->IsCurrentThread()) delete t;
  }
}

}  // namespace kavrel
