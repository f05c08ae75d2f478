// Small helpers shared by the stand-in's tests.
#ifndef RFCSIM_TEST_UTIL_H
#define RFCSIM_TEST_UTIL_H

#include <cstdio>
#include <string>

#include "kavrel/rfc_api.h"

namespace rfcsim_test {

// A writable zero-terminated copy for the non-const text arguments.
inline std::u16string U(std::u16string_view text) { return std::u16string(text); }

// Narrow copy for failure messages (ASCII test data only).
inline std::string N(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += static_cast<char>(c < 0x80 ? c : '?');
  return out;
}

inline std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace rfcsim_test

#endif  // RFCSIM_TEST_UTIL_H
