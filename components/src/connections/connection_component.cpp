/*
 * Wraps an engine connection, made by the factory passed to the constructor, as a GUI component,
 * and forwards the connection's events to the component's own callbacks. The constructor adds the
 * component's handlers to the engine events, and the destructor removes them before dropping the
 * connection. Busy events push and pop a wait cursor, and a counter keeps each pop matched to a
 * push. Other components follow activity changes through a keyed active-change list.
 */
#include "kavrel/components/connection_component.h"

#include <QJsonValue>

#include "kavrel/components/gui_services.h"
#include "kavrel/conn/connection.h"

namespace kavrel {

TKavrelvCustomConnectionQM::TKavrelvCustomConnectionQM(QObject* AOwner, TKavrelConnectionClassQM AClass)
    : Component(AOwner) {
  // A null factory leaves the component with no engine connection: Active then reports false, and
  // no handler is registered.
  if (AClass) {
    if (IsDesigning()) {
      // In a designer the component stays, without engine connection, so
      // that it can still be inspected, deleted and saved.
      try {
        FRfcConnection = AClass();
      } catch (...) {
        gui::ShowExceptionOnce(std::current_exception());
      }
    } else {
      // Outside a designer, a factory that fails throws out of the constructor.
      FRfcConnection = AClass();
    }
  }
  if (FRfcConnection) {
    RegisterHandlers();
    // Messages of the engine connection name the component.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
      // The check covers a rename that comes after the destructor has reset the connection.
      if (FRfcConnection) FRfcConnection->SetDisplayName(name.toStdU16String());
    });
  }
}

TKavrelvCustomConnectionQM::~TKavrelvCustomConnectionQM() {
  // BeginDestroy comes first, so the busy and idle forwarders, which test IsDestroying, do nothing
  // while the connection is torn down.
  BeginDestroy();
  if (FRfcConnection) {
    // Handlers are removed with the same object and method keys they were added under, before the
    // connection is reset.
    UnregisterHandlers();
    FRfcConnection.reset();
  }
  // The attached components unregister from the active-change list, which
  // must still be there.
  SendFreeNotifications();
}

// The handlers run the virtual methods when called, so a descendant's
// override is what the engine calls.
void TKavrelvCustomConnectionQM::RegisterHandlers() {
  TKavrelCustomConnectionQM& c = *FRfcConnection;
  using Self = TKavrelvCustomConnectionQM;
  c.BeforeDisconnectEvent().Add(this, &Self::DoRfcConnectionBeforeDisconnect);
  c.AfterDisconnectEvent().Add(this, &Self::DoRfcConnectionAfterDisconnect);
  c.BeforeConnectEvent().Add(this, &Self::DoRfcConnectionBeforeConnect);
  c.AfterConnectEvent().Add(this, &Self::DoRfcConnectionAfterConnect);
  c.OnIdleEvent().Add(this, &Self::DoRfcConnectionIdle);
  c.OnEnterBusyEvent().Add(this, &Self::DoRfcConnectionEnterBusy);
  c.OnExitBusyEvent().Add(this, &Self::DoRfcConnectionExitBusy);
  c.OnErrorEvent().Add(this, &Self::DoRfcConnectionError);
}

void TKavrelvCustomConnectionQM::UnregisterHandlers() {
  TKavrelCustomConnectionQM& c = *FRfcConnection;
  using Self = TKavrelvCustomConnectionQM;
  c.BeforeDisconnectEvent().Remove(this, &Self::DoRfcConnectionBeforeDisconnect);
  c.AfterDisconnectEvent().Remove(this, &Self::DoRfcConnectionAfterDisconnect);
  c.BeforeConnectEvent().Remove(this, &Self::DoRfcConnectionBeforeConnect);
  c.AfterConnectEvent().Remove(this, &Self::DoRfcConnectionAfterConnect);
  c.OnIdleEvent().Remove(this, &Self::DoRfcConnectionIdle);
  c.OnEnterBusyEvent().Remove(this, &Self::DoRfcConnectionEnterBusy);
  c.OnExitBusyEvent().Remove(this, &Self::DoRfcConnectionExitBusy);
  c.OnErrorEvent().Remove(this, &Self::DoRfcConnectionError);
}

bool TKavrelvCustomConnectionQM::Active() const { return FRfcConnection && FRfcConnection->Active(); }

// Does nothing here; a descendant that overrides it decides what a stored Connected value does.
void TKavrelvCustomConnectionQM::ApplyOldConnected(bool) {}

bool TKavrelvCustomConnectionQM::ReadDefinedProperty(const QString& name, const QJsonValue& value) {
  // "Connected" is matched in any letter case; every other name goes to the base class.
  if (name.compare(QLatin1String("Connected"), Qt::CaseInsensitive) != 0)
    return Component::ReadDefinedProperty(name, value);
  // A value that is not a bool reports the property as not read.
  if (!value.isBool()) return false;
  ApplyOldConnected(value.toBool());
  return true;
}

// --- active-change list ------------------------------------------------------------

void TKavrelvCustomConnectionQM::NotifyActiveChange(bool AActive) { FActiveChangeEvent.Call(this, AActive); }

void TKavrelvCustomConnectionQM::RegisterActiveChangeHandler(const TKavrelMethodKeyQM& key,
                                                             TKavrelActiveChangeEventQM handler) {
  // The key identifies the handler, so passing the same key to UnregisterActiveChangeHandler
  // removes it.
  FActiveChangeEvent.Add(key, std::move(handler));
}

void TKavrelvCustomConnectionQM::UnregisterActiveChangeHandler(const TKavrelMethodKeyQM& key) {
  FActiveChangeEvent.Remove(key);
}

void TKavrelvCustomConnectionQM::AllowStartProgram(const std::vector<std::u16string>& APrograms) {
  if (FRfcConnection) FRfcConnection->AllowStartProgram(APrograms);
}

// --- forwarded events --------------------------------------------------------------------

void TKavrelvCustomConnectionQM::DoRfcConnectionBeforeConnect(void*) {
  // Each forwarder calls its callback only when one is set, and passes the component rather than
  // the engine connection.
  if (FBeforeConnect) FBeforeConnect(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionAfterConnect(void*) {
  if (FAfterConnect) FAfterConnect(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionBeforeDisconnect(void*) {
  if (FBeforeDisconnect) FBeforeDisconnect(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionAfterDisconnect(void*) {
  if (FAfterDisconnect) FAfterDisconnect(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionEnterBusy(void*) {
  if (IsDestroying()) return;
  // An arrow cursor means no wait cursor is wanted, so nothing is pushed or counted.
  if (FWaitCursor != Qt::ArrowCursor) {
    ++FCursorPushes;
    gui::Gui().PushWaitCursor(FWaitCursor);
  }
  if (FOnEnterBusy) FOnEnterBusy(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionExitBusy(void*) {
  if (IsDestroying()) return;
  // Pops what enter-busy pushed: the cursor shown before comes back, also
  // when another connection is still busy.
  int pushes = FCursorPushes.load();
  // The counter only drops while it is positive. On failure compare_exchange_weak reloads pushes,
  // so with two pushes the loop ends with pushes at 2 and the counter at 1; with none, pushes
  // stays 0 and nothing is popped.
  while (pushes > 0 && !FCursorPushes.compare_exchange_weak(pushes, pushes - 1)) {
  }
  if (pushes > 0) gui::Gui().PopWaitCursor();
  if (FOnExitBusy) FOnExitBusy(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionIdle(void*) {
  if (IsDestroying()) return;
  // On a worker thread this does nothing: the GUI thread pumps its own
  // events, and the worker never waits for it.
  gui::Gui().ProcessEvents();
  if (FOnIdle) FOnIdle(this);
}

void TKavrelvCustomConnectionQM::DoRfcConnectionError(void*, const std::exception& E,
                                                      TKavrelErrorActionQM& AErrAction) {
  // AErrAction is passed by reference, so the callback may change the error action.
  if (FOnError) FOnError(this, E, AErrAction);
}

}  // namespace kavrel
