// Steps of the library loader shared by its source files (internal).
#ifndef KAVREL_SRC_CORE_LOADER_INTERNAL_H
#define KAVREL_SRC_CORE_LOADER_INTERNAL_H

#include <string>

namespace kavrel::detail {

// First part of both load failure messages.
extern const char16_t* const kLoadFailurePrefix;

// Passes msg to FKavrelTraceProc (class "KavrelBase") when one is set.
void KavrelBaseTrace(const std::u16string& msg);
// The file a load took: its path as the search found it, and the
// descriptor it was loaded through (which stays open while the library is
// loaded, so that the module's name, /proc/self/fd/N, names that file).
struct TKavrelLoadedFileQM {
  std::string path;
  int fd = -1;
};
// Searches and loads the library into FKavrelhDll; returns the file that
// was loaded. Throws when nothing loads.
TKavrelLoadedFileQM LoadKavrelDll();
// Sets FKavrelLibVersion and _RFCTYPE_max_value from the loaded file.
void KavrelGetLibVersion(int loadedFile);
// The 16-bit library exports its entry points as name + "U", the 8-bit one
// under the plain name.
#if KAVREL_SAP_UC_SIZE == 1
inline constexpr const char* kEntryPointSuffix = "";
#else
inline constexpr const char* kEntryPointSuffix = "U";
#endif
// Address of name + kEntryPointSuffix in the loaded library; throws when
// missing, naming loadedFile (the file that was loaded, which the system's
// search may have found under another folder than the name suggests).
void* KavrelGetProcAddress(const char* name, const std::string& loadedFile);

// Keeps the library bound for one call of a conversion that needs no
// connection (a packed number of a program's own record, which may run
// before the first connection or after an unloading last one): binds it
// when none is bound, and keeps KavrelUnLoadLib from closing it until the
// call is over. Throws what KavrelLoadLib throws, naming the library.
class TKavrelLibraryPinQM {
 public:
  TKavrelLibraryPinQM();
  ~TKavrelLibraryPinQM();
  TKavrelLibraryPinQM(const TKavrelLibraryPinQM&) = delete;
  TKavrelLibraryPinQM& operator=(const TKavrelLibraryPinQM&) = delete;
};

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_CORE_LOADER_INTERNAL_H
