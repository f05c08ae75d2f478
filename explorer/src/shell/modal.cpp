#include "shell/modal.h"

#include <QDialog>

namespace kavrel::explorer {

namespace {
ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}
}  // namespace

int RunModal(QDialog& dialog) {
  if (Runner()) return Runner()(dialog);
  return dialog.exec();
}

ScopedModalRunner::ScopedModalRunner(ModalRunner runner) : previous_(std::move(Runner())) {
  Runner() = std::move(runner);
}

ScopedModalRunner::~ScopedModalRunner() { Runner() = std::move(previous_); }

}  // namespace kavrel::explorer
