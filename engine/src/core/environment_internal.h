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
  // Written under FKavrelLock and traceGuard; Trace holds traceGuard while
  // it hands its message over, so the environment and its tracer cannot go
  // away under a Trace in progress. (A plain mutex: a reader-preferring
  // lock would starve the switch of tracing under busy tracing threads.)
  std::atomic<TKavrelEnvironmentQM*> environment{nullptr};
  std::mutex traceGuard;
  // Whether the published environment has a tracer: lets Trace skip
  // building a message while tracing is off. Changed under traceGuard.
  std::atomic<bool> tracerPresent{false};
};

EnvironmentState& EnvState();

// The environment's structure cache; see environment_cache.cpp.
std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM> CreateStructureCache();

// The engine's step of the process's end (runs from a static destructor).
void ShutdownEngine();

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_CORE_ENVIRONMENT_INTERNAL_H
