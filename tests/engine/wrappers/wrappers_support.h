// Fixtures of the wrapper tests: swapping an entry point for a fake, and
// reading back what the wrappers traced.
#ifndef KAVREL_TESTS_WRAPPERS_SUPPORT_H
#define KAVREL_TESTS_WRAPPERS_SUPPORT_H

#include <filesystem>
#include <string>
#include <vector>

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

// The message texts of a trace file: lines whose object id is "---".
std::vector<std::u16string> TraceMessages(const std::filesystem::path& file);

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_WRAPPERS_SUPPORT_H
