/*
 * Holds the process-wide trace callback as an atomic pointer, initially null.
 */
#include "kavrel/platform/trace_hook.h"

namespace kavrel {

constinit std::atomic<TKavrelTraceProcQM> FKavrelTraceProc{nullptr};

}  // namespace kavrel
