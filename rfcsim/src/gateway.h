// The simulated gateway: server programs register under a program id
// (RfcAccept), clients reach them by gateway host, service and TPNAME, and
// every call travels as a request that a registered server takes with
// RfcListen and serves with RfcDispatch on its own thread.
//
// A request holds the caller's records; the caller waits (in short slices,
// so it notices a registration that went away and never waits without
// limit) while the server copies the data in and out under the request's
// lock. A caller that gave up marks the request abandoned, after which the
// server touches none of its records.
#ifndef RFCSIM_GATEWAY_H
#define RFCSIM_GATEWAY_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connect_string.h"
#include "connection.h"
#include "kavrel/rfc_api.h"

namespace rfcsim {

class ITab;

struct GatewayRequest {
  enum class Kind { kCall, kConfirm };
  Kind kind = Kind::kCall;
  std::string program_id;
  std::string gwhost;  // empty: any gateway (requests of the control interface)
  std::string gwserv;
  std::string function;  // upper case
  std::string tid;       // empty: synchronous call
  RFC_PARAMETER* exporting = nullptr;
  RFC_PARAMETER* importing = nullptr;
  RFC_TABLE* tables = nullptr;

  std::mutex mutex;
  std::condition_variable cv;
  bool taken = false;
  bool done = false;
  bool abandoned = false;
  RFC_HANDLE server = 0;
  RFC_RC rc = RFC_OK;
  int group = 0;
  std::string key;
  std::string message;
  std::string exception;  // RFC_EXCEPTION: the ABAP exception's name
  bool raised = false;    // the server answered with RfcRaise
  std::vector<ITab*> server_tables;  // created for the server by RfcGetData
};
using GatewayRequestPtr = std::shared_ptr<GatewayRequest>;

// A client connection to a registered program (TYPE=R or TPNAME given);
// null with the failure in *group, *key, *message when no such program is
// registered.
ConnectionPtr OpenRegistered(const ConnectParams& params, int* group, std::string* key,
                             std::string* message);

// The call of a client (or of the control interface): queues the request
// and waits for its answer. `exception_out` receives the exception name for
// RFC_EXCEPTION. Records the outcome as the thread's error information.
RFC_RC GatewayCall(const GatewayRequestPtr& request, std::string* exception_out);

// Function modules that the server side of the library answers itself
// (RFC_PING, RFC_SYSTEM_INFO), without the registered program's code.
bool GatewayAnswersItself(const std::string& function);

// The name of this host, as the partner side of a connection reports it.
std::string OwnHost();

// The client side of a connection to a registered program.
RFC_RC GatewayClientCall(Connection& client, const std::string& function,
                         RFC_PARAMETER* exporting, RFC_PARAMETER* importing, RFC_TABLE* tables,
                         const std::string& tid, rfc_char_t** exception);
RFC_RC GatewayClientConfirm(Connection& client, const std::string& tid);

// The server side of RfcListen: RFC_OK when a request waits for this
// registration, RFC_RETRY otherwise.
RFC_RC GatewayListen(RFC_HANDLE server);

// Registrations of a program id that are alive; dropping closes them.
unsigned GatewayRegistrations(const std::string& program_id);
unsigned GatewayDropRegistrations(const std::string& program_id);

// --- the server side (the entry points of server_api.cpp) ---------------
// A registration from an RfcAccept argument vector; 0 on failure (the
// thread's error information says why).
RFC_HANDLE GatewayAccept(rfc_char_t** argv);
// Serves the request this registration took (taking one first when none).
RFC_RC GatewayDispatch(RFC_HANDLE server);
// The request a registration is serving; null (and the thread's error
// information set) when there is none.
GatewayRequestPtr GatewayCurrent(RFC_HANDLE server, const char* entry_point);
// Ends a registration: its current request fails with `text`.
void GatewayAbort(RFC_HANDLE handle, const std::string& text);
// Function installations: for one registration (handle != 0) or for the
// process (handle == 0); a null callback removes the installation.
void GatewayInstall(RFC_HANDLE handle, const std::string& function, RFC_ONCALL callback);
bool GatewayUninstall(const std::string& function);
struct TransactionCallbacks {
  RFC_ON_CHECK_TID check = nullptr;
  RFC_ON_COMMIT commit = nullptr;
  RFC_ON_ROLLBACK rollback = nullptr;
  RFC_ON_CONFIRM_TID confirm = nullptr;
  RFC_ON_CHECK_TID_EX check_ex = nullptr;
  RFC_ON_COMMIT_EX commit_ex = nullptr;
  RFC_ON_ROLLBACK_EX rollback_ex = nullptr;
  RFC_ON_CONFIRM_TID_EX confirm_ex = nullptr;
};
void GatewaySetTransactionCallbacks(const TransactionCallbacks& callbacks);

// Record copying between the caller's and the server's records, by name.
// A value the receiving side's characters cannot hold throws
// ConversionError naming the parameter.
void CopyParameters(const RFC_PARAMETER* from, RFC_PARAMETER* to);
// Into the server's tables: new internal tables (remembered in `created`).
void CopyTablesIn(const RFC_TABLE* from, RFC_TABLE* to, std::vector<ITab*>* created);
// Back into the caller's tables: their rows are replaced.
void CopyTablesOut(const RFC_TABLE* from, RFC_TABLE* to);

}  // namespace rfcsim

#endif  // RFCSIM_GATEWAY_H
