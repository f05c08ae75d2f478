#include "kavrel/core/environment.h"

#include <mutex>
#include <thread>

#include "kavrel/core/loader.h"
#include "kavrel/core/trace_writer.h"
#include "kavrel/core/tracer.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"
#include "environment_internal.h"

namespace kavrel {

namespace detail {

EnvironmentState& EnvState() {
  // Never destroyed: objects freed during or after the process's static
  // destruction still count out and trace.
  static EnvironmentState* state = new EnvironmentState;
  return *state;
}

void PublishTracer(TKavrelTracerQM* tracer) {
  auto& state = EnvState();
  TKavrelTracerQM* const old = state.tracer.exchange(tracer);
  if (old == nullptr || old == tracer) return;
  // A Trace that counted itself before the exchange may still hold the old
  // tracer; every later one reads the new pointer. Those in progress only
  // queue one message, so this wait is short.
  while (state.traceUsers.load() != 0) std::this_thread::yield();
}

}  // namespace detail

using detail::EnvState;
using detail::PublishTracer;

namespace {

void TraceProc(const std::u16string& className, const std::u16string& msg) {
  TKavrelEnvironmentQM::Trace(className, msg);
}

// The generated default name, "./Kavrel" + tick count, is never reported.
bool IsDefaultTraceName(const std::u16string& name) {
  constexpr std::u16string_view prefix = u"./Kavrel";
  return name.size() >= prefix.size() && SameText(std::u16string_view(name).substr(0, prefix.size()), prefix);
}

// Static destruction of this file runs the engine's shutdown step; it sits
// here so that every program using the environment links it in.
struct EngineShutdown {
  ~EngineShutdown() { detail::ShutdownEngine(); }
} engineShutdown;

// Unpublishes the environment: a Trace that already holds it finishes first.
void Unpublish(TKavrelEnvironmentQM* env) {
  std::lock_guard<std::mutex> guard(EnvState().traceGuard);
  if (EnvState().environment.load() == env) {
    EnvState().environment.store(nullptr);
    PublishTracer(nullptr);
  }
}

}  // namespace

TKavrelEnvironmentQM* FKavrelEnvironment() { return EnvState().environment.load(); }

TKavrelEnvironmentQM::TKavrelEnvironmentQM() : FStructureCache(detail::CreateStructureCache()) {
  auto& state = EnvState();
  // A restart (the last use of an earlier environment gave it up) keeps what
  // that environment traced into the same file.
  SwitchTracing(state.rememberedActive, state.rememberedFileName, true);
}

TKavrelEnvironmentQM::~TKavrelEnvironmentQM() {
  // The cache goes first, while the environment may still trace.
  FStructureCache.reset();
  Unpublish(this);
  std::unique_ptr<TKavrelTracerQM> tracer;
  {
    std::lock_guard<std::mutex> guard(EnvState().traceGuard);
    tracer = std::move(FTracer);
  }
  tracer.reset();  // writes what is queued, "terminated" included, and closes the file
}

void TKavrelEnvironmentQM::SetTracing(bool active, const std::u16string& fileName) {
  SwitchTracing(active, fileName, false);
}

void TKavrelEnvironmentQM::SwitchTracing(bool active, const std::u16string& fileName, bool keepWritten) {
  auto& state = EnvState();
  std::unique_ptr<TKavrelTracerQM> old;
  {
    std::lock_guard<std::mutex> guard(state.traceGuard);
    old = std::move(FTracer);
    if (state.environment.load() == this) PublishTracer(nullptr);
  }
  old.reset();
  if (!active) {
    FKavrelTraceProc.store(nullptr);
    return;
  }
  const std::u16string name = fileName.empty() ? u"./Kavrel" + IntToStr(static_cast<std::int64_t>(KavrelTickCount())) : fileName;
  FKavrelTraceProc.store(&TraceProc);
  auto tracer = std::make_unique<TKavrelTracerQM>(name, keepWritten && detail::TraceFileWrittenHere(name));
  TKavrelTracerQM* created = tracer.get();
  {
    std::lock_guard<std::mutex> guard(state.traceGuard);
    FTracer = std::move(tracer);
    if (state.environment.load() == this) PublishTracer(created);
  }
  // A file that cannot be created throws here; the tracer stays, inactive.
  created->SetActive(true);
}

void TKavrelEnvironmentQM::Trace(const std::u16string& className, const std::u16string& msg) {
  auto& state = EnvState();
  if (state.tracer.load(std::memory_order_relaxed) == nullptr) return;  // cheap while tracing is off
  struct Use {
    std::atomic<int>& users;
    explicit Use(std::atomic<int>& u) : users(u) { users.fetch_add(1); }
    ~Use() { users.fetch_sub(1); }
  } use(state.traceUsers);
  if (TKavrelTracerQM* tracer = state.tracer.load()) {
    tracer->AddTechMsg(className, u"---", msg, mtInformationQM);
  }
}

bool TKavrelEnvironmentQM::Tracing() {
  return EnvState().tracer.load(std::memory_order_relaxed) != nullptr;
}

void TKavrelEnvironmentQM::TraceEnv(const std::u16string& msg) { Trace(u"TKavrelEnvironmentQM", msg); }

void TKavrelEnvironmentQM::IncObjects() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  auto& state = EnvState();
  if (state.count == 0) {
    TKavrelEnvironmentQM* env = state.environment.load();
    const bool created = env == nullptr;
    try {
      if (created) {
        env = new TKavrelEnvironmentQM();
        std::lock_guard<std::mutex> guard(state.traceGuard);
        state.environment.store(env);
        PublishTracer(env->FTracer.get());
      }
      if (!FKavrelInitialized) {
        TraceEnv(u"Loading SAP RFC library [" + FKavrelDllFileName + u"] ...");
        KavrelLoadLib();
        TraceEnv(u"... loaded");
      }
    } catch (...) {
      if (created) delete env;  // unpublishes itself
      throw;
    }
  }
  ++state.count;
}

void TKavrelEnvironmentQM::DecObjects() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  auto& state = EnvState();
  // A release without a use (a destructor whose IncObjects failed, a second
  // finalize) must not take away the use of a live object.
  if (state.count == 0) return;
  if (--state.count > 0) return;
  if (FKavrelInitialized && FKavrelEnableUnload) {
    TraceEnv(u"Unloading SAP RFC library [" + FKavrelDllFileName + u"] ...");
    KavrelUnLoadLib();
    TraceEnv(u"... unloaded");
  }
  delete state.environment.load();  // unpublishes itself
}

int TKavrelEnvironmentQM::ObjectCount() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  return EnvState().count;
}

void KavrelInitialize() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  TKavrelEnvironmentQM::IncObjects();
  ++EnvState().applicationUses;
}

void KavrelFinalize() {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  if (EnvState().applicationUses > 0) --EnvState().applicationUses;
  TKavrelEnvironmentQM::DecObjects();
}

// Switching and reading take the library lock: without it, the environment
// could be freed by another thread's last release in the middle.
void KavrelSetTracing(bool active, const std::u16string& fileName) {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  auto& state = EnvState();
  if (TKavrelEnvironmentQM* env = state.environment.load()) {
    env->SetTracing(active, fileName);
  } else {
    state.rememberedActive = active;
    state.rememberedFileName = fileName;
  }
}

void KavrelSetTracing(bool active) { KavrelSetTracing(active, std::u16string()); }

void KavrelGetTracing(bool& active, std::u16string& fileName) {
  std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
  auto& state = EnvState();
  if (TKavrelEnvironmentQM* env = state.environment.load()) {
    if (TKavrelTracerQM* tracer = env->Tracer()) {
      active = tracer->Active();
      fileName = tracer->TraceWriter().TraceFileName();
    } else {
      active = false;
      fileName.clear();
    }
  } else {
    active = state.rememberedActive;
    fileName = state.rememberedFileName;
  }
  if (IsDefaultTraceName(fileName)) fileName.clear();
}

}  // namespace kavrel
