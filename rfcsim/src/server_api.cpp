// Server entry points: registration at the gateway, the request loop,
// data exchange with the caller, function installation and transaction
// control.
#include <chrono>
#include <thread>

#include "exports.h"
#include "gateway.h"
#include "last_error.h"
#include "simulation.h"
#include "text.h"
#include "types.h"

using namespace rfcsim;

namespace {

// Reports a scripted fault under the program group and returns the fault's own code, so a test
// chooses which RFC_RC the entry point yields.
RFC_RC Injected(const Fault& fault) {
  return Fail(fault.code, kGroupProgram, "INJECTED_FAULT", fault.message);
}

// Used once the request's abandoned flag is set; the entry point then gives RFC_CLOSED instead of
// touching data that nobody will read.
RFC_RC CallerGone(const char* entry) {
  return Fail(RFC_CLOSED, kGroupCommunication, "CONNECTION_CLOSED",
              std::string(entry) + ": the caller is no longer waiting");
}

bool IsServer(RFC_HANDLE handle) {
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  return c != nullptr && c->role == Role::kServer;
}

}  // namespace

// This entry returns a handle rather than a code, so an injected fault only records the error and
// yields handle 0.
extern "C" RFC_HANDLE RFCSIM_ENTRY(RfcAccept)(rfc_char_t** argv) {
  if (auto fault = Simulation::Get().Enter("RfcAccept", 0)) {
    Injected(*fault);
    return 0;
  }
  return GatewayAccept(argv);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcWaitForRequest)(RFC_HANDLE handle, int wtime) {
  if (auto fault = Simulation::Get().Enter("RfcWaitForRequest", handle)) return Injected(*fault);
  // wtime in seconds; a negative time waits, bounded like a caller's wait.
  const auto limit = std::chrono::seconds(wtime < 0 ? 120 : wtime);
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    RFC_RC rc = GatewayListen(handle);
    // Any code other than RFC_RETRY ends the wait at once, whether a request arrived or an error
    // occurred.
    if (rc != RFC_RETRY || std::chrono::steady_clock::now() >= end) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcDispatch)(RFC_HANDLE handle) {
  if (auto fault = Simulation::Get().Enter("RfcDispatch", handle)) return Injected(*fault);
  return GatewayDispatch(handle);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcGetName)(RFC_HANDLE handle, rfc_char_t* functionname) {
  if (auto fault = Simulation::Get().Enter("RfcGetName", handle)) return Injected(*fault);
  GatewayRequestPtr q = GatewayCurrent(handle, "RfcGetName");
  // Null means no request is being served on this handle.
  if (q == nullptr) return RFC_FAILURE;
  if (functionname == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER", "RfcGetName: no buffer");
  // The caller's buffer must hold RFC_FUNCTIONNAME_LN + 1 characters.
  PutField(functionname, RFC_FUNCTIONNAME_LN + 1, q->function);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcGetData)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables) {
  if (auto fault = Simulation::Get().Enter("RfcGetData", handle)) return Injected(*fault);
  GatewayRequestPtr q = GatewayCurrent(handle, "RfcGetData");
  if (q == nullptr) return RFC_FAILURE;
  // The request's mutex is held from the abandoned check through the copy, so the request's state
  // cannot change between them.
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->abandoned) return CallerGone("RfcGetData");
  try {
    // The caller's exports become the server's imports; the server's table handles are recorded in
    // server_tables.
    CopyParameters(q->exporting, parameters);
  } catch (const ConversionError& e) {
    return Fail(RFC_CONVERSION, kGroupSystemFailure, "CONVERSION_ERROR",
                "RfcGetData: " + std::string(e.what()));
  }
  CopyTablesIn(q->tables, tables, &q->server_tables);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcSendData)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables) {
  if (auto fault = Simulation::Get().Enter("RfcSendData", handle)) return Injected(*fault);
  GatewayRequestPtr q = GatewayCurrent(handle, "RfcSendData");
  if (q == nullptr) return RFC_FAILURE;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->abandoned) return CallerGone("RfcSendData");
  try {
    // The reverse direction of RfcGetData: the server's parameters fill the caller's importing
    // parameters, and the server's tables go back to the caller.
    CopyParameters(parameters, q->importing);
  } catch (const ConversionError& e) {
    return Fail(RFC_CONVERSION, kGroupSystemFailure, "CONVERSION_ERROR",
                "RfcSendData: " + std::string(e.what()));
  }
  CopyTablesOut(tables, q->tables);
  ClearLastError();
  return RFC_OK;
}

namespace {
// Shared by RfcRaise and RfcRaiseTables; tables may be null. Table contents are copied before the
// exception is marked, so the caller receives both together.
RFC_RC Raise(const char* entry, RFC_HANDLE handle, rfc_char_t* exception, RFC_TABLE* tables) {
  if (auto fault = Simulation::Get().Enter(entry, handle)) return Injected(*fault);
  GatewayRequestPtr q = GatewayCurrent(handle, entry);
  if (q == nullptr) return RFC_FAILURE;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->abandoned) return CallerGone(entry);
  if (tables != nullptr) CopyTablesOut(tables, q->tables);
  q->raised = true;
  q->exception = ArgText(exception);
  ClearLastError();
  return RFC_OK;
}
}  // namespace

extern "C" RFC_RC RFCSIM_ENTRY(RfcRaise)(RFC_HANDLE handle, rfc_char_t* exception) {
  return Raise("RfcRaise", handle, exception, nullptr);
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcRaiseTables)(RFC_HANDLE handle, rfc_char_t* exception, RFC_TABLE* tables) {
  return Raise("RfcRaiseTables", handle, exception, tables);
}

extern "C" void RFCSIM_ENTRY(RfcAbort)(RFC_HANDLE handle, rfc_char_t* text) {
  // The function returns nothing, so an injected fault has no effect here beyond the logging and
  // delay that Enter performs.
  Simulation::Get().Enter("RfcAbort", handle);
  GatewayAbort(handle, text == nullptr ? std::string("aborted by the server") : ArgText(text));
}

// The third argument is ignored. Handle 0 makes the installation process-wide.
extern "C" RFC_RC RFCSIM_ENTRY(RfcInstallFunction)(rfc_char_t* functionname, RFC_ONCALL f_ptr, rfc_char_t*) {
  std::string name = ArgText(functionname);
  if (auto fault = Simulation::Get().Enter("RfcInstallFunction", 0, name)) return Injected(*fault);
  if (name.empty() || f_ptr == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                "RfcInstallFunction: a name and a function are needed");
  GatewayInstall(0, name, f_ptr);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcInstallFunctionExt)(RFC_HANDLE handle, rfc_char_t* functionname,
                                         RFC_ONCALL f_ptr, rfc_char_t*) {
  std::string name = ArgText(functionname);
  if (auto fault = Simulation::Get().Enter("RfcInstallFunctionExt", handle, name))
    return Injected(*fault);
  // Unlike RfcInstallFunction, this variant binds the function to one registered server handle and
  // rejects any other handle.
  if (!IsServer(handle))
    return Fail(RFC_INVALID_HANDLE, kGroupProgram, "INVALID_HANDLE",
                "RfcInstallFunctionExt: " + std::to_string(handle) + " is not a registered server");
  if (name.empty() || f_ptr == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                "RfcInstallFunctionExt: a name and a function are needed");
  GatewayInstall(handle, name, f_ptr);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcUninstallFunction)(rfc_char_t* functionname) {
  std::string name = ArgText(functionname);
  if (auto fault = Simulation::Get().Enter("RfcUninstallFunction", 0, name))
    return Injected(*fault);
  // Removes the process-wide installation; a name that is not installed is
  // no failure (the state asked for holds).
  GatewayUninstall(name);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcInstallTransactionControl)(RFC_ON_CHECK_TID check, RFC_ON_COMMIT commit,
                                                RFC_ON_ROLLBACK rollback,
                                                RFC_ON_CONFIRM_TID confirm) {
  if (auto fault = Simulation::Get().Enter("RfcInstallTransactionControl", 0))
    return Injected(*fault);
  // A fresh struct is built on each call, so only the plain callbacks are set and the extended
  // fields keep their defaults.
  TransactionCallbacks tx;
  tx.check = check;
  tx.commit = commit;
  tx.rollback = rollback;
  tx.confirm = confirm;
  GatewaySetTransactionCallbacks(tx);
  ClearLastError();
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcInstallTransactionControl2)(RFC_ON_CHECK_TID_EX check,
                                                 RFC_ON_COMMIT_EX commit,
                                                 RFC_ON_ROLLBACK_EX rollback,
                                                 RFC_ON_CONFIRM_TID_EX confirm) {
  if (auto fault = Simulation::Get().Enter("RfcInstallTransactionControl2", 0))
    return Injected(*fault);
  // Only the extended callbacks are set; the plain ones keep their defaults.
  TransactionCallbacks tx;
  tx.check_ex = check;
  tx.commit_ex = commit;
  tx.rollback_ex = rollback;
  tx.confirm_ex = confirm;
  GatewaySetTransactionCallbacks(tx);
  ClearLastError();
  return RFC_OK;
}
