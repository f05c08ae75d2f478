// The engine's part of the process's end.
//
// Objects owned by static or global objects of the application may be freed
// after this step; the lock, the count and the environment therefore are
// never destroyed (see environment.cpp and loader.cpp), and this step
// releases only a use the application took through KavrelInitialize.
#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/trace_writer.h"
#include "kavrel/core/tracer.h"
#include "environment_internal.h"

namespace kavrel {

namespace detail {

void ShutdownEngine() {
  {
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    auto& state = detail::EnvState();
    // The application's own use, when it never gave it back; a use held by a
    // live object stays with that object.
    if (state.applicationUses > 0) KavrelFinalize();
    state.rememberedFileName.clear();
    if (TKavrelEnvironmentQM* env = state.environment.load()) {
      // Objects still live: their environment stays, but its trace file gets
      // everything written so far.
      if (TKavrelTracerQM* tracer = env->Tracer()) tracer->Flush();
    } else if (FKavrelInitialized && FKavrelEnableUnload) {
      KavrelUnLoadLib();
    }
  }
  ShowTraceExitNotice();
}

}  // namespace detail

}  // namespace kavrel
