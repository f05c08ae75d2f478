// Helpers shared by the traced library wrappers (library_calls_*.cpp).
#ifndef KAVREL_SRC_CORE_LIBRARY_CALLS_INTERNAL_H
#define KAVREL_SRC_CORE_LIBRARY_CALLS_INTERNAL_H

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/rfc_api.h"

namespace kavrel::detail {

inline void TraceCall(const std::u16string& msg) { TKavrelEnvironmentQM::TraceEnv(msg); }
inline bool TraceOn() { return TKavrelEnvironmentQM::Tracing(); }

// Traces the line only while tracing is on: the text (formatting, text
// conversion, byte dumps) is built after the check, so a wrapper pays
// nothing for its trace while tracing is off.
#define KAVREL_TRACE(...)                                                       \
  do {                                                                          \
    if (::kavrel::detail::TraceOn()) ::kavrel::detail::TraceCall(__VA_ARGS__); \
  } while (0)

// Handles and pointers print as at least 8 upper-case hexadecimal digits;
// a pointer keeps all of its digits on 64-bit.
inline std::u16string HexHandle(RFC_HANDLE handle) { return Format(u"%.8X", unsigned(handle)); }
inline std::u16string HexPtr(const void* p) {
  return Format(u"%.8" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
}

// "         -> " + text: the result line of every call.
inline std::u16string ResultLine(const std::u16string& text) { return u"         -> " + text; }
inline void TraceResult(int rc) { KAVREL_TRACE(ResultLine(IntToStr(rc))); }
inline void TraceResultPtr(const void* p) { KAVREL_TRACE(ResultLine(u"$" + HexPtr(p))); }

// A zero-terminated text argument; null reads as empty and is never
// dereferenced.
inline std::u16string Text(const SAP_UC* text) { return KavrelFromApiText(text); }
// At most max characters, up to the first zero.
inline std::u16string BoundedText(const SAP_UC* text, std::size_t max) {
  return KavrelFromApiText(text, max);
}
// count bytes taken as 8-bit characters (zero bytes included), so that
// the trace file keeps every byte: each byte's own code in the UTF-16 file,
// and in the 8-bit build the code page 1252 character that its 1252 file
// writes back as the same byte (a byte code from 0x80 to 0x9F has no 1252
// form and would come out as "?").
inline std::u16string Bytes8(const void* data, std::size_t count) {
  std::u16string out;
  if (!data) return out;
#if KAVREL_SAP_UC_SIZE == 1
  out = AnsiToUnicode(std::string_view(static_cast<const char*>(data), count));
#else
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(char16_t(bytes[i]));
#endif
  return out;
}

// The library's entry points take writable text pointers but do not write
// through the ones the wrappers pass as input.
inline SAP_UC* ApiText(const SAP_UC* text) { return const_cast<SAP_UC*>(text); }

// Entry points bound only from a library version on: stop before the call.
inline void CheckLibVersion(int minVersion, const char16_t* entryPoint) {
  if (FKavrelLibVersion < minVersion)
    KavrelRaiseException(Format(
        u"LibRfc32.so is of on old version and does not have [%s] entry point.", entryPoint));
}

// Fixed messages of the table, attribute and conversion wrappers.
[[noreturn]] inline void RaiseFixed(const std::u16string& msg) {
  KavrelRaiseNativeException(msg, RFC_FAILURE);
}

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_CORE_LIBRARY_CALLS_INTERNAL_H
