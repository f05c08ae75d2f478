// What a simulated function module sees of one call: its parameter values
// by name, the system it runs in, and the ways it can end abnormally.
#ifndef RFCSIM_CALL_CONTEXT_H
#define RFCSIM_CALL_CONTEXT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "installed.h"
#include "repository.h"
#include "types.h"

namespace rfcsim {

// The module raised an ABAP exception (RFC_EXCEPTION).
struct AbapException : std::runtime_error {
  AbapException(std::string exception_name, const std::string& message)
      : std::runtime_error(message), name(std::move(exception_name)) {}
  std::string name;
};
// The module aborted (RFC_SYS_EXCEPTION; the connection is gone).
struct SystemFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The partner dropped the connection (RFC_CLOSED).
struct ConnectionDropped : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The caller cancelled the call (RFC_CANCELED).
struct CallCancelled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The caller's side of a call, as far as modules care.
struct CallerInfo {
  std::string client;
  std::string user;
  std::string language;  // one letter
  std::string dest;
  NumberFormat format;
};

// Cancellation of the calls of one connection.
struct CancelSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool cancelled = false;
};

class FunctionCall {
 public:
  FunctionCall(const FunctionDef& def, SystemPtr system, CallerInfo caller,
               CancelSignal* cancel);

  const FunctionDef& def() const { return *def_; }
  System& system() const { return *system_; }
  const CallerInfo& caller() const { return caller_; }

  // A parameter or table by name (any class); throws when the module's
  // interface has none of that name.
  Data Param(std::string_view name);
  Value& ValueAt(std::size_t index) { return values_[index]; }

  [[noreturn]] void Raise(const std::string& exception, const std::string& message = {});
  [[noreturn]] void Abort(const std::string& message);
  [[noreturn]] void Drop(const std::string& message);
  // Waits, ending early with CallCancelled when the call is cancelled.
  void Sleep(std::chrono::milliseconds duration);

  // The row layout the caller uses for one of the tables (null: untyped or
  // elementary) and raw rows to hand over instead of the table's values.
  InstalledPtr CallerRowType(std::string_view table) const;
  void SetCallerRowType(std::size_t index, RFC_TYPEHANDLE type) { row_types_[index] = type; }
  void SetRawRows(std::string_view table, std::vector<std::string> rows);
  const std::vector<std::string>* RawRows(std::size_t index) const;

 private:
  int IndexOf(std::string_view name) const;

  const FunctionDef* def_;
  SystemPtr system_;
  CallerInfo caller_;
  CancelSignal* cancel_;
  std::vector<Value> values_;
  std::vector<TypePtr> table_types_;  // a table type over each table's row type
  std::vector<RFC_TYPEHANDLE> row_types_;
  std::map<std::size_t, std::vector<std::string>> raw_rows_;
};

}  // namespace rfcsim

#endif  // RFCSIM_CALL_CONTEXT_H
