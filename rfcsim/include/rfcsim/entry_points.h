// Every RFC entry point the stand-in exports (the names the engine's loader
// binds, with the suffix U). Tests and tools that link the library directly
// call them through these declarations; inside the library each family file
// implements exactly this signature.
#ifndef RFCSIM_ENTRY_POINTS_H
#define RFCSIM_ENTRY_POINTS_H

#include "kavrel/rfc_api.h"

#ifndef RFCSIM_EXPORT
#define RFCSIM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
RFCSIM_EXPORT RFC_HANDLE RfcOpenExU(rfc_char_t* connect_param, RFC_ERROR_INFO_EX* error_info);
RFCSIM_EXPORT RFC_HANDLE RfcAcceptU(rfc_char_t** argv);
RFCSIM_EXPORT void RfcCloseU(RFC_HANDLE handle);
RFCSIM_EXPORT RFC_RC RfcCallU(RFC_HANDLE handle, rfc_char_t* function, RFC_PARAMETER* exporting,
                              RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RfcIndirectCallExU(RFC_HANDLE handle, rfc_char_t* function,
                                        RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                        rfc_char_t* tid);
RFCSIM_EXPORT RFC_RC RfcReceiveU(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                                 rfc_char_t** exception);
RFCSIM_EXPORT RFC_RC RfcCallReceiveU(RFC_HANDLE handle, rfc_char_t* function,
                                     RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                     RFC_TABLE* tables, rfc_char_t** exception);
RFCSIM_EXPORT RFC_RC RfcGetAttributesU(RFC_HANDLE handle, RFC_ATTRIBUTES* attributes);
RFCSIM_EXPORT int RfcLastErrorExU(RFC_ERROR_INFO_EX* error_info);
RFCSIM_EXPORT void RfcEnvironmentU(RFC_ENV* new_env);
RFCSIM_EXPORT int RfcConvertCharToBcdU(rfc_char_t* in, std::uint32_t in_len, int* pdecs,
                                       unsigned char* out, std::uint32_t out_len);
RFCSIM_EXPORT int RfcConvertBcdToCharU(unsigned char* in, std::uint32_t in_len, int decs,
                                       rfc_char_t* out, std::uint32_t out_len);
RFCSIM_EXPORT RFC_RC RfcInstallUnicodeStructureU(rfc_char_t* name,
                                                 RFC_UNICODE_TYPE_ELEMENT* elements,
                                                 std::uint32_t entries, std::uint32_t flags,
                                                 void* reserved, RFC_TYPEHANDLE* ptypehandle);
RFCSIM_EXPORT RFC_RC RfcListenU(RFC_HANDLE handle);
RFCSIM_EXPORT RFC_RC RfcWaitForRequestU(RFC_HANDLE handle, int wtime);
RFCSIM_EXPORT RFC_RC RfcCreateTransIDU(RFC_HANDLE handle, rfc_char_t* tid);
RFCSIM_EXPORT RFC_RC RfcConfirmTransIDU(RFC_HANDLE handle, rfc_char_t* tid);
RFCSIM_EXPORT RFC_RC RfcInstallTransactionControlU(RFC_ON_CHECK_TID onCheckTid,
                                                   RFC_ON_COMMIT onCommit,
                                                   RFC_ON_ROLLBACK onRollback,
                                                   RFC_ON_CONFIRM_TID onConfirmTid);
RFCSIM_EXPORT RFC_RC RfcInstallTransactionControl2U(RFC_ON_CHECK_TID_EX onCheckTid,
                                                    RFC_ON_COMMIT_EX onCommit,
                                                    RFC_ON_ROLLBACK_EX onRollback,
                                                    RFC_ON_CONFIRM_TID_EX onConfirmTid);
RFCSIM_EXPORT RFC_RC RfcInstallFunctionU(rfc_char_t* functionname, RFC_ONCALL f_ptr,
                                         rfc_char_t* docu);
RFCSIM_EXPORT RFC_RC RfcInstallFunctionExtU(RFC_HANDLE handle, rfc_char_t* functionname,
                                            RFC_ONCALL f_ptr, rfc_char_t* docu);
RFCSIM_EXPORT RFC_RC RfcUninstallFunctionU(rfc_char_t* functionname);
RFCSIM_EXPORT RFC_RC RfcGetNameU(RFC_HANDLE handle, rfc_char_t* functionname);
RFCSIM_EXPORT RFC_RC RfcGetDataU(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RfcSendDataU(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RfcRaiseU(RFC_HANDLE handle, rfc_char_t* exception);
RFCSIM_EXPORT RFC_RC RfcRaiseTablesU(RFC_HANDLE handle, rfc_char_t* exception, RFC_TABLE* tables);
RFCSIM_EXPORT RFC_RC RfcDispatchU(RFC_HANDLE handle);
RFCSIM_EXPORT void RfcAbortU(RFC_HANDLE handle, rfc_char_t* text);
RFCSIM_EXPORT ITAB_H ItCreateU(rfc_char_t* name, std::uint32_t leng, std::uint32_t occu,
                               std::uint32_t memo);
RFCSIM_EXPORT int ItDeleteU(ITAB_H itab);
RFCSIM_EXPORT void* ItGetLineU(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT int ItCpyLineU(ITAB_H itab, std::uint32_t line, void* dest);
RFCSIM_EXPORT int ItPutLineU(ITAB_H itab, std::uint32_t line, void* src);
RFCSIM_EXPORT void* ItInsLineU(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT void* ItAppLineU(ITAB_H itab);
RFCSIM_EXPORT int ItDelLineU(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT void* ItGupLineU(ITAB_H itab, std::uint32_t line);
RFCSIM_EXPORT int ItFreeU(ITAB_H itab);
RFCSIM_EXPORT std::uint32_t ItFillU(ITAB_H itab);
RFCSIM_EXPORT std::uint32_t ItLengU(ITAB_H itab);
RFCSIM_EXPORT RFC_STRING RfcAllocStringU(std::uint32_t size);
RFCSIM_EXPORT void RfcFreeStringU(RFC_STRING string);
RFCSIM_EXPORT RFC_RC RfcResizeXStringU(RFC_XSTRING* xstring, std::uint32_t length);
RFCSIM_EXPORT RFC_RC RfcCancelU(RFC_HANDLE handle, int cancel_type);
RFCSIM_EXPORT RFC_RC RfcStatisticU(RFC_HANDLE handle, SAP_RFC_STATISTIC* statistic);
RFCSIM_EXPORT RFC_RC RfcExidToRfcTypeU(SAP_UC exid, RFC_TYPEHANDLE* type);
RFCSIM_EXPORT RFC_RC RfcAllowStartProgramU(rfc_char_t* pname_list);
}  // extern "C"

#endif  // RFCSIM_ENTRY_POINTS_H
