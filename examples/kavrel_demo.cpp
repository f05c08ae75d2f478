// Takes one engine use with tracing on: loads the RFC library (the
// stand-in's, or SAP's when it comes first on LD_LIBRARY_PATH), prints what
// was bound and where the trace went.
//
//   kavrel_demo [trace-file]     default: kavrel_demo.trc in a folder of its
//                                own in the temp folder
#include <cstdlib>
#include <cstdio>
#include <exception>

#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

int main(int argc, char** argv) {
  using namespace kavrel;
  std::u16string traceFile;
  if (argc > 1) {
    traceFile = FromUtf8(argv[1]);
  } else {
    // A fixed name in a shared folder could be taken first by another user;
    // a folder made here (mode 0700, name not known in advance) cannot.
    std::string folder = ToUtf8(KavrelTempDir()) + "/kavrel_demo-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      std::perror("kavrel_demo: cannot create a folder for the trace");
      return 1;
    }
    traceFile = FromUtf8(folder) + u"/kavrel_demo.trc";
  }
  KavrelSetTracing(true, traceFile);
  try {
    KavrelInitialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  bool tracing = false;
  std::u16string traceName;
  KavrelGetTracing(tracing, traceName);
  std::printf("RFC library:  %s\n", ToUtf8(KavrelGetModuleName(FKavrelhDll)).c_str());
  std::printf("Version:      %d (structure handles from %d)\n", FKavrelLibVersion, _RFCTYPE_max_value);
  std::printf("Trace file:   %s (%s)\n", ToUtf8(traceName).c_str(), tracing ? "on" : "off");
  TKavrelEnvironmentQM::TraceEnv(u"kavrel_demo: library bound");
  KavrelFinalize();
  return 0;
}
