// Opening a client connection: resolving the partner system from the
// connection string and checking the logon.
#include <unistd.h>

#include <random>

#include "connect_string.h"
#include "connection.h"
#include "exports.h"
#include "gateway.h"
#include "last_error.h"
#include "simulation.h"
#include "text.h"

namespace rfcsim {
namespace {

// Error triple filled by Resolve, Open or OpenRegistered and handed unchanged by RfcOpenEx to
// SetLastError; group is one of the kGroup constants and key a short upper-case code.
struct OpenError {
  int group;
  std::string key;
  std::string message;
};

// Yields an empty string both for an absent key and for a blank value, so callers apply defaults
// the same way in either case.
std::string Get(const ConnectParams& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? std::string() : Trim(it->second);
}

// The empty string fails, so a value must be defaulted before this check if blank is to be
// accepted.
bool AllDigits(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// Picks the partner for an application-server logon (TYPE A or 3, and a missing TYPE counts as A)
// or a load-balanced one (TYPE B), filling *host and *sysnr. Systems are tried in list order and
// the first match wins; on failure it returns null with *err set.
SystemPtr Resolve(const ConnectParams& p, const std::vector<SystemPtr>& systems,
                  std::string* sysnr, std::string* host, OpenError* err) {
  std::string type = Upper(Get(p, "TYPE"));
  if (type.empty()) type = "A";
  if (type == "E") {
    // This library never starts programs on behalf of a connection string.
    *err = {kGroupNotSupported, "START_PROGRAM_REFUSED",
            "TYPE=E: starting an external program is not supported"};
    return nullptr;
  }
  if (type == "R") {
    *err = {kGroupNotSupported, "NOT_SUPPORTED",
            "TYPE=R: registered server programs are not supported yet"};
    return nullptr;
  }
  if (type == "A" || type == "3") {
    *host = Get(p, "ASHOST");
    *sysnr = Get(p, "SYSNR");
    if (host->empty()) {
      *err = {kGroupProgram, "INVALID_PARAMETER", "ASHOST is missing"};
      return nullptr;
    }
    // A blank SYSNR becomes "00", but a one-digit value such as "5" is rejected rather than
    // padded.
    if (sysnr->empty()) *sysnr = "00";
    if (sysnr->size() != 2 || !AllDigits(*sysnr)) {
      *err = {kGroupProgram, "INVALID_PARAMETER", "SYSNR must be two digits"};
      return nullptr;
    }
    // A system with "*" among its hosts answers any ASHOST and any SYSNR. Otherwise the host must
    // match ignoring case and SYSNR must match exactly; for example ASHOST=sapdemo SYSNR=01
    // against hosts {"sapdemo"} with sysnr "00" ends in "partner 'sapdemo:sapgw01' not reached".
    for (const auto& s : systems) {
      bool any = s->ReachedBy("*");
      if (s->ReachedBy(*host) && (any || s->sysnr == *sysnr)) return s;
    }
    *err = {kGroupCommunication, "COMMUNICATION_FAILURE",
            "partner '" + *host + ":sapgw" + *sysnr + "' not reached"};
    return nullptr;
  }
  if (type == "B") {
    std::string mshost = Get(p, "MSHOST");
    std::string r3name = Upper(Get(p, "R3NAME"));
    std::string group = Upper(Get(p, "GROUP"));
    if (group.empty()) group = "PUBLIC";
    if (mshost.empty() || r3name.empty()) {
      *err = {kGroupProgram, "INVALID_PARAMETER", "TYPE=B needs MSHOST and R3NAME"};
      return nullptr;
    }
    for (const auto& s : systems) {
      if (s->sysid != r3name) continue;
      if (s->mshost != "*" && !EqualNoCase(s->mshost, mshost) && !s->ReachedBy("*")) continue;
      // Once a system matches, a missing logon group ends the search with an error instead of
      // trying later systems with the same sysid.
      if (s->logon_groups.count(group) == 0) {
        *err = {kGroupCommunication, "COMMUNICATION_FAILURE",
                "logon group " + group + " is not defined in system " + r3name};
        return nullptr;
      }
      *host = s->host;
      *sysnr = s->sysnr;
      return s;
    }
    *err = {kGroupCommunication, "COMMUNICATION_FAILURE",
            "message server '" + mshost + "' of system " + r3name + " not reached"};
    return nullptr;
  }
  *err = {kGroupProgram, "INVALID_PARAMETER", "TYPE=" + type + " is not supported"};
  return nullptr;
}

ConnectionPtr Open(const std::string& text, OpenError* err) {
  ConnectParams p;
  std::string error;
  if (!ParseConnectString(text, &p, &error)) {
    *err = {kGroupProgram, "INVALID_PARAMETER", error};
    return nullptr;
  }
  std::string dest = Get(p, "DEST");
  // The destination is merged before the TYPE and TPNAME checks below, so a destination entry can
  // supply either of them.
  if (!dest.empty() && !MergeDestination(dest, &p, &error)) {
    *err = {kGroupProgram, "INVALID_PARAMETER", error};
    return nullptr;
  }
  if (Upper(Get(p, "TYPE")) == "E") {
    // This library never starts programs on behalf of a connection string,
    // whatever else the string names.
    *err = {kGroupNotSupported, "START_PROGRAM_REFUSED",
            "TYPE=E: starting an external program is not supported"};
    return nullptr;
  }
  // A TPNAME alone is enough to route to the gateway, even without TYPE=R; OpenRegistered writes
  // the error fields itself.
  if (Upper(Get(p, "TYPE")) == "R" || !Get(p, "TPNAME").empty()) {
    // A registered server program, reached through the gateway.
    ConnectionPtr c = OpenRegistered(p, &err->group, &err->key, &err->message);
    return c;
  }
  std::vector<SystemPtr> systems = Simulation::Get().Systems();
  // An empty list only arises when loading threw, because LoadSystems always includes the demo
  // system; LoadError then holds the reason.
  if (systems.empty()) {
    *err = {kGroupProgram, "REPOSITORY_ERROR", Simulation::Get().LoadError()};
    return nullptr;
  }
  std::string sysnr, host;
  SystemPtr system = Resolve(p, systems, &sysnr, &host, err);
  if (system == nullptr) return nullptr;

  std::string client = Get(p, "CLIENT");
  if (client.empty()) client = system->default_client;
  std::string user = Upper(Get(p, "USER"));
  auto pw = p.find("PASSWD");
  // The password is not trimmed, so leading or trailing blanks must match exactly.
  std::string password = pw == p.end() ? std::string() : pw->second;
  std::string lang = Upper(Get(p, "LANG"));
  if (lang.empty()) lang = "E";
  if (client.size() != 3 || !AllDigits(client)) {
    *err = {kGroupLogon, "LOGON_FAILURE", "client '" + client + "' is not a three-digit client"};
    return nullptr;
  }
  // Any one- or two-character language passes; only its first character is kept below.
  if (lang.size() > 2) {
    *err = {kGroupLogon, "LOGON_FAILURE", "language '" + lang + "' is not known"};
    return nullptr;
  }
  const User* found = nullptr;
  bool client_known = false;
  // A single pass notes whether the client has any users at all, so an unknown client gets its own
  // message before the name and password are judged.
  for (const auto& u : system->users) {
    if (u.client == client) client_known = true;
    if (u.client == client && u.name == user) found = &u;
  }
  if (!client_known) {
    *err = {kGroupLogon, "LOGON_FAILURE", "client " + client + " is not available in this system"};
    return nullptr;
  }
  if (user.empty() || found == nullptr || found->password != password) {
    // The same text for an unknown user and a wrong password.
    *err = {kGroupLogon, "LOGON_FAILURE", "name or password is incorrect (repeat logon)"};
    return nullptr;
  }
  // The lock is reported only after the password matched, so a wrong password never reveals that a
  // user is locked.
  if (found->locked) {
    *err = {kGroupLogon, "LOGON_FAILURE", "user " + user + " is locked"};
    return nullptr;
  }

  auto c = std::make_shared<Connection>();
  c->system = system;
  c->caller.client = client;
  c->caller.user = user;
  c->caller.language = lang.substr(0, 1);
  c->caller.dest = dest;
  // For a wildcard system the connection reports the host and number the caller asked for;
  // otherwise it reports the system's configured ones.
  c->partner_host = system->ReachedBy("*") ? host : system->host;
  c->own_host = OwnHost();
  c->sysnr = system->ReachedBy("*") ? sysnr : system->sysnr;
  std::string trace = Get(p, "TRACE");
  if (trace.empty()) trace = Get(p, "RFC_TRACE");
  // TRACE takes precedence over RFC_TRACE; any non-empty value except "0" turns tracing on.
  c->trace = !trace.empty() && trace != "0";
  static std::mt19937 random{std::random_device{}()};
  // The generator is shared by all threads, and std::mt19937 is not safe for concurrent use, hence
  // the mutex.
  static std::mutex random_mutex;
  {
    std::lock_guard<std::mutex> lock(random_mutex);
    // Always eight digits: 10000000 plus a remainder in 0..89999999 gives 10000000 to 99999999.
    c->convid = std::to_string(10000000 + random() % 90000000);
  }
  return c;
}

}  // namespace
}  // namespace rfcsim

// Either outcome sets or clears the last error. A failure returns handle 0 and copies the error
// into error_info when one is given; success registers the connection and returns its new handle.
extern "C" RFC_HANDLE RFCSIM_ENTRY(RfcOpenEx)(rfc_char_t* connect_param, RFC_ERROR_INFO_EX* error_info) {
  using namespace rfcsim;
  auto report = [&](int group, const std::string& key, const std::string& message) {
    SetLastError(group, key, message);
    if (error_info != nullptr) *error_info = LastError();
    return RFC_HANDLE{0};
  };
  if (auto fault = Simulation::Get().Enter("RfcOpenEx", 0))
    return report(kGroupCommunication, "INJECTED_FAULT", fault->message);
  OpenError err{};
  ConnectionPtr c = Open(ArgText(connect_param), &err);
  if (c == nullptr) return report(err.group, err.key, err.message);
  ClearLastError();
  return Simulation::Get().AddConnection(std::move(c));
}
