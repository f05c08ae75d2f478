// Running a function module for a caller: the caller's records are decoded
// into the module's values, the module runs, and its results are encoded
// back into the caller's records.
#ifndef RFCSIM_CALL_ENGINE_H
#define RFCSIM_CALL_ENGINE_H

#include <memory>
#include <string>

#include "connection.h"
#include "kavrel/rfc_api.h"

namespace rfcsim {

// Marks the connection busy for one call; refuses a second concurrent one.
class CallGuard {
 public:
  CallGuard(Connection& connection, bool allow_pending = false);
  ~CallGuard();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  Connection& connection_;
  bool ok_ = false;
  std::string error_;
};

// Decodes the inputs; an Outcome with a failure code when they cannot be.
std::unique_ptr<FunctionCall> PrepareCall(Connection& connection, const std::string& function,
                                          RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                          Outcome* failure);
Outcome RunCall(FunctionCall& call);
// Hands the results over and records the outcome as the thread's error
// information; closes the connection when the outcome says so.
RFC_RC Deliver(Connection& connection, FunctionCall* call, const Outcome& outcome,
               RFC_PARAMETER* importing, RFC_TABLE* tables, rfc_char_t** exception);
// Records a failure that ends the call before the module ran.
RFC_RC Refuse(Connection* connection, const Outcome& outcome, rfc_char_t** exception);

}  // namespace rfcsim

#endif  // RFCSIM_CALL_ENGINE_H
