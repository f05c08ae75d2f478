// The objects that live until the process ends (tracer, environment, server
// application, structure cache, registry, alias storage) end in a safe order,
// whichever was used first and wherever the program keeps its own objects,
// and every thread of the engine's (a registered server connection's
// worker, the tracer's) ends before what it uses: each case starts a
// program that uses them in its order and returns from main (or calls
// std::exit), linked with the static engine and with the shared runtime,
// and checks that it ends with exit code 0, its buffered output written,
// nothing reported by a sanitizer and, when it traced, a trace file that
// was written to its end and holds no text read from freed memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "test_env.h"
#include "trace_file_support.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

struct ExitCase {
  const char* uses;    // the program's uses in order (see exit_probe.cpp): T tracing, E environment,
                       // S server application, G registered server connection, H threads tracing,
                       // C structure cache, R registry, A alias storage
  const char* holder;  // where the program keeps its objects: main, exit (std::exit), early or late
};

// The program: linked with the static engine, or with the shared runtime.
struct Linked {
  const char* name;
  const char* program;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.uses << "_" << c.holder; }
void PrintTo(const Linked& l, std::ostream* os) { *os << l.name; }

struct Ended {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs the program with the given arguments, stdout and stderr into files
// of folder, with the stand-in on the library path and the registry in
// folder; at most 60 seconds.
Ended RunProgram(const std::vector<std::string>& args, const fs::path& folder) {
  test::UseLibraryPath(test::StandInDir());
  test::ScopedEnv registry("KAVREL_REGISTRY_DIR", folder.string());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = (folder / "stdout").string();
  const std::string err = (folder / "stderr").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::alarm(60);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Ended ended;
  if (pid < 0 || ::waitpid(pid, &ended.status, 0) != pid) {
    ended.status = -1;
    return ended;
  }
  ended.out = test::ReadFile(out);
  ended.err = test::ReadFile(err);
  return ended;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ExitOrder : public ::testing::TestWithParam<std::tuple<ExitCase, Linked>> {};

TEST_P(ExitOrder, EveryObjectThatLivesUntilExitEndsCleanly) {
  const auto& [c, linked] = GetParam();
  test::TempDir dir;
  const Ended ended = RunProgram({linked.program, c.uses, c.holder, dir.path().string()}, dir.path());
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
      << StatusText(ended.status) << "\n" << ended.err;
  EXPECT_EQ(ended.out, "used") << "buffered output lost";
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer"})
    EXPECT_EQ(ended.err.find(report), std::string::npos) << ended.err;
  if (std::string(c.uses).find('T') != std::string::npos) {
    const std::string trace = test::ReadTraceText(dir / "probe.trc");
    EXPECT_NE(trace.find("probe ends"), std::string::npos) << "the program's last line was lost";
    // Objects that are never freed keep their tracer to the end; the others
    // end it, and it writes its last line.
    if (std::string(c.holder) != "exit") {
      EXPECT_NE(trace.find("terminated"), std::string::npos) << "the trace file was not written to its end";
    }
    // The worker thread's class name is whole on each of its lines: it was
    // not read from freed memory.
    EXPECT_EQ(Count(trace, "SrvConnectionThreadQM"), Count(trace, " TKavrelSrvConnectionThreadQM "));
    if (std::string(c.uses).find('G') != std::string::npos) {
      EXPECT_NE(trace.find("TKavrelSrvConnectionThreadQM"), std::string::npos) << "the worker thread traced nothing";
    }
  }
}

// Each use comes first in some case and last in another; each holder takes
// the server application, which stops its connections at exit, with tracing
// on and off; a registered connection whose worker still waits for calls,
// and threads still tracing, end with each holder.
const ExitCase kExitCases[] = {
    {"TS", "main"},      {"TS", "early"},     {"TS", "late"},      {"S", "late"},       {"TECSRA", "late"},
    {"ECSRAT", "early"}, {"CARSET", "main"},  {"RACES", "early"},  {"SCATRE", "late"},  {"ACRE", "late"},
    {"TG", "late"},      {"TG", "early"},     {"TG", "main"},      {"TG", "exit"},      {"GT", "late"},
    {"G", "late"},       {"G", "exit"},       {"TGH", "exit"},     {"TGH", "late"},     {"THC", "exit"},
    {"TECSRA", "exit"},  {"TGCSH", "early"},
};

const Linked kLinked[] = {
    {"Static", KAVREL_TEST_EXIT_PROBE},
#ifdef KAVREL_TEST_EXIT_PROBE_RT
    {"Shared", KAVREL_TEST_EXIT_PROBE_RT},
#endif
};

INSTANTIATE_TEST_SUITE_P(Uses, ExitOrder, ::testing::Combine(::testing::ValuesIn(kExitCases), ::testing::ValuesIn(kLinked)),
                         [](const auto& info) {
                           const ExitCase& c = std::get<0>(info.param);
                           return std::string(c.uses) + "_" + c.holder + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kavrel
