#include "exports.h"
#include "last_error.h"

extern "C" ITAB_H ItCreateU(rfc_char_t*, std::uint32_t, std::uint32_t, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItCreate is not supported yet");
  return {};
}

extern "C" int ItDeleteU(ITAB_H) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItDelete is not supported yet");
  return {};
}

extern "C" void* ItGetLineU(ITAB_H, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItGetLine is not supported yet");
  return {};
}

extern "C" int ItCpyLineU(ITAB_H, std::uint32_t, void*) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItCpyLine is not supported yet");
  return {};
}

extern "C" int ItPutLineU(ITAB_H, std::uint32_t, void*) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItPutLine is not supported yet");
  return {};
}

extern "C" void* ItInsLineU(ITAB_H, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItInsLine is not supported yet");
  return {};
}

extern "C" void* ItAppLineU(ITAB_H) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItAppLine is not supported yet");
  return {};
}

extern "C" int ItDelLineU(ITAB_H, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItDelLine is not supported yet");
  return {};
}

extern "C" void* ItGupLineU(ITAB_H, std::uint32_t) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItGupLine is not supported yet");
  return {};
}

extern "C" int ItFreeU(ITAB_H) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItFree is not supported yet");
  return {};
}

extern "C" std::uint32_t ItFillU(ITAB_H) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItFill is not supported yet");
  return {};
}

extern "C" std::uint32_t ItLengU(ITAB_H) {
  rfcsim::Fail(RFC_FAILURE, rfcsim::kGroupNotSupported, "NOT_SUPPORTED", "ItLeng is not supported yet");
  return {};
}
