// Pins every exported entry point to the function-pointer type the engine's
// loader binds it into: a signature drift fails the build here instead of
// corrupting the stack at run time.
#include <type_traits>

#include "exports.h"

#define RFCSIM_CHECK(fn, type) \
  static_assert(std::is_same_v<decltype(&fn), type>, #fn " differs from " #type)

RFCSIM_CHECK(RfcOpenExU, TKavrelOpenExQM);
RFCSIM_CHECK(RfcAcceptU, TKavrelAcceptQM);
RFCSIM_CHECK(RfcCloseU, TKavrelCloseQM);
RFCSIM_CHECK(RfcCallU, TKavrelCallQM);
RFCSIM_CHECK(RfcIndirectCallExU, TKavrelIndirectCallExQM);
RFCSIM_CHECK(RfcReceiveU, TKavrelReceiveQM);
RFCSIM_CHECK(RfcCallReceiveU, TKavrelCallReceiveQM);
RFCSIM_CHECK(RfcGetAttributesU, TKavrelGetAttributesQM);
RFCSIM_CHECK(RfcLastErrorExU, TKavrelLastErrorExQM);
RFCSIM_CHECK(RfcEnvironmentU, TKavrelEnvironment_prcQM);
RFCSIM_CHECK(RfcConvertCharToBcdU, TKavrelConvertCharToBCDQM);
RFCSIM_CHECK(RfcConvertBcdToCharU, TKavrelConvertBCDToCharQM);
RFCSIM_CHECK(RfcInstallUnicodeStructureU, TKavrelInstallUnicodeStructureQM);
RFCSIM_CHECK(RfcListenU, TKavrelListenQM);
RFCSIM_CHECK(RfcWaitForRequestU, TKavrelWaitForRequestQM);
RFCSIM_CHECK(RfcCreateTransIDU, TKavrelCreateTransIDQM);
RFCSIM_CHECK(RfcConfirmTransIDU, TKavrelConfirmTransIDQM);
RFCSIM_CHECK(RfcInstallTransactionControlU, TKavrelInstallTransactionControlQM);
RFCSIM_CHECK(RfcInstallTransactionControl2U, TKavrelInstallTransactionControl2QM);
RFCSIM_CHECK(RfcInstallFunctionU, TKavrelInstallFunctionQM);
RFCSIM_CHECK(RfcInstallFunctionExtU, TKavrelInstallFunctionExtQM);
RFCSIM_CHECK(RfcUninstallFunctionU, TKavrelUninstallFunctionQM);
RFCSIM_CHECK(RfcGetNameU, TKavrelGetNameQM);
RFCSIM_CHECK(RfcGetDataU, TKavrelGetDataQM);
RFCSIM_CHECK(RfcSendDataU, TKavrelSendDataQM);
RFCSIM_CHECK(RfcRaiseU, TKavrelRaiseQM);
RFCSIM_CHECK(RfcRaiseTablesU, TKavrelRaiseTablesQM);
RFCSIM_CHECK(RfcDispatchU, TKavrelDispatchQM);
RFCSIM_CHECK(RfcAbortU, TKavrelAbortQM);
RFCSIM_CHECK(ItCreateU, TKavrelitCreateQM);
RFCSIM_CHECK(ItDeleteU, TKavrelitDeleteQM);
RFCSIM_CHECK(ItGetLineU, TKavrelitGetLineQM);
RFCSIM_CHECK(ItCpyLineU, TKavrelitCpyLineQM);
RFCSIM_CHECK(ItPutLineU, TKavrelitPutLineQM);
RFCSIM_CHECK(ItInsLineU, TKavrelitInsLineQM);
RFCSIM_CHECK(ItAppLineU, TKavrelitAppLineQM);
RFCSIM_CHECK(ItDelLineU, TKavrelitDelLineQM);
RFCSIM_CHECK(ItGupLineU, TKavrelitGupLineQM);
RFCSIM_CHECK(ItFreeU, TKavrelitFreeQM);
RFCSIM_CHECK(ItFillU, TKavrelitFillQM);
RFCSIM_CHECK(ItLengU, TKavrelitLengQM);
RFCSIM_CHECK(RfcAllocStringU, TKavrelAllocStringQM);
RFCSIM_CHECK(RfcFreeStringU, TKavrelFreeStringQM);
RFCSIM_CHECK(RfcResizeXStringU, TKavrelResizeXStringQM);
RFCSIM_CHECK(RfcCancelU, TKavrelCancelQM);
RFCSIM_CHECK(RfcStatisticU, TKavrelStatisticQM);
RFCSIM_CHECK(RfcExidToRfcTypeU, TKavoRfcExidToRfcTypeQM);
RFCSIM_CHECK(RfcAllowStartProgramU, TKavoRfcAllowStartProgram);
