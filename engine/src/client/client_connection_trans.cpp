// Transaction ids of a client connection.
#include <algorithm>
#include <exception>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/error_info.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"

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
  // The form RfcCreateTransID gives. The library reads 24 characters and
  // no more, so a longer id would share its transaction with every id of
  // the same first 24 characters.
  const bool wellFormed =
      ATID.size() == RFC_TID_LN && std::all_of(ATID.begin(), ATID.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
      });
  if (!wellFormed) KavrelRaiseException(Format(KavrelMsgTransactionIdMalformed, QuotedText(ATID)));
  FTID = ATID;
}

}  // namespace kavrel
