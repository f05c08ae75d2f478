// A program that uses the engine's objects that live until the process
// ends, in an order given on its command line, and then returns from main:
// the exit test starts it for several orders and checks that it ends
// cleanly.
//
// Usage: kavrel_exit_probe <uses> <holder> <folder>
//   uses    letters, used in this order:
//           T  tracing on, into <folder>/probe.trc
//           E  the application's own use of the environment, never given back
//           S  the server application, started and stopped, and a server
//              connection registered with it, kept
//           G  a server connection registered at the stand-in's gateway with
//              a function, the application started: its worker thread
//              still waits for calls when the process ends; kept
//           H  threads that trace without pause until the process ends
//           C  a client connection and a call that describes structures (the
//              structure cache), both kept
//           R  a registry key written and read, the registry object kept
//           A  an alias file opened and an alias saved, the storage kept
//   holder  where the kept objects live:
//           main   locals of main, freed before it returns
//           exit   locals of main, never freed: the program ends with
//                  std::exit while they live
//           early  a static of main, freed at exit before the engine's own
//                  statics
//           late   a static made before the engine's statics, freed at exit
//                  after them
//   folder  a folder of its own (registry, alias file, trace file)
// The library path and KAVREL_REGISTRY_DIR come from the caller. Prints
// "used" once every use worked, and traces "probe ends"; exit code 0 then,
// 2 on a failed use.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kavrel/client/alias_list.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_command_line.h"
#include "kavrel/server/server_connection.h"
#include "kavrel/server/server_function.h"
#include "rfcsim/control.h"

namespace {

using namespace kavrel;

struct Kept {
  std::unique_ptr<TKavrelClientConnectionQM> connection;
  std::unique_ptr<TKavrelFunctionQM> function;
  std::unique_ptr<TKavrelRegistryQM> registry;
  std::unique_ptr<TKavrelCustomAliasListQM> aliases;
  std::unique_ptr<TKavrelServerConnectionQM> server;
  std::unique_ptr<TKavrelServerConnectionQM> registered;
  std::unique_ptr<TKavrelServerFunctionQM> served;
};

// Made before every static of the engine (which the program links), so it
// is freed after them.
__attribute__((init_priority(101))) Kept lateKept;

void UseClient(Kept& kept) {
  kept.connection = std::make_unique<TKavrelClientConnectionQM>();
  kept.connection->Params()->SetConnectionString(std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") +
                                                 RFCSIM_DEMO_CLIENT + u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" +
                                                 RFCSIM_DEMO_PASSWORD);
  kept.connection->SetActive(true);
  kept.function = std::make_unique<TKavrelFunctionQM>();
  kept.function->SetName(u"Z_KV_ECHO_NESTED");
  kept.function->SetConnection(kept.connection.get());
  kept.function->SetPrepared(true);
  kept.function->InParameterByName(u"PERSON")->SubFields().FieldByName(u"NAME")->SetAsString(u"Ada");
  if (!kept.function->ExecFunction()) throw std::runtime_error("Z_KV_ECHO_NESTED was not called");
}

void UseRegistry(Kept& kept) {
  kept.registry = std::make_unique<TKavrelRegistryQM>();
  if (!kept.registry->OpenKey(u"Software\\KavrelProbe", true)) throw std::runtime_error("no registry key");
  kept.registry->WriteString(u"Value", u"written");
  if (kept.registry->ReadString(u"Value") != u"written") throw std::runtime_error("registry value lost");
}

void UseAliases(Kept& kept, const std::string& folder) {
  kept.aliases = TKavrelFileAliasListQM::NewInstance();
  kept.aliases->SetFileName(FromUtf8(folder + "/aliases.ini"));
  kept.aliases->Open();
  TKavrelAliasQM* alias = kept.aliases->Add();
  alias->SetName(u"Probe");
  kept.aliases->Modify(alias);
}

void UseRegisteredServer(Kept& kept) {
  // The connection's command line alone: the probe's own arguments are none
  // of the gateway's.
  detail::KavrelSetProcessArguments(std::vector<std::u16string>{u"kavrel_exit_probe"});
  kept.registered = std::make_unique<TKavrelServerConnectionQM>();
  kept.registered->CommandLine().SetGWHOST(u"gwhost");
  kept.registered->CommandLine().SetGWSERV(u"sapgw00");
  kept.registered->CommandLine().SetPROGID(u"KAVEXIT");
  kept.served = std::make_unique<TKavrelServerFunctionQM>();
  kept.served->SetName(u"Z_KV_EXIT_PROBE");
  kept.served->SetOnExecute([](TKavrelServerFunctionQM*) {});
  kept.served->SetConnection(kept.registered.get());
  KavrelServerApplication()->Start();
  if (!kept.registered->Active()) throw std::runtime_error("the server connection was not registered");
}

// Threads of the program's own that trace until the process ends, while
// the engine's threads stop and its statics are destroyed; each has started
// before the program goes on.
void StartTracingThreads() {
  constexpr int kThreads = 4;
  static std::atomic<int> started{0};
  for (int i = 0; i < kThreads; ++i) {
    std::thread([] {
      started.fetch_add(1);
      // A short pause keeps the file small enough to be read back.
      for (;;) {
        TKavrelEnvironmentQM::TraceEnv(u"still tracing");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }).detach();
  }
  while (started.load() < kThreads) std::this_thread::yield();
}

void Use(char use, Kept& kept, const std::string& folder) {
  switch (use) {
    case 'T': KavrelSetTracing(true, FromUtf8(folder + "/probe.trc")); break;
    case 'E': KavrelInitialize(); break;
    case 'S':
      KavrelServerApplication()->Start();
      KavrelServerApplication()->Stop();
      kept.server = std::make_unique<TKavrelServerConnectionQM>();
      break;
    case 'G': UseRegisteredServer(kept); break;
    case 'H': StartTracingThreads(); break;
    case 'C': UseClient(kept); break;
    case 'R': UseRegistry(kept); break;
    case 'A': UseAliases(kept, folder); break;
    default: throw std::runtime_error(std::string("unknown use ") + use);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <uses> <main|exit|early|late> <folder>\n", argv[0]);
    return 2;
  }
  const std::string uses = argv[1];
  const std::string holder = argv[2];
  const std::string folder = argv[3];
  Kept local;
  Kept* kept = &local;
  if (holder == "early") {
    static Kept early;
    kept = &early;
  } else if (holder == "late") {
    kept = &lateKept;
  }
  try {
    for (const char use : uses) Use(use, *kept, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 2;
  }
  // The last line the program traces, and buffered output: the exit must
  // lose neither.
  TKavrelEnvironmentQM::TraceEnv(u"probe ends");
  std::printf("used");
  if (holder == "exit") std::exit(0);
  return 0;
}
