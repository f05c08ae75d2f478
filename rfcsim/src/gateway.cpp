// The simulated gateway: registrations, the request queue, and the road of
// one request from a caller to a registered server and back.
#include "gateway.h"

#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <utility>

#include "call_engine.h"
#include "itab.h"
#include "last_error.h"
#include "simulation.h"
#include "text.h"

namespace rfcsim {

// Returns the machine's host name, or "localhost" if gethostname fails. The buffer starts zeroed
// and one byte is held back, so the name stays terminated even when truncated.
std::string OwnHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

namespace {

using Clock = std::chrono::steady_clock;
// A caller waits at most this long for a registered server's answer.
constexpr auto kCallLimit = std::chrono::seconds(120);
// How long GatewayCall waits on a request's condition variable before it takes the gateway lock to
// recheck the registration, the server's liveness and the deadline.
constexpr auto kSlice = std::chrono::milliseconds(20);

// One registered server connection. current holds the request the server took in GatewayListen
// until dispatch or abort lets go of it, and is null while the server is idle.
struct Registration {
  std::string program_id;
  std::string gwhost;
  std::string gwserv;
  GatewayRequestPtr current;
};

// Process-wide state guarded by mutex: registrations by server handle, queued requests not yet
// taken, handlers installed per process or per handle, and transaction callbacks. Where both locks
// are held, this mutex is taken before a request's own.
struct Gateway {
  std::mutex mutex;
  std::map<RFC_HANDLE, Registration> registrations;
  std::deque<GatewayRequestPtr> queue;
  std::map<std::string, RFC_ONCALL> process_functions;
  std::map<std::pair<RFC_HANDLE, std::string>, RFC_ONCALL> handle_functions;
  TransactionCallbacks transactions;
};

Gateway& G() {
  static auto* gateway = new Gateway();  // outlives every caller at exit
  return *gateway;
}

// A handle counts as alive as long as the simulation still holds its connection.
bool Alive(RFC_HANDLE handle) { return Simulation::Get().FindConnection(handle) != nullptr; }

// A request with an empty gateway host matches any gateway. Otherwise the host is compared without
// case and the service exactly, so gw1/sapgw00 matches GW1/sapgw00 but not gw1/sapgw01.
bool Matches(const Registration& r, const GatewayRequest& q) {
  if (r.program_id != q.program_id) return false;
  return q.gwhost.empty() || (EqualNoCase(r.gwhost, q.gwhost) && r.gwserv == q.gwserv);
}

// Under the gateway lock: forgets registrations whose connection was closed.
void Prune(Gateway& g) {
  for (auto it = g.registrations.begin(); it != g.registrations.end();) {
    if (Alive(it->first)) {
      ++it;
      continue;
    }
    it = g.registrations.erase(it);
  }
}

// Pruning first means a closed server never counts as registered. The caller must hold the gateway
// lock.
bool AnyRegistration(Gateway& g, const GatewayRequest& q) {
  Prune(g);
  for (const auto& [handle, r] : g.registrations)
    if (Matches(r, q)) return true;
  return false;
}

// Records an outcome only once: a later Finish on the same request is ignored, so whichever of
// dispatch or abort comes first decides the result. Only the request's own mutex is taken.
void Finish(GatewayRequest& q, RFC_RC rc, int group, std::string key, std::string message,
            std::string exception = {}) {
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.done) return;
  q.rc = rc;
  q.group = group;
  q.key = std::move(key);
  q.message = std::move(message);
  q.exception = std::move(exception);
  q.done = true;
  // The caller has its answer and may free its records at once.
  q.abandoned = true;
  q.cv.notify_all();
}

std::string ParamOf(const ConnectParams& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? std::string() : Trim(it->second);
}

// Copies the id into a buffer of RFC_TID_LN + 1 characters, the form the transaction callbacks
// take.
void TidBuffer(const std::string& tid, rfc_char_t* buffer) {
  PutField(buffer, RFC_TID_LN + 1, tid);
}

}  // namespace

// Checks TPNAME and GWHOST, defaults GWSERV to sapgw00, and requires a matching registration at
// this moment. It then builds a client connection on the first loaded system. On any failure it
// fills group, key and message and returns null. The connection is not added to the simulation
// here.
ConnectionPtr OpenRegistered(const ConnectParams& p, int* group, std::string* key,
                             std::string* message) {
  auto request = std::make_shared<GatewayRequest>();
  request->program_id = ParamOf(p, "TPNAME");
  request->gwhost = ParamOf(p, "GWHOST");
  request->gwserv = ParamOf(p, "GWSERV");
  if (request->gwserv.empty()) request->gwserv = "sapgw00";
  if (request->program_id.empty() || request->gwhost.empty()) {
    *group = kGroupProgram;
    *key = "INVALID_PARAMETER";
    *message = "a registered program is reached with GWHOST and TPNAME";
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    // This check only holds at open time; GatewayCall checks again, because the server may leave
    // in between.
    if (!AnyRegistration(G(), *request)) {
      *group = kGroupCommunication;
      *key = "PROGRAM_NOT_REGISTERED";
      *message = "program " + request->program_id + " is not registered at gateway " +
                 request->gwhost + ":" + request->gwserv;
      return nullptr;
    }
  }
  std::vector<SystemPtr> systems = Simulation::Get().Systems();
  if (systems.empty()) {
    *group = kGroupProgram;
    *key = "REPOSITORY_ERROR";
    *message = Simulation::Get().LoadError();
    return nullptr;
  }
  auto c = std::make_shared<Connection>();
  c->role = Role::kClient;
  c->program_id = request->program_id;
  c->system = systems.front();
  // For a connection to a registered program, partner_host and sysnr hold
  // the gateway host and service it was opened with.
  c->partner_host = request->gwhost;
  c->sysnr = request->gwserv;
  c->own_host = OwnHost();
  c->caller.client = ParamOf(p, "CLIENT");
  c->caller.user = Upper(ParamOf(p, "USER"));
  c->caller.language = "E";
  c->caller.dest = ParamOf(p, "DEST");
  c->convid = "00000000";
  return c;
}

// Queues q and waits in kSlice steps until a server finishes it or the caller gives up. The result
// is turned into a return code plus last-error state, and an ABAP exception's name is copied to
// exception_out.
RFC_RC GatewayCall(const GatewayRequestPtr& q, std::string* exception_out) {
  Gateway& g = G();
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!AnyRegistration(g, *q))
      return Fail(RFC_FAILURE, kGroupCommunication, "PROGRAM_NOT_REGISTERED",
                  "program " + q->program_id + " is not registered");
    g.queue.push_back(q);
  }
  const auto deadline = Clock::now() + kCallLimit;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(q->mutex);
      // The predicate wait returns true as soon as done is set, even after a spurious wakeup.
      if (q->cv.wait_for(lock, kSlice, [&] { return q->done; })) break;
    }
    // The gateway lock comes before the request lock, the same order as GatewayListen, so the two
    // paths cannot deadlock.
    std::lock_guard<std::mutex> glock(g.mutex);
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->done) break;
    // Marks the request abandoned and takes it out of the queue, so no server picks it up
    // afterwards; the outcome is written directly under the held lock.
    auto give_up = [&](RFC_RC rc, int group, const char* key, std::string message) {
      q->abandoned = true;
      for (auto it = g.queue.begin(); it != g.queue.end(); ++it)
        if (*it == q) {
          g.queue.erase(it);
          break;
        }
      q->rc = rc;
      q->group = group;
      q->key = key;
      q->message = std::move(message);
      q->done = true;
    };
    // There are three ways to give up. An untaken request with no matching registration left
    // fails; a taken request whose server is gone reports closed; past the deadline it times out.
    // The deadline counts from queuing, time being served included.
    if (!q->taken && !AnyRegistration(g, *q)) {
      give_up(RFC_FAILURE, kGroupCommunication, "PROGRAM_NOT_REGISTERED",
              "program " + q->program_id + " is no longer registered");
    } else if (q->taken && !Alive(q->server)) {
      give_up(RFC_CLOSED, kGroupCommunication, "CONNECTION_CLOSED",
              "the registered server closed its connection");
    } else if (Clock::now() > deadline) {
      give_up(RFC_TIMEOUT, kGroupCommunication, "TIMEOUT",
              "the registered server did not answer in time");
    }
    if (q->done) break;
  }
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->rc == RFC_OK) {
    ClearLastError();
    return RFC_OK;
  }
  if (q->rc == RFC_EXCEPTION) {
    if (exception_out != nullptr) *exception_out = q->exception;
    // An empty message falls back to the exception name.
    SetLastError(kGroupAbapException, q->exception, q->message.empty() ? q->exception : q->message);
    return RFC_EXCEPTION;
  }
  return Fail(q->rc, q->group, q->key, q->message);
}

bool GatewayAnswersItself(const std::string& function) {
  const std::string name = Upper(function);
  // Only these two names, in any letter case.
  return name == "RFC_PING" || name == "RFC_SYSTEM_INFO";
}

RFC_RC GatewayClientCall(Connection& client, const std::string& function,
                         RFC_PARAMETER* exporting, RFC_PARAMETER* importing, RFC_TABLE* tables,
                         const std::string& tid, rfc_char_t** exception) {
  // Reset first, so the pointer stays null unless the call ends in an exception.
  if (exception != nullptr) *exception = nullptr;
  // CallGuard refuses a second call while this connection is busy, and the error says why.
  CallGuard guard(client);
  if (!guard.ok())
    return Fail(RFC_FAILURE, kGroupProgram, "CONNECTION_BUSY", guard.error());
  auto q = std::make_shared<GatewayRequest>();
  q->program_id = client.program_id;
  q->gwhost = client.partner_host;
  q->gwserv = client.sysnr;
  q->function = Upper(function);
  q->tid = tid;
  q->exporting = exporting;
  q->importing = importing;
  q->tables = tables;
  std::string name;
  RFC_RC rc = GatewayCall(q, &name);
  if (rc == RFC_EXCEPTION) {
    // The name is kept on the connection, so the pointer handed out points into that string and
    // stays valid while it is unchanged.
    client.exception_name = ToApiLenient(name);
    if (exception != nullptr) *exception = client.exception_name.data();
  }
  return rc;
}

// A confirmation carries only the transaction id and no function; GatewayDispatch sends it to the
// confirm callbacks.
RFC_RC GatewayClientConfirm(Connection& client, const std::string& tid) {
  auto q = std::make_shared<GatewayRequest>();
  q->kind = GatewayRequest::Kind::kConfirm;
  q->program_id = client.program_id;
  q->gwhost = client.partner_host;
  q->gwserv = client.sysnr;
  q->tid = tid;
  return GatewayCall(q, nullptr);
}

// If the server already holds a request, this returns OK without taking another. Otherwise it
// walks the queue in order, discarding abandoned or finished entries, and takes the first match.
// It returns RFC_RETRY when nothing waits.
RFC_RC GatewayListen(RFC_HANDLE server) {
  Gateway& g = G();
  std::lock_guard<std::mutex> glock(g.mutex);
  auto it = g.registrations.find(server);
  if (it == g.registrations.end())
    return Fail(RFC_INVALID_HANDLE, kGroupProgram, "INVALID_HANDLE",
                "RfcListen: " + std::to_string(server) + " is not a registered server");
  if (it->second.current != nullptr) return RFC_OK;
  for (auto q = g.queue.begin(); q != g.queue.end();) {
    std::lock_guard<std::mutex> lock((*q)->mutex);
    if ((*q)->abandoned || (*q)->done) {
      q = g.queue.erase(q);
      continue;
    }
    if (Matches(it->second, **q)) {
      (*q)->taken = true;
      (*q)->server = server;
      it->second.current = *q;
      g.queue.erase(q);
      ClearLastError();
      return RFC_OK;
    }
    ++q;
  }
  ClearLastError();
  return RFC_RETRY;
}

// Reads the switches as a letter plus a value fused to it, such as "-aPROG" or "-ggw1". A -D
// destination fills only the keys the switches left empty. On success it registers a server
// connection and returns its handle; on any error it returns 0 with the last error set.
RFC_HANDLE GatewayAccept(rfc_char_t** argv) {
  std::string program_id, gwhost, gwserv, dest;
  bool trace = false;
  for (rfc_char_t** a = argv; a != nullptr && *a != nullptr; ++a) {
    std::string arg = ArgText(*a);
    if (arg.size() < 2 || arg[0] != '-') continue;
    std::string value = arg.substr(2);
    switch (arg[1]) {
      case 'a': program_id = value; break;
      case 'g': gwhost = value; break;
      case 'x': gwserv = value; break;
      case 'D': dest = value; break;
      case 't': trace = true; break;
      default: break;  // SNC settings are accepted and not checked
    }
  }
  if (!dest.empty()) {
    // The destination's keys fill what the switches do not give.
    ConnectParams p;
    std::string error;
    if (!MergeDestination(dest, &p, &error)) {
      Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER", "RfcAccept: " + error);
      return 0;
    }
    if (program_id.empty()) program_id = ParamOf(p, "PROGID");
    if (gwhost.empty()) gwhost = ParamOf(p, "GWHOST");
    if (gwserv.empty()) gwserv = ParamOf(p, "GWSERV");
  }
  if (program_id.empty() || gwhost.empty()) {
    // Names exactly what is missing, both or either, for the message below.
    std::string missing = program_id.empty() && gwhost.empty() ? "a program id and a gateway host"
                          : program_id.empty()                   ? "a program id"
                                                                 : "a gateway host";
    std::string message = "RfcAccept: a registration needs a program id (-a) and a gateway host (-g); ";
    if (!dest.empty()) {
      message += "destination " + dest + " in the ini file " + IniFilePath() + " gives no " +
                 (program_id.empty() && gwhost.empty() ? std::string("PROGID and no GWHOST")
                  : program_id.empty()                  ? std::string("PROGID")
                                                        : std::string("GWHOST"));
    } else {
      message += "the command line lacks " + missing + " and names no ini destination (-D)";
    }
    Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER", message);
    return 0;
  }
  if (gwserv.empty()) gwserv = "sapgw00";
  std::vector<SystemPtr> systems = Simulation::Get().Systems();
  if (systems.empty()) {
    Fail(RFC_FAILURE, kGroupProgram, "REPOSITORY_ERROR", Simulation::Get().LoadError());
    return 0;
  }
  auto c = std::make_shared<Connection>();
  c->role = Role::kServer;
  c->program_id = program_id;
  c->system = systems.front();
  c->partner_host = gwhost;
  c->sysnr = gwserv;
  c->own_host = OwnHost();
  c->trace = trace;
  c->caller.dest = dest;
  c->caller.language = "E";
  c->convid = "00000000";
  std::lock_guard<std::mutex> lock(G().mutex);
  // The handle comes from AddConnection while the gateway lock is held, and the registration is
  // entered under the same lock.
  RFC_HANDLE handle = Simulation::Get().AddConnection(std::move(c));
  G().registrations[handle] = Registration{program_id, gwhost, gwserv, nullptr};
  ClearLastError();
  return handle;
}

// Returns the request the server is serving, or null with a NO_REQUEST error when the handle is
// unknown or idle.
GatewayRequestPtr GatewayCurrent(RFC_HANDLE server, const char* entry_point) {
  std::lock_guard<std::mutex> lock(G().mutex);
  auto it = G().registrations.find(server);
  if (it == G().registrations.end() || it->second.current == nullptr) {
    Fail(RFC_FAILURE, kGroupProgram, "NO_REQUEST",
         std::string(entry_point) + ": " + std::to_string(server) + " serves no request");
    return nullptr;
  }
  return it->second.current;
}

// Takes a request if the server has none, then picks the handler, preferring one installed for
// this handle over a process-wide one. It runs the confirm, check, commit or rollback steps,
// finishes the request and releases it. Last, it frees the tables built for the server.
RFC_RC GatewayDispatch(RFC_HANDLE server) {
  RFC_RC listened = GatewayListen(server);
  if (listened == RFC_RETRY)
    return Fail(RFC_FAILURE, kGroupProgram, "NO_REQUEST", "RfcDispatch: no request is waiting");
  if (listened != RFC_OK) return listened;
  GatewayRequestPtr q = GatewayCurrent(server, "RfcDispatch");
  if (q == nullptr) return RFC_FAILURE;
  TransactionCallbacks tx;
  RFC_ONCALL function = nullptr;
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    // The callbacks and handler are copied under the lock, so they run without the gateway lock
    // held.
    tx = G().transactions;
    auto local = G().handle_functions.find({server, q->function});
    if (local != G().handle_functions.end()) {
      function = local->second;
    } else {
      auto global = G().process_functions.find(q->function);
      if (global != G().process_functions.end()) function = global->second;
    }
  }
  rfc_char_t tid[RFC_TID_LN + 1];
  TidBuffer(q->tid, tid);
  auto raised = [&] {
    std::lock_guard<std::mutex> lock(q->mutex);
    return q->raised;
  };
  auto raised_name = [&] {
    std::lock_guard<std::mutex> lock(q->mutex);
    return q->exception;
  };
  RFC_RC result = RFC_OK;
  if (q->kind == GatewayRequest::Kind::kConfirm) {
    if (tx.confirm != nullptr) tx.confirm(tid);
    else if (tx.confirm_ex != nullptr) tx.confirm_ex(server, tid);
    // A confirmation the server raised on did not take: the caller keeps
    // the id and confirms again.
    if (raised())
      Finish(*q, RFC_FAILURE, kGroupSystemFailure, "CONFIRM_FAILED", raised_name());
    else
      Finish(*q, RFC_OK, 0, {}, {});
  } else if (function == nullptr) {
    Finish(*q, RFC_FAILURE, kGroupProgram, "FUNCTION_NOT_FOUND",
           "function module " + q->function + " is not installed in program " + q->program_id);
  } else {
    int check = 0;
    // Only transactional calls are checked. A result of 0 runs the module, 1 means already
    // executed, and any other value refuses the transaction.
    if (!q->tid.empty()) {
      if (tx.check != nullptr) check = tx.check(tid);
      else if (tx.check_ex != nullptr) check = tx.check_ex(server, tid);
    }
    if (check == 1) {
      Finish(*q, RFC_OK, 0, {}, {});  // already executed: acknowledged only
    } else if (check != 0) {
      Finish(*q, RFC_FAILURE, kGroupSystemFailure, "TID_CHECK_FAILED",
             raised() ? raised_name() : "transaction " + q->tid + " was refused by the server");
    } else {
      // The handler runs with no gateway lock held, so it can call back into the gateway.
      result = function(server);
      // Either a failure code or a raised exception counts as failed for the transactional
      // branches.
      bool failed = result != RFC_OK || raised();
      if (q->tid.empty()) {
        if (raised())
          Finish(*q, RFC_EXCEPTION, kGroupAbapException, raised_name(), raised_name(), raised_name());
        else if (result != RFC_OK)
          Finish(*q, RFC_FAILURE, kGroupSystemFailure, "SERVER_FAILURE",
                 "server function " + q->function + " failed");
        else
          Finish(*q, RFC_OK, 0, {}, {});
      } else if (!failed) {
        // A commit answered with anything but 0 failed: the caller keeps the
        // transaction and sends it again. Undoing the module's work is the
        // server's (it rolls back itself); no rollback callback follows.
        int committed = 0;
        if (tx.commit != nullptr) committed = tx.commit(tid);
        else if (tx.commit_ex != nullptr) committed = tx.commit_ex(server, tid);
        if (raised())
          Finish(*q, RFC_FAILURE, kGroupSystemFailure, "COMMIT_FAILED", raised_name());
        else if (committed != 0)
          Finish(*q, RFC_FAILURE, kGroupSystemFailure, "COMMIT_FAILED",
                 "the server could not commit transaction " + q->tid);
        else
          Finish(*q, RFC_OK, 0, {}, {});
      } else {
        // Rollback is called only for a transactional call whose module failed or raised.
        if (tx.rollback != nullptr) tx.rollback(tid);
        else if (tx.rollback_ex != nullptr) tx.rollback_ex(server, tid);
        Finish(*q, RFC_FAILURE, kGroupSystemFailure, "SERVER_FAILURE",
               "transactional call of " + q->function + " failed" +
                   (raised() ? ": " + raised_name() : std::string()));
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto it = G().registrations.find(server);
    // current is cleared only while it still holds q; an abort may already have erased the
    // registration.
    if (it != G().registrations.end() && it->second.current == q) it->second.current = nullptr;
  }
  std::vector<ITab*> tables;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    // The list is swapped out under the lock, and the tables are deleted after it is released.
    tables.swap(q->server_tables);
  }
  for (ITab* t : tables) DeleteITab(t);
  // The last error follows the handler's return code, not the outcome sent to the caller.
  if (result == RFC_OK) ClearLastError();
  else SetLastError(kGroupProgram, "SERVER_FUNCTION_FAILED",
                    "the server function of " + q->function + " answered a failure");
  return result;
}

// Drops the registration, ends the request the server was serving with RFC_SYS_EXCEPTION, and
// removes the connection. Queued requests no server has taken are left alone; their callers notice
// on their next slice that no registration remains.
void GatewayAbort(RFC_HANDLE handle, const std::string& text) {
  GatewayRequestPtr current;
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto it = G().registrations.find(handle);
    if (it != G().registrations.end()) {
      current = it->second.current;
      G().registrations.erase(it);
    }
  }
  if (current != nullptr)
    Finish(*current, RFC_SYS_EXCEPTION, kGroupSystemFailure, "ABORTED", text);
  if (ConnectionPtr c = Simulation::Get().RemoveConnection(handle)) c->AbandonPending();
}

void GatewayInstall(RFC_HANDLE handle, const std::string& function, RFC_ONCALL callback) {
  std::lock_guard<std::mutex> lock(G().mutex);
  std::string name = Upper(function);
  // Handle 0 means process-wide, and a null callback uninstalls the function.
  if (handle == 0) {
    if (callback == nullptr) G().process_functions.erase(name);
    else G().process_functions[name] = callback;
    return;
  }
  // Installations of handles that are gone are forgotten on the way.
  for (auto it = G().handle_functions.begin(); it != G().handle_functions.end();) {
    if (Alive(it->first.first)) ++it;
    else it = G().handle_functions.erase(it);
  }
  if (callback == nullptr) G().handle_functions.erase({handle, name});
  else G().handle_functions[{handle, name}] = callback;
}

// Removes only process-wide installations and reports whether one existed.
bool GatewayUninstall(const std::string& function) {
  std::lock_guard<std::mutex> lock(G().mutex);
  return G().process_functions.erase(Upper(function)) != 0;
}

void GatewaySetTransactionCallbacks(const TransactionCallbacks& callbacks) {
  std::lock_guard<std::mutex> lock(G().mutex);
  G().transactions = callbacks;
}

unsigned GatewayRegistrations(const std::string& program_id) {
  std::lock_guard<std::mutex> lock(G().mutex);
  Prune(G());
  unsigned n = 0;
  for (const auto& [handle, r] : G().registrations) n += r.program_id == program_id;
  return n;
}

// Handles are collected under the lock and aborted after it is released, because GatewayAbort
// takes the same lock itself.
unsigned GatewayDropRegistrations(const std::string& program_id) {
  std::vector<RFC_HANDLE> doomed;
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    // A registration whose connection was closed is gone already: it is
    // neither dropped nor counted.
    Prune(G());
    for (const auto& [handle, r] : G().registrations)
      if (r.program_id == program_id) doomed.push_back(handle);
  }
  for (RFC_HANDLE h : doomed) GatewayAbort(h, "the gateway dropped the registration");
  return static_cast<unsigned>(doomed.size());
}

}  // namespace rfcsim
