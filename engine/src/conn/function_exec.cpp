// TKavrelFunctionQM::ExecFunction: the call of the function module.
#include <chrono>
#include <exception>
#include <thread>

#include "kavrel/conn/connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Sets a flag for a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~FlagScope() { FFlag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

IKavrelCallConnectionQM& TKavrelFunctionQM::ClientConnection() const {
  CheckConnected();
  IKavrelCallConnectionQM* calls = Connection()->CallConnection();
  if (calls == nullptr) {
    KavrelRaiseException(Format(u"Function %s can be executed over a client connection only.", QuotedText(Name())));
  }
  return *calls;
}

bool TKavrelFunctionQM::ExecFunction(bool AWaitForCompletion) {
  if (FCallRunning) {
    // Reached from this function's own idle handlers: the call would reuse
    // the arrays the library still holds.
    KavrelRaiseException(Format(u"Function %s cannot be executed: its previous call is still running.", QuotedText(Name())));
  }
  CheckConnected();
  SetPrepared(true);
  // The connection the call runs over; the handlers may disconnect it, but
  // the object itself lives on.
  IKavrelCallConnectionQM& calls = ClientConnection();
  TKavrelCustomConnectionQM& connection = *Connection();

  bool result = false;
  EnterBusyState();
  try {
    for (int i = 0; i < FTables->Count(); ++i) FTables->Tables(i)->SetActive(true);
    SyncChangingParams(true);
    bool skipped = false;
    bool reachedLibrary = false;
    try {
      if (AWaitForCompletion) {
        calls.BeginCall();
      } else if (!calls.TryBeginCall()) {
        skipped = true;
      }
      if (!skipped) {
        try {
          reachedLibrary = true;
          CallLibrary(connection, calls);
        } catch (...) {
          calls.EndCall();
          throw;
        }
        calls.EndCall();
        result = true;
      }
    } catch (const std::exception& e) {
      TKavrelErrorActionQM action = eaDefault;
      DoError(e, action);
      const auto* native = dynamic_cast<const EKavrelNativeExceptionQM*>(&e);
      // A system failure, or the partner closing the connection, leaves a
      // handle the library no longer serves.
      if (native != nullptr && (native->RFCCode() == RFC_SYS_EXCEPTION || native->RFCCode() == RFC_CLOSED)) {
        connection.ForceDisconnect();
      }
      if (action != eaSilence) throw;
      // The library may have written part of the results: the export
      // values' records no longer match their buffers, so they are put back
      // to their initial values rather than read with stale lengths.
      if (reachedLibrary && FCallType != ftTransactionalQM) FOutParams->Erase();
    }
    if (!skipped) {
      for (int i = 0; i < FTables->Count(); ++i) {
        TKavrelTableQM* table = FTables->Tables(i);
        if (table->Active()) table->Refresh();
      }
    }
  } catch (...) {
    ExitBusyState();
    throw;
  }
  ExitBusyState();
  return result;
}

void TKavrelFunctionQM::CallLibrary(TKavrelCustomConnectionQM& AConnection, IKavrelCallConnectionQM& ACalls) {
  TKavrelRunningCallGuardQM running(ACalls);
  FlagScope callRunning(FCallRunning);
  // A failure silenced while preparing may have disconnected the
  // connection: never call the library on a dead handle.
  AConnection.CheckActive();
  if (AConnection.Handle() == 0) {
    KavrelRaiseException(Format(u"Function %s cannot be executed: the connection has no handle.", QuotedText(Name())));
  }
  const RFC_HANDLE handle = AConnection.Handle();
  const KavrelApiString name = KavrelToApiText(Name(), u"Function name");
  if (FCallType == ftTransactionalQM) {
    if (!ACalls.TransActive()) KavrelRaiseException(KavrelMsgTransactionRequired);
    const KavrelApiString tid = KavrelToApiText(ACalls.TID(), u"Transaction ID");
    TKavrelEnvironmentQM::RfcIndirectCallEx(handle, name.c_str(), static_cast<RFC_PARAMETER*>(FInParams->GetRfcData()),
                                            static_cast<RFC_TABLE*>(FTables->GetRfcData()), tid.c_str());
    return;
  }
  if (Async()) {
    CallAsync(AConnection);
  } else {
    TKavrelEnvironmentQM::RfcCallReceive(handle, name.c_str(), static_cast<RFC_PARAMETER*>(FInParams->GetRfcData()),
                                         static_cast<RFC_PARAMETER*>(FOutParams->GetRfcData()),
                                         static_cast<RFC_TABLE*>(FTables->GetRfcData()));
  }
  FOutParams->Refresh();
  SyncChangingParams(false);
}

void TKavrelFunctionQM::CallAsync(TKavrelCustomConnectionQM& AConnection) {
  const RFC_HANDLE handle = AConnection.Handle();
  const KavrelApiString name = KavrelToApiText(Name(), u"Function name");
  TKavrelEnvironmentQM::RfcCall(handle, name.c_str(), static_cast<RFC_PARAMETER*>(FInParams->GetRfcData()),
                                static_cast<RFC_TABLE*>(FTables->GetRfcData()));
  // A failing idle handler must not leave the call outstanding in the
  // library (every later call of the connection would be refused): the
  // call is still waited for and received, then the handler's failure is
  // raised.
  std::exception_ptr idleFailure;
  while (TKavrelEnvironmentQM::RfcListen(handle) == static_cast<int>(C_RFC_RETRY)) {
    if (idleFailure != nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    try {
      DoIdle();
    } catch (...) {
      idleFailure = std::current_exception();
    }
  }
  // Taken again after the idle handlers: the arrays are rebuilt if a
  // handler changed a value's layout.
  TKavrelEnvironmentQM::RfcReceive(handle, static_cast<RFC_PARAMETER*>(FOutParams->GetRfcData()),
                                   static_cast<RFC_TABLE*>(FTables->GetRfcData()));
  if (idleFailure != nullptr) std::rethrow_exception(idleFailure);
}

}  // namespace kavrel
