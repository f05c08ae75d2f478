/*
 * Keeps one process-wide modal runner and a nesting depth: RunModal counts itself in for the whole
 * run, also under an installed runner, and ScopedModalRunner installs a runner and restores its
 * predecessor on destruction, so nested scopes unwind in reverse.
 */
#include "shell/modal.h"

#include <QDialog>

namespace kavrel::explorer {

namespace {
ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}

int& Depth() {
  static int depth = 0;
  return depth;
}

class DepthScope {
 public:
  DepthScope() { ++Depth(); }
  ~DepthScope() { --Depth(); }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};
}  // namespace

int RunModal(QDialog& dialog) {
  DepthScope running;
  if (Runner()) return Runner()(dialog);
  return dialog.exec();
}

bool ModalRunning() { return Depth() > 0; }

ScopedModalRunner::ScopedModalRunner(ModalRunner runner) : previous_(std::move(Runner())) {
  Runner() = std::move(runner);
}

ScopedModalRunner::~ScopedModalRunner() { Runner() = std::move(previous_); }

}  // namespace kavrel::explorer
