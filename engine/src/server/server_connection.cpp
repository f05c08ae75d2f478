/*
 * Implements the server connection. Constructing one registers it with the process-wide server
 * application, and destroying one ends its thread and unregisters it. Open waits for a listener
 * slot from the application's semaphore and accepts a call with the command line's argument
 * vector. It then reads the attributes, checks the unprepared server functions and gives the slot
 * back on success or failure alike. Functions are installed and uninstalled over the connection's
 * objects, and the transaction callbacks forward to optional event handlers.
 */
#include "kavrel/server/server_connection.h"

#include <chrono>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_function.h"
#include "kavrel/server/server_thread.h"
#include "kavrel/util/utils.h"

namespace kavrel {

// Gives the name used in traces; a value outside the four actions gives empty text.
std::u16string KavrelSrvAppActionName(TKavrelSrvAppActionQM AAction) {
  switch (AAction) {
    case saStartQM: return u"Start";
    case saPauseQM: return u"Pause";
    case saResumeQM: return u"Resume";
    case saStopQM: return u"Stop";
  }
  return u"";
}

TKavrelServerConnectionQM::TKavrelServerConnectionQM()
    : FDataFormat(std::make_unique<TKavrelDataFormatQM>(this)),
      FCommandLine(std::make_unique<TKavrelServerCommandLineQM>()) {
  // The application is made here on first need. Once it has been finalized,
  // KavrelServerApplication returns null and the connection stays unregistered.
  if (TKavrelServerApplicationQM* app = KavrelServerApplication()) app->AddConnection(this);
}

TKavrelServerConnectionQM::~TKavrelServerConnectionQM() {
  // The thread uses every part of this connection: it ends (closing the
  // connection) before any of them is destroyed.
  // Freed by a handler of its own dispatch, this connection may hold the
  // application's transaction lock (only its thread can); its thread will
  // not give it back, so it goes back here.
  const bool onOwnThread = FThread != nullptr && FThread->IsCurrentThread();
  // onOwnThread is computed before the delete, because FThread no longer refers to the thread
  // afterwards.
  if (FThread != nullptr) {
    FThread->FConnectionGoing = true;
    delete FThread;  // which takes itself out of FThread
  }
  // The IfExists lookup is used so that a connection destroyed after finalization does not make a
  // new application.
  if (TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists()) {
    app->RemoveConnection(this);
    if (onOwnThread && app->TransactionalConnection() == this) {
      try {
        app->UnlockTransactionConnection();
      } catch (...) {
      }
    }
  }
}

TKavrelDataFormatQM* TKavrelServerConnectionQM::GetParentDataFormat() const {
  TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists();
  return app != nullptr ? app->GetDataFormat() : nullptr;
}

bool TKavrelServerConnectionQM::AcquireListener() {
  TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists();
  if (app == nullptr) return false;
  using Clock = std::chrono::steady_clock;
  // A FTimeOut of 0xFFFFFFFF means waiting without limit; any other value is a budget in
  // milliseconds.
  const bool unlimited = FTimeOut == 0xFFFFFFFFu;
  const auto deadline = Clock::now() + std::chrono::milliseconds(FTimeOut);
  for (;;) {
    // Waits in slices of at most 50 ms, so a terminated thread is noticed between tries. With
    // FTimeOut 120, the slices are about 50, 50 and 20 ms.
    auto slice = std::chrono::milliseconds(50);
    if (!unlimited) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left < slice) slice = std::max(left, std::chrono::milliseconds(0));
    }
    if (app->ListenerSemaphore().try_acquire_for(slice)) return true;
    if (FThread != nullptr && FThread->IsTerminated()) return false;
    if (!unlimited && Clock::now() >= deadline) return false;
  }
}

void TKavrelServerConnectionQM::Open() {
  CheckInactive();
  DoBeforeConnect();
  EnterBusyState();
  try {
    // The listener slot is held only across accept and setup. It is released before
    // DoDetectActualDataFormat and DoAfterConnect run.
    if (!AcquireListener()) {
      SetActiveState(false);
      KavrelRaiseException(KavrelMsgServerConnectionNotOpened);
    }
    try {
      SetHandle(TKavrelEnvironmentQM::RfcAccept(FCommandLine->Argv()));
      RFC_ATTRIBUTES attributes{};
      TKavrelEnvironmentQM::RfcGetAttributes(Handle(), attributes);
      Attributes().Initialize(attributes);
      SetActiveState(true);
      CheckServerFunctions();
      PrepareObjects();
    } catch (...) {
      // The slot is given back before rethrowing, so a failed accept does not keep other
      // connections from listening.
      detail::KavrelServerApplicationIfExists()->ListenerSemaphore().release();
      throw;
    }
    detail::KavrelServerApplicationIfExists()->ListenerSemaphore().release();
    DoDetectActualDataFormat();
    // DoAfterConnect runs only if the connection is still active after data format detection.
    if (Active()) DoAfterConnect();
  } catch (...) {
    ExitBusyState();
    throw;
  }
  ExitBusyState();
}

void TKavrelServerConnectionQM::CheckServerFunctions() {
  // A function that cannot be prepared fails the whole open, so none of
  // the connection's functions is served: the message says which one.
  for (int i = 0; i < ObjectCount(); ++i) {
    auto* function = dynamic_cast<TKavrelServerFunctionQM*>(Objects(i));
    // Objects that are not server functions, and functions already prepared, are skipped.
    if (function == nullptr || function->Prepared()) continue;
    try {
      function->CheckDefinition();
    } catch (const EKavrelExceptionQM& E) {
      // An unnamed third object is named "number 3", and a named function is quoted.
      const std::u16string which = function->Name().empty() ? u"number " + FromUtf8(std::to_string(i + 1))
                                                            : QuotedText(function->Name());
      KavrelRaiseException(Format(u"Server function %s: %s The server connection registers none of its functions.",
                                  which, E.Message()));
    }
  }
}

// Does nothing on an inactive connection. FAbortMessage holds the message only while
// ForceDisconnect runs, for InternalForceDisconnect to send, and is cleared whether that call
// succeeds or throws.
void TKavrelServerConnectionQM::Abort(const std::u16string& AMessage) {
  if (!Active()) return;
  FAbortMessage = AMessage;
  try {
    ForceDisconnect();
  } catch (...) {
    FAbortMessage.clear();
    throw;
  }
  FAbortMessage.clear();
}

void TKavrelServerConnectionQM::InternalForceDisconnect() {
  // Closes the connection locally first, then sends the abort with the stored message over the
  // handle.
  TKavrelCustomConnectionQM::InternalClose();
  TKavrelEnvironmentQM::RfcAbort(Handle(), KavrelMessageToAPIStr(FAbortMessage));
}

// Installing is all or nothing. On the first failure, the functions before it are uninstalled in
// order and that failure's message is raised. If the third of five fails, the first two are
// uninstalled and the last two are never tried.
void TKavrelServerConnectionQM::InstallFunctions() {
  const int count = ObjectCount();
  int failed = -1;
  std::u16string message;
  for (int i = 0; i < count; ++i) {
    auto* function = dynamic_cast<TKavrelServerFunctionQM*>(Objects(i));
    if (function == nullptr) continue;
    try {
      function->Install();
    } catch (const std::exception& E) {
      failed = i;
      message = detail::KavrelExceptionMessage(E);
      break;
    }
  }
  if (failed < 0) return;
  for (int i = 0; i < failed; ++i) {
    auto* function = dynamic_cast<TKavrelServerFunctionQM*>(Objects(i));
    if (function == nullptr) continue;
    try {
      function->Uninstall();
    } catch (...) {
      // The first failure is the one reported.
    }
  }
  KavrelRaiseException(message);
}

// Unlike InstallFunctions, this keeps going past failures and then raises one exception with all
// the messages joined by CR LF.
void TKavrelServerConnectionQM::UninstallFunctions() {
  std::u16string messages;
  bool anyFailed = false;
  const int count = ObjectCount();
  for (int i = 0; i < count; ++i) {
    auto* function = dynamic_cast<TKavrelServerFunctionQM*>(Objects(i));
    if (function == nullptr) continue;
    try {
      function->Uninstall();
    } catch (const std::exception& E) {
      if (anyFailed) messages += u"\r\n";
      messages += detail::KavrelExceptionMessage(E);
      anyFailed = true;
    }
  }
  if (anyFailed) KavrelRaiseException(messages);
}

void TKavrelServerConnectionQM::DoCheckTID(const std::u16string& ATID,
                                           TKavrelCheckTIDResultQM& AResult) {
  // Each Do* hook calls its handler only when one is set. With no handler, AResult stays as the
  // caller left it.
  if (!FOnCheckTIDEvent.IsEmpty()) FOnCheckTIDEvent.Call(this, ATID, AResult);
}

void TKavrelServerConnectionQM::DoCommit(const std::u16string& ATID) {
  if (!FOnCommitEvent.IsEmpty()) FOnCommitEvent.Call(this, ATID);
}

void TKavrelServerConnectionQM::DoRollback(const std::u16string& ATID) {
  if (!FOnRollbackEvent.IsEmpty()) FOnRollbackEvent.Call(this, ATID);
}

void TKavrelServerConnectionQM::DoConfirm(const std::u16string& ATID) {
  if (!FOnConfirmEvent.IsEmpty()) FOnConfirmEvent.Call(this, ATID);
}

TKavrelServerFunctionQM* TKavrelServerConnectionQM::FindServerFunction(std::u16string_view AName) const {
  return FindConnectedObject<TKavrelServerFunctionQM>(AName);
}

// Looks the name up restricted to the server function class, then casts the result to that class.
TKavrelServerFunctionQM* TKavrelServerConnectionQM::ServerFunctionByName(std::u16string_view AName) const {
  return static_cast<TKavrelServerFunctionQM*>(
      ConnectedObjectByName(AName, KavrelConnectedClassOf<TKavrelServerFunctionQM>()));
}

}  // namespace kavrel
