#include "test_env.h"

#include "rfcsim/control.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

namespace kavrel::test {

std::filesystem::path StandInDir() { return KAVREL_RFCSIM_DIR; }

std::filesystem::path StandInVariantDir(const std::string& variant) {
  return std::filesystem::path(KAVREL_RFCSIM_VARIANTS_DIR) / variant;
}

void UseLibraryPath(const std::filesystem::path& dir) {
  ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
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
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned FileMode(const std::filesystem::path& file) {
  struct stat st{};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace kavrel::test
