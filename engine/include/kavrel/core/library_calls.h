// Traced calls into the RFC library.
//
// TKavrelLibraryCallsQM holds one static operation per library entry point;
// TKavrelEnvironmentQM derives from it, so every call reads
// TKavrelEnvironmentQM::RfcCallReceive(...). Each traces the call, calls the
// bound entry point, traces the result and turns a failure into an
// EKavrelNativeExceptionQM carrying the library's error information.
#ifndef KAVREL_CORE_LIBRARY_CALLS_H
#define KAVREL_CORE_LIBRARY_CALLS_H

#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelLibraryCallsQM {
 public:
};

}  // namespace kavrel

#endif  // KAVREL_CORE_LIBRARY_CALLS_H
