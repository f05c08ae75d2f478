#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kavrel/platform/system.h"

namespace kavrel {
namespace {

TEST(System, ExitNoticeNeverBlocksOnAFullStderr) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Fill the pipe completely, then make its writing end blocking again, as
  // a stderr nobody reads would be.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string chunk(4096, 'x');
  while (::write(fds[1], chunk.data(), chunk.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  const int savedStderr = ::dup(STDERR_FILENO);
  ::dup2(fds[1], STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  KavrelShowExitNotice(u"Title", std::u16string(100000, u'y'));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(System, TempFolderRule) {
  const char* names[] = {"TEMP", "TMP"};
  std::string saved[2];
  bool had[2];
  for (int i = 0; i < 2; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = had[i] ? v : "";
  }
  ::setenv("TEMP", "/t1", 1);
  ::setenv("TMP", "/t2", 1);
  EXPECT_EQ(KavrelTempDir(), u"/t1");
  ::unsetenv("TEMP");
  EXPECT_EQ(KavrelTempDir(), u"/t2");
  ::unsetenv("TMP");
  EXPECT_EQ(KavrelTempDir(), u"/tmp");
  for (int i = 0; i < 2; ++i)
    if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
}

}  // namespace
}  // namespace kavrel
