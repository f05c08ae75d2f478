/*
 * Answers the server-side entry points by refusing each of them: every function ignores its
 * arguments and records NOT_SUPPORTED in the not-supported error group through Fail. Most return
 * RFC_CALL_NOT_SUPPORTED. RfcAcceptU records RFC_FAILURE and returns a value-initialised handle.
 * RfcAbortU records the same error but, being void, returns nothing. No state is kept, so the
 * order of calls does not matter.
 */
#include "exports.h"
#include "last_error.h"

// The only result is a value-initialised handle, so a caller has to consult the thread's error
// information to learn why accepting failed.
extern "C" RFC_HANDLE RfcAcceptU(rfc_char_t**) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcAccept is not supported yet");
  return {};
}

extern "C" RFC_RC RfcWaitForRequestU(RFC_HANDLE, int) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcWaitForRequest is not supported yet");
}

// Both transaction-control variants leave none of the given callbacks registered.
extern "C" RFC_RC RfcInstallTransactionControlU(RFC_ON_CHECK_TID, RFC_ON_COMMIT, RFC_ON_ROLLBACK, RFC_ON_CONFIRM_TID) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcInstallTransactionControl is not supported yet");
}

extern "C" RFC_RC RfcInstallTransactionControl2U(RFC_ON_CHECK_TID_EX, RFC_ON_COMMIT_EX, RFC_ON_ROLLBACK_EX, RFC_ON_CONFIRM_TID_EX) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcInstallTransactionControl2 is not supported yet");
}

// Neither install variant, nor the uninstall below, keeps the name or the callback, so no function
// is ever dispatched.
extern "C" RFC_RC RfcInstallFunctionU(rfc_char_t*, RFC_ONCALL, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcInstallFunction is not supported yet");
}

extern "C" RFC_RC RfcInstallFunctionExtU(RFC_HANDLE, rfc_char_t*, RFC_ONCALL, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcInstallFunctionExt is not supported yet");
}

extern "C" RFC_RC RfcUninstallFunctionU(rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcUninstallFunction is not supported yet");
}

extern "C" RFC_RC RfcGetNameU(RFC_HANDLE, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcGetName is not supported yet");
}

extern "C" RFC_RC RfcGetDataU(RFC_HANDLE, RFC_PARAMETER*, RFC_TABLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcGetData is not supported yet");
}

extern "C" RFC_RC RfcSendDataU(RFC_HANDLE, RFC_PARAMETER*, RFC_TABLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcSendData is not supported yet");
}

extern "C" RFC_RC RfcRaiseU(RFC_HANDLE, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcRaise is not supported yet");
}

extern "C" RFC_RC RfcRaiseTablesU(RFC_HANDLE, rfc_char_t*, RFC_TABLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcRaiseTables is not supported yet");
}

extern "C" RFC_RC RfcDispatchU(RFC_HANDLE) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcDispatch is not supported yet");
}

// The caller gets no return value; the refusal is visible only through the recorded error
// information.
extern "C" void RfcAbortU(RFC_HANDLE, rfc_char_t*) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcAbort is not supported yet");
}
