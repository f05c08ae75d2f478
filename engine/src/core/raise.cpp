#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

// The raise routines: one trace line (empty class name, the prefix joined to
// the text without a blank), then the exception, whose message has no prefix.
// A partner's exception ID is traced as a message names it: short, and on
// one line.
namespace kavrel {

namespace {

// A message is traced whole up to room for the engine's longest; a longer
// one, a handler's own text, by its first characters and its length.
std::u16string TracedMessage(const std::u16string& message) { return ShortText(message, kQuotedMessageLength); }

}  // namespace

void KavrelRaiseException(const std::u16string& message) {
  TKavrelEnvironmentQM::Trace(u"", u"Kavrel error:" + TracedMessage(message));
  throw EKavrelExceptionQM(message);
}

void KavrelRaiseNativeException(const std::u16string& message, RFC_RC code) {
  TKavrelEnvironmentQM::Trace(u"", u"Kavrel native error:" + TracedMessage(message));
  throw EKavrelNativeExceptionQM(message, code);
}

void KavrelRaiseNativeException(const std::u16string& message, RFC_RC code, const std::u16string& partnerMessage) {
  TKavrelEnvironmentQM::Trace(u"", u"Kavrel native error:" + TracedMessage(message));
  throw EKavrelNativeExceptionQM(message, code, partnerMessage);
}

void KavrelRaiseCustomException(const std::u16string& id) {
  TKavrelEnvironmentQM::Trace(u"", u"Kavrel custom error ID:" + ShortText(id));
  throw EKavrelCustomExceptionQM(id);
}

void KavrelRaiseCustomException(const std::u16string& id, const std::u16string& partnerMessage) {
  TKavrelEnvironmentQM::Trace(u"", u"Kavrel custom error ID:" + ShortText(id));
  EKavrelCustomExceptionQM e(id);
  e.SetPartnerMessage(partnerMessage);
  throw e;
}

}  // namespace kavrel
