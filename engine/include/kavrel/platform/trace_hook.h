// The engine's trace hook: where the loader and the platform services (the
// key file) send their lines. The environment's tracing switch sets and
// clears it; it is read on whichever thread traces. Nothing is traced while
// it is empty.
#ifndef KAVREL_PLATFORM_TRACE_HOOK_H
#define KAVREL_PLATFORM_TRACE_HOOK_H

#include <atomic>
#include <string>

namespace kavrel {

// (class name, message)
using TKavrelTraceProcQM = void (*)(const std::u16string& className, const std::u16string& msg);

extern std::atomic<TKavrelTraceProcQM> FKavrelTraceProc;

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_TRACE_HOOK_H
