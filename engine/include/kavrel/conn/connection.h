// TKavrelCustomConnectionQM: one connection handle of the RFC library.
//
// It holds the open/closed state, the busy count, the library's error record
// and the attributes of the open connection, the partner's detected data
// formats, eight multicast event lists and the registry of the connected
// objects that work over it. Subclasses (client and server connections)
// implement Open: they fill Handle, Attributes and the detected formats,
// call the connect lists and set the active state.
//
// Ownership: the connection owns its event lists, error record and
// attributes; it never owns the registered objects. Destroying it detaches
// every registered object (last registered first; each ends unprepared and
// unconnected) but does not close the handle: closing belongs to the
// subclasses' destructors. The connection holds one environment use from
// the start of its construction to the end of its destruction.
//
// Threads: a connection is driven by one thread at a time, except for the
// object registry, which a server's worker thread walks while the
// application's thread attaches and detaches objects. The registry is
// guarded by a reader/writer lock whose writer side is re-entrant; a
// handler that detaches or destroys an object while the registry is walked
// on its thread does not deadlock (see kavrel/platform/rw_lock.h). Event
// handlers run on the thread that caused the event.
//
// Throws EKavrelExceptionQM: KavrelMsgConnectionMustBeInactive (CheckInactive),
// KavrelMsgConnectionMustBeActive (CheckActive, Close), KavrelMsgServerFunctionNotFound
// (ConnectedObjectByName); ListError for a bad Objects index; library failures from the traced
// wrappers.
#ifndef KAVREL_CONN_CONNECTION_H
#define KAVREL_CONN_CONNECTION_H

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/conn/environment_use.h"
#include "kavrel/conn/error_event.h"
#include "kavrel/core/error_info.h"
#include "kavrel/model/object.h"
#include "kavrel/platform/rw_lock.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/connection_attributes.h"
#include "kavrel/types/data_format.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

class TKavrelConnectedObjectQM;

// What a function needs of the connection it is executed over: the call
// lock, the running-call mark and the open transaction (see the client
// connection, which is such a connection). A connection offers it through
// CallConnection(); one over which no function modules are called gives
// null.
class IKavrelCallConnectionQM {
 public:
  virtual void BeginCall() = 0;
  virtual bool TryBeginCall() = 0;
  virtual void EndCall() = 0;
  virtual void EnterRunningCall() = 0;
  virtual void ExitRunningCall() noexcept = 0;
  virtual bool TransActive() const = 0;
  virtual const std::u16string& TID() const = 0;

 protected:
  ~IKavrelCallConnectionQM() = default;
};

// Holds the running-call mark for a scope (ExecFunction's send-to-read-back
// section).
class TKavrelRunningCallGuardQM {
 public:
  explicit TKavrelRunningCallGuardQM(IKavrelCallConnectionQM& AConnection) : FConnection(AConnection) {
    FConnection.EnterRunningCall();
  }
  ~TKavrelRunningCallGuardQM() { FConnection.ExitRunningCall(); }
  TKavrelRunningCallGuardQM(const TKavrelRunningCallGuardQM&) = delete;
  TKavrelRunningCallGuardQM& operator=(const TKavrelRunningCallGuardQM&) = delete;

 private:
  IKavrelCallConnectionQM& FConnection;
};

// Class reference of connected objects for FindConnectedObject: answers
// whether an object is an instance of the class or of a class derived
// from it. KavrelConnectedClassOf<T>() gives T's.
using TKavrelConnectedObjectClassQM = bool (*)(const TKavrelConnectedObjectQM* AObj);

template <class T>
TKavrelConnectedObjectClassQM KavrelConnectedClassOf() {
  return [](const TKavrelConnectedObjectQM* AObj) { return dynamic_cast<const T*>(AObj) != nullptr; };
}

class TKavrelCustomConnectionQM : public TKavrelObjectQM, public IKavrelFormatConnectionQM {
 public:
  // Takes the environment use first (a library that cannot be loaded fails
  // the construction with nothing held).
  TKavrelCustomConnectionQM();
  ~TKavrelCustomConnectionQM() override;

  // The call lock and transaction of function calls over this connection;
  // null here (no function modules are called over it).
  virtual IKavrelCallConnectionQM* CallConnection() { return nullptr; }

  // --- state ------------------------------------------------------------
  bool Active() const { return FActive; }
  RFC_HANDLE Handle() const { return FHandle; }
  TKavrelConnectionAttributesQM& Attributes() { return FAttributes; }
  const TKavrelConnectionAttributesQM& Attributes() const { return FAttributes; }
  TKavrelErrorInfoQM& ErrorInfo() { return FErrorInfo; }
  const TKavrelErrorInfoQM& ErrorInfo() const { return FErrorInfo; }
  TKavrelIntTypeQM DetectedIntType() const override { return FDetectedIntType; }
  TKavrelFloatTypeQM DetectedFloatType() const override { return FDetectedFloatType; }
  TKavrelBytesPerCharQM DetectedBytesPerChar() const override { return FDetectedBytesPerChar; }
  IKavrelFormatConnectionQM* AsFormatConnection() override { return this; }

  // KavrelMsgConnectionMustBeInactive unless inactive, KavrelMsgConnectionMustBeActive unless
  // active (with a display name: "To perform this operation the connection
  // 'Connection1' must be active.").
  void CheckInactive() const;
  void CheckActive() const;
  // The name messages give the connection (a component's object name);
  // empty: none. Set on the thread that owns the connection, before others
  // use it.
  const std::u16string& DisplayName() const { return FDisplayName; }
  void SetDisplayName(std::u16string AValue) { FDisplayName = std::move(AValue); }

  // --- opening and closing ----------------------------------------------
  virtual void Open() = 0;
  // Busy section: before-disconnect handlers, objects unprepared, InternalClose, RfcClose, state
  // reset, after-disconnect handlers. KavrelMsgConnectionMustBeActive on an inactive connection (no
  // handler runs). A failing step leaves the steps after it undone: a failing RfcClose keeps handle
  // and state.
  virtual void Close();
  // Close without the state check and without talking to the partner
  // (InternalForceDisconnect instead of InternalClose, no RfcClose); both
  // disconnect lists always run.
  void ForceDisconnect();
  // Sets the detected formats to little-endian, IEEE and one byte per
  // character; the client connection asks the partner instead.
  virtual void DoDetectActualDataFormat();
  // RfcAllowStartProgram with the names joined by ";".
  void AllowStartProgram(const std::vector<std::u16string>& APrograms);

  // --- busy sections ----------------------------------------------------
  // Nesting count: the enter handlers run when the outermost section
  // starts, the exit handlers when it ends. Exiting at 0 does nothing.
  void EnterBusyState();
  void ExitBusyState();
  bool GetBusy() const { return FBusyCount > 0; }
  bool Busy() const { return GetBusy(); }
  int BusyCount() const { return FBusyCount; }

  // --- event handlers ---------------------------------------------------
  virtual void DoEnterBusy();
  virtual void DoExitBusy();
  // The error list with (connection, E, AErrAction).
  virtual void DoError(const std::exception& E, TKavrelErrorActionQM& AErrAction);
  // Sleeps 1 ms (an idle pass always yields), then the idle list.
  virtual void DoIdle();
  void DoBeforeDisconnect();
  void DoAfterDisconnect();

  TKavoMulticastNotifyEventQM& BeforeConnectEvent() { return FBeforeConnectEvent; }
  TKavoMulticastNotifyEventQM& AfterConnectEvent() { return FAfterConnectEvent; }
  TKavoMulticastNotifyEventQM& BeforeDisconnectEvent() { return FBeforeDisconnectEvent; }
  TKavoMulticastNotifyEventQM& AfterDisconnectEvent() { return FAfterDisconnectEvent; }
  TKavoMulticastNotifyEventQM& OnIdleEvent() { return FOnIdleEvent; }
  TKavoMulticastNotifyEventQM& OnEnterBusyEvent() { return FOnEnterBusyEvent; }
  TKavoMulticastNotifyEventQM& OnExitBusyEvent() { return FOnExitBusyEvent; }
  TKavoMulticastErrorEventQM& OnErrorEvent() { return FOnErrorEvent; }

  // --- object registry (all under the registry lock) ---------------------
  int ObjectCount() const;
  // ListError outside 0 .. ObjectCount - 1.
  TKavrelConnectedObjectQM* Objects(int AIndex) const;
  // Prepared := true / false on every registered object in order. An
  // object that a handler detaches on the way is skipped, not touched.
  void PrepareObjects();
  void UnprepareObjects();
  // Detaches every registered object, last first. Every object ends
  // detached even when its unprepare fails; the first failure is raised
  // afterwards.
  void DisconnectObjects();
  // First registered object of AClass (or derived) named AName, case
  // ignored; null when none. The registry does not keep the object alive:
  // a thread that did not make it may use the result only while it knows
  // the object's owner keeps it.
  TKavrelConnectedObjectQM* FindConnectedObject(std::u16string_view AName,
                                                TKavrelConnectedObjectClassQM AClass) const;
  template <class T>
  T* FindConnectedObject(std::u16string_view AName) const {
    return static_cast<T*>(FindConnectedObject(AName, KavrelConnectedClassOf<T>()));
  }
  // As FindConnectedObject; KavrelMsgServerFunctionNotFound "Server function '%s' was not found."
  // when none matches.
  TKavrelConnectedObjectQM* ConnectedObjectByName(std::u16string_view AName,
                                                  TKavrelConnectedObjectClassQM AClass) const;

 protected:
  // Hooks of Close and ForceDisconnect; nothing here.
  virtual void InternalClose();
  virtual void InternalForceDisconnect();
  // For the subclasses' Open.
  void DoBeforeConnect();
  void DoAfterConnect();
  void SetHandle(RFC_HANDLE AValue) { FHandle = AValue; }
  void SetActiveState(bool AValue) { FActive = AValue; }
  void SetDetectedFormats(TKavrelIntTypeQM AInt, TKavrelFloatTypeQM AFloat, TKavrelBytesPerCharQM AChar);

 private:
  friend class TKavrelConnectedObjectQM;
  // Only the objects' SetConnection calls them.
  void AddObject(TKavrelConnectedObjectQM* AObj);
  void RemoveObject(TKavrelConnectedObjectQM* AObj);
  // Shared tail of Close and ForceDisconnect.
  void Disconnect(bool AForce);
  void SetObjectsPrepared(bool AValue);

  // First: the use is taken before and given back after everything else.
  TKavrelEnvironmentUseQM FUse;
  std::vector<TKavrelConnectedObjectQM*> FObjectList;
  mutable TKavrelRWLockQM FObjectListSync;
  TKavoMulticastNotifyEventQM FBeforeConnectEvent;
  TKavoMulticastNotifyEventQM FAfterConnectEvent;
  TKavoMulticastNotifyEventQM FBeforeDisconnectEvent;
  TKavoMulticastNotifyEventQM FAfterDisconnectEvent;
  TKavoMulticastNotifyEventQM FOnIdleEvent;
  TKavoMulticastNotifyEventQM FOnEnterBusyEvent;
  TKavoMulticastNotifyEventQM FOnExitBusyEvent;
  TKavoMulticastErrorEventQM FOnErrorEvent;
  // Functions of several threads share one client connection (their call
  // lock serialises only the calls), so the count is changed atomically.
  std::atomic<std::int32_t> FBusyCount{0};
  bool FActive = false;
  std::u16string FDisplayName;
  RFC_HANDLE FHandle = 0;
  TKavrelIntTypeQM FDetectedIntType = itAutoDetect;
  TKavrelFloatTypeQM FDetectedFloatType = ftAutoDetect;
  TKavrelBytesPerCharQM FDetectedBytesPerChar = bcAutoDetect;
  TKavrelErrorInfoQM FErrorInfo;
  TKavrelConnectionAttributesQM FAttributes;
};

}  // namespace kavrel

#endif  // KAVREL_CONN_CONNECTION_H
