#include "kavrel/platform/system.h"

#include <limits.h>
#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "kavrel/platform/text.h"

namespace kavrel {

std::uint64_t KavrelTickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint32_t KavrelCurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

TKavrelLocalTimeQM KavrelLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const time_t seconds = ts.tv_sec;
  ::localtime_r(&seconds, &local);
  TKavrelLocalTimeQM out;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

std::u16string KavrelProgramFileName() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return FromUtf8(buffer);
}

std::u16string KavrelTempDir() {
  for (const char* name : {"TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return FromUtf8(value);
  }
  return u"/tmp";
}

namespace {

// Writes what stderr takes within a short bound: a full pipe or a stalled
// terminal drops the rest rather than holding up the process's end. Chunks
// of PIPE_BUF fit whenever poll reports the pipe writable.
void WriteToStderr(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    pollfd pfd{STDERR_FILENO, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (pfd.revents & POLLOUT) == 0) return;
    const std::size_t chunk = std::min<std::size_t>(text.size() - done, PIPE_BUF);
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, chunk);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void DefaultExitNotice(const std::u16string& title, const std::u16string& text) {
  std::string out = ToUtf8(title) + "\n" + ToUtf8(text) + "\n";
  for (std::size_t pos = 0; (pos = out.find("\r\n", pos)) != std::string::npos;) out.erase(pos, 1);
  WriteToStderr(out);
}

std::atomic<TKavrelExitNoticeProcQM>& ExitNoticeProc() {
  static std::atomic<TKavrelExitNoticeProcQM> proc{nullptr};
  return proc;
}

}  // namespace

void KavrelSetExitNoticeProc(TKavrelExitNoticeProcQM proc) { ExitNoticeProc().store(proc); }

void KavrelShowExitNotice(const std::u16string& title, const std::u16string& text) {
  TKavrelExitNoticeProcQM proc = ExitNoticeProc().load();
  (proc != nullptr ? proc : &DefaultExitNotice)(title, text);
}

}  // namespace kavrel
