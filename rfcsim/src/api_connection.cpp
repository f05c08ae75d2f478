#include "exports.h"
#include "last_error.h"

extern "C" RFC_HANDLE RfcOpenExU(rfc_char_t*, RFC_ERROR_INFO_EX*) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcOpenEx is not supported yet");
  return {};
}

extern "C" void RfcCloseU(RFC_HANDLE) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcClose is not supported yet");
}

extern "C" RFC_RC RfcGetAttributesU(RFC_HANDLE, RFC_ATTRIBUTES*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcGetAttributes is not supported yet");
}

extern "C" void RfcEnvironmentU(RFC_ENV*) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcEnvironment is not supported yet");
}

extern "C" RFC_RC RfcCancelU(RFC_HANDLE, int) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcCancel is not supported yet");
}

extern "C" RFC_RC RfcStatisticU(RFC_HANDLE, SAP_RFC_STATISTIC*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcStatistic is not supported yet");
}

extern "C" RFC_RC RfcAllowStartProgramU(rfc_char_t*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcAllowStartProgram is not supported yet");
}
