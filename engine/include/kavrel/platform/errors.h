// The platform's plain errors: failures with fixed texts that are not
// raised through the engine's raise routines (and so are not traced).
//
//   PlainError          an index out of bounds, a wrapper pool exhausted
//   ├ ConvertError      a value that cannot be converted (text to number,
//   │                   a variant of another kind)
//   └ StreamError       a buffer that cannot grow
//
// Messages are UTF-16; what() gives the same text in UTF-8.
#ifndef KAVREL_PLATFORM_ERRORS_H
#define KAVREL_PLATFORM_ERRORS_H

#include <exception>
#include <string>

namespace kavrel {

class PlainError : public std::exception {
 public:
  explicit PlainError(std::u16string message);
  ~PlainError() override;
  const std::u16string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::u16string message_;
  std::string what_;
};

class ConvertError : public PlainError {
 public:
  using PlainError::PlainError;
  ~ConvertError() override;
};

class StreamError : public PlainError {
 public:
  using PlainError::PlainError;
  ~StreamError() override;
};

namespace detail {

// Failures of the layers below the engine's core (registry, ini and key
// files, the type maps) that reach users as the engine's own errors. The
// core installs its raise routine (a traced EKavrelExceptionQM) when it is
// part of the program, before main runs; without it, RaiseEngineError throws
// PlainError with the same text. The layers below never name the core.
using TKavrelRaiseProcQM = void (*)(const std::u16string& message);
void SetEngineRaiser(TKavrelRaiseProcQM proc) noexcept;
[[noreturn]] void RaiseEngineError(const std::u16string& message);

}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_ERRORS_H
