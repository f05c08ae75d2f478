// The unit headers together, in an order unlike their layering; each one
// alone is compiled from a translation unit of its own that the build
// generates (tests/CMakeLists.txt).
#include "kavrel/qmKavrelServer.h"
#include "kavrel/qmKavrelCallTools.h"
#include "kavrel/qmKavrelDataMove.h"
#include "kavrel/qmKavrelClient.h"
#include "kavrel/qmKavrelStdFunc.h"
#include "kavrel/qmKavrelStdObj.h"
#include "kavrel/qmKavrelUtil.h"
#include "kavrel/qmKavrelBase.h"

#include <type_traits>

// Compiled, not run: the build fails when a unit header stops being
// self-contained or stops publishing what applications reach through it.
namespace kavrel {
static_assert(std::is_base_of_v<TKavrelCustomConnectionQM, TKavrelClientConnectionQM>);
static_assert(std::is_base_of_v<TKavrelLibraryCallsQM, TKavrelEnvironmentQM>);
static_assert(std::is_base_of_v<EKavrelNativeExceptionQM, EKavrelCustomExceptionQM>);
}  // namespace kavrel
