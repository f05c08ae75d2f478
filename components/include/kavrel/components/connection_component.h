// TKavrelvCustomConnectionQM: the base of the connection components.
//
// Owns exactly one engine connection, created from the class reference its
// class passes in (GetRfcConnectionClass); null only when creating it
// failed while the component was designed (the message was shown, and
// every property and method then answers defaults and does nothing).
// Forwards the engine connection's eight event lists to single events with
// the component as Sender; shows the wait cursor while the connection is
// busy (pushed and popped, so several busy connections restore it
// correctly) and pumps events, without user input, while it waits. Keeps
// the active-change list through which attached components learn that the
// connection became inactive.
//
// Threads: a server connection raises its events on its worker thread; the
// events are forwarded there as they are, and the cursor change is queued
// to the GUI thread without waiting. Everything else belongs to the GUI
// thread. The active-change list is used on the GUI thread only.
//
// Throws: at run time, what creating the engine connection throws (from
// the constructor).
#ifndef KAVREL_COMPONENTS_CONNECTION_COMPONENT_H
#define KAVREL_COMPONENTS_CONNECTION_COMPONENT_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kavrel/components/component.h"
#include "kavrel/conn/error_event.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

class TKavrelCustomConnectionQM;

// Class reference of engine connections: the "virtual constructor".
using TKavrelConnectionClassQM = std::unique_ptr<TKavrelCustomConnectionQM> (*)();

// Handler of the active-change list: (connection component, Active).
using TKavrelActiveChangeEventQM = std::function<void(QObject* Sender, bool Active)>;

class TKavoMulticastActiveChangeEventQM : public TKavoMulticastEventQM<QObject*, bool> {};

class TKavrelvCustomConnectionQM : public Component {
  Q_OBJECT
  Q_PROPERTY(Qt::CursorShape WaitCursor READ WaitCursor WRITE SetWaitCursor)
  Q_CLASSINFO("Kavrel.Default.WaitCursor", "\"WaitCursor\"")

 public:
  ~TKavrelvCustomConnectionQM() override;

  // Null in the base; the descendants hide it with their engine class.
  static TKavrelConnectionClassQM GetRfcConnectionClass() { return nullptr; }

  // The engine connection (null: see above).
  TKavrelCustomConnectionQM* EngineConnection() const { return FRfcConnection.get(); }

  // True when the engine connection exists and is active.
  bool Active() const;
  bool GetActive() const { return Active(); }

  // Cursor while busy; Qt::ArrowCursor (the default cursor) leaves the
  // cursor alone.
  Qt::CursorShape WaitCursor() const { return FWaitCursor; }
  void SetWaitCursor(Qt::CursorShape value) { FWaitCursor = value; }

  // A stored "Connected" (the older name of Active): read, never written.
  virtual void ApplyOldConnected(bool Value);
  bool ReadDefinedProperty(const QString& name, const QJsonValue& value) override;
  bool LoadsFirst() const override { return true; }

  // --- the active-change list ----------------------------------------------
  void NotifyActiveChange(bool Active);
  void RegisterActiveChangeHandler(const TKavrelMethodKeyQM& key, TKavrelActiveChangeEventQM handler);
  void UnregisterActiveChangeHandler(const TKavrelMethodKeyQM& key);
  template <class C>
  void RegisterActiveChangeHandler(C* object, void (C::*method)(QObject*, bool)) {
    RegisterActiveChangeHandler(TKavrelMethodKeyQM::OfMethod(object, method),
                                [object, method](QObject* s, bool a) { (object->*method)(s, a); });
  }
  template <class C>
  void UnregisterActiveChangeHandler(C* object, void (C::*method)(QObject*, bool)) {
    UnregisterActiveChangeHandler(TKavrelMethodKeyQM::OfMethod(object, method));
  }
  int ActiveChangeHandlerCount() const { return FActiveChangeEvent.Count(); }

  void AllowStartProgram(const std::vector<std::u16string>& APrograms);

  // --- events ------------------------------------------------------------------
  const TNotifyEvent& BeforeConnect() const { return FBeforeConnect; }
  void SetBeforeConnect(TNotifyEvent v) { FBeforeConnect = std::move(v); }
  const TNotifyEvent& AfterConnect() const { return FAfterConnect; }
  void SetAfterConnect(TNotifyEvent v) { FAfterConnect = std::move(v); }
  const TNotifyEvent& BeforeDisconnect() const { return FBeforeDisconnect; }
  void SetBeforeDisconnect(TNotifyEvent v) { FBeforeDisconnect = std::move(v); }
  const TNotifyEvent& AfterDisconnect() const { return FAfterDisconnect; }
  void SetAfterDisconnect(TNotifyEvent v) { FAfterDisconnect = std::move(v); }
  const TNotifyEvent& OnIdle() const { return FOnIdle; }
  void SetOnIdle(TNotifyEvent v) { FOnIdle = std::move(v); }
  const TNotifyEvent& OnEnterBusy() const { return FOnEnterBusy; }
  void SetOnEnterBusy(TNotifyEvent v) { FOnEnterBusy = std::move(v); }
  const TNotifyEvent& OnExitBusy() const { return FOnExitBusy; }
  void SetOnExitBusy(TNotifyEvent v) { FOnExitBusy = std::move(v); }
  const TKavrelvErrorEventQM& OnError() const { return FOnError; }
  void SetOnError(TKavrelvErrorEventQM v) { FOnError = std::move(v); }

 protected:
  // Creates the engine connection from AClass and registers the handlers.
  TKavrelvCustomConnectionQM(QObject* AOwner, TKavrelConnectionClassQM AClass);

  // Handlers of the engine connection's lists (Sender: the engine
  // connection); each fires the matching event with the component.
  void DoRfcConnectionBeforeConnect(void* Sender);
  void DoRfcConnectionAfterConnect(void* Sender);
  virtual void DoRfcConnectionBeforeDisconnect(void* Sender);
  void DoRfcConnectionAfterDisconnect(void* Sender);
  virtual void DoRfcConnectionEnterBusy(void* Sender);
  virtual void DoRfcConnectionError(void* Sender, const std::exception& E, TKavrelErrorActionQM& AErrAction);
  virtual void DoRfcConnectionExitBusy(void* Sender);
  virtual void DoRfcConnectionIdle(void* Sender);

  QObject* Self() { return this; }

 private:
  void RegisterHandlers();
  void UnregisterHandlers();

  Qt::CursorShape FWaitCursor = Qt::WaitCursor;
  std::unique_ptr<TKavrelCustomConnectionQM> FRfcConnection;
  TKavoMulticastActiveChangeEventQM FActiveChangeEvent;
  // Cursors pushed by enter-busy and not yet popped: exit-busy pops only
  // what was pushed, whatever WaitCursor says meanwhile.
  std::atomic<int> FCursorPushes{0};
  TNotifyEvent FAfterConnect, FAfterDisconnect, FBeforeConnect, FBeforeDisconnect, FOnIdle, FOnEnterBusy,
      FOnExitBusy;
  TKavrelvErrorEventQM FOnError;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_CONNECTION_COMPONENT_H
