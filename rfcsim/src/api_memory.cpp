#include "exports.h"
#include "last_error.h"

extern "C" int RfcConvertCharToBcdU(rfc_char_t*, std::uint32_t, int*, unsigned char*, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcConvertCharToBcd is not supported yet");
  return {};
}

extern "C" int RfcConvertBcdToCharU(unsigned char*, std::uint32_t, int, rfc_char_t*, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcConvertBcdToChar is not supported yet");
  return {};
}

extern "C" RFC_STRING RfcAllocStringU(std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcAllocString is not supported yet");
  return {};
}

extern "C" void RfcFreeStringU(RFC_STRING) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcFreeString is not supported yet");
}

extern "C" RFC_RC RfcResizeXStringU(RFC_XSTRING*, std::uint32_t) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcResizeXString is not supported yet");
}
