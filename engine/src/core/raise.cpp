#include "kavrel/core/exceptions.h"

// The raise routines. The trace lines they queue come with the environment;
// until then they only throw.
namespace kavrel {

void KavrelRaiseException(const std::u16string& message) { throw EKavrelExceptionQM(message); }

void KavrelRaiseNativeException(const std::u16string& message, RFC_RC code) {
  throw EKavrelNativeExceptionQM(message, code);
}

void KavrelRaiseCustomException(const std::u16string& id) { throw EKavrelCustomExceptionQM(id); }

}  // namespace kavrel
