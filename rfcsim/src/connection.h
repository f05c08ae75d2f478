// An open connection of the simulation. Only the client role exists so far;
// `role` and `program_id` leave room for connections a gateway hands to
// registered server programs.
#ifndef RFCSIM_CONNECTION_H
#define RFCSIM_CONNECTION_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "call_context.h"
#include "kavrel/rfc_api.h"
#include "repository.h"

namespace rfcsim {

enum class Role { kClient, kServer };

// Result of running a function module, before it is handed to the caller.
struct Outcome {
  RFC_RC rc = RFC_OK;
  int group = 0;
  std::string key;
  std::string message;
  std::string exception;   // RFC_EXCEPTION: the ABAP exception's name
  bool closes = false;     // the connection is gone afterwards
};

// An asynchronous call between RfcCall and RfcReceive.
struct PendingCall {
  std::unique_ptr<FunctionCall> call;
  std::thread worker;
  std::atomic<bool> done{false};
  Outcome outcome;
  int retries_left = 0;    // RfcListen answers RFC_RETRY this often first
  bool scripted = false;   // retries were scripted: after them, wait for the module
};

class Connection {
 public:
  RFC_HANDLE handle = 0;
  Role role = Role::kClient;
  std::string program_id;  // server programs registered at a gateway (later)
  SystemPtr system;
  CallerInfo caller;
  std::string partner_host;
  std::string own_host;
  std::string sysnr;
  bool trace = false;
  std::string convid;

  // One call at a time per connection; guarded by `mutex`.
  std::mutex mutex;
  bool busy = false;
  std::unique_ptr<PendingCall> pending;
  SAP_RFC_STATISTIC statistic{};
  // The exception name handed to the caller stays valid until the next call.
  std::basic_string<SAP_UC> exception_name;
  CancelSignal cancel;

  // Ends and joins an outstanding asynchronous call.
  void AbandonPending();
  ~Connection();
};

using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace rfcsim

#endif  // RFCSIM_CONNECTION_H
