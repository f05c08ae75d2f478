#include "test_env.h"

#include "rfcsim/control.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace kavrel::test {

std::filesystem::path StandInDir() { return KAVREL_RFCSIM_DIR; }

std::filesystem::path StandInVariantDir(const std::string& variant) {
  return std::filesystem::path(KAVREL_RFCSIM_VARIANTS_DIR) / variant;
}

namespace {

// Puts LD_LIBRARY_PATH back when the scope that changed it ends: the test,
// the test suite (a change from SetUpTestSuite) or the test program. Each
// scope keeps the value it found before its first change.
class LibraryPathRestorer : public ::testing::EmptyTestEventListener {
 public:
  enum Scope { kTest, kSuite, kProgram, kScopes };

  void Remember(Scope scope) {
    // Only a scope's first change is saved, so two changes in one test still end with the value
    // from before the test, not the first folder. Saving Current() makes ScopedEnv set the
    // variable to what it already holds, changing nothing yet.
    if (saved_[scope] != nullptr) return;
    saved_[scope] = std::make_unique<ScopedEnv>("LD_LIBRARY_PATH", Current());
  }

  void OnTestEnd(const ::testing::TestInfo&) override { saved_[kTest].reset(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { saved_[kSuite].reset(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { saved_[kProgram].reset(); }

 private:
  static std::optional<std::string> Current() {
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::unique_ptr<ScopedEnv> saved_[kScopes];
};

LibraryPathRestorer& Restorer() {
  // Owned by GoogleTest's listener list from here on; added between two
  // events (a test body or a suite's set-up runs), never during one.
  static LibraryPathRestorer* restorer = [] {
    auto* created = new LibraryPathRestorer;
    ::testing::UnitTest::GetInstance()->listeners().Append(created);
    return created;
  }();
  return *restorer;
}

}  // namespace

void UseLibraryPath(const std::filesystem::path& dir) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  // A test body, SetUp or TearDown has test info; SetUpTestSuite has only a suite; anything else
  // counts as the program.
  Restorer().Remember(unit.current_test_info() != nullptr    ? LibraryPathRestorer::kTest
                      : unit.current_test_suite() != nullptr ? LibraryPathRestorer::kSuite
                                                             : LibraryPathRestorer::kProgram);
  ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // The old value is read before Set overwrites it, so the destructor can restore it.
  const char* old = std::getenv(name_.c_str());
  had_old_ = old != nullptr;
  if (had_old_) old_ = old;
  Set(value);
}

void ScopedEnv::Set(const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_old_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // The deadline is checked only after a failed poll, so a condition met late still returns true.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::u16string DemoConnectionString() {
  return std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") + RFCSIM_DEMO_CLIENT +
         u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" + RFCSIM_DEMO_PASSWORD;
}

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("kavrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunInProcesses(int count, const std::function<bool(int)>& body) {
  int start[2];
  if (::pipe(start) != 0) return 0;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char c;
      // Each child blocks here until the parent closes the write end after forking all of them;
      // read then returns end-of-file, retried only on EINTR.
      while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
      }
      bool ok = false;
      try {
        ok = body(i);
      } catch (...) {
        ok = false;
      }
      ::_exit(ok ? 0 : 1);
    }
    // A failed fork adds no child, so it counts as not succeeded.
    if (pid > 0) children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // every child reads the end of the pipe at once
  int succeeded = 0;
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as failed.
    succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return succeeded;
}

unsigned FileMode(const std::filesystem::path& file) {
  struct stat st{};
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type; a failed
  // stat gives 0.
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace kavrel::test
