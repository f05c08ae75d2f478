// Transactional RFC control of the server application: the four callbacks
// installed once for the process, and the lock that lets one connection at
// a time dispatch with its functions installed for the process.
#include <exception>
#include <optional>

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

// The connection whose dispatch runs on this thread: set and cleared with
// the transaction lock, which only the dispatching thread takes and gives
// back (also when a handler frees the connection: its destructor gives the
// lock back on this thread). A handler may free its connection, so after
// each handler the connection is used only while it is still this one.
thread_local TKavrelServerConnectionQM* tDispatching = nullptr;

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
    tDispatching = AConnection;
    AConnection->InstallFunctions();
  } catch (...) {
    FTransactionalConnection = nullptr;
    tDispatching = nullptr;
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
    tDispatching = nullptr;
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
    KavrelRaiseException(Format(u"%s: no transactional connection is dispatching.", ShortText(AHandler)));
  return *FTransactionalConnection;
}

namespace {

// A failure of a transaction handler, whatever was thrown: its message for
// the caller and the trace, and an exception for the error handlers.
struct HandlerFailure {
  std::u16string message;
  std::exception_ptr error;
};

// Called inside a catch block.
HandlerFailure CurrentFailure() {
  HandlerFailure failure;
  failure.error = std::current_exception();
  try {
    throw;
  } catch (const std::exception& E) {
    failure.message = detail::KavrelExceptionMessage(E);
  } catch (...) {
    failure.message = u"Unknown failure.";
  }
  return failure;
}

// Runs the handlers; their failure, or nothing when they succeeded.
template <class Call>
std::optional<HandlerFailure> RunHandlers(Call ACall) noexcept {
  try {
    ACall();
    return std::nullopt;
  } catch (...) {
    try {
      return CurrentFailure();
    } catch (...) {
      return HandlerFailure{};
    }
  }
}

// Answers the caller's request with the failure, so that the caller keeps
// the transaction and repeats it.
void RaiseToCaller(RFC_HANDLE AHandle, const std::u16string& AMessage) noexcept {
  if (AHandle == 0) return;
  try {
    TKavrelEnvironmentQM::RfcRaise(AHandle, KavrelMessageToAPIStr(AMessage));
  } catch (...) {
  }
}

// Tells the connection's error handlers of a failure the caller cannot act
// on by itself; their answer changes nothing.
void ReportToErrorHandlers(TKavrelServerConnectionQM& AConnection, const HandlerFailure& AFailure) noexcept {
  try {
    try {
      if (AFailure.error) std::rethrow_exception(AFailure.error);
      throw PlainError(AFailure.message);
    } catch (const std::exception& E) {
      TKavrelErrorActionQM action = eaDefault;
      AConnection.DoError(E, action);
    } catch (...) {
      // Something that is no std::exception: the handlers get its message.
      TKavrelErrorActionQM action = eaDefault;
      AConnection.DoError(PlainError(AFailure.message), action);
    }
  } catch (...) {
    // A failing error handler leaves the trace line as the report.
  }
}

}  // namespace

int TKavrelServerApplicationQM::CheckTIDHandler(SAP_UC* ATID) noexcept {
  int answer = -1;
  try {
    const std::u16string tid = TidText(ATID);
    TraceEnter(Format(u"CheckTIDHandler(ATID=%s)", tid));
    TKavrelServerConnectionQM* connection = FTransactionalConnection;
    const RFC_HANDLE handle = connection != nullptr ? connection->Handle() : 0;
    TKavrelCheckTIDResultQM result = crOkQM;
    if (auto failure =
            RunHandlers([&] { RequireTransactionalConnection(u"CheckTIDHandler").DoCheckTID(tid, result); })) {
      Trace(u"CheckTIDHandler: Failed: " + ShortText(failure->message, kQuotedMessageLength));
      RaiseToCaller(handle, failure->message);
    } else {
      answer = result == crOkQM ? 0 : result == crCancelQM ? 1 : -1;
      Trace(u"CheckTIDHandler: Result = " + IntToStr(answer));
    }
    TraceExit(u"CheckTIDHandler");
  } catch (...) {
    answer = -1;
  }
  return answer;
}

namespace {

// One of the commit, rollback and confirm callbacks, traced: the
// connection's handlers run; a failure is traced and raised to the
// caller, then AFailed runs with the connection while this thread still
// dispatches for it. True when the handlers succeeded.
template <class Handlers, class Failed>
bool RunTidCallback(TKavrelServerApplicationQM& AApp, TKavrelServerConnectionQM* AConnection,
                    const std::u16string& AName, SAP_UC* ATID, Handlers AHandlers, Failed AFailed) noexcept {
  bool ok = false;
  try {
    const std::u16string tid = TidText(ATID);
    AApp.TraceEnter(Format(u"%s(ATID=%s)", AName, tid));
    const RFC_HANDLE handle = AConnection != nullptr ? AConnection->Handle() : 0;
    if (auto failure = RunHandlers([&] {
          if (AConnection == nullptr)
            KavrelRaiseException(Format(u"%s: no transactional connection is dispatching.", ShortText(AName)));
          AHandlers(*AConnection, tid);
        })) {
      AApp.Trace(AName + u": Failed: " + ShortText(failure->message, kQuotedMessageLength));
      RaiseToCaller(handle, failure->message);
      if (AConnection != nullptr && tDispatching == AConnection) AFailed(*AConnection, tid, *failure);
    } else {
      AApp.Trace(AName + u": Ok");
      ok = true;
    }
    AApp.TraceExit(AName);
  } catch (...) {
  }
  return ok;
}

}  // namespace

int TKavrelServerApplicationQM::CommitHandler(SAP_UC* ATID) noexcept {
  const bool committed = RunTidCallback(
      *this, FTransactionalConnection, u"CommitHandler", ATID,
      [](TKavrelServerConnectionQM& c, const std::u16string& tid) { c.DoCommit(tid); },
      [this](TKavrelServerConnectionQM& c, const std::u16string& tid, const HandlerFailure&) {
        // Neither committed nor to be repeated as it is: what the request
        // did is rolled back, and the caller repeats the whole transaction.
        Trace(u"CommitHandler: Rollback");
        if (auto undo = RunHandlers([&] { c.DoRollback(tid); })) {
          Trace(u"CommitHandler: Rollback failed: " + ShortText(undo->message, kQuotedMessageLength));
          if (tDispatching == &c) ReportToErrorHandlers(c, *undo);
        }
      });
  return committed ? 0 : 1;
}

void TKavrelServerApplicationQM::RollbackHandler(SAP_UC* ATID) noexcept {
  RunTidCallback(
      *this, FTransactionalConnection, u"RollbackHandler", ATID,
      [](TKavrelServerConnectionQM& c, const std::u16string& tid) { c.DoRollback(tid); },
      [](TKavrelServerConnectionQM&, const std::u16string&, const HandlerFailure&) {});
}

void TKavrelServerApplicationQM::ConfirmHandler(SAP_UC* ATID) noexcept {
  // A failed confirmation is raised to the caller, which keeps the id and
  // confirms again; the connection's error handlers hear of it too.
  RunTidCallback(
      *this, FTransactionalConnection, u"ConfirmHandler", ATID,
      [](TKavrelServerConnectionQM& c, const std::u16string& tid) { c.DoConfirm(tid); },
      [](TKavrelServerConnectionQM& c, const std::u16string&, const HandlerFailure& AFailure) {
        ReportToErrorHandlers(c, AFailure);
      });
}

}  // namespace kavrel
