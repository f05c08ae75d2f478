// Binding of the RFC library (librfc32u.so; librfc32.so in the 8-bit-character
// build) at run time.
//
// KavrelLoadLib searches the library itself: the items of LD_LIBRARY_PATH,
// then the folders of the system's search (LD_LIBRARY_PATH as the program
// started with it, the RUNPATH of the module that holds the engine, the
// file the system's loader cache names, the system's folders); never the current folder, the program's folder or a
// folder relative to them. The first file of the name it meets is opened
// once, checked through that descriptor (a regular file; an ELF file of this
// process's class and machine whose headers and tables the system's loader
// can map) and loaded as that open file; a library for another machine is
// passed over, any other file fails the load naming it. Then the version is
// read from the file's ".verinfo" section and every entry point is bound
// into the variables below. Nothing else in the engine touches the library
// handle. Callers hold FKavrelLock around KavrelLoadLib / KavrelUnLoadLib
// (the environment does).
#ifndef KAVREL_CORE_LOADER_H
#define KAVREL_CORE_LOADER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/trace_hook.h"
#include "kavrel/rfc_api.h"
#include "kavrel/types/library_level.h"

namespace kavrel {

// Machine type of a module file, as the loader's check reports it.
enum TKavrelMachineTypeQM { mtUnknown, mt32Bit, mt64Bit, mtOther };

// Process-wide state. These live for the whole process (never destroyed), so
// objects freed after the engine's shutdown can still count out and close.
// FKavrelDllFileName may be changed before a load; it takes effect at the
// next KavrelLoadLib.
extern std::u16string& FKavrelDllFileName;  // "librfc32u.so" ("librfc32.so")
extern void* FKavrelhDll;                  // dlopen handle; kept after unload
extern bool FKavrelInitialized;            // loaded and every entry point bound
extern bool FKavrelEnableUnload;           // unload when the last use goes
// FKavrelLibVersion and _RFCTYPE_max_value, which a load sets, belong to
// the type maps (kavrel/types/library_level.h); FKavrelTraceProc, the trace
// hook the loader writes to, to the platform (kavrel/platform/trace_hook.h).

// The library lock: re-entrant, around use counting with load and unload,
// and around RfcOpenEx and RfcClose.
std::recursive_mutex& FKavrelLock();

// Loads and binds once (nothing when FKavrelInitialized). Throws
// EKavrelExceptionQM when no library loads, when its version text is not a
// number, or when an entry point is missing; a library that loaded but did
// not bind is closed again and every entry point is null.
void KavrelLoadLib();
// Closes the library when it is bound and no packed-number conversion is
// calling into it at that moment (it then stays bound until a later unload);
// the entry points keep their (then invalid) values.
void KavrelUnLoadLib();
// mt32Bit / mt64Bit by ELF class, mtOther for another class, mtUnknown for a
// file that is not ELF or cannot be read.
TKavrelMachineTypeQM KavrelGetLibMachineType(const std::u16string& fileName);
const char16_t* MachineTypeName(TKavrelMachineTypeQM type);

// Entry points, bound by KavrelLoadLib in this order; null until bound, and
// null for those whose library version condition fails.
extern TKavrelOpenExQM RfcOpenEx;
extern TKavrelAcceptQM RfcAccept;
extern TKavrelCloseQM RfcClose;
extern TKavrelCallQM RfcCall;
extern TKavrelIndirectCallExQM RfcIndirectCallEx;
extern TKavrelReceiveQM RfcReceive;
extern TKavrelCallReceiveQM RfcCallReceive;
extern TKavrelGetAttributesQM RfcGetAttributes;
extern TKavrelLastErrorExQM RfcLastErrorEx;
extern TKavrelEnvironment_prcQM RfcEnvironment;
extern TKavrelConvertCharToBCDQM RfcConvertCharToBCD;
extern TKavrelConvertBCDToCharQM RfcConvertBCDToChar;
#if KAVREL_SAP_UC_SIZE == 1
extern TKavrelInstallStructureQM RfcInstallStructure;
#else
extern TKavrelInstallUnicodeStructureQM RfcInstallUnicodeStructure;
#endif
extern TKavrelListenQM RfcListen;
extern TKavrelWaitForRequestQM RfcWaitForRequest;
extern TKavrelCreateTransIDQM RfcCreateTransID;
extern TKavrelConfirmTransIDQM RfcConfirmTransID;
extern TKavrelInstallTransactionControlQM RfcInstallTransactionControl;
extern TKavrelInstallTransactionControl2QM RfcInstallTransactionControl2;  // version >= 64
extern TKavrelInstallFunctionQM RfcInstallFunction;
extern TKavrelInstallFunctionExtQM RfcInstallFunctionExt;
extern TKavrelUninstallFunctionQM RfcUninstallFunction;
extern TKavrelGetNameQM RfcGetName;
extern TKavrelGetDataQM RfcGetData;
extern TKavrelSendDataQM RfcSendData;
extern TKavrelRaiseQM RfcRaise;
extern TKavrelRaiseTablesQM RfcRaiseTables;
extern TKavrelDispatchQM RfcDispatch;
extern TKavrelAbortQM RfcAbort;
extern TKavrelitCreateQM itCreate;
extern TKavrelitDeleteQM itDelete;
extern TKavrelitGetLineQM itGetLine;
extern TKavrelitCpyLineQM itCpyLine;
extern TKavrelitPutLineQM itPutLine;
extern TKavrelitInsLineQM itInsLine;
extern TKavrelitAppLineQM itAppLine;
extern TKavrelitDelLineQM itDelLine;
extern TKavrelitGupLineQM itGupLine;
extern TKavrelitFreeQM itFree;
extern TKavrelitFillQM itFill;
extern TKavrelitLengQM itLeng;
extern TKavrelAllocStringQM RfcAllocString;          // version >= 60
extern TKavrelFreeStringQM RfcFreeString;            // version >= 60
extern TKavrelResizeXStringQM RfcResizeXString;      // version >= 60
extern TKavrelCancelQM RfcCancel;                    // version >= 60
extern TKavrelStatisticQM RfcStatistic;              // version >= 62
extern TKavoRfcExidToRfcTypeQM RfcExidToRfcType;     // version >= 62
extern TKavoRfcAllowStartProgram RfcAllowStartProgram;

}  // namespace kavrel

#endif  // KAVREL_CORE_LOADER_H
