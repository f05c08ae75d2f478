/*
 * A connection holds its active flag, its handle and the data formats detected for the partner,
 * and keeps a registry of connected objects behind a reader/writer sync. A busy counter fires the
 * enter event only on the step from 0 to 1 and the exit event only on the step back to 0.
 * Disconnecting goes in a fixed order: enter busy, fire the before event, unprepare every
 * registered object, close or force-close, clear the handle and the active flag, reset the formats
 * to auto-detect, and fire the after event. Destruction detaches every object, swallowing any
 * failure.
 */
#include "kavrel/conn/connection.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "kavrel/conn/connected_object.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/platform/text.h"

namespace kavrel {

TKavrelCustomConnectionQM::TKavrelCustomConnectionQM() = default;

// DisconnectObjects detaches every object even when one unprepare fails, so swallowing the
// rethrown failure here leaves no dangling object.
TKavrelCustomConnectionQM::~TKavrelCustomConnectionQM() {
  try {
    DisconnectObjects();
  } catch (...) {
    // Every object is detached already; a failing unprepare handler must not
    // stop the connection from going.
  }
}

void TKavrelCustomConnectionQM::CheckInactive() const {
  if (FActive) KavrelRaiseException(KavrelMsgConnectionMustBeInactive);
}

// The message names the connection when it has a display name and uses the generic one otherwise.
void TKavrelCustomConnectionQM::CheckActive() const {
  if (FActive) return;
  if (FDisplayName.empty()) KavrelRaiseException(KavrelMsgConnectionMustBeActive);
  KavrelRaiseException(
      Format(u"To perform this operation the connection %s must be active.", QuotedText(FDisplayName)));
}

// --- busy sections -----------------------------------------------------------

void TKavrelCustomConnectionQM::EnterBusyState() {
  // The post-increment compares the old value, so only the first of several nested entries fires
  // the event.
  if (FBusyCount++ == 0) DoEnterBusy();
}

// A compare-and-swap loop that never takes the count below zero; an exit with no matching entry
// returns silently.
void TKavrelCustomConnectionQM::ExitBusyState() {
  std::int32_t count = FBusyCount.load();
  do {
    if (count < 1) return;
  } while (!FBusyCount.compare_exchange_weak(count, count - 1));
  // count holds the value before the decrement, so 1 means this call reached zero. With two nested
  // entries the first exit goes 2 to 1 with no event, and the second goes 1 to 0 and fires it.
  if (count == 1) DoExitBusy();
}

// --- events ------------------------------------------------------------------

void TKavrelCustomConnectionQM::DoEnterBusy() {
  if (!FOnEnterBusyEvent.IsEmpty()) FOnEnterBusyEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoExitBusy() {
  if (!FOnExitBusyEvent.IsEmpty()) FOnExitBusyEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoError(const std::exception& E, TKavrelErrorActionQM& AErrAction) {
  if (!FOnErrorEvent.IsEmpty()) FOnErrorEvent.Call(this, E, AErrAction);
}

// The short sleep runs before the event, so a tight waiting loop that calls this still gives up
// the processor.
void TKavrelCustomConnectionQM::DoIdle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!FOnIdleEvent.IsEmpty()) FOnIdleEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoBeforeConnect() {
  if (!FBeforeConnectEvent.IsEmpty()) FBeforeConnectEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoAfterConnect() {
  if (!FAfterConnectEvent.IsEmpty()) FAfterConnectEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoBeforeDisconnect() {
  if (!FBeforeDisconnectEvent.IsEmpty()) FBeforeDisconnectEvent.Call(this);
}

void TKavrelCustomConnectionQM::DoAfterDisconnect() {
  if (!FAfterDisconnectEvent.IsEmpty()) FAfterDisconnectEvent.Call(this);
}

// --- opening and closing ---------------------------------------------------------

void TKavrelCustomConnectionQM::InternalClose() {}

void TKavrelCustomConnectionQM::InternalForceDisconnect() {}

// These are the defaults for a connection type that does not override detection.
void TKavrelCustomConnectionQM::DoDetectActualDataFormat() {
  SetDetectedFormats(itLittleEndian, ftIEEE, bcOne);
}

void TKavrelCustomConnectionQM::SetDetectedFormats(TKavrelIntTypeQM AInt, TKavrelFloatTypeQM AFloat,
                                                   TKavrelBytesPerCharQM AChar) {
  FDetectedIntType = AInt;
  FDetectedFloatType = AFloat;
  FDetectedBytesPerChar = AChar;
}

// Close insists on an active connection; ForceDisconnect below skips that check.
void TKavrelCustomConnectionQM::Close() {
  CheckActive();
  Disconnect(false);
}

void TKavrelCustomConnectionQM::ForceDisconnect() { Disconnect(true); }

// The busy section covers the whole disconnect, and the guard below ends it on both the normal and
// the exceptional path.
void TKavrelCustomConnectionQM::Disconnect(bool AForce) {
  EnterBusyState();
  struct BusyExit {
    TKavrelCustomConnectionQM* self;
    ~BusyExit() {
      try {
        self->ExitBusyState();
      } catch (...) {
        // An exit handler's failure must not replace the failure that ended
        // the section; without one it is lost either way.
      }
    }
  } busyExit{this};
  DoBeforeDisconnect();
  // Objects are unprepared while the handle is still open, before any close call.
  UnprepareObjects();
  // A forced disconnect never calls RfcClose; the base InternalForceDisconnect does nothing.
  if (AForce) {
    InternalForceDisconnect();
  } else {
    InternalClose();
    TKavrelEnvironmentQM::RfcClose(FHandle);
  }
  // The handle, the active flag and the formats are reset only when the close steps returned; the
  // formats go back to auto-detect until the next detection.
  FHandle = 0;
  FActive = false;
  SetDetectedFormats(itAutoDetect, ftAutoDetect, bcAutoDetect);
  DoAfterDisconnect();
}

// Names are joined with semicolons, so {A, B} becomes A;B. A list that converts to empty text,
// such as no names or one empty name, is passed as a null pointer.
void TKavrelCustomConnectionQM::AllowStartProgram(const std::vector<std::u16string>& APrograms) {
  std::u16string list;
  for (std::size_t i = 0; i < APrograms.size(); ++i) {
    if (i > 0) list += u';';
    list += APrograms[i];
  }
  const KavrelApiString programs = KavrelToApiText(list, u"Program list");
  TKavrelEnvironmentQM::RfcAllowStartProgram(programs.empty() ? nullptr : programs.c_str());
}

// --- object registry ---------------------------------------------------------------

void TKavrelCustomConnectionQM::AddObject(TKavrelConnectedObjectQM* AObj) {
  // Adding and removing take the write lock, so they wait for every reader, including a prepare
  // walk in progress.
  TKavrelWriteGuardQM guard(FObjectListSync);
  FObjectList.push_back(AObj);
}

void TKavrelCustomConnectionQM::RemoveObject(TKavrelConnectedObjectQM* AObj) {
  TKavrelWriteGuardQM guard(FObjectListSync);
  auto it = std::find(FObjectList.begin(), FObjectList.end(), AObj);
  if (it != FObjectList.end()) FObjectList.erase(it);
}

int TKavrelCustomConnectionQM::ObjectCount() const {
  TKavrelReadGuardQM guard(FObjectListSync);
  return static_cast<int>(FObjectList.size());
}

// The index is checked under the read lock, and an index outside 0..count-1 raises a ListError
// that quotes it.
TKavrelConnectedObjectQM* TKavrelCustomConnectionQM::Objects(int AIndex) const {
  TKavrelReadGuardQM guard(FObjectListSync);
  if (AIndex < 0 || AIndex >= static_cast<int>(FObjectList.size())) {
    throw ListError(Format(u"List index out of bounds (%d)", AIndex));
  }
  return FObjectList[static_cast<std::size_t>(AIndex)];
}

void TKavrelCustomConnectionQM::PrepareObjects() { SetObjectsPrepared(true); }

void TKavrelCustomConnectionQM::UnprepareObjects() { SetObjectsPrepared(false); }

void TKavrelCustomConnectionQM::SetObjectsPrepared(bool AValue) {
  TKavrelReadGuardQM guard(FObjectListSync);
  // Walk a copy: a prepare handler may detach (or free) any object, which
  // shortens the list under our feet. Other threads cannot change the list
  // while we read it, so an object still registered is still alive.
  const std::vector<TKavrelConnectedObjectQM*> objects = FObjectList;
  for (TKavrelConnectedObjectQM* obj : objects) {
    // An object removed by an earlier handler during this walk is skipped rather than touched.
    if (std::find(FObjectList.begin(), FObjectList.end(), obj) == FObjectList.end()) continue;
    obj->SetPrepared(AValue);
  }
}

// Objects are taken from the back until the list is empty. Only the first failure is kept and
// rethrown after every object has been detached.
void TKavrelCustomConnectionQM::DisconnectObjects() {
  TKavrelWriteGuardQM guard(FObjectListSync);
  std::exception_ptr failure;
  while (!FObjectList.empty()) {
    TKavrelConnectedObjectQM* obj = FObjectList.back();
    try {
      obj->SetConnection(nullptr);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // An object whose unprepare failed is still here; it must not keep a
    // pointer to a connection that may be going away, nor stop the loop.
    if (!FObjectList.empty() && FObjectList.back() == obj) obj->Detach();
  }
  if (failure) std::rethrow_exception(failure);
}

// A null class filter matches any object; names are compared with SameText, and the first match in
// registry order is returned.
TKavrelConnectedObjectQM* TKavrelCustomConnectionQM::FindConnectedObject(
    std::u16string_view AName, TKavrelConnectedObjectClassQM AClass) const {
  TKavrelReadGuardQM guard(FObjectListSync);
  for (TKavrelConnectedObjectQM* obj : FObjectList) {
    if ((AClass == nullptr || AClass(obj)) && SameText(obj->Name(), AName)) return obj;
  }
  return nullptr;
}

// A name that is not found raises the server-function-not-found message.
TKavrelConnectedObjectQM* TKavrelCustomConnectionQM::ConnectedObjectByName(
    std::u16string_view AName, TKavrelConnectedObjectClassQM AClass) const {
  TKavrelConnectedObjectQM* obj = FindConnectedObject(AName, AClass);
  if (obj == nullptr) KavrelRaiseException(Format(KavrelMsgServerFunctionNotFound, QuotedText(AName)));
  return obj;
}

}  // namespace kavrel
