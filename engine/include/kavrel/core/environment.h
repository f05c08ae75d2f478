// The engine's process-wide context: use counting, tracing switch, the
// default alias file setting and the location of the RFC library's ini file.
//
// TKavrelEnvironmentQM exists (in FKavrelEnvironment()) while at least one
// use is held. The first IncObjects creates it, starts tracing when switched
// on and loads the RFC library; the last DecObjects frees it. It owns the
// structure cache and, while tracing is on, the tracer.
//
// Lifetime rules every caller relies on:
//   - a use is counted only once IncObjects returned; a caller whose
//     IncObjects threw holds nothing and must not call DecObjects;
//   - DecObjects never drives the count below zero;
//   - counting, the lock and Trace stay usable during and after the
//     process's static destruction (objects freed late still count out);
//   - Trace may run on any thread, also while another thread switches
//     tracing or frees the environment.
#ifndef KAVREL_CORE_ENVIRONMENT_H
#define KAVREL_CORE_ENVIRONMENT_H

#include <memory>
#include <string>

#include "kavrel/core/library_calls.h"

namespace kavrel {

class TKavrelStructureCacheQM;
class TKavrelTracerQM;

namespace detail {
// Frees the structure cache through the routine its layer registered.
struct TKavrelStructureCacheDeleterQM {
  void operator()(TKavrelStructureCacheQM* cache) const noexcept;
};

// The structure cache belongs to the connections' layer, above this one: it
// registers how one is made and freed (before main runs, whenever it is part
// of the program), and each environment then makes its own. An environment
// created without a registration has no structure cache.
using TKavrelCreateStructureCacheQM = TKavrelStructureCacheQM* (*)();
using TKavrelFreeStructureCacheQM = void (*)(TKavrelStructureCacheQM* cache) noexcept;
void KavrelRegisterStructureCache(TKavrelCreateStructureCacheQM create,
                                  TKavrelFreeStructureCacheQM free) noexcept;
}  // namespace detail

class TKavrelEnvironmentQM : public TKavrelLibraryCallsQM {
 public:
  // Creates the structure cache, then starts tracing with the remembered
  // setting (KavrelSetTracing before any use). Throws when the trace file
  // cannot be created.
  TKavrelEnvironmentQM();
  ~TKavrelEnvironmentQM();
  TKavrelEnvironmentQM(const TKavrelEnvironmentQM&) = delete;
  TKavrelEnvironmentQM& operator=(const TKavrelEnvironmentQM&) = delete;

  // Take one use: the first creates the environment and loads the library.
  // Load failures pass out unchanged; the count stays as it was.
  static void IncObjects();
  // Release one use: the last frees the environment (and unloads the library
  // when FKavrelEnableUnload is on). Does nothing when no use is held.
  static void DecObjects();
  // Number of uses held (for diagnostics and tests).
  static int ObjectCount();

  // Queue one trace line (object id "---", type information) when tracing is
  // on; otherwise nothing.
  static void Trace(const std::u16string& className, const std::u16string& msg);
  // Trace with the class name "TKavrelEnvironmentQM".
  static void TraceEnv(const std::u16string& msg);
  // Whether Trace would queue a line now: callers that build costly texts
  // check it first. A line traced right after it turned true may be lost,
  // as any line traced while tracing is switched.
  static bool Tracing();

  // The value "CfgFile" of the key "Software\Quillmont\Kavrel": the current
  // user's when the value exists there (empty included), else the local
  // machine's; empty when neither has it.
  static std::u16string ReadCfgFileName();
  // Writes "CfgFile" under the current user; throws EKavrelExceptionQM when
  // the key cannot be opened or created.
  static void WriteCfgFileName(const std::u16string& value);

  // Replaces the tracer: the old one writes what it holds and closes its
  // file; when active, a new file is created (fileName, or "./Kavrel" + tick
  // count when empty). Throws when the file cannot be created; the new tracer
  // then stays, inactive. (An environment that starts with the remembered
  // setting appends to a file this process already wrote: the trace of an
  // earlier environment stays.)
  void SetTracing(bool active, const std::u16string& fileName);

  // Null until the structure cache is plugged in.
  TKavrelStructureCacheQM* StructureCache() const { return FStructureCache.get(); }
  // The tracer, null while tracing is off. Only for the thread that switches
  // tracing; other threads go through Trace.
  TKavrelTracerQM* Tracer() const { return FTracer.get(); }

 private:
  // SetTracing; keepWritten: append to a file this process wrote.
  void SwitchTracing(bool active, const std::u16string& fileName, bool keepWritten);

  std::unique_ptr<TKavrelStructureCacheQM, detail::TKavrelStructureCacheDeleterQM> FStructureCache;
  std::unique_ptr<TKavrelTracerQM> FTracer;
};

// The environment, or null while no use is held.
TKavrelEnvironmentQM* FKavrelEnvironment();

// Let an application hold one use across its connections.
void KavrelInitialize();
void KavrelFinalize();

// With an environment: switches its tracing now (the remembered setting is
// kept). Without one: remembers the setting for the next environment.
void KavrelSetTracing(bool active, const std::u16string& fileName);
void KavrelSetTracing(bool active);
// The current setting; a generated default file name ("./Kavrel...") is
// reported empty.
void KavrelGetTracing(bool& active, std::u16string& fileName);

// The RFC library's ini file: $RFC_INI, else "SAPRFC.INI" when that file
// exists in the current folder, else empty.
std::u16string KavrelGetSAPRFCINIFileName();

}  // namespace kavrel

#endif  // KAVREL_CORE_ENVIRONMENT_H
