#include "exports.h"
#include "last_error.h"

extern "C" RFC_RC RfcInstallUnicodeStructureU(rfc_char_t*, RFC_UNICODE_TYPE_ELEMENT*, std::uint32_t, std::uint32_t, void*, RFC_TYPEHANDLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcInstallUnicodeStructure is not supported yet");
}

extern "C" RFC_RC RfcExidToRfcTypeU(SAP_UC, RFC_TYPEHANDLE*) {
  return rfcsim::Fail(RFC_CALL_NOT_SUPPORTED, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "RfcExidToRfcType is not supported yet");
}
