// Pins every exported entry point to the function-pointer type the engine's
// loader binds it into: a signature drift fails the build here instead of
// corrupting the stack at run time.
#include <type_traits>

#include "exports.h"

// Compares the exact type of the entry point's address with the expected pointer type. Any
// difference in a parameter, the return type or a qualifier stops compilation with a message that
// names both.
#define RFCSIM_CHECK(fn, type) \
  static_assert(std::is_same_v<decltype(&fn), type>, #fn " differs from " #type)

// Each entry is named through RFCSIM_ENTRY, so the check follows whatever symbol that macro yields
// in this build.
RFCSIM_CHECK(RFCSIM_ENTRY(RfcOpenEx), TKavrelOpenExQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcAccept), TKavrelAcceptQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcClose), TKavrelCloseQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcCall), TKavrelCallQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcIndirectCallEx), TKavrelIndirectCallExQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcReceive), TKavrelReceiveQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcCallReceive), TKavrelCallReceiveQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcGetAttributes), TKavrelGetAttributesQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcLastErrorEx), TKavrelLastErrorExQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcEnvironment), TKavrelEnvironment_prcQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcConvertCharToBcd), TKavrelConvertCharToBCDQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcConvertBcdToChar), TKavrelConvertBCDToCharQM);
#if KAVREL_SAP_UC_SIZE == 1
// With a one-byte character width, the plain structure installer is pinned; otherwise the Unicode
// variant is. Only the one matching the build's width is checked, and both are named directly
// rather than through RFCSIM_ENTRY.
RFCSIM_CHECK(RfcInstallStructure, TKavrelInstallStructureQM);
#else
RFCSIM_CHECK(RfcInstallUnicodeStructureU, TKavrelInstallUnicodeStructureQM);
#endif
RFCSIM_CHECK(RFCSIM_ENTRY(RfcListen), TKavrelListenQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcWaitForRequest), TKavrelWaitForRequestQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcCreateTransID), TKavrelCreateTransIDQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcConfirmTransID), TKavrelConfirmTransIDQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcInstallTransactionControl), TKavrelInstallTransactionControlQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcInstallTransactionControl2), TKavrelInstallTransactionControl2QM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcInstallFunction), TKavrelInstallFunctionQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcInstallFunctionExt), TKavrelInstallFunctionExtQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcUninstallFunction), TKavrelUninstallFunctionQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcGetName), TKavrelGetNameQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcGetData), TKavrelGetDataQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcSendData), TKavrelSendDataQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcRaise), TKavrelRaiseQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcRaiseTables), TKavrelRaiseTablesQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcDispatch), TKavrelDispatchQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcAbort), TKavrelAbortQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItCreate), TKavrelitCreateQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItDelete), TKavrelitDeleteQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItGetLine), TKavrelitGetLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItCpyLine), TKavrelitCpyLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItPutLine), TKavrelitPutLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItInsLine), TKavrelitInsLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItAppLine), TKavrelitAppLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItDelLine), TKavrelitDelLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItGupLine), TKavrelitGupLineQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItFree), TKavrelitFreeQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItFill), TKavrelitFillQM);
RFCSIM_CHECK(RFCSIM_ENTRY(ItLeng), TKavrelitLengQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcAllocString), TKavrelAllocStringQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcFreeString), TKavrelFreeStringQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcResizeXString), TKavrelResizeXStringQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcCancel), TKavrelCancelQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcStatistic), TKavrelStatisticQM);
// The last two checks bind to pointer types with a different prefix but are checked the same way.
RFCSIM_CHECK(RFCSIM_ENTRY(RfcExidToRfcType), TKavoRfcExidToRfcTypeQM);
RFCSIM_CHECK(RFCSIM_ENTRY(RfcAllowStartProgram), TKavoRfcAllowStartProgram);
