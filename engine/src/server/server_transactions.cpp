// Transactional RFC control of the server application: the four callbacks
// installed once for the process, and the lock that lets one connection at
// a time dispatch with its functions installed for the process.
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_function.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace {

int CheckThunk(void* ASelf, SAP_UC* ATID) {
  return static_cast<TKavrelServerApplicationQM*>(ASelf)->CheckTIDHandler(ATID);
}
int CommitThunk(void* ASelf, SAP_UC* ATID) {
  return static_cast<TKavrelServerApplicationQM*>(ASelf)->CommitHandler(ATID);
}
void RollbackThunk(void* ASelf, SAP_UC* ATID) {
  static_cast<TKavrelServerApplicationQM*>(ASelf)->RollbackHandler(ATID);
}
void ConfirmThunk(void* ASelf, SAP_UC* ATID) {
  static_cast<TKavrelServerApplicationQM*>(ASelf)->ConfirmHandler(ATID);
}

std::u16string TidText(const SAP_UC* ATID) { return KavrelFromApiText(ATID); }

}  // namespace

void TKavrelServerApplicationQM::InstallTransactionControl() {
  TraceEnter(u"InstallTransactionControl");
  try {
    std::lock_guard<std::recursive_mutex> guard(FTransactionControlLock);
    if (!FHasTransactionControl) {
      FCheckTIDWrapper = std::make_unique<TKavrelTIDIntWrapperQM>(this, &CheckThunk);
      FCommitWrapper = std::make_unique<TKavrelTIDIntWrapperQM>(this, &CommitThunk);
      FRollbackWrapper = std::make_unique<TKavrelTIDVoidWrapperQM>(this, &RollbackThunk);
      FConfirmWrapper = std::make_unique<TKavrelTIDVoidWrapperQM>(this, &ConfirmThunk);
      TKavrelEnvironmentQM::RfcInstallTransactionControl(
          FCheckTIDWrapper->CallAddress(), FCommitWrapper->CallAddress(),
          FRollbackWrapper->CallAddress(), FConfirmWrapper->CallAddress());
      // Marked only once the library holds the callbacks: a failed
      // installation leaves nothing to remove.
      FHasTransactionControl = true;
      Trace(u"InstallTransactionControl: Install default function");
    }
  } catch (...) {
    FCheckTIDWrapper.reset();
    FCommitWrapper.reset();
    FRollbackWrapper.reset();
    FConfirmWrapper.reset();
    TraceExit(u"InstallTransactionControl");
    throw;
  }
  TraceExit(u"InstallTransactionControl");
}

void TKavrelServerApplicationQM::UninstallTransactionControl() {
  TraceEnter(u"UninstallTransactionControl");
  {
    std::lock_guard<std::recursive_mutex> guard(FTransactionControlLock);
    if (FHasTransactionControl) {
      FHasTransactionControl = false;
      try {
        TKavrelEnvironmentQM::RfcInstallTransactionControl(nullptr, nullptr, nullptr, nullptr);
      } catch (...) {
        // The wrappers below stay claimed: the library may still call them.
        TraceExit(u"UninstallTransactionControl");
        throw;
      }
      FCheckTIDWrapper.reset();
      FCommitWrapper.reset();
      FRollbackWrapper.reset();
      FConfirmWrapper.reset();
      Trace(u"UninstallTransactionControl: Uninstall default function");
    }
  }
  TraceExit(u"UninstallTransactionControl");
}

bool TKavrelServerApplicationQM::HasTransactionControl() {
  std::lock_guard<std::recursive_mutex> guard(FTransactionControlLock);
  return FHasTransactionControl;
}

void TKavrelServerApplicationQM::LockTransactionConnection(TKavrelServerConnectionQM* AConnection) {
  TraceEnter(u"LockTransactionConnection");
  FTransactionalConnectionLock.lock();
  try {
    if (AConnection == nullptr) throw PlainError(u"Assertion failure");
    FTransactionalConnection = AConnection;
    AConnection->InstallFunctions();
  } catch (...) {
    FTransactionalConnection = nullptr;
    FTransactionalConnectionLock.unlock();
    TraceExit(u"LockTransactionConnection");
    throw;
  }
  Trace(u"LockTransactionConnection: set FTransactionalConnection");
  TraceExit(u"LockTransactionConnection");
}

void TKavrelServerApplicationQM::UnlockTransactionConnection() {
  TraceEnter(u"UnlockTransactionConnection");
  // Called only by the thread that holds the lock.
  if (FTransactionalConnection == nullptr) {
    TraceExit(u"UnlockTransactionConnection");
    throw PlainError(u"Assertion failure");
  }
  auto release = [this] {
    FTransactionalConnection = nullptr;
    Trace(u"UnlockTransactionConnection: reset FTransactionalConnection");
    FTransactionalConnectionLock.unlock();
  };
  try {
    FTransactionalConnection->UninstallFunctions();
  } catch (...) {
    release();
    TraceExit(u"UnlockTransactionConnection");
    throw;
  }
  release();
  TraceExit(u"UnlockTransactionConnection");
}

TKavrelServerConnectionQM& TKavrelServerApplicationQM::RequireTransactionalConnection(
    const char16_t* AHandler) {
  if (FTransactionalConnection == nullptr)
    KavrelRaiseException(Format(u"%s: no transactional connection is dispatching.", AHandler));
  return *FTransactionalConnection;
}

namespace {
// Reports a handler's failure to the caller; with no transactional
// connection there is no handle to report it on.
void RaiseToCaller(TKavrelServerConnectionQM* AConnection, const std::exception& E) {
  if (AConnection == nullptr) return;
  try {
    TKavrelEnvironmentQM::RfcRaise(AConnection->Handle(),
                                   KavrelMessageToAPIStr(detail::KavrelExceptionMessage(E)));
  } catch (...) {
  }
}
}  // namespace

int TKavrelServerApplicationQM::CheckTIDHandler(SAP_UC* ATID) noexcept {
  int answer = -1;
  try {
    const std::u16string tid = TidText(ATID);
    TraceEnter(Format(u"CheckTIDHandler(ATID=%s)", tid));
    try {
      TKavrelCheckTIDResultQM result = crOkQM;
      RequireTransactionalConnection(u"CheckTIDHandler").DoCheckTID(tid, result);
      answer = result == crOkQM ? 0 : result == crCancelQM ? 1 : -1;
      Trace(u"CheckTIDHandler: Result = " + IntToStr(answer));
    } catch (const std::exception& E) {
      RaiseToCaller(FTransactionalConnection, E);
      answer = -1;
    }
    TraceExit(u"CheckTIDHandler");
  } catch (...) {
    answer = -1;
  }
  return answer;
}

namespace {
// Commit, rollback and confirm: the connection's handlers, failures raised
// to the caller. True when the handlers succeeded.
template <class Call>
bool RunTidHandler(TKavrelServerApplicationQM& AApp, const char16_t* AName, SAP_UC* ATID,
                   TKavrelServerConnectionQM* AConnection, Call ACall) noexcept {
  bool ok = false;
  try {
    const std::u16string tid = TidText(ATID);
    const std::u16string name(AName);
    AApp.TraceEnter(Format(u"%s(ATID=%s)", name, tid));
    try {
      if (AConnection == nullptr)
        KavrelRaiseException(Format(u"%s: no transactional connection is dispatching.", name));
      ACall(*AConnection, tid);
      AApp.Trace(name + u": Ok");
      ok = true;
    } catch (const std::exception& E) {
      RaiseToCaller(AConnection, E);
    }
    AApp.TraceExit(name);
  } catch (...) {
  }
  return ok;
}
}  // namespace

int TKavrelServerApplicationQM::CommitHandler(SAP_UC* ATID) noexcept {
  return RunTidHandler(*this, u"CommitHandler", ATID, FTransactionalConnection,
                       [](TKavrelServerConnectionQM& c, const std::u16string& t) { c.DoCommit(t); })
             ? 0
             : 1;
}

void TKavrelServerApplicationQM::RollbackHandler(SAP_UC* ATID) noexcept {
  RunTidHandler(*this, u"RollbackHandler", ATID, FTransactionalConnection,
                [](TKavrelServerConnectionQM& c, const std::u16string& t) { c.DoRollback(t); });
}

void TKavrelServerApplicationQM::ConfirmHandler(SAP_UC* ATID) noexcept {
  RunTidHandler(*this, u"ConfirmHandler", ATID, FTransactionalConnection,
                [](TKavrelServerConnectionQM& c, const std::u16string& t) { c.DoConfirm(t); });
}

}  // namespace kavrel
