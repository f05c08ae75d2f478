// The wait bracket of the explorer's dialogs: the caller's BeginWait when
// the scope starts, its EndWait when the scope ends, whatever happened in
// between. Either callback may be empty. The callbacks are referred to, not
// copied: they must outlive the scope.
#ifndef KAVREL_EXPLORER_SHELL_WAIT_SCOPE_H
#define KAVREL_EXPLORER_SHELL_WAIT_SCOPE_H

#include <functional>

namespace kavrel::explorer {

class WaitScope {
 public:
  WaitScope(const std::function<void()>& ABegin, const std::function<void()>& AEnd) : FEnd(AEnd) {
    if (ABegin) ABegin();
  }
  ~WaitScope() {
    if (FEnd) FEnd();
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  const std::function<void()>& FEnd;
};

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_WAIT_SCOPE_H
