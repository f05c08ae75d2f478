// Small services of the operating system the engine needs: tick count,
// thread id, local time, program file name, the temporary folder and the
// exit-notice hook.
#ifndef KAVREL_PLATFORM_SYSTEM_H
#define KAVREL_PLATFORM_SYSTEM_H

#include <cstdint>
#include <string>

namespace kavrel {

// Milliseconds since boot (CLOCK_MONOTONIC).
std::uint64_t KavrelTickCount();
// Kernel id of the calling thread (gettid), asked once per thread (and
// again in the child of a fork).
std::uint32_t KavrelCurrentThreadId();

// Local date and time with milliseconds.
struct TKavrelLocalTimeQM {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
TKavrelLocalTimeQM KavrelLocalTime();

// A wall-clock instant (CLOCK_REALTIME): cheap to take, because it needs no
// time-zone work; KavrelLocalTimeOf turns it into local time later (the
// tracer's thread does, for the messages other threads stamped).
struct TKavrelWallTimeQM {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};
TKavrelWallTimeQM KavrelWallTime();
TKavrelLocalTimeQM KavrelLocalTimeOf(const TKavrelWallTimeQM& time);

// Full name of the running program (/proc/self/exe).
std::u16string KavrelProgramFileName();
// $TEMP, else $TMP, else "/tmp".
std::u16string KavrelTempDir();

// Shows a notice to the user at process end (the trace file list). The
// default writes title and text to stderr and never blocks; a GUI layer may
// install a dialog. Null restores the default.
using TKavrelExitNoticeProcQM = void (*)(const std::u16string& title, const std::u16string& text);
void KavrelSetExitNoticeProc(TKavrelExitNoticeProcQM proc);
void KavrelShowExitNotice(const std::u16string& title, const std::u16string& text);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_SYSTEM_H
