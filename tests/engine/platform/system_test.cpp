/*
 * Tests two platform helpers: that the exit notice returns within a bound even when stderr is a
 * blocking pipe whose buffer is already full, and that the temp directory comes from TEMP, then
 * TMP, then falls back to /tmp.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kavrel/platform/system.h"
#include "test_env.h"

namespace kavrel {
namespace {

TEST(System, ExitNoticeNeverBlocksOnAFullStderr) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Fill the pipe completely, then make its writing end blocking again, as
  // a stderr nobody reads would be.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string chunk(4096, 'x');
  // On the non-blocking end the write fails once the buffer is full, which ends the loop with the
  // pipe holding all it can.
  while (::write(fds[1], chunk.data(), chunk.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  // The real stderr is kept so it can be restored before any assertion prints.
  const int savedStderr = ::dup(STDERR_FILENO);
  ::dup2(fds[1], STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  KavrelShowExitNotice(u"Title", std::u16string(100000, u'y'));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  ::close(fds[0]);
  ::close(fds[1]);
  // A five-second bound passes whether the notice is cut short or dropped, but not if it waits for
  // a reader.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(System, TempFolderRule) {
  test::ScopedEnv temp("TEMP", "/t1");
  test::ScopedEnv tmp("TMP", "/t2");
  EXPECT_EQ(KavrelTempDir(), u"/t1");
  temp.Set(std::nullopt);
  EXPECT_EQ(KavrelTempDir(), u"/t2");
  tmp.Set(std::nullopt);
  EXPECT_EQ(KavrelTempDir(), u"/tmp");
}

}  // namespace
}  // namespace kavrel
