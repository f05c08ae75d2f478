/*
 * Defines the shared globals: two zeroed ints and a null atomic procedure pointer.
 */
#include "kavrel/types/library_level.h"

namespace kavrel {

int FKavrelLibVersion = 0;
int _RFCTYPE_max_value = 0;
constinit std::atomic<TKavrelLibraryLevelProcQM> FKavrelLibraryLevelProc{nullptr};

}  // namespace kavrel
