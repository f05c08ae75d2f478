// Process-wide state of the environment (internal).
#ifndef KAVREL_SRC_CORE_ENVIRONMENT_INTERNAL_H
#define KAVREL_SRC_CORE_ENVIRONMENT_INTERNAL_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kavrel/core/environment.h"

namespace kavrel::detail {

struct EnvironmentState {
  // Under FKavrelLock.
  int count = 0;
  int applicationUses = 0;  // taken through KavrelInitialize
  bool rememberedActive = false;
  std::u16string rememberedFileName;
  // Written under FKavrelLock and traceGuard (which orders the switches of
  // tracing among themselves). A plain mutex: a reader-preferring lock would
  // starve the switch of tracing under busy tracing threads.
  std::atomic<TKavrelEnvironmentQM*> environment{nullptr};
  std::mutex traceGuard;
  // The published environment's tracer, null while tracing is off. Trace
  // takes no lock: it counts itself in traceUsers before it reads the
  // pointer, and whoever takes a tracer away clears the pointer and then
  // waits until traceUsers is 0 before the tracer may go (PublishTracer), so
  // a Trace in progress never uses a tracer that is gone.
  std::atomic<TKavrelTracerQM*> tracer{nullptr};
  std::atomic<int> traceUsers{0};
};

EnvironmentState& EnvState();

// Sets the tracer that Trace feeds (null: none); when one is taken away,
// returns only once no Trace uses it any more. Under traceGuard.
void PublishTracer(TKavrelTracerQM* tracer);

// The environment's structure cache; see environment_cache.cpp.
std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM> CreateStructureCache();

// The engine's step of the process's end (runs from a static destructor).
void ShutdownEngine();

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_CORE_ENVIRONMENT_INTERNAL_H
