/*
 * Keeps one error record per thread, which entry points fill through SetLastError or Fail and
 * which callers copy out through RfcLastErrorEx. ClearLastError zeroes the record, so a thread
 * with no recorded failure reads all zeros.
 */
#include "last_error.h"

#include <cstring>

#include "exports.h"
#include "text.h"

namespace rfcsim {
namespace {
thread_local RFC_ERROR_INFO_EX t_error{};
}

void SetLastError(int group, std::string_view key, std::string_view message) {
  t_error.group = group;
  PutField(t_error.key, 33, key);
  PutField(t_error.message, 513, message);
}

void ClearLastError() { std::memset(&t_error, 0, sizeof t_error); }

const RFC_ERROR_INFO_EX& LastError() { return t_error; }

RFC_RC Fail(RFC_RC rc, int group, std::string_view key, std::string_view message) {
  SetLastError(group, key, message);
  return rc;
}

// The message is the entry name, the handle number and a fixed tail: entry "Open" and handle 7
// give "Open: 7 is not an open connection".
RFC_RC FailInvalidHandle(const char* entry, RFC_HANDLE handle) {
  return Fail(RFC_INVALID_HANDLE, kGroupProgram, "INVALID_HANDLE",
              std::string(entry) + ": " + std::to_string(handle) + " is not an open connection");
}

}  // namespace rfcsim

// Copies the record of this thread's last failure (all zero when none).
extern "C" int RFCSIM_ENTRY(RfcLastErrorEx)(RFC_ERROR_INFO_EX* error_info) {
  // A null destination returns 1 and leaves the record untouched; 0 means the record was copied.
  if (error_info == nullptr) return 1;
  *error_info = rfcsim::LastError();
  return 0;
}
