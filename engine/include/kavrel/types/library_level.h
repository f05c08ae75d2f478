// What the bound RFC library knows of types, which the type maps
// (data_types.h) follow: its version and its highest elementary type code.
// The loader sets both when it binds a library; they keep their values after
// an unload.
#ifndef KAVREL_TYPES_LIBRARY_LEVEL_H
#define KAVREL_TYPES_LIBRARY_LEVEL_H

#include <atomic>

namespace kavrel {

extern int FKavrelLibVersion;   // 46 without a version section
extern int _RFCTYPE_max_value;  // 28 below version 60, else 31; 0 until a library is bound

// Binds the library when none has been bound yet in this process and gives
// _RFCTYPE_max_value; throws EKavrelExceptionQM, naming the library, when
// none loads. The loader sets it; the type maps call it for the codes whose
// kind depends on the library (28 to 30) while no library has been bound.
using TKavrelLibraryLevelProcQM = int (*)();
extern std::atomic<TKavrelLibraryLevelProcQM> FKavrelLibraryLevelProc;

}  // namespace kavrel

#endif  // KAVREL_TYPES_LIBRARY_LEVEL_H
