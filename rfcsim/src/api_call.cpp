#include "exports.h"
#include "last_error.h"

extern "C" RFC_RC RfcCallU(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_TABLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcCall is not supported yet");
}

extern "C" RFC_RC RfcIndirectCallExU(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_TABLE*, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcIndirectCallEx is not supported yet");
}

extern "C" RFC_RC RfcReceiveU(RFC_HANDLE, RFC_PARAMETER*, RFC_TABLE*, rfc_char_t**) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcReceive is not supported yet");
}

extern "C" RFC_RC RfcCallReceiveU(RFC_HANDLE, rfc_char_t*, RFC_PARAMETER*, RFC_PARAMETER*, RFC_TABLE*, rfc_char_t**) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcCallReceive is not supported yet");
}

extern "C" RFC_RC RfcListenU(RFC_HANDLE) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcListen is not supported yet");
}

extern "C" RFC_RC RfcCreateTransIDU(RFC_HANDLE, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcCreateTransID is not supported yet");
}

extern "C" RFC_RC RfcConfirmTransIDU(RFC_HANDLE, rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcConfirmTransID is not supported yet");
}
