// TKavrelServerApplicationQM: the process-wide owner of the RFC server side.
//
// Every server connection registers with it. The application program
// starts, pauses, resumes and stops the connections' worker threads through
// it; each action runs on the caller's thread and returns when every
// affected thread has acknowledged (a handler on a worker thread must not
// wait for the thread that runs an action). It holds the listener semaphore
// (one Open at a time), the data format server connections inherit, and
// transactional RFC control: with UseTransactionControl on, the four
// transaction callbacks are installed once for the process and one
// connection at a time dispatches; the callbacks reach that connection's
// transaction events.
//
// KavrelServerApplication() creates the one application on first use, from
// any thread; it lives until the process ends, when it stops every worker
// thread. Connections destroyed after that do not create a new one.
//
// Throws EKavrelExceptionQM: "Cannot set UseTransactionControl value when
// the server application is running."; PlainError "Assertion failure".
#ifndef KAVREL_SERVER_SERVER_APPLICATION_H
#define KAVREL_SERVER_SERVER_APPLICATION_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

#include "kavrel/conn/environment_use.h"
#include "kavrel/model/object.h"
#include "kavrel/server/server_thread.h"
#include "kavrel/util/func_wrapper.h"

namespace kavrel {

class TKavrelServerApplicationQM : public TKavrelObjectQM {
 public:
  TKavrelServerApplicationQM();
  // Stops every connection, removes the transaction callbacks.
  ~TKavrelServerApplicationQM() override;

  TKavrelDataFormatQM* GetDataFormat() const override { return FDataFormat.get(); }
  TKavrelDataFormatQM* GetParentDataFormat() const override { return nullptr; }

  void AddConnection(TKavrelServerConnectionQM* AConnection);
  void RemoveConnection(TKavrelServerConnectionQM* AConnection);
  int ConnectionCount() const { return FConnectionList->GetCount(); }
  TKavrelServerConnectionQM* Connections(int AIndex) const { return FConnectionList->GetItem(AIndex); }

  // No thread alive (paused ones count as alive).
  bool Terminated() const;
  // Every connection paused (true with none).
  bool Suspended() const;
  bool CanStart() const;
  bool CanPause() const;
  bool CanResume() const;
  bool CanStop() const;

  void Start();
  void Start(const std::vector<TKavrelServerConnectionQM*>& AConnectionList);
  void Start(TKavrelServerConnectionListQM& AConnectionList);
  void Pause();
  void Resume();
  // Stops the running connections and frees the threads of those whose
  // worker ended by itself (after an error), so that every connection of
  // the list is stopped afterwards.
  void Stop();
  void Stop(const std::vector<TKavrelServerConnectionQM*>& AConnectionList);
  void Stop(TKavrelServerConnectionListQM& AConnectionList);

  std::uint32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(std::uint32_t AValue) { FTimeOut = AValue; }
  bool UseTransactionControl() const { return FUseTransactionControl; }
  void SetUseTransactionControl(bool AValue);

  // --- transaction control (worker threads) -----------------------------
  void InstallTransactionControl();
  void UninstallTransactionControl();
  bool HasTransactionControl();
  // Waits until no other connection dispatches, then installs AConnection's
  // functions for the process.
  void LockTransactionConnection(TKavrelServerConnectionQM* AConnection);
  void UnlockTransactionConnection();
  TKavrelServerConnectionQM* TransactionalConnection() const { return FTransactionalConnection; }

  // The callbacks' answers (check: 0 / 1 / -1; commit: 0, or 1 when a
  // handler failed). A handler that throws anything fails the caller's
  // request (RfcRaise with its message, "Unknown failure." for what is no
  // std::exception), so that the caller keeps the transaction and repeats
  // it; each failure is traced. A failed commit rolls back (the rollback
  // handlers run). A failed confirmation, and a failed rollback after a
  // failed commit, also go to the connection's error handlers, whose
  // answer changes nothing.
  int CheckTIDHandler(SAP_UC* ATID) noexcept;
  int CommitHandler(SAP_UC* ATID) noexcept;
  void RollbackHandler(SAP_UC* ATID) noexcept;
  void ConfirmHandler(SAP_UC* ATID) noexcept;

  std::binary_semaphore& ListenerSemaphore() { return FListnerSemaphore; }

 private:
  void ExecuteAction(TKavrelSrvAppActionQM AAction, TKavrelServerConnectionListQM& AList);
  // The connection the transaction callbacks act for; raises when none
  // (a callback reached outside a transactional dispatch).
  TKavrelServerConnectionQM& RequireTransactionalConnection(const char16_t* AHandler);

  TKavrelEnvironmentUseQM FUse;
  std::binary_semaphore FListnerSemaphore{1};
  std::unique_ptr<TKavrelServerConnectionListQM> FConnectionList;
  std::unique_ptr<TKavrelDataFormatQM> FDataFormat;
  std::uint32_t FTimeOut = 0xFFFFFFFFu;
  bool FUseTransactionControl = false;
  bool FHasTransactionControl = false;
  std::recursive_mutex FTransactionControlLock;
  std::mutex FTransactionalConnectionLock;
  TKavrelServerConnectionQM* FTransactionalConnection = nullptr;
  std::unique_ptr<TKavrelTIDIntWrapperQM> FCheckTIDWrapper;
  std::unique_ptr<TKavrelTIDIntWrapperQM> FCommitWrapper;
  std::unique_ptr<TKavrelTIDVoidWrapperQM> FConfirmWrapper;
  std::unique_ptr<TKavrelTIDVoidWrapperQM> FRollbackWrapper;
};

// The application, created on first use (thread-safe); null once the
// process has begun to end.
TKavrelServerApplicationQM* KavrelServerApplication();

namespace detail {
// The application when it exists; never creates one.
TKavrelServerApplicationQM* KavrelServerApplicationIfExists();
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_SERVER_SERVER_APPLICATION_H
