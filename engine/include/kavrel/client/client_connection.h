// TKavrelClientConnectionQM: the connection over which an application calls
// SAP function modules.
//
// Opening merges the stored alias AliasName (read from the alias storage
// AliasFileName) with the connection's own Params into ResultAlias, asks for
// missing logon data (OnLogin, else the global FKavrelLoginCallBack), opens
// the handle through the environment's RfcOpenEx wrapper, reads the
// attributes and asks the partner for its data formats (RFC_SYSTEM_INFO).
//
// The call lock (BeginCall / TryBeginCall / EndCall) serialises function
// executions over one connection; it is re-entrant for the thread holding
// it, so an application may group several calls. While a call is running
// (EnterRunningCall / ExitRunningCall, set by ExecFunction around the part
// that talks to the partner), the same thread may not start another call
// on the connection nor close it: BeginCall, TryBeginCall and Close raise
// EKavrelExceptionQM instead. That is how a call started from the idle
// handlers of an asynchronous call is refused.
//
// Passwords: ResultAlias keeps the merged parameters after closing, but
// not the password; it is dropped when the connection closes or an open
// fails.
//
// Transactions: StartTransaction gets a transaction id from the library,
// EndTransaction confirms it; transactional calls (ExecFunction with
// ftTransactionalQM) send TID.
//
// Threads: the connection is used by its owner's thread; only the call lock
// is meant for several threads. Opening, closing, transaction ids and the
// report are not guarded by it.
//
// Throws EKavrelExceptionQM: KavrelMsgConnectionMustBeInactive (Open on an active connection),
// KavrelMsgConnectionMustBeActive (transaction operations on an inactive connection),
// KavrelMsgTransactionMustBeStarted, KavrelMsgTransactionMustNotBeStarted (transaction state),
// KavrelMsgTransactionIdMalformed (RestoreTransaction with anything but 24 characters 0-9, A-F;
// a longer text is quoted by its first 40 characters and its length, as QuotedText does),
// KavrelMsgAliasNotFound (a missing alias, from the storage; KavrelMsgAliasFileMissing when the
// alias file does not exist; KavrelMsgNoAliasFile when AliasName is set and
// no alias file is, before the logon is asked for), and for a call or close while a call
// runs on the same thread; EKavrelAbortQM when the login callback is refused; library failures from
// the traced wrappers.
#ifndef KAVREL_CLIENT_CLIENT_CONNECTION_H
#define KAVREL_CLIENT_CLIENT_CONNECTION_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavrel/client/alias.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/conn/connection.h"

namespace kavrel {

// Login handler: may fill the logon values of AParams (the result alias).
using TKavrelConnectionLoginEventQM =
    std::function<void(TKavrelCustomConnectionQM* AConnection, TKavrelAliasQM* AParams)>;

// Global login callback: true when the user confirmed the (possibly
// changed) values.
using TKavrelLoginCallBackQM = bool (*)(std::u16string& AMandant, std::u16string& AUser,
                                        std::u16string& APwd, std::u16string& ALang);

// Null until a login dialog installs itself; applications may replace it.
// Atomic: the dialog installs itself while connections may already open on
// other threads, and each open reads it once.
extern std::atomic<TKavrelLoginCallBackQM> FKavrelLoginCallBack;

class TKavrelClientConnectionQM : public TKavrelCustomConnectionQM, public IKavrelCallConnectionQM {
 public:
  TKavrelClientConnectionQM();
  // Closes an open connection first.
  ~TKavrelClientConnectionQM() override;

  // Function modules are called over this connection.
  IKavrelCallConnectionQM* CallConnection() override { return this; }

  // The "virtual constructor" of a class reference.
  static std::unique_ptr<TKavrelClientConnectionQM> Create();

  // --- properties ----------------------------------------------------------
  // The merged parameters of the last open (kept after closing).
  TKavrelAliasQM* ResultAlias() const { return FResultAlias.get(); }
  const std::u16string& AliasFileName() const { return FAliasFileName; }
  void SetAliasFileName(const std::u16string& Value);
  const std::u16string& AliasName() const { return FAliasName; }
  void SetAliasName(const std::u16string& Value);
  // Any change of Params (lines or data format) closes an open connection
  // before it takes effect.
  TKavrelAliasQM* Params() const { return FParams.get(); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  const TKavrelConnectionLoginEventQM& OnLogin() const { return FOnLogin; }
  void SetOnLogin(TKavrelConnectionLoginEventQM Value) { FOnLogin = std::move(Value); }
  // True opens, false closes; nothing when unchanged.
  void SetActive(bool Value);

  // The result alias's format while active, else the parameter alias's.
  TKavrelDataFormatQM* GetDataFormat() const override;

  // --- opening and closing ---------------------------------------------------
  void Open() override;
  // The inherited close; refused on the thread whose call is running on
  // this connection (from an asynchronous call's idle handlers).
  void Close() override;
  // Asks RFC_SYSTEM_INFO for the partner's formats.
  void DoDetectActualDataFormat() override;

  // --- alias storage ----------------------------------------------------------
  // The storage class used for AliasFileName (the ini-file storage here).
  virtual TKavrelCustomAliasListClassQM GetAliasStorageClass() const;
  // What GetAliasStorageClass answers for this class, without an instance
  // (a designer lists aliases also when no connection could be created).
  static TKavrelCustomAliasListClassQM DefaultAliasStorageClass();
  std::unique_ptr<TKavrelCustomAliasListQM> CreateAliasStorage() const;

  // --- connection information report -------------------------------------------
  // Empties AList and fills it with the report lines.
  void GetInfo(std::vector<std::u16string>& AList) const;

  // --- call lock ---------------------------------------------------------------
  // Waits as long as another thread holds the lock. Re-entrant for its
  // holder; each successful BeginCall / TryBeginCall needs one EndCall.
  void BeginCall() override;
  // Never waits: false when another thread holds the lock.
  bool TryBeginCall() override;
  void EndCall() override;
  // Marks the section of a function execution during which the call is
  // with the partner (sending, listening, reading back). Only the thread
  // that holds the call lock may mark it (others raise); the marks nest.
  // EndCall raises on a thread that does not hold the lock.
  void EnterRunningCall() override;
  void ExitRunningCall() noexcept override;
  // True while the calling thread has a call running on this connection.
  bool RunningCall() const;

  // --- transactions --------------------------------------------------------------
  void StartTransaction();
  void EndTransaction();
  void RestoreTransaction(const std::u16string& ATID);
  void ClearTransaction() { FTID.clear(); }
  bool GetTransActive() const { return !FTID.empty(); }
  bool TransActive() const override { return GetTransActive(); }
  const std::u16string& TID() const override { return FTID; }
  void CheckTransActive() const;
  void CheckTransInactive() const;

 protected:
  void InternalClose() override;
  void InternalForceDisconnect() override;

 private:
  void DoParamsChanging();
  // Steps of Open.
  void MergeAlias();
  // False when the login was refused.
  bool AskLogin();
  void OpenHandle();
  void TraceInfo() const;
  // Drops PASSWD from the result alias: it is needed only to open.
  void ForgetPassword() noexcept;
  // The shared error road of the transaction operations.
  // True when the handlers silenced the failure.
  bool TransactionFailed(const std::exception& E);

  std::u16string FAliasFileName;
  std::u16string FAliasName;
  std::unique_ptr<TKavrelAliasQM> FParams;
  TKavrelConnectionLoginEventQM FOnLogin;
  bool FLoginPrompt = true;
  std::unique_ptr<TKavrelAliasQM> FResultAlias;
  std::u16string FTID;

  // The call lock: owner thread, nesting depth and running-call depth.
  mutable std::mutex FCallMutex;
  std::condition_variable FCallFree;
  std::thread::id FCallOwner;
  int FCallDepth = 0;
  int FRunningDepth = 0;
};

}  // namespace kavrel

#endif  // KAVREL_CLIENT_CLIENT_CONNECTION_H
