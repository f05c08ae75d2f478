// The call lock of a client connection.
//
// A plain re-entrant mutex would let a call that the idle handlers of an
// asynchronous call start on the same connection nest into the running
// call and reach the library while the first call is still outstanding.
// The lock therefore also counts the running-call marks of its holder and
// refuses its own thread while one is set.
#include "kavrel/client/client_connection.h"

#include "kavrel/core/exceptions.h"

namespace kavrel {

namespace {

[[noreturn]] void RaiseCallRunning() {
  KavrelRaiseException(
      u"A function cannot be executed on this connection while another call of the same thread is "
      u"running on it.");
}

// Leaving a lock one does not hold would let a waiting thread in while the
// holder still calls.
[[noreturn]] void RaiseNotHeld() {
  KavrelRaiseException(u"The call lock of this connection is not held by the calling thread.");
}

}  // namespace

void TKavrelClientConnectionQM::BeginCall() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(FCallMutex);
  if (FCallDepth > 0 && FCallOwner == me) {
    if (FRunningDepth > 0) {
      lock.unlock();
      RaiseCallRunning();
    }
    ++FCallDepth;
    return;
  }
  FCallFree.wait(lock, [this] { return FCallDepth == 0; });
  FCallOwner = me;
  FCallDepth = 1;
}

bool TKavrelClientConnectionQM::TryBeginCall() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(FCallMutex);
  if (FCallDepth > 0) {
    if (FCallOwner != me) return false;
    if (FRunningDepth > 0) {
      lock.unlock();
      RaiseCallRunning();
    }
    ++FCallDepth;
    return true;
  }
  FCallOwner = me;
  FCallDepth = 1;
  return true;
}

void TKavrelClientConnectionQM::EndCall() {
  const std::thread::id me = std::this_thread::get_id();
  {
    std::unique_lock<std::mutex> lock(FCallMutex);
    if (FCallDepth == 0 || FCallOwner != me) {
      lock.unlock();
      RaiseNotHeld();
    }
    if (--FCallDepth > 0) return;
    FCallOwner = std::thread::id();
    FRunningDepth = 0;
  }
  FCallFree.notify_one();
}

void TKavrelClientConnectionQM::EnterRunningCall() {
  std::unique_lock<std::mutex> lock(FCallMutex);
  if (FCallDepth == 0 || FCallOwner != std::this_thread::get_id()) {
    lock.unlock();
    RaiseNotHeld();
  }
  ++FRunningDepth;
}

void TKavrelClientConnectionQM::ExitRunningCall() noexcept {
  std::lock_guard<std::mutex> lock(FCallMutex);
  if (FCallDepth == 0 || FCallOwner != std::this_thread::get_id()) return;
  if (FRunningDepth > 0) --FRunningDepth;
}

bool TKavrelClientConnectionQM::RunningCall() const {
  std::lock_guard<std::mutex> lock(FCallMutex);
  return FCallDepth > 0 && FCallOwner == std::this_thread::get_id() && FRunningDepth > 0;
}

}  // namespace kavrel
