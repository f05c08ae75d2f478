// The control interface (RfcSim*) for tests and tools.
#include "rfcsim/control.h"

#include <algorithm>
#include <cstring>

#include "installed.h"
#include "simulation.h"
#include "text.h"

using rfcsim::ArgText;
using rfcsim::Simulation;

namespace {
// These are the only field names RfcSimSetPartnerAttribute accepts. The comparison is exact and
// case-sensitive, so "dest" is accepted and "DEST" is refused.
const char* const kAttributeFields[] = {
    "dest", "own_host", "partner_host", "systnr", "sysid", "client", "user", "language",
    "trace", "ISO_language", "own_codepage", "partner_codepage", "rfc_role", "own_type",
    "own_rel", "partner_type", "partner_rel", "kernel_rel", "CPIC_convid", "password_state",
    "own_codepage_pcs", "pcs", "real_partner_codepage", "progname",
    "RFCPROTO", "RFCCHARTYP", "RFCINTTYP", "RFCFLOTYP", "RFCDEST", "RFCHOST", "RFCSYSID",
    "RFCDATABS", "RFCDBHOST", "RFCDBSYS", "RFCSAPRL", "RFCMACH", "RFCOPSYS", "RFCTZONE",
    "RFCDAYST", "RFCIPADDR", "RFCKERNRL", "RFCSI_RESV"};
}  // namespace

extern "C" void RfcSimReset() { Simulation::Get().Reset(); }

extern "C" void RfcSimFailNext(const RFCSIM_CHAR* entry_point, RFC_RC code,
                               const RFCSIM_CHAR* message) {
  Simulation::Get().FailNext(ArgText(entry_point), {code, ArgText(message)});
}

extern "C" void RfcSimSetDelay(const RFCSIM_CHAR* entry_point, unsigned milliseconds) {
  Simulation::Get().SetDelay(ArgText(entry_point), milliseconds);
}

extern "C" void RfcSimSetListenRetries(int count) { Simulation::Get().SetListenRetries(count); }

extern "C" unsigned RfcSimCallLogCount() {
  return static_cast<unsigned>(Simulation::Get().CallLog().size());
}

// Returns 0 after filling *entry, or 1 for a null entry or an index at or past the log's size.
// auto makes log a local copy, so the size check and the reads see the same entries.
extern "C" int RfcSimCallLogEntry(unsigned index, RFCSIM_LOG_ENTRY* entry) {
  auto log = Simulation::Get().CallLog();
  if (entry == nullptr || index >= log.size()) return 1;
  // Zeroing first means any bytes of the entry that the field copies leave untouched are zero.
  std::memset(entry, 0, sizeof *entry);
  rfcsim::PutField(entry->entry_point, 40, log[index].entry_point);
  entry->handle = log[index].handle;
  rfcsim::PutField(entry->function, 31, log[index].function);
  entry->thread = log[index].thread;
  return 0;
}

extern "C" void RfcSimClearCallLog() { Simulation::Get().ClearCallLog(); }

// Returns 1 and changes nothing for an unknown field name; returns 0 once the value is stored.
extern "C" int RfcSimSetPartnerAttribute(const RFCSIM_CHAR* field, const RFCSIM_CHAR* value) {
  std::string name = ArgText(field);
  bool known = std::any_of(std::begin(kAttributeFields), std::end(kAttributeFields),
                           [&](const char* f) { return name == f; });
  if (!known) return 1;
  Simulation::Get().SetAttribute(name, ArgText(value));
  return 0;
}

// Any nonzero argument counts as true.
extern "C" void RfcSimSetNumberFormat(int big_endian_ints, int ibm370_floats) {
  Simulation::Get().SetNumberFormat(big_endian_ints != 0, ibm370_floats != 0);
}

extern "C" int RfcSimLibraryVersion() { return rfcsim::LibraryVersion(); }

extern "C" unsigned RfcSimOpenConnections() { return Simulation::Get().OpenConnections(); }
