// Connection entry points other than the open: close, attributes, cancel,
// statistics and the process-wide settings.
#include <cstring>
#include <mutex>

#include "connection.h"
#include "exports.h"
#include "last_error.h"
#include "simulation.h"
#include "text.h"

namespace rfcsim {
namespace {

// Guards g_env so that concurrent RfcEnvironment calls never write the record at the same time.
std::mutex g_env_mutex;
// Holds a copy of the latest record passed to RfcEnvironment; it is value-initialised until the
// first such call.
RFC_ENV g_env{};

// A scripted fault; one that closes the connection also forgets it.
RFC_RC InjectedConnectionFault(const Fault& fault, RFC_HANDLE handle) {
  // Only these two codes model a lost connection: the handle is taken out of the simulation and
  // any pending work on it is abandoned; every other scripted code leaves the connection
  // registered.
  if (fault.code == RFC_SYS_EXCEPTION || fault.code == RFC_CLOSED) {
    if (ConnectionPtr c = Simulation::Get().RemoveConnection(handle)) c->AbandonPending();
  }
  // The code comes from the script, recorded under the program group with key INJECTED_FAULT and
  // the script's message.
  return Fail(fault.code, kGroupProgram, "INJECTED_FAULT", fault.message);
}

// A scripted attribute overrides the computed one by key: with a script entry "sysid" set to
// "XYZ", the sysid field receives XYZ whatever the system says.
void Put(SAP_UC* field, std::size_t size, const std::string& value,
         const std::map<std::string, std::string>& script, const char* name) {
  auto it = script.find(name);
  PutField(field, size, it != script.end() ? it->second : value);
}

}  // namespace
}  // namespace rfcsim

using namespace rfcsim;

// The result of Enter is ignored, so a scripted fault cannot change a close, and an unknown handle
// is silently ignored because RemoveConnection then yields nothing.
extern "C" void RFCSIM_ENTRY(RfcClose)(RFC_HANDLE handle) {
  Simulation::Get().Enter("RfcClose", handle);
  if (ConnectionPtr c = Simulation::Get().RemoveConnection(handle)) c->AbandonPending();
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcGetAttributes)(RFC_HANDLE handle, RFC_ATTRIBUTES* attributes) {
  // The fault check comes before the handle lookup, so a scripted fault is returned even for a
  // handle that does not exist.
  if (auto fault = Simulation::Get().Enter("RfcGetAttributes", handle))
    return InjectedConnectionFault(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return FailInvalidHandle("RfcGetAttributes", handle);
  if (attributes == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                "RfcGetAttributes: no record given");
  // Zeroing first leaves every field this function does not write at zero.
  std::memset(attributes, 0, sizeof *attributes);
  const System& s = *c->system;
  auto script = Simulation::Get().Attributes();
  RFC_ATTRIBUTES& a = *attributes;
  // Without a caller-given destination, one is built from partner host, system id and system
  // number joined by underscores, e.g. host01, ABC and 00 give "host01_ABC_00".
  std::string dest = c->caller.dest.empty() ? c->partner_host + "_" + s.sysid + "_" + c->sysnr
                                            : c->caller.dest;
  // Logon language D becomes DE and E becomes EN; any other value is passed through unchanged.
  std::string iso = c->caller.language == "D" ? "DE" : c->caller.language == "E" ? "EN"
                                                                                  : c->caller.language;
  Put(a.dest, 65, dest, script, "dest");
  Put(a.own_host, 101, c->own_host, script, "own_host");
  Put(a.partner_host, 101, c->partner_host, script, "partner_host");
  Put(a.systnr, 3, c->sysnr, script, "systnr");
  Put(a.sysid, 9, s.sysid, script, "sysid");
  Put(a.client, 4, c->caller.client, script, "client");
  Put(a.user, 14, c->caller.user, script, "user");
  Put(a.language, 2, c->caller.language, script, "language");
  // One-character attributes go through a two-character buffer so Put and its script override can
  // be reused; only the first character is copied into the record.
  SAP_UC one[2];
  Put(one, 2, c->trace ? "1" : "0", script, "trace");
  a.trace = one[0];
  Put(a.ISO_language, 3, iso, script, "ISO_language");
  // This library's own side: UTF-16 (4103, two bytes a character), or the
  // 8-bit flavour's one byte a character (1100).
  const std::string own_codepage = kCharBytes == 1 ? "1100" : "4103";
  Put(a.own_codepage, 5, own_codepage, script, "own_codepage");
  Put(a.partner_codepage, 5, "4103", script, "partner_codepage");
  Put(one, 2, "C", script, "rfc_role");
  a.rfc_role = one[0];
  Put(one, 2, "E", script, "own_type");
  a.own_type = one[0];
  // Fixed values such as this release are defaults as well; a script entry with the same key
  // replaces them.
  Put(a.own_rel, 5, "720", script, "own_rel");
  Put(one, 2, "3", script, "partner_type");
  a.partner_type = one[0];
  Put(a.partner_rel, 5, s.release, script, "partner_rel");
  Put(a.kernel_rel, 5, s.kernel_release, script, "kernel_rel");
  Put(a.CPIC_convid, 9, c->convid, script, "CPIC_convid");
  Put(one, 2, "0", script, "password_state");
  a.password_state = one[0];
  Put(a.own_codepage_pcs, 5, own_codepage, script, "own_codepage_pcs");
  Put(a.pcs, 2, std::to_string(kCharBytes), script, "pcs");
  Put(a.real_partner_codepage, 5, "4103", script, "real_partner_codepage");
  Put(a.progname, 41, "RFCSIM", script, "progname");
  // Success clears the thread's error information so a later RfcLastErrorEx does not report an
  // earlier failure.
  ClearLastError();
  return RFC_OK;
}

// A null record leaves the stored copy as it was.
extern "C" void RFCSIM_ENTRY(RfcEnvironment)(RFC_ENV* new_env) {
  // Kept for callers that read it back; the stand-in allocates with its own
  // allocator and reports errors through RfcLastErrorEx.
  if (new_env == nullptr) return;
  std::lock_guard<std::mutex> lock(g_env_mutex);
  g_env = *new_env;
}

// The cancel type is ignored; every cancel is treated alike.
extern "C" RFC_RC RFCSIM_ENTRY(RfcCancel)(RFC_HANDLE handle, int /*cancel_type*/) {
  if (auto fault = Simulation::Get().Enter("RfcCancel", handle)) return InjectedConnectionFault(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return FailInvalidHandle("RfcCancel", handle);
  // A running call ends with RFC_CANCELED and takes the connection with it.
  {
    // The flag is set under the cancel mutex before the wake-up, so a call waiting in
    // FunctionCall::Sleep finds cancelled true when its predicate is checked and throws
    // CallCancelled.
    std::lock_guard<std::mutex> lock(c->cancel.mutex);
    c->cancel.cancelled = true;
  }
  c->cancel.cv.notify_all();
  bool running;
  {
    std::lock_guard<std::mutex> lock(c->mutex);
    // A call counts as running while the connection is busy or has a pending request, read under
    // the connection's own mutex.
    running = c->busy || c->pending != nullptr;
  }
  // With nothing running, the flag is reset at once so a later call on this connection is not
  // cancelled by this request.
  if (!running) {
    std::lock_guard<std::mutex> lock(c->cancel.mutex);
    c->cancel.cancelled = false;
  }
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcStatistic)(RFC_HANDLE handle, SAP_RFC_STATISTIC* statistic) {
  if (auto fault = Simulation::Get().Enter("RfcStatistic", handle))
    return InjectedConnectionFault(*fault, handle);
  ConnectionPtr c = Simulation::Get().FindConnection(handle);
  if (c == nullptr) return FailInvalidHandle("RfcStatistic", handle);
  if (statistic == nullptr)
    return Fail(RFC_INVALID_PARAMETER, kGroupProgram, "INVALID_PARAMETER",
                "RfcStatistic: no record given");
  // The copy is taken under the connection mutex so it is not read while a call on the connection
  // is updating the figures.
  std::lock_guard<std::mutex> lock(c->mutex);
  *statistic = c->statistic;
  return RFC_OK;
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcAllowStartProgram)(rfc_char_t* /*pname_list*/) {
  // Enter is called with handle 0 and its result ignored, so a scripted fault cannot alter this
  // call; the program list is not read.
  Simulation::Get().Enter("RfcAllowStartProgram", 0);
  // Accepted, but TYPE=E connections are refused whatever the list says.
  return RFC_OK;
}
