// Shared helpers of the test suites.
#ifndef KAVREL_TESTS_TEST_ENV_H
#define KAVREL_TESTS_TEST_ENV_H

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kavrel/rfc_api.h"

// The stand-in's file name for the engine of this build, and the suffix of
// its entry-point names: librfc32u.so with "U", or, for the 8-bit-character
// engine, librfc32.so with the plain names. Literals, so that tables of
// cases can join them into their texts.
#if KAVREL_SAP_UC_SIZE == 1
#define KAVREL_TEST_STANDIN "librfc32.so"
#define KAVREL_TEST_ENTRY_SUFFIX ""
#else
#define KAVREL_TEST_STANDIN "librfc32u.so"
#define KAVREL_TEST_ENTRY_SUFFIX "U"
#endif

namespace kavrel::test {

// Folder of the default stand-in library of this build: librfc32u.so, and
// its 8-bit flavour librfc32.so for the 8-bit-character engine.
std::filesystem::path StandInDir();
// Folder of a stand-in build variant: "v46", "v60", "v64", "v72", "noitleng".
std::filesystem::path StandInVariantDir(const std::string& variant);
// Points the library search (LD_LIBRARY_PATH) at one folder only, until
// the end of the scope that calls it: the test (from a test body, SetUp or
// TearDown), the test suite (from SetUpTestSuite) or the test program. Then
// the value from before comes back, or none when there was none.
void UseLibraryPath(const std::filesystem::path& dir);
// A fresh, empty folder below the temporary folder, removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable (or removes it: nullopt) for as long as it
// lives, then puts back the value it had before, or removes it when it had
// none - also when an assertion ends the test early.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  // Another value (or none) until the end; the original still comes back.
  void Set(const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// The connection string of the stand-in's demo system with its logon.
std::u16string DemoConnectionString();

// Waits, yielding, until the condition holds: for a state another thread
// reaches without a signal to wait on. The result never depends on the
// machine's speed; the deadline (two minutes) only turns a hang into a
// failure.
bool Eventually(const std::function<bool()>& condition);

// Reads a whole file as bytes.
std::string ReadFile(const std::filesystem::path& file);

// The message of the exception of type E that `action` throws, or
// "<no error>"; an exception of another type passes through.
template <class E = std::exception>
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "<no error>";
}

// Runs body(0) ... body(count - 1) in as many child processes, started at
// the same moment (each waits until all are forked), and waits for them;
// the number of children whose body returned true. A child that throws
// counts as failed. For what several processes do to one file at once.
int RunInProcesses(int count, const std::function<bool(int)>& body);

// The permission bits of a file or folder (setuid, setgid and sticky too);
// 0 when it does not exist.
unsigned FileMode(const std::filesystem::path& file);

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_TEST_ENV_H
