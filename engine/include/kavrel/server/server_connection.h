// TKavrelServerConnectionQM: registers this program at an SAP gateway as an
// RFC server and serves the calls that arrive there.
//
// Its Open accepts the registration (RfcAccept) instead of logging on; its
// connected objects are server functions; it is opened, served and closed
// by one worker thread of its own (kavrel/server/server_thread.h), which the
// server application starts, pauses, resumes and stops. Every event of a
// server connection (connect, disconnect, busy, idle, error, the
// transaction events) is raised on that worker thread.
//
// Only one server connection of the process opens at a time: Open holds the
// application's listener semaphore from RfcAccept until the functions are
// installed. The wait for it ends after TimeOut milliseconds (all ones: no
// limit) or as soon as the connection's thread is told to end.
//
// Destruction stops and frees the worker thread before anything else, so
// the thread never runs against a half-destroyed connection.
//
// Throws EKavrelExceptionQM: KavrelMsgServerConnectionNotOpened (the semaphore was not obtained),
// KavrelMsgConnectionMustBeInactive (Open while active), KavrelMsgServerFunctionNotFound
// (ServerFunctionByName), the messages joined by InstallFunctions / UninstallFunctions, the library
// wrappers' failures.
#ifndef KAVREL_SERVER_SERVER_CONNECTION_H
#define KAVREL_SERVER_SERVER_CONNECTION_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kavrel/conn/connection.h"
#include "kavrel/server/server_command_line.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

class TKavrelServerFunctionQM;
class TKavrelSrvConnectionThreadQM;

// State the application requires of a worker thread.
enum TKavrelSrvConThreadStateQM : std::uint8_t { tsExecuteQM, tsSuspendQM, tsTerminateQM };
// Actions of the server application.
enum TKavrelSrvAppActionQM { saStartQM, saPauseQM, saResumeQM, saStopQM };
// A connection as the application sees it.
enum TKavrelSrvAppStateQM { ssInactiveQM, ssActiveQM, ssPausedQM };
// Answer of a check-TID handler (the callback answers 0, 1, -1).
enum TKavrelCheckTIDResultQM { crOkQM, crCancelQM, crErrorQM };

// "Start", "Pause", "Resume", "Stop".
std::u16string KavrelSrvAppActionName(TKavrelSrvAppActionQM AAction);

using TKavrelTxCheckTIDEventQM =
    std::function<void(void* Sender, const std::u16string& ATID, TKavrelCheckTIDResultQM& AResult)>;
using TKavrelTxTIDEventQM = std::function<void(void* Sender, const std::u16string& ATID)>;

class TKavoMulticastCheckTIDEventQM
    : public TKavoMulticastEventQM<void*, const std::u16string&, TKavrelCheckTIDResultQM&> {};
class TKavoMulticastCommitEventQM : public TKavoMulticastEventQM<void*, const std::u16string&> {};
class TKavoMulticastRollbackEventQM : public TKavoMulticastEventQM<void*, const std::u16string&> {};
class TKavoMulticastConfirmEventQM : public TKavoMulticastEventQM<void*, const std::u16string&> {};

class TKavrelServerConnectionQM : public TKavrelCustomConnectionQM {
 public:
  // Registers with the server application (creating it on first use).
  TKavrelServerConnectionQM();
  ~TKavrelServerConnectionQM() override;

  static std::unique_ptr<TKavrelServerConnectionQM> Create() {
    return std::make_unique<TKavrelServerConnectionQM>();
  }

  TKavrelDataFormatQM* GetDataFormat() const override { return FDataFormat.get(); }
  // The server application's format.
  TKavrelDataFormatQM* GetParentDataFormat() const override;

  // Runs on the worker thread (see the top of this file).
  void Open() override;
  // When active: ForceDisconnect, the partner told AMessage through
  // RfcAbort. AbortMessage is AMessage only during the call.
  void Abort(const std::u16string& AMessage);

  // Installs every server function for the process; after a failure the
  // ones installed before it are removed and the failure's message raised.
  void InstallFunctions();
  // Removes every server function; failures are collected and raised
  // joined with CR LF after all were tried.
  void UninstallFunctions();

  virtual void DoCheckTID(const std::u16string& ATID, TKavrelCheckTIDResultQM& AResult);
  virtual void DoCommit(const std::u16string& ATID);
  virtual void DoRollback(const std::u16string& ATID);
  virtual void DoConfirm(const std::u16string& ATID);

  TKavrelServerFunctionQM* FindServerFunction(std::u16string_view AName) const;
  // KavrelMsgServerFunctionNotFound when there is none.
  TKavrelServerFunctionQM* ServerFunctionByName(std::u16string_view AName) const;

  // Set by a server function that has told its caller of a failure: the
  // running dispatch accepts the failure answer once (worker thread only).
  void MarkFailureReported() {
    if (FSkipFailure != nullptr) *FSkipFailure = true;
  }

  TKavrelSrvConnectionThreadQM* Thread() const { return FThread; }
  const std::u16string& AbortMessage() const { return FAbortMessage; }
  TKavrelDataFormatQM* DataFormat() const { return FDataFormat.get(); }
  TKavrelServerCommandLineQM& CommandLine() const { return *FCommandLine; }
  std::uint32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(std::uint32_t AValue) { FTimeOut = AValue; }
  TKavoMulticastCheckTIDEventQM& OnCheckTIDEvent() { return FOnCheckTIDEvent; }
  TKavoMulticastCommitEventQM& OnCommitEvent() { return FOnCommitEvent; }
  TKavoMulticastRollbackEventQM& OnRollbackEvent() { return FOnRollbackEvent; }
  TKavoMulticastConfirmEventQM& OnConfirmEvent() { return FOnConfirmEvent; }

 protected:
  // RfcAbort with AbortMessage (null when empty); no RfcClose.
  void InternalForceDisconnect() override;

 private:
  friend class TKavrelSrvConnectionThreadQM;
  friend class TKavrelServerFunctionQM;
  friend class TKavrelServerConnectionListQM;
  // Waits for the listener semaphore in short slices, so that a thread told
  // to end gives up; false when not obtained.
  bool AcquireListener();
  // The definition of every server function not yet prepared; raises
  // naming the first that fails, and that none of them is registered.
  void CheckServerFunctions();

  TKavoMulticastCheckTIDEventQM FOnCheckTIDEvent;
  TKavoMulticastCommitEventQM FOnCommitEvent;
  TKavoMulticastRollbackEventQM FOnRollbackEvent;
  TKavoMulticastConfirmEventQM FOnConfirmEvent;
  std::unique_ptr<TKavrelDataFormatQM> FDataFormat;
  std::unique_ptr<TKavrelServerCommandLineQM> FCommandLine;
  TKavrelSrvConnectionThreadQM* FThread = nullptr;  // created and freed by the actions
  // The running dispatch's flag, which lives on its worker's stack: a
  // handler may free this connection before the dispatch has read it.
  bool* FSkipFailure = nullptr;
  std::uint32_t FTimeOut = 0xFFFFFFFFu;
  std::u16string FAbortMessage;
};

}  // namespace kavrel

#endif  // KAVREL_SERVER_SERVER_CONNECTION_H
