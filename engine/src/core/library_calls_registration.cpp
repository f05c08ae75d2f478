// Traced wrappers of function and structure registration, transaction ids
// and raising ABAP exceptions back to a caller.
#include "core/library_calls_internal.h"

namespace kavrel {

using namespace detail;

// Every wrapper here follows one pattern: trace the call, pass input texts through ApiText because
// the entry points take writable pointers, trace the result, then hand the code to
// CheckCallReceiveResult, which returns on RFC_OK or RFC_RETRY and raises for any other code. The
// callback is traced as a placeholder, not as an address.
void TKavrelLibraryCallsQM::RfcInstallFunction(const SAP_UC* functionname, RFC_ONCALL f_ptr,
                                               const SAP_UC* Docu) {
  // Text reads a null name or Docu as empty, so a missing documentation text traces as '' and is
  // never dereferenced.
  KAVREL_TRACE(u"RfcInstallFunction(functionname='" + Text(functionname) +
               u"', f_ptr=<callback>, Docu='" + Text(Docu) + u"')");
  const int rc = kavrel::RfcInstallFunction(ApiText(functionname), f_ptr, ApiText(Docu));
  TraceResult(rc);
  // No exception name is passed, so if the library answers RFC_EXCEPTION here, the custom
  // exception gets the empty name that Text makes of null, plus the partner's message.
  CheckCallReceiveResult(rc, nullptr);
}

// This is the same as RfcInstallFunction, but the registration is made for the given Handle, which
// the trace shows as at least 8 hexadecimal digits.
void TKavrelLibraryCallsQM::RfcInstallFunctionExt(RFC_HANDLE Handle, const SAP_UC* functionname,
                                                  RFC_ONCALL f_ptr, const SAP_UC* Docu) {
  KAVREL_TRACE(u"RfcInstallFunctionExt(Handle=$" + HexHandle(Handle) + u", functionname='" +
               Text(functionname) + u"', f_ptr=<callback>, Docu='" + Text(Docu) + u"')");
  const int rc =
      kavrel::RfcInstallFunctionExt(Handle, ApiText(functionname), f_ptr, ApiText(Docu));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcUninstallFunction(const SAP_UC* functionname) {
  KAVREL_TRACE(u"RfcUninstallFunction(functionname='" + Text(functionname) + u"')");
  const int rc = kavrel::RfcUninstallFunction(ApiText(functionname));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

#if KAVREL_SAP_UC_SIZE == 1
void TKavrelLibraryCallsQM::RfcInstallStructure(const SAP_UC* Name, RFC_TYPE_ELEMENT* Elements,
                                                std::uint32_t entries, RFC_TYPEHANDLE& pTypeHandle) {
  KAVREL_TRACE(u"RfcInstallStructure(Name='" + Text(Name) + Format(u"', entries=%d)", int(entries)));
  // The element list is dumped before the call, so it appears in the trace even when the library
  // rejects it.
  DumpElements(Elements, entries);
  const int rc = kavrel::RfcInstallStructure(ApiText(Name), Elements, entries, &pTypeHandle);
  // pTypeHandle is traced before the check, so a failing call still shows whatever value the
  // library left in it.
  KAVREL_TRACE(ResultLine(IntToStr(rc) + u", pTypeHandle=$" + HexHandle(pTypeHandle)));
  CheckCallReceiveResult(rc, nullptr);
}
#else
void TKavrelLibraryCallsQM::RfcInstallUnicodeStructure(const SAP_UC* Name,
                                                       RFC_UNICODE_TYPE_ELEMENT* Elements,
                                                       std::uint32_t entries,
                                                       RFC_TYPEHANDLE& pTypeHandle) {
  KAVREL_TRACE(u"RfcInstallUnicodeStructure(Name='" + Text(Name) +
               Format(u"', entries=%d)", int(entries)));
  DumpUnicodeElements(Elements, entries);
  const int rc =
      kavrel::RfcInstallUnicodeStructure(ApiText(Name), Elements, entries, 0, nullptr, &pTypeHandle);
  KAVREL_TRACE(ResultLine(IntToStr(rc) + u", pTypeHandle=$" + HexHandle(pTypeHandle)));
  CheckCallReceiveResult(rc, nullptr);
}
#endif

void TKavrelLibraryCallsQM::RfcInstallTransactionControl(RFC_ON_CHECK_TID f_check_ptr,
                                                         RFC_ON_COMMIT f_commit_ptr,
                                                         RFC_ON_ROLLBACK f_rollback_ptr,
                                                         RFC_ON_CONFIRM_TID f_confirm_ptr) {
  KAVREL_TRACE(u"RFCInstallTransactionControl()");
  const int rc = kavrel::RfcInstallTransactionControl(f_check_ptr, f_commit_ptr, f_rollback_ptr,
                                                      f_confirm_ptr);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcInstallTransactionControlEx(RFC_ON_CHECK_TID_EX f_check_ptr,
                                                           RFC_ON_COMMIT_EX f_commit_ptr,
                                                           RFC_ON_ROLLBACK_EX f_rollback_ptr,
                                                           RFC_ON_CONFIRM_TID_EX f_confirm_ptr) {
  KAVREL_TRACE(u"RFCInstallTransactionControlEx()");
  // This entry point is bound only from library version 64 on. On an older library the loader
  // leaves it null, so this check raises a plain exception instead of calling through null.
  if (!kavrel::RfcInstallTransactionControl2)
    KavrelRaiseException(u"The library does not support extended transaction control.");
  const int rc = kavrel::RfcInstallTransactionControl2(f_check_ptr, f_commit_ptr, f_rollback_ptr,
                                                       f_confirm_ptr);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcCreateTransID(RFC_HANDLE Handle, SAP_UC* tid) {
  KAVREL_TRACE(u"RfcCreateTransID(Handle=$" + HexHandle(Handle) + u")");
  // tid is an output buffer that the library fills.
  const int rc = kavrel::RfcCreateTransID(Handle, tid);
  // The trace reads at most RFC_TID_LN characters of the tid and stops at a zero, so an id without
  // a terminator is not read beyond that length.
  KAVREL_TRACE(ResultLine(IntToStr(rc) + u", tid=" + BoundedText(tid, RFC_TID_LN)));
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcConfirmTransID(RFC_HANDLE Handle, const SAP_UC* tid) {
  KAVREL_TRACE(u"RfcConfirmTransID(Handle=$" + HexHandle(Handle) + u", tid=" +
               BoundedText(tid, RFC_TID_LN) + u")");
  const int rc = kavrel::RfcConfirmTransID(Handle, ApiText(tid));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

namespace {

// What a server raises to its caller is a handler's message: quoted short,
// as the partner's message in the error information.
std::u16string RaiseLine(RFC_HANDLE handle, const SAP_UC* exception) {
  // The exception text is quoted with the kQuotedPathLength limit that RaiseErrorInfo also applies
  // to the partner's message.
  return u"RfcRaise(Handle=$" + HexHandle(handle) + u", exception=" + QuotedText(Text(exception), kQuotedPathLength) +
         u")";
}

}  // namespace

void TKavrelLibraryCallsQM::RfcRaise(RFC_HANDLE Handle, const SAP_UC* exception) {
  KAVREL_TRACE(RaiseLine(Handle, exception));
  const int rc = kavrel::RfcRaise(Handle, ApiText(exception));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

// This shares the trace line of RfcRaise and adds a dump of the Tables sent back with the
// exception. The dump is taken before the call, so it is traced even if the call fails.
void TKavrelLibraryCallsQM::RfcRaiseTables(RFC_HANDLE Handle, const SAP_UC* exception,
                                           RFC_TABLE* Tables) {
  KAVREL_TRACE(RaiseLine(Handle, exception));
  DumpTables(u"Tables", Tables);
  const int rc = kavrel::RfcRaiseTables(Handle, ApiText(exception), Tables);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

}  // namespace kavrel
