// Return codes: their descriptions, the one place where a failing code
// becomes an exception, and the library's error information.
#include <iterator>

#include "core/library_calls_internal.h"
#include "kavrel/core/error_info.h"

namespace kavrel {

namespace detail {

std::u16string RfcReturnCodeDescription(int rc) {
  // Indexed by code; 0, 2 and 7 never reach a description (success, the
  // ABAP exception, retry).
  static const char16_t* const kDescriptions[] = {
      u"",
      u"C_RFC_FAILURE: General error occurred",
      u"",
      u"C_RFC_SYS_EXCEPTION: System exception occured, connection closed",
      u"C_RFC_CALL: The callee has issued an RFC call to the caller of RfcReceive",
      u"C_RFC_INTERNAL_COM: Internal communication error, repeat last operation",
      u"C_RFC_CLOSED: Connection was closed by the other side",
      u"",
      u"C_RFC_NO_TID: No Transaction ID available",
      u"C_RFC_EXECUTED: Function already executed",
      u"C_RFC_SYNCHRONIZE: Synchronous Call in Progress",
      u"C_RFC_MEMORY_INSUFFICIENT: Memory insufficient",
      u"C_RFC_VERSION_MISMATCH: Version mismatch",
      u"C_RFC_NOT_FOUND: Function not found",
      u"C_RFC_CALL_NOT_SUPPORTED: This call is not supported on WINDOWS",
      u"C_RFC_NOT_OWNER: Caller does not own the specified Handle",
      u"C_RFC_NOT_INITIALIZED: RFC not yet initialized",
      u"C_RFC_SYSTEM_CALLED: A system call such as RFC_PING for connection",
      u"C_RFC_INVALID_HANDLE: An invalid handle was passed to an API call",
      u"C_RFC_INVALID_PARAMETER: An invalid parameter was passed to an API call or\r\n"
      u"parameter length mismatch (expected and received) has been detected",
      u"C_RFC_CANCELED: An rfc call has been canceled by user",
      u"C_RFC_CONVERSION: An error during conversion has been detected",
      u"C_RFC_INVALID_PROTOCOL: The received data has an unsupported format.\r\n"
      u"e.g.: non unicode application receives data sended in unicode format",
      u"C_RFC_TIMEOUT: A general timeout occurred",
  };
  static_assert(std::size(kDescriptions) == RFC_TIMEOUT + 1);
  if (rc < 0 || rc >= int(std::size(kDescriptions))) return std::u16string();
  return kDescriptions[rc];
}

}  // namespace detail

using namespace detail;

void TKavrelLibraryCallsQM::CheckCallReceiveResult(int rc, const SAP_UC* exception) {
  if (rc == RFC_OK || rc == RFC_RETRY) return;
  RFC_ERROR_INFO_EX errorInfo{};
  try {
    RfcLastErrorEx(errorInfo);
  } catch (...) {
    // The error information only enriches the message; the failure itself
    // is what the caller must see.
  }
  if (rc == RFC_EXCEPTION) {
    // The exception's own text (a MESSAGE of the module) is in the error
    // information; the message of the exception stays its name alone.
    KavrelRaiseCustomException(
        Text(exception), TKavrelErrorInfoQM::FixedText(errorInfo.message, std::size(errorInfo.message)));
  }
  RaiseErrorInfo(errorInfo, RfcReturnCodeDescription(rc), rc);
}

void TKavrelLibraryCallsQM::RaiseErrorInfo(const RFC_ERROR_INFO_EX& errorInfo,
                                           const std::u16string& description, int rc) {
  const std::u16string key =
      TKavrelErrorInfoQM::FixedText(errorInfo.key, std::size(errorInfo.key));
  const std::u16string message =
      TKavrelErrorInfoQM::FixedText(errorInfo.message, std::size(errorInfo.message));
  // The partner's key and text are shown short and on one line, in the
  // trace and in the message; the exception keeps the text whole.
  const std::u16string shown = ShortText(message, kQuotedPathLength);
  KAVREL_TRACE(u"*** Error info ***, Description='" + description +
               Format(u"', Group=%d, key='", int(errorInfo.group)) + ShortText(key) + u"', Message='" +
               shown + u"'");
  KavrelRaiseNativeException(description + u".\r\n" + shown, RFC_RC(rc), message);
}

int TKavrelLibraryCallsQM::RfcLastErrorEx(RFC_ERROR_INFO_EX& error_info) {
  KAVREL_TRACE(u"RfcLastErrorEx()");
  // Without a bound library there is nothing to ask; the caller keeps the
  // record it had.
  const int rc = kavrel::RfcLastErrorEx ? kavrel::RfcLastErrorEx(&error_info) : RFC_FAILURE;
  KAVREL_TRACE(Format(u"         -> %d, e.Group=%d, e.key='", rc, int(error_info.group)) +
               ShortText(TKavrelErrorInfoQM::FixedText(error_info.key, std::size(error_info.key))) +
               u"', e.Message='" +
               ShortText(TKavrelErrorInfoQM::FixedText(error_info.message, std::size(error_info.message)),
                         kQuotedPathLength) +
               u"'");
  return rc;
}

}  // namespace kavrel
