#include "kavrel/platform/system.h"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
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

namespace {

// Every trace message asks for its thread's id: one system call per thread,
// not per message. A forked child's thread has a new id, so the fork handler
// forgets the one its forking thread had cached.
thread_local std::uint32_t cachedThreadId = 0;

void ForgetThreadIdInChild() { cachedThreadId = 0; }

std::uint32_t QueryThreadId() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);
  (void)registered;
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

}  // namespace

std::uint32_t KavrelCurrentThreadId() {
  if (cachedThreadId == 0) cachedThreadId = QueryThreadId();
  return cachedThreadId;
}

TKavrelWallTimeQM KavrelWallTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec)};
}

TKavrelLocalTimeQM KavrelLocalTimeOf(const TKavrelWallTimeQM& time) {
  // localtime_r takes the C library's time-zone lock; a thread converting
  // many stamps of the same second (the tracer's) converts that second once.
  thread_local std::int64_t cachedSecond = -1;
  thread_local tm cachedLocal{};
  if (time.seconds != cachedSecond) {
    const time_t seconds = static_cast<time_t>(time.seconds);
    tm local{};
    ::localtime_r(&seconds, &local);
    cachedLocal = local;
    cachedSecond = time.seconds;
  }
  TKavrelLocalTimeQM out;
  out.year = cachedLocal.tm_year + 1900;
  out.month = cachedLocal.tm_mon + 1;
  out.day = cachedLocal.tm_mday;
  out.hour = cachedLocal.tm_hour;
  out.minute = cachedLocal.tm_min;
  out.second = cachedLocal.tm_sec;
  out.millisecond = static_cast<int>(time.nanoseconds / 1000000);
  return out;
}

TKavrelLocalTimeQM KavrelLocalTime() { return KavrelLocalTimeOf(KavrelWallTime()); }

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
