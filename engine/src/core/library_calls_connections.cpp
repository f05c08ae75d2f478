// Traced wrappers of opening and closing connections and of the server loop.
#include <mutex>

#include "core/library_calls_internal.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

using namespace detail;

namespace {

// Builds "Name(Handle=$<hex>" with no closing parenthesis; each caller appends its remaining
// arguments and ")".
std::u16string HandleCall(const char16_t* name, RFC_HANDLE handle) {
  return std::u16string(name) + u"(Handle=$" + HexHandle(handle);
}

}  // namespace

RFC_HANDLE TKavrelLibraryCallsQM::RfcOpenEx(const SAP_UC* connect_param,
                                            RFC_ERROR_INFO_EX& error_info) {
  // The connect string is copied and masked only while tracing is on, so with tracing off no
  // clear-text copy of it is made here.
  if (TraceOn()) {
    // The copy holds the password in clear until it is masked.
    std::u16string text = Text(connect_param);
    // The guard is bound to the clear-text copy for the rest of this block, including when masking
    // or tracing throws.
    detail::WipeOnExit<std::u16string> wipe(text);
    TraceCall(u"RfcOpenEx(connect_param='" + KavrelMaskPasswords(text) + u"')");
  }
  RFC_HANDLE handle;
  {
    // A slow connect holds off other opens, closes and use counting.
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    // Opening under the library lock means RfcClose and the use counting wait until this connect
    // returns.
    handle = kavrel::RfcOpenEx(ApiText(connect_param), &error_info);
  }
  // A zero handle means failure: the raise uses the error_info the library filled, with the
  // description of RFC_FAILURE, and no result line is traced.
  if (handle == 0)
    RaiseErrorInfo(error_info, RfcReturnCodeDescription(RFC_FAILURE), RFC_FAILURE);
  KAVREL_TRACE(ResultLine(u"$" + HexHandle(handle)));
  return handle;
}

RFC_HANDLE TKavrelLibraryCallsQM::RfcAccept(SAP_UC** Argv) {
  KAVREL_TRACE(u"RfcAccept(Argv='" + KavrelArgvTraceText(Argv) + u"')");
  const RFC_HANDLE handle = kavrel::RfcAccept(Argv);
  // A zero handle is reported as RFC_FAILURE through the common check, since RfcAccept yields no
  // return code of its own.
  if (handle == 0) CheckCallReceiveResult(RFC_FAILURE, nullptr);
  KAVREL_TRACE(ResultLine(u"$" + HexHandle(handle)));
  return handle;
}

void TKavrelLibraryCallsQM::RfcGetAttributes(RFC_HANDLE Handle, RFC_ATTRIBUTES& Attributes) {
  KAVREL_TRACE(HandleCall(u"RfcGetAttributes", Handle) + u")");
  const int rc = kavrel::RfcGetAttributes(Handle, &Attributes);
  TraceResult(rc);
  // Any nonzero rc raises a fixed message instead of going through CheckCallReceiveResult.
  if (rc != 0) RaiseFixed(u"RfcGetAttributes: Failure getting attributes.");
}

void TKavrelLibraryCallsQM::RfcClose(RFC_HANDLE Handle) {
  KAVREL_TRACE(HandleCall(u"RfcClose", Handle) + u")");
  // The trace line is written before the lock is taken, so it appears even while a slow open holds
  // the lock.
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  kavrel::RfcClose(Handle);
}

int TKavrelLibraryCallsQM::RfcListen(RFC_HANDLE Handle) {
  KAVREL_TRACE(HandleCall(u"RfcListen", Handle) + u")");
  const int rc = kavrel::RfcListen(Handle);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
  return rc;
}

void TKavrelLibraryCallsQM::RfcWaitForRequest(RFC_HANDLE Handle, int wtime) {
  KAVREL_TRACE(HandleCall(u"RfcWaitForRequest", Handle) + Format(u", wtime=%d)", wtime));
  const int rc = kavrel::RfcWaitForRequest(Handle, wtime);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

// APSkipFailure is in and out: when a server function set it, RFC_FAILURE is turned into RFC_OK
// and the flag is reset to false; other codes pass through, but the flag is still cleared. The
// trace shows the library's own rc, because TraceResult runs before the change.
int TKavrelLibraryCallsQM::RfcDispatchExt(RFC_HANDLE Handle, bool& APSkipFailure) {
  KAVREL_TRACE(HandleCall(u"RfcDispatch", Handle) + u")");
  int rc = kavrel::RfcDispatch(Handle);
  TraceResult(rc);
  if (APSkipFailure) {
    // The failure a server function already reported to its caller ends
    // this one dispatch; it must not stop the server loop.
    APSkipFailure = false;
    if (rc == RFC_FAILURE) rc = RFC_OK;
  }
  CheckCallReceiveResult(rc, nullptr);
  // Reached only when the check did not raise.
  KAVREL_TRACE(u"RfcDispatch end");
  return rc;
}

int TKavrelLibraryCallsQM::RfcDispatch(RFC_HANDLE Handle) {
  bool skipFailure = false;
  // A fresh false flag means a failure is never skipped here.
  return RfcDispatchExt(Handle, skipFailure);
}

void TKavrelLibraryCallsQM::RfcAbort(RFC_HANDLE Handle, const SAP_UC* text) {
  // The text is a handler's message (a failed dispatch), quoted short.
  KAVREL_TRACE(HandleCall(u"RfcAbort", Handle) + u", text=" + QuotedText(Text(text), kQuotedPathLength) + u")");
  kavrel::RfcAbort(Handle, ApiText(text));
}

void TKavrelLibraryCallsQM::RfcCancel(RFC_HANDLE Handle, int cancel_type) {
  KAVREL_TRACE(HandleCall(u"RfcCancel", Handle) + Format(u", cancel_type=%d)", cancel_type));
  CheckLibVersion(60, u"RfcCancel");
  const int rc = kavrel::RfcCancel(Handle, cancel_type);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcStatistic(RFC_HANDLE Handle, SAP_RFC_STATISTIC& statistic) {
  KAVREL_TRACE(HandleCall(u"RfcStatistic", Handle) + u", statistic=<SAP_RFC_STATISTIC>)");
  CheckLibVersion(62, u"RfcStatistic");
  const int rc = kavrel::RfcStatistic(Handle, &statistic);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcAllowStartProgram(const SAP_UC* pname_list) {
  KAVREL_TRACE(u"RfcAllowStartProgram(pname_list='" + Text(pname_list) + u"')");
  const int rc = kavrel::RfcAllowStartProgram(ApiText(pname_list));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcGetName(RFC_HANDLE Handle, std::u16string& functionname) {
  // Cleared first, so a caller's string is left empty when the check below raises.
  functionname.clear();
  KAVREL_TRACE(HandleCall(u"RfcGetName", Handle) + u")");
  // Zero-initialised, so the name is terminated even when the library writes fewer characters than
  // the buffer holds.
  RFC_FUNCTIONNAME name{};
  const int rc = kavrel::RfcGetName(Handle, name);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
  functionname = BoundedText(name, RFC_FUNCTIONNAME_LN + 1);
  KAVREL_TRACE(u"functionname = " + functionname);
}

}  // namespace kavrel
