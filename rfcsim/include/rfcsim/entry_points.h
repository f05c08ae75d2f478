// Every RFC entry point the stand-in exports (the names the engine's loader
// binds: with the suffix U in librfc32u.so, the plain names in the 8-bit
// flavour librfc32.so, which has RfcInstallStructure in the place of
// RfcInstallUnicodeStructure). Tests and tools that link the library
// directly call them through these declarations; inside the library each
// family file implements exactly this signature.
#ifndef RFCSIM_ENTRY_POINTS_H
#define RFCSIM_ENTRY_POINTS_H

#include "kavrel/rfc_api.h"

#ifndef RFCSIM_EXPORT
// Default visibility keeps the entry points exported from the shared object even when the build
// hides symbols by default; a file that defines RFCSIM_EXPORT before including this header picks
// its own.
#define RFCSIM_EXPORT __attribute__((visibility("default")))
#endif

// The exported name of an entry point in the flavour being compiled.
#if KAVREL_SAP_UC_SIZE == 1
#define RFCSIM_ENTRY(name) name
#else
// Token pasting adds the suffix: RFCSIM_ENTRY(RfcCall) becomes RfcCallU here and stays plain
// RfcCall when KAVREL_SAP_UC_SIZE is 1.
#define RFCSIM_ENTRY(name) name##U
#endif

extern "C" {
// Under a scripted fault of any code it answers handle 0, as control.h states.
RFCSIM_EXPORT RFC_HANDLE RFCSIM_ENTRY(RfcOpenEx)(rfc_char_t* connect_param, RFC_ERROR_INFO_EX* error_info);
RFCSIM_EXPORT RFC_HANDLE RFCSIM_ENTRY(RfcAccept)(rfc_char_t** argv);
RFCSIM_EXPORT void RFCSIM_ENTRY(RfcClose)(RFC_HANDLE handle);
// Asynchronous: it copies the inputs, starts the module on a worker thread and returns; the
// connection keeps the call in a single pending slot, RfcListen polls it and RfcReceive collects
// it.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcCall)(RFC_HANDLE handle, rfc_char_t* function, RFC_PARAMETER* exporting,
                              RFC_TABLE* tables);
// Transactional: tid must hold 24 characters, a tid already executed on the connection's system is
// acknowledged without running again, and RfcConfirmTransID lets the system forget it.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcIndirectCallEx)(RFC_HANDLE handle, rfc_char_t* function,
                                        RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                        rfc_char_t* tid);
// Takes the outstanding call off the connection, waits for its worker if it still runs, and hands
// back its outputs.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcReceive)(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                                 rfc_char_t** exception);
// Synchronous: the module runs on the caller's thread before this returns.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcCallReceive)(RFC_HANDLE handle, rfc_char_t* function,
                                     RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                     RFC_TABLE* tables, rfc_char_t** exception);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcGetAttributes)(RFC_HANDLE handle, RFC_ATTRIBUTES* attributes);
RFCSIM_EXPORT int RFCSIM_ENTRY(RfcLastErrorEx)(RFC_ERROR_INFO_EX* error_info);
RFCSIM_EXPORT void RFCSIM_ENTRY(RfcEnvironment)(RFC_ENV* new_env);
// Conversion calls, like the internal-table and memory calls further down, stay out of the call
// log.
RFCSIM_EXPORT int RFCSIM_ENTRY(RfcConvertCharToBcd)(rfc_char_t* in, std::uint32_t in_len, int* pdecs,
                                       unsigned char* out, std::uint32_t out_len);
RFCSIM_EXPORT int RFCSIM_ENTRY(RfcConvertBcdToChar)(unsigned char* in, std::uint32_t in_len, int decs,
                                       rfc_char_t* out, std::uint32_t out_len);
#if KAVREL_SAP_UC_SIZE == 1
// Exactly one structure installer exists per flavour: this one in the 8-bit build,
// RfcInstallUnicodeStructureU with its flags and reserved arguments in the other. Installed
// structures and their type handles outlive RfcSimReset.
RFCSIM_EXPORT RFC_RC RfcInstallStructure(rfc_char_t* name, RFC_TYPE_ELEMENT* elements,
                                         std::uint32_t entries, RFC_TYPEHANDLE* ptypehandle);
#else
RFCSIM_EXPORT RFC_RC RfcInstallUnicodeStructureU(rfc_char_t* name,
                                                 RFC_UNICODE_TYPE_ELEMENT* elements,
                                                 std::uint32_t entries, std::uint32_t flags,
                                                 void* reserved, RFC_TYPEHANDLE* ptypehandle);
#endif
// A client handle answers RFC_RETRY while scripted retries remain or the module still runs, and
// RFC_OK once it is done; a server-role handle is served by the gateway instead.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcListen)(RFC_HANDLE handle);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcWaitForRequest)(RFC_HANDLE handle, int wtime);
// Writes RFC_TID_LN random hexadecimal digits and a terminating 0, so tid needs room for one
// character more than the id.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcCreateTransID)(RFC_HANDLE handle, rfc_char_t* tid);
// Only removes the id from the system's executed set; an unknown id still answers RFC_OK.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcConfirmTransID)(RFC_HANDLE handle, rfc_char_t* tid);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcInstallTransactionControl)(RFC_ON_CHECK_TID onCheckTid,
                                                   RFC_ON_COMMIT onCommit,
                                                   RFC_ON_ROLLBACK onRollback,
                                                   RFC_ON_CONFIRM_TID onConfirmTid);
// Takes the same four callbacks as the first installer, in the order check, commit, rollback,
// confirm, but of the _EX types.
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcInstallTransactionControl2)(RFC_ON_CHECK_TID_EX onCheckTid,
                                                    RFC_ON_COMMIT_EX onCommit,
                                                    RFC_ON_ROLLBACK_EX onRollback,
                                                    RFC_ON_CONFIRM_TID_EX onConfirmTid);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcInstallFunction)(rfc_char_t* functionname, RFC_ONCALL f_ptr,
                                         rfc_char_t* docu);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcInstallFunctionExt)(RFC_HANDLE handle, rfc_char_t* functionname,
                                            RFC_ONCALL f_ptr, rfc_char_t* docu);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcUninstallFunction)(rfc_char_t* functionname);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcGetName)(RFC_HANDLE handle, rfc_char_t* functionname);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcGetData)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcSendData)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcRaise)(RFC_HANDLE handle, rfc_char_t* exception);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcRaiseTables)(RFC_HANDLE handle, rfc_char_t* exception, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcDispatch)(RFC_HANDLE handle);
RFCSIM_EXPORT void RFCSIM_ENTRY(RfcAbort)(RFC_HANDLE handle, rfc_char_t* text);
RFCSIM_EXPORT ITAB_H RFCSIM_ENTRY(ItCreate)(rfc_char_t* name, std::uint32_t leng, std::uint32_t occu,
                               std::uint32_t memo);
RFCSIM_EXPORT int RFCSIM_ENTRY(ItDelete)(ITAB_H itab);
RFCSIM_EXPORT void* RFCSIM_ENTRY(ItGetLine)(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT int RFCSIM_ENTRY(ItCpyLine)(ITAB_H itab, std::uint32_t line, void* dest);
RFCSIM_EXPORT int RFCSIM_ENTRY(ItPutLine)(ITAB_H itab, std::uint32_t line, void* src);
RFCSIM_EXPORT void* RFCSIM_ENTRY(ItInsLine)(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT void* RFCSIM_ENTRY(ItAppLine)(ITAB_H itab);
RFCSIM_EXPORT int RFCSIM_ENTRY(ItDelLine)(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT void* RFCSIM_ENTRY(ItGupLine)(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT int RFCSIM_ENTRY(ItFree)(ITAB_H itab);
RFCSIM_EXPORT std::uint32_t RFCSIM_ENTRY(ItFill)(ITAB_H itab);
RFCSIM_EXPORT std::uint32_t RFCSIM_ENTRY(ItLeng)(ITAB_H itab);
RFCSIM_EXPORT RFC_STRING RFCSIM_ENTRY(RfcAllocString)(std::uint32_t size);
RFCSIM_EXPORT void RFCSIM_ENTRY(RfcFreeString)(RFC_STRING string);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcResizeXString)(RFC_XSTRING* xstring, std::uint32_t length);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcCancel)(RFC_HANDLE handle, int cancel_type);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcStatistic)(RFC_HANDLE handle, SAP_RFC_STATISTIC* statistic);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcExidToRfcType)(SAP_UC exid, RFC_TYPEHANDLE* type);
RFCSIM_EXPORT RFC_RC RFCSIM_ENTRY(RfcAllowStartProgram)(rfc_char_t* pname_list);
}  // extern "C"

#endif  // RFCSIM_ENTRY_POINTS_H
