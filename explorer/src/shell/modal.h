// Runs the explorer's own modal dialogs. Tests replace the runner so that
// they can fill a dialog and close it with a chosen result without a user.
#ifndef KAVREL_EXPLORER_SHELL_MODAL_H
#define KAVREL_EXPLORER_SHELL_MODAL_H

#include <functional>

class QDialog;

namespace kavrel::explorer {

// Takes the dialog about to be shown; returns its result (QDialog::Accepted
// or QDialog::Rejected).
using ModalRunner = std::function<int(QDialog&)>;

// QDialog::exec() unless a runner is installed.
int RunModal(QDialog& dialog);

// True while a dialog runs through RunModal (also under a test's runner):
// code below it on the stack may still use what it was opened for.
bool ModalRunning();

// Installs a runner for as long as it lives.
class ScopedModalRunner {
 public:
  explicit ScopedModalRunner(ModalRunner runner);
  ~ScopedModalRunner();
  ScopedModalRunner(const ScopedModalRunner&) = delete;
  ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

 private:
  ModalRunner previous_;
};

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_MODAL_H
