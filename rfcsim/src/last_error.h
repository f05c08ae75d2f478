// Error information of the last failing entry point, kept per thread so
// that concurrent connections never see each other's failures.
#ifndef RFCSIM_LAST_ERROR_H
#define RFCSIM_LAST_ERROR_H

#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace rfcsim {

// Error groups of this library (the group field of RFC_ERROR_INFO_EX).
enum ErrorGroup : int {
  kGroupProgram = 1,        // the caller did something wrong
  kGroupCommunication = 2,  // partner unreachable or connection lost
  kGroupLogon = 3,          // logon data refused
  kGroupSystemFailure = 4,  // the partner aborted the call
  kGroupAbapException = 5,  // the function module raised an exception
  kGroupResource = 6,       // out of memory or similar
  kGroupNotSupported = 7,   // not offered by this library (yet)
  kGroupCancelled = 8,      // the call was cancelled
};

void SetLastError(int group, std::string_view key, std::string_view message);
void ClearLastError();
const RFC_ERROR_INFO_EX& LastError();

// Records the failure and hands back `rc`, for `return Fail(...)`.
RFC_RC Fail(RFC_RC rc, int group, std::string_view key, std::string_view message);

// Fail for a handle that names no open connection.
RFC_RC FailInvalidHandle(const char* entry, RFC_HANDLE handle);

}  // namespace rfcsim

#endif  // RFCSIM_LAST_ERROR_H
