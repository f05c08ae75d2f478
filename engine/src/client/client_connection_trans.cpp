// Transaction ids of a client connection.
#include <exception>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/error_info.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/api_text.h"

namespace kavrel {

void TKavrelClientConnectionQM::CheckTransActive() const {
  if (!GetTransActive())
    KavrelRaiseException(KavrelMsgTransactionMustBeStarted);
}

void TKavrelClientConnectionQM::CheckTransInactive() const {
  if (GetTransActive())
    KavrelRaiseException(KavrelMsgTransactionMustNotBeStarted);
}

bool TKavrelClientConnectionQM::TransactionFailed(const std::exception& E) {
  TKavrelErrorActionQM action = eaDefault;
  DoError(E, action);
  const auto* native = dynamic_cast<const EKavrelNativeExceptionQM*>(&E);
  if (native != nullptr && (native->RFCCode() == RFC_SYS_EXCEPTION || native->RFCCode() == RFC_CLOSED)) ForceDisconnect();
  return action == eaSilence;
}

void TKavrelClientConnectionQM::StartTransaction() {
  CheckActive();
  CheckTransInactive();
  try {
    RFC_TID tid{};
    TKavrelEnvironmentQM::RfcCreateTransID(Handle(), tid);
    FTID = TKavrelErrorInfoQM::FixedText(tid, RFC_TID_LN);
  } catch (const std::exception& E) {
    FTID.clear();
    if (!TransactionFailed(E)) throw;
  }
}

void TKavrelClientConnectionQM::EndTransaction() {
  CheckActive();
  CheckTransActive();
  try {
    TKavrelEnvironmentQM::RfcConfirmTransID(Handle(), KavrelToApiText(FTID, u"Transaction ID").c_str());
    ClearTransaction();
  } catch (const std::exception& E) {
    // The id stays: the confirmation can be repeated.
    if (!TransactionFailed(E)) throw;
  }
}

void TKavrelClientConnectionQM::RestoreTransaction(const std::u16string& ATID) {
  CheckActive();
  CheckTransInactive();
  FTID = ATID;
}

}  // namespace kavrel
