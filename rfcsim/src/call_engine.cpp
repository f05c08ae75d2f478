/*
 * Runs one function-module call on a connection in three steps. PrepareCall checks the caller's
 * exporting parameters and tables, finds the module and decodes the inputs into a FunctionCall.
 * RunCall runs the module and turns whatever it throws into an Outcome. Deliver then encodes the
 * results back into the caller's importing parameters and tables, or hands a failed outcome to
 * Refuse. CallGuard marks the connection busy around a call and clears the mark only if it set it.
 * Refuse and Deliver both record the thread's last error.
 */
#include "call_engine.h"

#include "last_error.h"
#include "marshal.h"
#include "simulation.h"
#include "text.h"

namespace rfcsim {

// Both checks and the busy flag are handled under connection.mutex, so of two threads only one can
// take the connection; a refused guard keeps ok_ false and error_ says why.
CallGuard::CallGuard(Connection& connection, bool allow_pending) : connection_(connection) {
  std::lock_guard<std::mutex> lock(connection.mutex);
  if (connection.busy) {
    error_ = "another call is running on this connection";
    return;
  }
  if (connection.pending != nullptr && !allow_pending) {
    error_ = "an asynchronous call is outstanding on this connection (RfcReceive first)";
    return;
  }
  connection.busy = true;
  ok_ = true;
  // A new call starts uncancelled; a cancel of the outstanding asynchronous
  // call stays in force for the receive that collects it.
  if (connection.pending != nullptr) return;
  // The lock order here is connection.mutex, then cancel.mutex.
  std::lock_guard<std::mutex> cancel_lock(connection.cancel.mutex);
  connection.cancel.cancelled = false;
}

// Only the guard that set busy may clear it; a refused guard would otherwise free a connection
// whose call is still running.
CallGuard::~CallGuard() {
  if (!ok_) return;
  std::lock_guard<std::mutex> lock(connection_.mutex);
  connection_.busy = false;
}

namespace {

// Adds up the declared leng of each record until the entry with a null name, which ends the array;
// a null array counts as 0 bytes.
std::uint64_t ParamBytes(const RFC_PARAMETER* params) {
  std::uint64_t n = 0;
  for (const RFC_PARAMETER* p = params; p != nullptr && p->name != nullptr; ++p) n += p->leng;
  return n;
}

}  // namespace

// Each failure fills *failure and returns null, and no call is created. Only parameters of class
// 'I' or 'C' and tables of class 'T' are decoded; anything the caller did not send keeps the value
// FunctionCall gave it.
std::unique_ptr<FunctionCall> PrepareCall(Connection& connection, const std::string& function,
                                          RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                          Outcome* failure) {
  std::string error;
  if (!ValidParameters(exporting, &error) || !ValidTables(tables, &error)) {
    *failure = {RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER", error, {}, false};
    return nullptr;
  }
  const FunctionDef* def = connection.system->FindFunction(function);
  if (def == nullptr) {
    *failure = {RFC_NOT_FOUND, kGroupSystemFailure, "FU_NOT_FOUND",
                "function module " + Upper(Trim(function)) + " not found", {}, false};
    return nullptr;
  }
  CallerInfo caller = connection.caller;
  // The format comes from the simulation's setting for this system, not from connection.caller.
  // Deliver reads it back through call->caller(), so decoding and encoding use the same format.
  caller.format = Simulation::Get().FormatOf(*connection.system);
  auto call = std::make_unique<FunctionCall>(*def, connection.system, caller, &connection.cancel);
  try {
    for (std::size_t i = 0; i < def->params.size(); ++i) {
      const ParamDef& p = def->params[i];
      try {
        if (p.cls == 'I' || p.cls == 'C') {
          if (RFC_PARAMETER* rec = FindParameter(exporting, p.name))
            DecodeParameter(*rec, *p.type, &call->ValueAt(i), caller.format);
        } else if (p.cls == 'T') {
          if (RFC_TABLE* rec = FindTable(tables, p.name)) {
            // The caller's row type handle is stored under the parameter's index, the same index
            // ValueAt uses.
            call->SetCallerRowType(i, rec->type);
            DecodeTable(*rec, *p.type, &call->ValueAt(i), caller.format);
          }
        }
      } catch (const ConversionError& e) {
        // The inner catch adds the parameter's name, so the outer message names both the module
        // and the parameter.
        throw e.Within(p.name);
      }
    }
  } catch (const ConversionError& e) {
    *failure = {RFC_CONVERSION, kGroupSystemFailure, "CONVERSION_ERROR",
                def->name + ": " + e.what(), {}, false};
    return nullptr;
  }
  // bytes_sent is counted only once every input has decoded, and under connection.mutex, which
  // guards statistic.
  std::lock_guard<std::mutex> lock(connection.mutex);
  connection.statistic.bytes_sent += ParamBytes(exporting);
  return call;
}

// A module without run succeeds with an empty Outcome. closes is true for a system failure, a
// dropped connection, a cancel and any other std::exception, and false for ABAP exceptions and
// conversion errors. Because of that, only the first group leads Refuse to remove the connection.
Outcome RunCall(FunctionCall& call) {
  try {
    if (call.def().run) call.def().run(call);
    return {};
  } catch (const AbapException& e) {
    return {RFC_EXCEPTION, kGroupAbapException, e.name, e.what(), e.name, false};
  } catch (const SystemFailure& e) {
    return {RFC_SYS_EXCEPTION, kGroupSystemFailure, "SYSTEM_FAILURE", e.what(), {}, true};
  } catch (const ConnectionDropped& e) {
    return {RFC_CLOSED, kGroupCommunication, "CONNECTION_CLOSED", e.what(), {}, true};
  } catch (const CallCancelled& e) {
    return {RFC_CANCELED, kGroupCancelled, "CANCELED", e.what(), {}, true};
  } catch (const ConversionError& e) {
    return {RFC_CONVERSION, kGroupSystemFailure, "CONVERSION_ERROR",
            call.def().name + ": " + e.what(), {}, false};
  } catch (const std::exception& e) {
    // A fault of a simulated module behaves as a short dump would.
    return {RFC_SYS_EXCEPTION, kGroupSystemFailure, "SYSTEM_FAILURE",
            call.def().name + " ended abnormally: " + e.what(), {}, true};
  }
}

// *exception is nulled first, so a caller never reads a name left over from an earlier call.
RFC_RC Refuse(Connection* connection, const Outcome& outcome, rfc_char_t** exception) {
  if (exception != nullptr) *exception = nullptr;
  SetLastError(outcome.group, outcome.key, outcome.message);
  if (connection != nullptr && outcome.closes) {
    // Removal drops the simulation's own reference; the returned pointer is discarded right away,
    // so the object lives on while the caller holds it.
    if (ConnectionPtr c = Simulation::Get().RemoveConnection(connection->handle)) {
      // The caller still holds `connection`; only forget it here.
      (void)c;
    }
  }
  // The caller gets a pointer into connection->exception_name. It stays valid until that string is
  // next assigned.
  if (connection != nullptr && outcome.rc == RFC_EXCEPTION && exception != nullptr) {
    std::lock_guard<std::mutex> lock(connection->mutex);
    connection->exception_name = ToApiLenient(outcome.exception);
    *exception = connection->exception_name.data();
  }
  return outcome.rc;
}

RFC_RC Deliver(Connection& connection, FunctionCall* call, const Outcome& outcome,
               RFC_PARAMETER* importing, RFC_TABLE* tables, rfc_char_t** exception) {
  // A failed outcome, or a null call, leaves importing and tables untouched.
  if (outcome.rc != RFC_OK || call == nullptr) return Refuse(&connection, outcome, exception);
  if (exception != nullptr) *exception = nullptr;
  const FunctionDef& def = call->def();
  const NumberFormat& format = call->caller().format;
  try {
    for (std::size_t i = 0; i < def.params.size(); ++i) {
      const ParamDef& p = def.params[i];
      try {
        // This mirrors PrepareCall: 'E' and 'C' parameters go to importing and 'T' tables go to
        // tables. RawRows(i) is passed along with each table so rows set through SetRawRows can be
        // handed over.
        if (p.cls == 'E' || p.cls == 'C') {
          if (RFC_PARAMETER* rec = FindParameter(importing, p.name))
            EncodeParameter(*p.type, call->ValueAt(i), rec, format);
        } else if (p.cls == 'T') {
          if (RFC_TABLE* rec = FindTable(tables, p.name))
            EncodeTable(*p.type, call->ValueAt(i), rec, format, call->RawRows(i));
        }
      } catch (const ConversionError& e) {
        throw e.Within(p.name);
      }
    }
  } catch (const ConversionError& e) {
    // Records encoded before the failing one already hold their values. closes is false here, so
    // the connection stays open.
    return Refuse(&connection,
                  {RFC_CONVERSION, kGroupSystemFailure, "CONVERSION_ERROR",
                   def.name + ": " + e.what(), {}, false},
                  exception);
  }
  {
    std::lock_guard<std::mutex> lock(connection.mutex);
    connection.statistic.bytes_received += ParamBytes(importing);
  }
  // Success clears the last error, so an earlier failure is not reported after this call.
  ClearLastError();
  return RFC_OK;
}

}  // namespace rfcsim
