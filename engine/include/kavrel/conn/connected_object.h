// Objects that work over a connection.
//
// TKavrelConnectedObjectQM (function module, server function, table reader)
// is bound to a connection by name. It is prepared (its interface made
// ready for calls) only on a live connection, and becomes unprepared when
// its name or connection changes, at every close of the connection and when
// it is detached. It owns its data format (whose parent is the connection's)
// and its event lists; it references its connection, which never owns it.
// Derived classes implement InternalPrepare and InternalUnprepare and set
// the prepared state there (SetPreparedState).
//
// TKavrelRemoteObjectQM is a connected object that calls the partner: every
// call runs between EnterBusyState and ExitBusyState, asynchronous calls run
// DoIdle while they wait.
//
// Destruction: an object detaches itself from its connection. A derived
// class whose InternalUnprepare must run at destruction calls
// SetConnection(nullptr) (or Unprepare) in its own destructor: by the time
// this base destructor runs the derived part is gone, so the base only
// detaches, without calling InternalUnprepare or the unprepare handlers.
// Each object holds one environment use for its whole life.
//
// Throws EKavrelExceptionQM: KavrelMsgConnectionUndefined (no connection),
// KavrelMsgConnectionMustBeActive (connection not active), KavrelMsgMustBeUnprepared /
// KavrelMsgMustBePrepared (prepared state).
#ifndef KAVREL_CONN_CONNECTED_OBJECT_H
#define KAVREL_CONN_CONNECTED_OBJECT_H

#include <memory>
#include <string>

#include "kavrel/conn/connection.h"
#include "kavrel/conn/environment_use.h"
#include "kavrel/conn/error_event.h"
#include "kavrel/model/object.h"
#include "kavrel/types/data_format.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

class TKavrelConnectedObjectQM : public TKavrelObjectQM {
 public:
  TKavrelConnectedObjectQM();
  ~TKavrelConnectedObjectQM() override;

  // The own format, whose parent is the connection's format.
  TKavrelDataFormatQM* GetDataFormat() const override { return FDataFormat.get(); }
  TKavrelDataFormatQM* GetParentDataFormat() const override;

  const std::u16string& Name() const { return FName; }
  // A name that differs (case counts) unprepares the object, then is stored.
  void SetName(const std::u16string& AValue);
  TKavrelCustomConnectionQM* Connection() const { return FConnection; }
  // Leaves the old connection, unprepares, joins the new one; nothing when
  // AValue is the current connection. When unpreparing fails the object is
  // left without connection and the failure propagates.
  void SetConnection(TKavrelCustomConnectionQM* AValue);
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool AValue);

  // Checks, before-prepare handlers, InternalPrepare, after-prepare handlers.
  void Prepare();
  // Check, before-unprepare handlers, InternalUnprepare, after-unprepare
  // handlers. Needs no connection.
  void Unprepare();

  void CheckConnected() const;
  void CheckNotPrepared() const;
  void CheckPrepared() const;

  // The error-handler chain: the connection's handlers, then, while the
  // action is still eaDefault, the object's own. The caller then swallows
  // the failure on eaSilence and raises it otherwise.
  virtual void DoError(const std::exception& E, TKavrelErrorActionQM& AErrAction);

  TKavoMulticastNotifyEventQM& BeforePrepareEvent() { return FBeforePrepareEvent; }
  TKavoMulticastNotifyEventQM& AfterPrepareEvent() { return FAfterPrepareEvent; }
  TKavoMulticastNotifyEventQM& BeforeUnprepareEvent() { return FBeforeUnprepareEvent; }
  TKavoMulticastNotifyEventQM& AfterUnprepareEvent() { return FAfterUnprepareEvent; }
  TKavoMulticastErrorEventQM& OnErrorEvent() { return FOnErrorEvent; }

 protected:
  // Set the prepared state (true at the end of a successful prepare, false
  // in unprepare); Prepare and Unprepare do not touch it.
  virtual void InternalPrepare() = 0;
  virtual void InternalUnprepare() = 0;
  void SetPreparedState(bool AValue) { FPrepared = AValue; }

 private:
  friend class TKavrelCustomConnectionQM;
  // Leaves the connection without running any handler: the last resort of
  // a connection that must let go of an object whose unprepare failed.
  void Detach() noexcept;

  TKavrelEnvironmentUseQM FUse;
  std::u16string FName;
  TKavrelCustomConnectionQM* FConnection = nullptr;
  std::unique_ptr<TKavrelDataFormatQM> FDataFormat;
  TKavoMulticastNotifyEventQM FBeforePrepareEvent;
  TKavoMulticastNotifyEventQM FAfterPrepareEvent;
  TKavoMulticastNotifyEventQM FBeforeUnprepareEvent;
  TKavoMulticastNotifyEventQM FAfterUnprepareEvent;
  TKavoMulticastErrorEventQM FOnErrorEvent;
  bool FPrepared = false;
};

// Where the parameter interface of a remote object comes from.
enum TKavrelRemoteObjectDefinitionStateQM {
  dsUncheckedQM,       // decided at the next prepare
  dsCheckedDynamicQM,  // read from the SAP system at every prepare
  dsCheckedStaticQM,   // defined by the application before the first prepare
  dsFixedStaticQM,     // fixed in code (ObjectDefined)
};

class TKavrelRemoteObjectQM : public TKavrelConnectedObjectQM {
 public:
  TKavrelRemoteObjectQM() = default;
  ~TKavrelRemoteObjectQM() override;

  bool Async() const { return FAsync; }
  void SetAsync(bool AValue) { FAsync = AValue; }
  bool Busy() const { return FBusy; }
  TKavrelRemoteObjectDefinitionStateQM DefinitionState() const { return FDefinitionState; }

  // The interface is fixed in code: unprepare only erases values.
  void ObjectDefined() { FDefinitionState = dsFixedStaticQM; }

  // Own idle handlers, then the connection's DoIdle (which sleeps 1 ms).
  virtual void DoIdle();
  // Before-call handlers, busy flag, the connection's busy section.
  void EnterBusyState();
  // The connection's busy section ends, busy flag cleared, after-call
  // handlers.
  void ExitBusyState();

  TKavoMulticastNotifyEventQM& OnIdleEvent() { return FOnIdleEvent; }
  TKavoMulticastNotifyEventQM& BeforeCallEvent() { return FBeforeCallEvent; }
  TKavoMulticastNotifyEventQM& AfterCallEvent() { return FAfterCallEvent; }

 protected:
  void SetDefinitionState(TKavrelRemoteObjectDefinitionStateQM AValue) { FDefinitionState = AValue; }

 private:
  bool FAsync = false;
  bool FBusy = false;
  TKavoMulticastNotifyEventQM FOnIdleEvent;
  TKavoMulticastNotifyEventQM FBeforeCallEvent;
  TKavoMulticastNotifyEventQM FAfterCallEvent;
  TKavrelRemoteObjectDefinitionStateQM FDefinitionState = dsUncheckedQM;
};

}  // namespace kavrel

#endif  // KAVREL_CONN_CONNECTED_OBJECT_H
