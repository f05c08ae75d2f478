// Traced calls into the RFC library.
//
// TKavrelLibraryCallsQM holds one static operation per library entry point;
// TKavrelEnvironmentQM derives from it, so every call reads
// TKavrelEnvironmentQM::RfcCallReceive(...). Each operation
//   1. traces the call and its arguments (TKavrelEnvironmentQM::TraceEnv),
//   2. calls the entry point bound by the loader (kavrel::RfcCallReceive, ...),
//   3. traces the result ("         -> ..."),
//   4. turns a failure into an exception: return codes through
//      CheckCallReceiveResult (EKavrelNativeExceptionQM with the library's
//      error information, EKavrelCustomExceptionQM for an ABAP exception),
//      null handles, rows and failing counts through fixed messages
//      (EKavrelNativeExceptionQM with code C_RFC_FAILURE).
// The operations keep no state and take no lock of their own, except
// RfcOpenEx and RfcClose, which call the library under FKavrelLock().
// A password in a connection string or an RfcAccept argument never reaches
// the trace in clear text.
#ifndef KAVREL_CORE_LIBRARY_CALLS_H
#define KAVREL_CORE_LIBRARY_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelStringBuilderQM;

class TKavrelLibraryCallsQM {
 public:
  // --- return codes and error information -------------------------------

  // C_RFC_OK and C_RFC_RETRY return; C_RFC_EXCEPTION raises
  // EKavrelCustomExceptionQM with the text at exception (empty for null);
  // every other code raises through RaiseErrorInfo with the description of
  // the code and the library's error information (RfcLastErrorEx).
  static void CheckCallReceiveResult(int rc, const SAP_UC* exception);
  // Traces the record and raises EKavrelNativeExceptionQM with
  // description + ".\r\n" + the record's message and the code rc.
  [[noreturn]] static void RaiseErrorInfo(const RFC_ERROR_INFO_EX& errorInfo,
                                          const std::u16string& description, int rc);
  // Fills the record from the library; never raises (a library that is not
  // bound leaves the record unchanged and gives C_RFC_FAILURE).
  static int RfcLastErrorEx(RFC_ERROR_INFO_EX& error_info);

  // --- dumps of the records a call moves --------------------------------

  // Title, then per record: "*****", name, type and value. Null or an empty
  // array traces "  none".
  static void DumpParams(const std::u16string& title, const RFC_PARAMETER* params);
  // Writes nothing: table contents are never traced.
  static void DumpTables(const std::u16string& title, const RFC_TABLE* tables);
  // The elements until the one whose name is null, at most maxCount.
  static void DumpUnicodeElements(const RFC_UNICODE_TYPE_ELEMENT* elements,
                                  std::size_t maxCount = SIZE_MAX);
#if KAVREL_SAP_UC_SIZE == 1
  // The same for the 8-bit build's elements: name, type, length, decimals,
  // offset.
  static void DumpElements(const RFC_TYPE_ELEMENT* elements, std::size_t maxCount = SIZE_MAX);
#endif
  // "RFCTYPE_CHAR", ..., "RFCTYPE_STRUCTURE[$0000001F]", "*** unknown[ 5] ***".
  static std::u16string DumpDataType(RFC_TYPEHANDLE code);

  // --- internal tables ---------------------------------------------------

  static ITAB_H itCreate(const SAP_UC* Name, std::uint32_t leng, std::uint32_t occu,
                         std::uint32_t memo);
  static void itDelete(ITAB_H itab);
  // The row's address; recordSize (bytes) says how much of it the trace shows.
  static void* itGetLine(ITAB_H itab, std::uint32_t Line, std::uint32_t recordSize);
  static void itCpyLine(ITAB_H itab, std::uint32_t Line, void* Dest);
  static void* itAppLine(ITAB_H itab);
  static void* itInsLine(ITAB_H itab, std::uint32_t Line);
  static void* itGupLine(ITAB_H itab, std::uint32_t Line);
  static void itDelLine(ITAB_H itab, std::uint32_t Line);
  static int itFill(ITAB_H itab);

  // --- calls and data transfer -------------------------------------------

  static void RfcCallReceive(RFC_HANDLE Handle, const SAP_UC* _function, RFC_PARAMETER* exporting,
                             RFC_PARAMETER* importing, RFC_TABLE* Tables);
  static void RfcCall(RFC_HANDLE Handle, const SAP_UC* _function, RFC_PARAMETER* exporting,
                      RFC_TABLE* Tables);
  static void RfcIndirectCallEx(RFC_HANDLE Handle, const SAP_UC* _function,
                                RFC_PARAMETER* exporting, RFC_TABLE* Tables, const SAP_UC* tid);
  static void RfcReceive(RFC_HANDLE Handle, RFC_PARAMETER* importing, RFC_TABLE* Tables);
  static void RfcGetData(RFC_HANDLE Handle, RFC_PARAMETER* Parameters, RFC_TABLE* Tables);
  static void RfcSendData(RFC_HANDLE Handle, RFC_PARAMETER* Parameters, RFC_TABLE* Tables);

  // --- connections and the server loop -----------------------------------

  // Raises (C_RFC_FAILURE with the record the library filled) for no handle.
  static RFC_HANDLE RfcOpenEx(const SAP_UC* connect_param, RFC_ERROR_INFO_EX& error_info);
  // argv: null-terminated array of zero-terminated texts.
  static RFC_HANDLE RfcAccept(SAP_UC** Argv);
  static void RfcGetAttributes(RFC_HANDLE Handle, RFC_ATTRIBUTES& Attributes);
  static void RfcClose(RFC_HANDLE Handle);
  // C_RFC_RETRY passes and is returned.
  static int RfcListen(RFC_HANDLE Handle);
  static void RfcWaitForRequest(RFC_HANDLE Handle, int wtime);
  // With skipFailure set, the flag is cleared and C_RFC_FAILURE counts as
  // C_RFC_OK (the first dispatch after a server function swallowed an error).
  static int RfcDispatchExt(RFC_HANDLE Handle, bool& APSkipFailure);
  static int RfcDispatch(RFC_HANDLE Handle);
  static void RfcAbort(RFC_HANDLE Handle, const SAP_UC* text);
  static void RfcCancel(RFC_HANDLE Handle, int cancel_type);             // library 60+
  static void RfcStatistic(RFC_HANDLE Handle, SAP_RFC_STATISTIC& statistic);  // library 62+
  static void RfcAllowStartProgram(const SAP_UC* pname_list);
  static void RfcGetName(RFC_HANDLE Handle, std::u16string& functionname);

  // --- registration and transactions -------------------------------------

  static void RfcInstallFunction(const SAP_UC* functionname, RFC_ONCALL f_ptr, const SAP_UC* Docu);
  static void RfcInstallFunctionExt(RFC_HANDLE Handle, const SAP_UC* functionname,
                                    RFC_ONCALL f_ptr, const SAP_UC* Docu);
  static void RfcUninstallFunction(const SAP_UC* functionname);
#if KAVREL_SAP_UC_SIZE == 1
  static void RfcInstallStructure(const SAP_UC* Name, RFC_TYPE_ELEMENT* Elements,
                                  std::uint32_t entries, RFC_TYPEHANDLE& pTypeHandle);
#else
  static void RfcInstallUnicodeStructure(const SAP_UC* Name, RFC_UNICODE_TYPE_ELEMENT* Elements,
                                         std::uint32_t entries, RFC_TYPEHANDLE& pTypeHandle);
#endif
  static void RfcInstallTransactionControl(RFC_ON_CHECK_TID f_check_ptr, RFC_ON_COMMIT f_commit_ptr,
                                           RFC_ON_ROLLBACK f_rollback_ptr,
                                           RFC_ON_CONFIRM_TID f_confirm_ptr);
  // Raises "The library does not support extended transaction control."
  // when the library has no RfcInstallTransactionControl2.
  static void RfcInstallTransactionControlEx(RFC_ON_CHECK_TID_EX f_check_ptr,
                                             RFC_ON_COMMIT_EX f_commit_ptr,
                                             RFC_ON_ROLLBACK_EX f_rollback_ptr,
                                             RFC_ON_CONFIRM_TID_EX f_confirm_ptr);
  // tid: an RFC_TID buffer the library fills.
  static void RfcCreateTransID(RFC_HANDLE Handle, SAP_UC* tid);
  static void RfcConfirmTransID(RFC_HANDLE Handle, const SAP_UC* tid);
  static void RfcRaise(RFC_HANDLE Handle, const SAP_UC* exception);
  static void RfcRaiseTables(RFC_HANDLE Handle, const SAP_UC* exception, RFC_TABLE* Tables);

  // --- memory and conversions --------------------------------------------

  static RFC_STRING RfcAllocString(std::uint32_t size);           // library 60+
  static void RfcFreeString(RFC_STRING _string);                   // library 60+
  static void RfcResizeXString(RFC_XSTRING& xstring, std::uint32_t length);  // library 60+
  // The library writes the text into _out's buffer (grown to out_len + 1
  // characters first). Results 2, 3 and 4 raise; others are returned.
  static int RfcConvertBCDToChar(const unsigned char* _in, std::uint32_t in_len, int decs,
                                 TKavrelStringBuilderQM& _out, std::uint32_t out_len);
  static int RfcConvertCharToBCD(const std::u16string& _in, std::uint32_t in_len, int& pdecs,
                                 RFC_BCD& _out, std::uint32_t out_len);
};

namespace detail {

// Description of a failing return code ("C_RFC_CLOSED: Connection was
// closed by the other side"); empty for 0, 2, 7 and codes above 23.
std::u16string RfcReturnCodeDescription(int rc);

// The trace copy of a connection string: the value of every PASSWD pair
// (key in any letter case, quoted or not) becomes "********"; every other
// character stays in place.
std::u16string KavrelMaskPasswords(std::u16string_view connectString);

// The trace text of an RfcAccept argument vector: its entries joined by
// ";", each masked as a connection string.
std::u16string KavrelArgvTraceText(SAP_UC* const* argv);

}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CORE_LIBRARY_CALLS_H
