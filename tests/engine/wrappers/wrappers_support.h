// Fixtures of the wrapper tests: swapping an entry point for a fake, text in
// the library's characters of the build, and reading back what the wrappers
// traced.
#ifndef KAVREL_TESTS_WRAPPERS_SUPPORT_H
#define KAVREL_TESTS_WRAPPERS_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/platform/api_text.h"
#include "test_env.h"

namespace kavrel::test {

// Sets a variable (an entry point, a loader global) for one scope.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& var, T value) : var_(var), old_(var) { var_ = value; }
  ~ScopedValue() { var_ = old_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& var_;
  T old_;
};

// Text in the library's characters of this build: UTF-16, or code page
// 1252 in the 8-bit-character build.
KavrelApiString Lib(std::u16string_view text);
// The same, kept for the rest of the program: for records and fakes whose
// pointers outlive the statement that made them.
SAP_UC* LibraryText(std::u16string_view text);
// Copies text and its terminating zero into a library character array
// (the key and message of an error record).
template <std::size_t N>
void PutLibraryText(SAP_UC (&dst)[N], std::u16string_view text) {
  const KavrelApiString lib = Lib(text);
  if (lib.size() >= N) throw std::length_error("text longer than the library's array");
  std::copy(lib.begin(), lib.end(), dst);
  dst[lib.size()] = 0;
}
// The bytes of n library characters.
constexpr std::uint32_t CharBytes(std::uint32_t n) { return n * KAVREL_SAP_UC_SIZE; }
// Raw bytes as the trace shows them, one 8-bit character each, so that the
// trace file keeps every byte: their own codes in the 16-bit build's UTF-16
// file, the characters of code page 1252 in the 8-bit build's 1252 file.
std::u16string ByteChars(std::string_view bytes);

// Holds one environment use with tracing into a fresh file; Lines() ends
// the use (the tracer writes everything out) and returns the message texts
// of the environment's trace lines, without time, thread and columns.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::u16string> Lines();

 private:
  TempDir dir_;
  std::filesystem::path file_;
  bool holding_ = false;
};

// The message texts of a trace file: lines whose object id is "---". The
// file is UTF-16 after a byte order mark, or, in the 8-bit-character build,
// code page 1252 without one; a file of the other form fails the test.
std::vector<std::u16string> TraceMessages(const std::filesystem::path& file);

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_WRAPPERS_SUPPORT_H
