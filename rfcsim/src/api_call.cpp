// Client call entry points: synchronous, asynchronous (RfcCall, RfcListen,
// RfcReceive) and transactional (TIDs).
#include <chrono>
#include <cstring>
#include <random>

#include "call_engine.h"
#include "exports.h"
#include "gateway.h"
#include "last_error.h"
#include "simulation.h"
#include "text.h"

namespace rfcsim {
namespace {

// Clears *exception first when the caller passed a pointer, so no leftover name is read after a
// failed call; FailInvalidHandle records the error and supplies the return code.
RFC_RC InvalidHandle(const char* entry, RFC_HANDLE handle, rfc_char_t** exception = nullptr) {
  if (exception != nullptr) *exception = nullptr;
  return FailInvalidHandle(entry, handle);
}

// A connection that CallGuard refuses fails with RFC_FAILURE and key CONNECTION_BUSY; the message
// joins entry and reason, e.g. "RfcCall: " followed by guard.error().
RFC_RC Busy(const char* entry, const std::string& why, rfc_char_t** exception = nullptr) {
  if (exception != nullptr) *exception = nullptr;
  return Fail(RFC_FAILURE, kGroupProgram, "CONNECTION_BUSY", std::string(entry) + ": " + why);
}

// A scripted fault ends the call the way a real one of that code would.
RFC_RC Injected(const Fault& fault, RFC_HANDLE handle, rfc_char_t** exception = nullptr) {
  // Looked up again because each entry point in this file checks for a fault before it checks the
  // handle: c may be null, and Refuse then gets a null connection.
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  Outcome outcome{fault.code, kGroupProgram, "INJECTED_FAULT", fault.message, {}, false};
  // For RFC_EXCEPTION the scripted message serves as exception name and key alike.
  if (fault.code == RFC_EXCEPTION) {
    outcome.group = kGroupAbapException;
    outcome.exception = fault.message;
    outcome.key = fault.message;
  }
  // Closing codes drop any outstanding asynchronous call before the outcome, marked as closing,
  // reaches Refuse.
  if (fault.code == RFC_SYS_EXCEPTION || fault.code == RFC_CLOSED) {
    outcome.closes = true;
    if (c != nullptr) c->AbandonPending();
  }
  return Refuse(c.get(), outcome, exception);
}

}  // namespace
}  // namespace rfcsim

using namespace rfcsim;

// Synchronous client call: fault check, handle, gateway routing, busy guard and counter, then
// PrepareCall and RunCall on this thread, and Deliver hands outcome and outputs to the caller.
extern "C" RFC_RC RFCSIM_ENTRY(RfcCallReceive)(RFC_HANDLE handle, rfc_char_t* function,
                                  RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                  RFC_TABLE* tables, rfc_char_t** exception) {
  std::string name = ArgText(function);
  if (auto fault = Simulation::Get().Enter("RfcCallReceive", handle, name))
    return Injected(*fault, handle, exception);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcCallReceive", handle, exception);
  // A connection with a program id sends the call to a registered server, except for modules the
  // gateway answers itself; the empty {} where RfcIndirectCallEx passes its tid keeps the call
  // synchronous.
  if (!c->program_id.empty() && !GatewayAnswersItself(name))
    return GatewayClientCall(*c, name, exporting, importing, tables, {}, exception);
  CallGuard guard(*c);
  if (!guard.ok()) return Busy("RfcCallReceive", guard.error(), exception);
  {
    // The counter is raised under the connection's mutex, which RfcCall, RfcListen and RfcReceive
    // also take for the same record.
    std::lock_guard<std::mutex> lock(c->mutex);
    ++c->statistic.no_call_receive;
  }
  Outcome outcome;
  auto call = PrepareCall(*c, name, exporting, tables, &outcome);
  // A null call means PrepareCall refused it and filled outcome with the reason; nothing runs.
  if (call == nullptr) return Refuse(c.get(), outcome, exception);
  outcome = RunCall(*call);
  return Deliver(*c, call.get(), outcome, importing, tables, exception);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcCall)(RFC_HANDLE handle, rfc_char_t* function, RFC_PARAMETER* exporting,
                           RFC_TABLE* tables) {
  std::string name = ArgText(function);
  if (auto fault = Simulation::Get().Enter("RfcCall", handle, name)) return Injected(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcCall", handle);
  CallGuard guard(*c);
  if (!guard.ok()) return Busy("RfcCall", guard.error());
  Outcome outcome;
  // The inputs are taken now: the caller may reuse its buffers at once.
  auto call = PrepareCall(*c, name, exporting, tables, &outcome);
  if (call == nullptr) return Refuse(c.get(), outcome, nullptr);
  auto pending = std::make_unique<PendingCall>();
  // The retry count is read now, so a later RfcSimSetListenRetries leaves this call alone;
  // scripted records that a count was set, after which RfcListen waits for the module.
  pending->retries_left = Simulation::Get().ListenRetries();
  pending->scripted = pending->retries_left > 0;
  pending->call = std::move(call);
  // The raw pointer stays usable after pending moves into the connection: the worker captures it,
  // and RfcReceive joins the worker before its local owner destroys the PendingCall.
  PendingCall* raw = pending.get();
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    ++c->statistic.no_call;
    c->pending = std::move(pending);
  }
  // The worker starts only after the call sits in the pending slot, so an RfcListen or RfcReceive
  // issued right after this returns finds it.
  raw->worker = std::thread([raw] {
    raw->outcome = RunCall(*raw->call);
    raw->done = true;
  });
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcListen)(RFC_HANDLE handle) {
  if (auto fault = Simulation::Get().Enter("RfcListen", handle)) return Injected(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcListen", handle);
  if (c->role == Role::kServer) return GatewayListen(handle);
  std::lock_guard<std::mutex> lock(c->mutex);
  ++c->statistic.no_listen;
  if (c->pending == nullptr)
    return Fail(RFC_FAILURE, kGroupProgram, "NO_CALL_OUTSTANDING",
                "RfcListen: no asynchronous call is outstanding (server side not supported yet)");
  // Scripted retries come first: with a count of 2, the first two listens answer RFC_RETRY at
  // once, and the third and later ones wait for the module and answer RFC_OK.
  if (c->pending->retries_left > 0) {
    --c->pending->retries_left;
    return RFC_RETRY;
  }
  if (c->pending->scripted) {
    // A scripted count of retries is exact: once it is used up, the answer
    // waits for the module instead of depending on how fast it ran. The
    // wait is bounded; past it the call is still pending.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!c->pending->done && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Without a script the answer is a snapshot: RFC_OK or RFC_RETRY depending only on whether the
  // worker has finished.
  return c->pending->done ? RFC_OK : RFC_RETRY;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcReceive)(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                              rfc_char_t** exception) {
  if (auto fault = Simulation::Get().Enter("RfcReceive", handle))
    return Injected(*fault, handle, exception);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcReceive", handle, exception);
  CallGuard guard(*c, true);
  if (!guard.ok()) return Busy("RfcReceive", guard.error(), exception);
  std::unique_ptr<PendingCall> pending;
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    ++c->statistic.no_receive;
    // Moving the call out empties the connection's slot, so a second RfcReceive answers
    // NO_CALL_OUTSTANDING and a new RfcCall can take the slot.
    pending = std::move(c->pending);
  }
  if (pending == nullptr) {
    if (exception != nullptr) *exception = nullptr;
    return Fail(RFC_FAILURE, kGroupProgram, "NO_CALL_OUTSTANDING",
                "RfcReceive: no asynchronous call is outstanding");
  }
  // Waits for the module when the caller did not listen until it was done.
  if (pending->worker.joinable()) pending->worker.join();
  // The outcome the worker stored is delivered the way RfcCallReceive delivers one it ran itself.
  return Deliver(*c, pending->call.get(), pending->outcome, importing, tables, exception);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcCreateTransID)(RFC_HANDLE handle, rfc_char_t* tid) {
  if (auto fault = Simulation::Get().Enter("RfcCreateTransID", handle))
    return Injected(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcCreateTransID", handle);
  if (tid == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                "RfcCreateTransID: no buffer given");
  static std::mutex mutex;
  // Seeded once per process from random_device; the mutex serialises all callers, since concurrent
  // use of one mt19937_64 would race.
  static std::mt19937_64 random{std::random_device{}()};
  static const char* digits = "0123456789ABCDEF";
  std::lock_guard<std::mutex> lock(mutex);
  // Each character is one of the 16 digits, chosen by random() % 16; with RFC_TID_LN of 24 an id
  // is 24 hex digits.
  for (int i = 0; i < RFC_TID_LN; ++i) tid[i] = static_cast<rfc_char_t>(digits[random() % 16]);
  tid[RFC_TID_LN] = 0;
  ClearLastError();
  return RFC_OK;
}

namespace {
// Accepts exactly RFC_TID_LN characters before any 0: a null pointer is refused, a 23-character id
// ends at its terminator and is refused, and characters past the 24th are not read.
bool ReadTid(const rfc_char_t* tid, std::string* out) {
  if (tid == nullptr) return false;
  ApiString t;
  for (int i = 0; i < RFC_TID_LN && tid[i] != 0; ++i) t += tid[i];
  if (t.size() != RFC_TID_LN) return false;
  *out = FromApi(t);
  return true;
}
}  // namespace

extern "C" RFC_RC RFCSIM_ENTRY(RfcIndirectCallEx)(RFC_HANDLE handle, rfc_char_t* function,
                                     RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                     rfc_char_t* tid) {
  std::string name = ArgText(function);
  if (auto fault = Simulation::Get().Enter("RfcIndirectCallEx", handle, name))
    return Injected(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcIndirectCallEx", handle);
  std::string id;
  if (!ReadTid(tid, &id))
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_TID",
                "RfcIndirectCallEx: a transaction id has 24 characters");
  // Gateway connections forward the tid with the call; importing and exception are null because a
  // transactional call returns neither.
  if (!c->program_id.empty())
    return GatewayClientCall(*c, name, exporting, nullptr, tables, id, nullptr);
  CallGuard guard(*c);
  if (!guard.ok()) return Busy("RfcIndirectCallEx", guard.error());
  System& system = *c->system;
  {
    // A transaction id runs its module once: a repeat is acknowledged only.
    std::lock_guard<std::mutex> lock(system.data_mutex);
    if (system.executed_tids.count(id) != 0) {
      ClearLastError();
      return RFC_OK;
    }
  }
  Outcome outcome;
  auto call = PrepareCall(*c, name, exporting, tables, &outcome);
  if (call == nullptr) return Refuse(c.get(), outcome, nullptr);
  outcome = RunCall(*call);
  if (outcome.rc == RFC_EXCEPTION) {
    // A transactional call has no exception road: the partner reports a failure.
    outcome.rc = RFC_FAILURE;
    outcome.message = "transactional call of " + call->def().name +
                      " raised the exception " + outcome.exception;
  }
  // Only a successful run is recorded, so after a failure the same tid runs its module again when
  // the caller repeats it.
  if (outcome.rc == RFC_OK) {
    std::lock_guard<std::mutex> lock(system.data_mutex);
    system.executed_tids.insert(id);
  }
  // No importing, tables or exception go back to the caller: a transactional call reports only its
  // return code.
  return Deliver(*c, call.get(), outcome, nullptr, nullptr, nullptr);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcConfirmTransID)(RFC_HANDLE handle, rfc_char_t* tid) {
  if (auto fault = Simulation::Get().Enter("RfcConfirmTransID", handle))
    return Injected(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return InvalidHandle("RfcConfirmTransID", handle);
  std::string id;
  if (!ReadTid(tid, &id))
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_TID",
                "RfcConfirmTransID: a transaction id has 24 characters");
  // Gateway connections send the confirmation to a registered server instead.
  if (!c->program_id.empty()) return GatewayClientConfirm(*c, id);
  // Confirmed: the partner may forget the id.
  std::lock_guard<std::mutex> lock(c->system->data_mutex);
  // Erasing an id that never ran changes nothing and still answers RFC_OK; after erasure an
  // RfcIndirectCallEx with that tid runs the module again.
  c->system->executed_tids.erase(id);
  ClearLastError();
  return RFC_OK;
}
