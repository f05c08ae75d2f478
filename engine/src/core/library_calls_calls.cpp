// Traced wrappers of the calls that move data to and from a partner.
#include "core/library_calls_internal.h"

namespace kavrel {

using namespace detail;

namespace {

// Builds only the opening of a trace line, "Name(Handle=$<hex>, function='<text>'", with no
// closing parenthesis, so each caller can append ")" or further arguments such as the tid.
std::u16string CallLine(const char16_t* name, RFC_HANDLE handle, const SAP_UC* function) {
  return std::u16string(name) + u"(Handle=$" + HexHandle(handle) + u", function='" +
         Text(function) + u"'";
}

// The result line of the calls that may name an ABAP exception: the
// partner's name for it, quoted short as a message quotes it.
std::u16string ExceptionResult(int rc, const SAP_UC* exception) {
  // For example, rc 3 and the partner's name NOT_FOUND give the result line "3, exception="
  // followed by that name quoted short.
  return ResultLine(IntToStr(rc) + u", exception=" + QuotedText(Text(exception)));
}

}  // namespace

// Export, import and table records are dumped both before and after the library call, so the trace
// shows what was sent and what came back in the same records.
void TKavrelLibraryCallsQM::RfcCallReceive(RFC_HANDLE Handle, const SAP_UC* _function,
                                           RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                           RFC_TABLE* Tables) {
  KAVREL_TRACE(CallLine(u"RfcCallReceive", Handle, _function) + u")");
  DumpParams(u"export", exporting);
  DumpParams(u"import", importing);
  DumpTables(u"Tables", Tables);
  // Starts null, so the checks below can tell when the library named no exception.
  SAP_UC* exception = nullptr;
  const int rc =
      kavrel::RfcCallReceive(Handle, ApiText(_function), exporting, importing, Tables, &exception);
  DumpParams(u"export", exporting);
  DumpParams(u"import", importing);
  DumpTables(u"Tables", Tables);
  // Three outcomes: success is written as C_RFC_OK; a failure with a non-empty exception name
  // shows rc and that name; any other failure is described by TraceResult from the code alone.
  if (rc == RFC_OK)
    KAVREL_TRACE(ResultLine(u"C_RFC_OK"));
  else if (exception && *exception)
    KAVREL_TRACE(ExceptionResult(rc, exception));
  else
    TraceResult(rc);
  // The check runs after tracing, so a failing result is already in the trace when it raises.
  CheckCallReceiveResult(rc, exception);
}

void TKavrelLibraryCallsQM::RfcCall(RFC_HANDLE Handle, const SAP_UC* _function,
                                    RFC_PARAMETER* exporting, RFC_TABLE* Tables) {
  KAVREL_TRACE(CallLine(u"RfcCall", Handle, _function) + u")");
  DumpParams(u"export", exporting);
  DumpTables(u"Tables", Tables);
  // RfcCall only sends, so its records are dumped before the call and never afterwards.
  const int rc = kavrel::RfcCall(Handle, ApiText(_function), exporting, Tables);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcIndirectCallEx(RFC_HANDLE Handle, const SAP_UC* _function,
                                              RFC_PARAMETER* exporting, RFC_TABLE* Tables,
                                              const SAP_UC* tid) {
  // The line has no closing parenthesis: it has always been written so.
  KAVREL_TRACE(CallLine(u"RfcIndirectCall", Handle, _function) + u", tid=" +
               BoundedText(tid, RFC_TID_LN));
  DumpParams(u"export", exporting);
  DumpTables(u"Tables", Tables);
  // The tid goes to the library as given; only its trace text is cut at RFC_TID_LN characters.
  const int rc = kavrel::RfcIndirectCallEx(Handle, ApiText(_function), exporting, Tables,
                                           ApiText(tid));
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcReceive(RFC_HANDLE Handle, RFC_PARAMETER* importing,
                                       RFC_TABLE* Tables) {
  KAVREL_TRACE(u"RfcReceive(Handle=$" + HexHandle(Handle) + u")");
  SAP_UC* exception = nullptr;
  // Only importing data and tables arrive here, so they are dumped after the call.
  const int rc = kavrel::RfcReceive(Handle, importing, Tables, &exception);
  DumpParams(u"import", importing);
  DumpTables(u"Tables", Tables);
  // Unlike RfcCallReceive, the result line always carries the exception part, whatever rc is.
  KAVREL_TRACE(ExceptionResult(rc, exception));
  CheckCallReceiveResult(rc, exception);
}

void TKavrelLibraryCallsQM::RfcGetData(RFC_HANDLE Handle, RFC_PARAMETER* Parameters,
                                       RFC_TABLE* Tables) {
  KAVREL_TRACE(u"RfcGetData(Handle=$" + HexHandle(Handle) + u")");
  // The library fills Parameters and Tables, so they are dumped after the call; RfcSendData below
  // dumps before because its records are sent.
  const int rc = kavrel::RfcGetData(Handle, Parameters, Tables);
  DumpParams(u"Parameters", Parameters);
  DumpTables(u"Tables", Tables);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

void TKavrelLibraryCallsQM::RfcSendData(RFC_HANDLE Handle, RFC_PARAMETER* Parameters,
                                        RFC_TABLE* Tables) {
  KAVREL_TRACE(u"RfcSendData(Handle=$" + HexHandle(Handle) + u")");
  DumpParams(u"Parameters", Parameters);
  DumpTables(u"Tables", Tables);
  const int rc = kavrel::RfcSendData(Handle, Parameters, Tables);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

}  // namespace kavrel
