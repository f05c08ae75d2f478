// Error events of connections and connected objects.
//
// A handler receives the sender, the failure and the action the caller will
// take; it leaves the action as it is, or sets eaSilence (swallow the
// failure) or eaReRaise (raise it). Handlers of one list run in order and
// share the action, so a later handler sees what an earlier one chose.
#ifndef KAVREL_CONN_ERROR_EVENT_H
#define KAVREL_CONN_ERROR_EVENT_H

#include <exception>
#include <functional>

#include "kavrel/core/exceptions.h"
#include "kavrel/util/multicast.h"

namespace kavrel {

using TKavrelErrorEventQM =
    std::function<void(void* ASender, const std::exception& E, TKavrelErrorActionQM& AErrAction)>;

class TKavoMulticastErrorEventQM
    : public TKavoMulticastEventQM<void*, const std::exception&, TKavrelErrorActionQM&> {};

}  // namespace kavrel

#endif  // KAVREL_CONN_ERROR_EVENT_H
