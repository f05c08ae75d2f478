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
// Kernel id of the calling thread (gettid).
std::uint32_t KavrelCurrentThreadId();

// Local date and time with milliseconds.
struct TKavrelLocalTimeQM {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
TKavrelLocalTimeQM KavrelLocalTime();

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
