// The loader's globals and the binding of the library's entry points.
#include "kavrel/core/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <type_traits>

#include "kavrel/platform/text.h"
#include "loader_internal.h"

namespace kavrel {

// Never destroyed: objects freed during the process's end still trace the
// name and take the lock.
#if KAVREL_SAP_UC_SIZE == 1
std::u16string& FKavrelDllFileName = *new std::u16string(u"librfc32.so");
#else
std::u16string& FKavrelDllFileName = *new std::u16string(u"librfc32u.so");
#endif
void* FKavrelhDll = nullptr;
bool FKavrelInitialized = false;
bool FKavrelEnableUnload = false;

std::recursive_mutex& FKavrelLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

TKavrelOpenExQM RfcOpenEx = nullptr;
TKavrelAcceptQM RfcAccept = nullptr;
TKavrelCloseQM RfcClose = nullptr;
TKavrelCallQM RfcCall = nullptr;
TKavrelIndirectCallExQM RfcIndirectCallEx = nullptr;
TKavrelReceiveQM RfcReceive = nullptr;
TKavrelCallReceiveQM RfcCallReceive = nullptr;
TKavrelGetAttributesQM RfcGetAttributes = nullptr;
TKavrelLastErrorExQM RfcLastErrorEx = nullptr;
TKavrelEnvironment_prcQM RfcEnvironment = nullptr;
TKavrelConvertCharToBCDQM RfcConvertCharToBCD = nullptr;
TKavrelConvertBCDToCharQM RfcConvertBCDToChar = nullptr;
#if KAVREL_SAP_UC_SIZE == 1
TKavrelInstallStructureQM RfcInstallStructure = nullptr;
#else
TKavrelInstallUnicodeStructureQM RfcInstallUnicodeStructure = nullptr;
#endif
TKavrelListenQM RfcListen = nullptr;
TKavrelWaitForRequestQM RfcWaitForRequest = nullptr;
TKavrelCreateTransIDQM RfcCreateTransID = nullptr;
TKavrelConfirmTransIDQM RfcConfirmTransID = nullptr;
TKavrelInstallTransactionControlQM RfcInstallTransactionControl = nullptr;
TKavrelInstallTransactionControl2QM RfcInstallTransactionControl2 = nullptr;
TKavrelInstallFunctionQM RfcInstallFunction = nullptr;
TKavrelInstallFunctionExtQM RfcInstallFunctionExt = nullptr;
TKavrelUninstallFunctionQM RfcUninstallFunction = nullptr;
TKavrelGetNameQM RfcGetName = nullptr;
TKavrelGetDataQM RfcGetData = nullptr;
TKavrelSendDataQM RfcSendData = nullptr;
TKavrelRaiseQM RfcRaise = nullptr;
TKavrelRaiseTablesQM RfcRaiseTables = nullptr;
TKavrelDispatchQM RfcDispatch = nullptr;
TKavrelAbortQM RfcAbort = nullptr;
TKavrelitCreateQM itCreate = nullptr;
TKavrelitDeleteQM itDelete = nullptr;
TKavrelitGetLineQM itGetLine = nullptr;
TKavrelitCpyLineQM itCpyLine = nullptr;
TKavrelitPutLineQM itPutLine = nullptr;
TKavrelitInsLineQM itInsLine = nullptr;
TKavrelitAppLineQM itAppLine = nullptr;
TKavrelitDelLineQM itDelLine = nullptr;
TKavrelitGupLineQM itGupLine = nullptr;
TKavrelitFreeQM itFree = nullptr;
TKavrelitFillQM itFill = nullptr;
TKavrelitLengQM itLeng = nullptr;
TKavrelAllocStringQM RfcAllocString = nullptr;
TKavrelFreeStringQM RfcFreeString = nullptr;
TKavrelResizeXStringQM RfcResizeXString = nullptr;
TKavrelCancelQM RfcCancel = nullptr;
TKavrelStatisticQM RfcStatistic = nullptr;
TKavoRfcExidToRfcTypeQM RfcExidToRfcType = nullptr;
TKavoRfcAllowStartProgram RfcAllowStartProgram = nullptr;

namespace {

// Every entry point in binding order: visit(variable, library name, lowest
// library version that has it).
template <class Visit>
void ForEachEntryPoint(Visit&& visit) {
  visit(RfcOpenEx, "RfcOpenEx", 0);
  visit(RfcAccept, "RfcAccept", 0);
  visit(RfcClose, "RfcClose", 0);
  visit(RfcCall, "RfcCall", 0);
  visit(RfcIndirectCallEx, "RfcIndirectCallEx", 0);
  visit(RfcReceive, "RfcReceive", 0);
  visit(RfcCallReceive, "RfcCallReceive", 0);
  visit(RfcGetAttributes, "RfcGetAttributes", 0);
  visit(RfcLastErrorEx, "RfcLastErrorEx", 0);
  visit(RfcEnvironment, "RfcEnvironment", 0);
  visit(RfcConvertCharToBCD, "RfcConvertCharToBcd", 0);
  visit(RfcConvertBCDToChar, "RfcConvertBcdToChar", 0);
#if KAVREL_SAP_UC_SIZE == 1
  visit(RfcInstallStructure, "RfcInstallStructure", 0);
#else
  visit(RfcInstallUnicodeStructure, "RfcInstallUnicodeStructure", 0);
#endif
  visit(RfcListen, "RfcListen", 0);
  visit(RfcWaitForRequest, "RfcWaitForRequest", 0);
  visit(RfcCreateTransID, "RfcCreateTransID", 0);
  visit(RfcConfirmTransID, "RfcConfirmTransID", 0);
  visit(RfcInstallTransactionControl, "RfcInstallTransactionControl", 0);
  visit(RfcInstallTransactionControl2, "RfcInstallTransactionControl2", 64);
  visit(RfcInstallFunction, "RfcInstallFunction", 0);
  visit(RfcInstallFunctionExt, "RfcInstallFunctionExt", 0);
  visit(RfcUninstallFunction, "RfcUninstallFunction", 0);
  visit(RfcGetName, "RfcGetName", 0);
  visit(RfcGetData, "RfcGetData", 0);
  visit(RfcSendData, "RfcSendData", 0);
  visit(RfcRaise, "RfcRaise", 0);
  visit(RfcRaiseTables, "RfcRaiseTables", 0);
  visit(RfcDispatch, "RfcDispatch", 0);
  visit(RfcAbort, "RfcAbort", 0);
  visit(itCreate, "ItCreate", 0);
  visit(itDelete, "ItDelete", 0);
  visit(itGetLine, "ItGetLine", 0);
  visit(itCpyLine, "ItCpyLine", 0);
  visit(itPutLine, "ItPutLine", 0);
  visit(itInsLine, "ItInsLine", 0);
  visit(itAppLine, "ItAppLine", 0);
  visit(itDelLine, "ItDelLine", 0);
  visit(itGupLine, "ItGupLine", 0);
  visit(itFree, "ItFree", 0);
  visit(itFill, "ItFill", 0);
  visit(itLeng, "ItLeng", 0);
  visit(RfcAllocString, "RfcAllocString", 60);
  visit(RfcFreeString, "RfcFreeString", 60);
  visit(RfcResizeXString, "RfcResizeXString", 60);
  visit(RfcCancel, "RfcCancel", 60);
  visit(RfcStatistic, "RfcStatistic", 62);
  visit(RfcExidToRfcType, "RfcExidToRfcType", 62);
  visit(RfcAllowStartProgram, "RfcAllowStartProgram", 0);
}

void ClearEntryPoints() {
  ForEachEntryPoint([](auto& variable, const char*, int) { variable = nullptr; });
}

// FKavrelInitialized for readers that do not take the library lock (the
// conversions' pins), and the number of conversions running on a pin.
std::atomic<bool> libraryBound{false};

// The descriptor the bound library was loaded through: open while it is
// bound, so that the module's name (/proc/self/fd/N) names its file.
int loadedFileFd = -1;

void CloseLoadedFile() {
  if (loadedFileFd >= 0) ::close(loadedFileFd);
  loadedFileFd = -1;
}
std::atomic<int> libraryPins{0};

// The type maps' way to the library's level: bound once, the level stays
// for the rest of the process, also after an unload.
int BindForLibraryLevel() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  if (_RFCTYPE_max_value == 0) KavrelLoadLib();
  return _RFCTYPE_max_value;
}

struct LibraryLevelInstaller {
  LibraryLevelInstaller() noexcept { FKavrelLibraryLevelProc.store(&BindForLibraryLevel); }
};
const LibraryLevelInstaller libraryLevelInstaller;

}  // namespace

// Asked for in every program that links the engine (cmake/KavrelEngine.cmake),
// so that the type maps find the installer above in place.
extern "C" void kavrel_registers_library_level() {}

namespace detail {

TKavrelLibraryPinQM::TKavrelLibraryPinQM() {
  // Counted before the check: an unload that clears libraryBound after it
  // sees this pin and keeps the library (see KavrelUnLoadLib).
  libraryPins.fetch_add(1);
  if (libraryBound.load()) return;
  try {
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    KavrelLoadLib();
  } catch (...) {
    libraryPins.fetch_sub(1);
    throw;
  }
}

TKavrelLibraryPinQM::~TKavrelLibraryPinQM() { libraryPins.fetch_sub(1); }

}  // namespace detail

void KavrelLoadLib() {
  using detail::KavrelBaseTrace;
  if (FKavrelInitialized) return;
  // Entry points of an earlier load point into a library that is gone: a
  // load that fails before the binding must not leave them looking bound.
  ClearEntryPoints();
  const detail::TKavrelLoadedFileQM loaded = detail::LoadKavrelDll();
  const std::string& loadedFile = loaded.path;
  loadedFileFd = loaded.fd;
  try {
    detail::KavrelGetLibVersion(loaded.fd);
    KavrelBaseTrace(u"FKavrelLibVersion = " + IntToStr(FKavrelLibVersion));
    KavrelBaseTrace(u"Initializing entry points of RFC - begin");
    ForEachEntryPoint([&loadedFile](auto& variable, const char* name, int minVersion) {
      using Pointer = std::remove_reference_t<decltype(variable)>;
      variable = FKavrelLibVersion >= minVersion
                     ? reinterpret_cast<Pointer>(detail::KavrelGetProcAddress(name, loadedFile))
                     : nullptr;
    });
  } catch (...) {
    // A library that does not bind is of no use and must not stay mapped
    // with half of its entry points pointing into it: close it and leave
    // nothing bound, so the next load starts clean.
    ::dlclose(FKavrelhDll);
    FKavrelhDll = nullptr;
    CloseLoadedFile();
    ClearEntryPoints();
    throw;
  }
  KavrelBaseTrace(u"Initializing entry points of RFC - end");
  FKavrelInitialized = true;
  libraryBound.store(true);
}

void KavrelUnLoadLib() {
  if (!FKavrelInitialized) return;
  // A conversion that runs on a pin calls into the library right now: it
  // stays bound until a later unload.
  libraryBound.store(false);
  if (libraryPins.load() != 0) {
    libraryBound.store(true);
    return;
  }
  ::dlclose(FKavrelhDll);
  CloseLoadedFile();
  FKavrelInitialized = false;
}

}  // namespace kavrel
