/*
 * Objects that belong to a connection sit in that connection's object registry, and each one moves
 * between unprepared and prepared states. Prepare requires an attached, active connection and an
 * unprepared object; it fires a before event, runs InternalPrepare and then fires an after event.
 * Unprepare mirrors that sequence. Changing the name or the connection unprepares the object
 * first. Errors go to the connection's handler before the object's own, and remote objects nest
 * their busy sections into the connection's busy count.
 */
#include "kavrel/conn/connected_object.h"

#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/text.h"

namespace kavrel {

// --- TKavrelConnectedObjectQM --------------------------------------------------

TKavrelConnectedObjectQM::TKavrelConnectedObjectQM() : FDataFormat(std::make_unique<TKavrelDataFormatQM>(this)) {}

// Detach only leaves the registry; it never unprepares, so derived classes must do that while they
// still exist.
TKavrelConnectedObjectQM::~TKavrelConnectedObjectQM() { Detach(); }

// An object with no connection has no parent format, so the result is null.
TKavrelDataFormatQM* TKavrelConnectedObjectQM::GetParentDataFormat() const {
  return FConnection != nullptr ? FConnection->GetDataFormat() : nullptr;
}

// Setting the same name does nothing; a new name unprepares the object before storing it.
void TKavrelConnectedObjectQM::SetName(const std::u16string& AValue) {
  if (AValue == FName) return;
  SetPrepared(false);
  FName = AValue;
}

// Passing the current connection returns at once, so it neither unprepares nor re-registers.
void TKavrelConnectedObjectQM::SetConnection(TKavrelCustomConnectionQM* AValue) {
  if (AValue == FConnection) return;
  // Leaving the registry first: once RemoveObject returns, no other thread
  // walking the old connection's objects can reach this one any more.
  if (FConnection != nullptr) FConnection->RemoveObject(this);
  try {
    SetPrepared(false);
  } catch (...) {
    // Out of the registry, so it must not point at the connection either: the
    // connection may go away without knowing about it.
    FConnection = nullptr;
    throw;
  }
  // The object joins the new registry only after unpreparing has succeeded; a null value leaves it
  // unattached.
  FConnection = AValue;
  if (FConnection != nullptr) FConnection->AddObject(this);
}

// The field is cleared before the registry call, so nothing sees the object pointing at a
// connection that no longer lists it.
void TKavrelConnectedObjectQM::Detach() noexcept {
  if (FConnection == nullptr) return;
  TKavrelCustomConnectionQM* connection = FConnection;
  FConnection = nullptr;
  connection->RemoveObject(this);
}

// Equal values do nothing, and this file never writes FPrepared; the Internal steps are the ones
// that update the state.
void TKavrelConnectedObjectQM::SetPrepared(bool AValue) {
  if (AValue == FPrepared) return;
  if (AValue) {
    Prepare();
  } else {
    Unprepare();
  }
}

// Checks run before any event. If InternalPrepare throws, the after event is not fired.
void TKavrelConnectedObjectQM::Prepare() {
  CheckConnected();
  CheckNotPrepared();
  if (!FBeforePrepareEvent.IsEmpty()) FBeforePrepareEvent.Call(this);
  InternalPrepare();
  if (!FAfterPrepareEvent.IsEmpty()) FAfterPrepareEvent.Call(this);
}

void TKavrelConnectedObjectQM::Unprepare() {
  CheckPrepared();
  if (!FBeforeUnprepareEvent.IsEmpty()) FBeforeUnprepareEvent.Call(this);
  InternalUnprepare();
  if (!FAfterUnprepareEvent.IsEmpty()) FAfterUnprepareEvent.Call(this);
}

// A missing connection is reported with the object's name; an attached connection must also be
// active.
void TKavrelConnectedObjectQM::CheckConnected() const {
  if (FConnection == nullptr) KavrelRaiseException(Format(KavrelMsgConnectionUndefined, QuotedText(FName)));
  FConnection->CheckActive();
}

void TKavrelConnectedObjectQM::CheckNotPrepared() const {
  if (FPrepared) KavrelRaiseException(Format(KavrelMsgMustBeUnprepared, QuotedText(FName)));
}

void TKavrelConnectedObjectQM::CheckPrepared() const {
  if (!FPrepared) KavrelRaiseException(Format(KavrelMsgMustBePrepared, QuotedText(FName)));
}

// The connection's handler runs first, and the object's own event fires only when the action is
// still eaDefault.
void TKavrelConnectedObjectQM::DoError(const std::exception& E, TKavrelErrorActionQM& AErrAction) {
  if (FConnection != nullptr) FConnection->DoError(E, AErrAction);
  if (AErrAction == eaDefault && !FOnErrorEvent.IsEmpty()) FOnErrorEvent.Call(this, E, AErrAction);
}

// --- TKavrelRemoteObjectQM -----------------------------------------------------

TKavrelRemoteObjectQM::~TKavrelRemoteObjectQM() = default;

// The object's idle event fires first, then the connection's DoIdle, which sleeps for a
// millisecond.
void TKavrelRemoteObjectQM::DoIdle() {
  if (!FOnIdleEvent.IsEmpty()) FOnIdleEvent.Call(this);
  if (Connection() != nullptr) Connection()->DoIdle();
}

// The before event fires ahead of the busy flag and the connection count; ExitBusyState undoes the
// steps in reverse order.
void TKavrelRemoteObjectQM::EnterBusyState() {
  if (!FBeforeCallEvent.IsEmpty()) FBeforeCallEvent.Call(this);
  FBusy = true;
  if (Connection() != nullptr) Connection()->EnterBusyState();
}

void TKavrelRemoteObjectQM::ExitBusyState() {
  if (Connection() != nullptr) Connection()->ExitBusyState();
  FBusy = false;
  if (!FAfterCallEvent.IsEmpty()) FAfterCallEvent.Call(this);
}

}  // namespace kavrel
