// Control interface of the RFC library stand-in, for tests and tools.
//
// Every function here is exported by librfc32u.so, and by its 8-bit flavour
// librfc32.so, with the prefix RfcSim. They act on the simulation of the
// process that loaded the library. Texts are UTF-16 in both flavours, so a
// test drives either the same way; only the RFC records (RFC_PARAMETER,
// RFC_TABLE) carry the library's own characters.
#ifndef RFCSIM_CONTROL_H
#define RFCSIM_CONTROL_H

#include "kavrel/rfc_api.h"
#include "rfcsim/entry_points.h"

// Logon of the built-in demo system (system KVD, any application server
// host, system number 00). The password lives here only.
#define RFCSIM_DEMO_CLIENT u"001"
#define RFCSIM_DEMO_USER u"DEMO"
#define RFCSIM_DEMO_PASSWORD u"kavrel-demo"

extern "C" {

#define RFCSIM_API __attribute__((visibility("default")))

// A character of the control interface's texts.
typedef char16_t RFCSIM_CHAR;

// Drops every connection (outstanding asynchronous calls end), scripted
// fault, delay, attribute and number format and the call log; the systems
// (demo and KAVREL_RFCSIM_REPOSITORY files) are loaded again on the next
// open. Installed structures stay, with their type handles, as they do in
// the RFC library for the life of the process: a reset is safe while an
// engine environment (and its structure cache) is alive.
RFCSIM_API void RfcSimReset();

// Makes the next call of an entry point (its name without the suffix U:
// "RfcCallReceive", "RfcOpenEx", ...) fail with `code`. `message` becomes
// the error information's message; for RFC_EXCEPTION it is the exception
// name. RFC_SYS_EXCEPTION and RFC_CLOSED also close the connection;
// RfcOpenEx answers any code with handle 0. Several calls queue up.
RFCSIM_API void RfcSimFailNext(const RFCSIM_CHAR* entry_point, RFC_RC code,
                               const RFCSIM_CHAR* message);

// Every later call of the entry point waits `milliseconds` first (0: none).
RFCSIM_API void RfcSimSetDelay(const RFCSIM_CHAR* entry_point, unsigned milliseconds);

// The next asynchronous calls answer RfcListen with RFC_RETRY exactly
// `count` times; the listen after them waits for the module and answers
// RFC_OK. With 0 (the default) RfcListen answers RFC_RETRY for as long as
// the module runs.
RFCSIM_API void RfcSimSetListenRetries(int count);

// The call log: one entry per call of a connection, call or transaction
// entry point (internal-table, memory and conversion calls are not
// logged), the most recent 10000 kept: an older entry goes as a new one
// comes.
typedef struct RFCSIM_LOG_ENTRY {
  RFCSIM_CHAR entry_point[40];  // without the suffix U
  RFC_HANDLE handle;            // 0 where the call has none
  RFCSIM_CHAR function[31];     // function module, upper case; empty where none
  std::uint64_t thread;         // kernel thread id of the caller
} RFCSIM_LOG_ENTRY;
RFCSIM_API unsigned RfcSimCallLogCount();
// 0 and the entry; 1 when `index` is past the end.
RFCSIM_API int RfcSimCallLogEntry(unsigned index, RFCSIM_LOG_ENTRY* entry);
RFCSIM_API void RfcSimClearCallLog();

// Scripts what the partner reports, for connections open and to come:
// `field` is a field name of RFC_ATTRIBUTES ("partner_rel", "partner_type",
// "kernel_rel", "partner_codepage", ...) or a component of RFC_SYSTEM_INFO's
// RFCSI ("RFCCHARTYP", ...). RFCSI follows partner_rel, kernel_rel and
// partner_codepage unless scripted itself. Returns 0, or 1 for an unknown
// field.
RFCSIM_API int RfcSimSetPartnerAttribute(const RFCSIM_CHAR* field, const RFCSIM_CHAR* value);

// The partner's number format in raw data (integers and floats of every
// parameter, structure and table row) and in RFCSI (RFCINTTYP LIT/BIG,
// RFCFLOTYP IE3/IBM).
RFCSIM_API void RfcSimSetNumberFormat(int big_endian_ints, int ibm370_floats);

// The library version this build reports (46, 60, 64, 72).
RFCSIM_API int RfcSimLibraryVersion();
// Number of open connections.
RFCSIM_API unsigned RfcSimOpenConnections();

// --- registered server programs (the gateway) ----------------------------
// Sends a call to a server registered under `program_id` (any gateway), as
// a client connection would: `tid` null for a synchronous call, else a
// 24-character transaction id. `exception` (129 characters, may be null)
// receives the ABAP exception's name for RFC_EXCEPTION.
RFCSIM_API RFC_RC RfcSimServerCall(const RFCSIM_CHAR* program_id, const RFCSIM_CHAR* function,
                                   RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                   RFC_TABLE* tables, const RFCSIM_CHAR* tid,
                                   RFCSIM_CHAR* exception);
// Sends the confirmation of a transaction id to a server of `program_id`.
RFCSIM_API RFC_RC RfcSimServerConfirm(const RFCSIM_CHAR* program_id, const RFCSIM_CHAR* tid);
// Live registrations of a program id.
RFCSIM_API unsigned RfcSimRegistrations(const RFCSIM_CHAR* program_id);
// Drops every registration of the program id (their connections are gone,
// a request they serve fails); returns how many were dropped.
RFCSIM_API unsigned RfcSimDropRegistrations(const RFCSIM_CHAR* program_id);

}  // extern "C"

#endif  // RFCSIM_CONTROL_H
