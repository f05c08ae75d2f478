// GUI services of the Qt layers: wait cursor, event pumping, the one error
// display, questions, file dialogs and opening links, behind one small
// interface. Components, the explorer and the designer plugin reach the GUI
// only through Gui(); tests install a scripted double with SetGui().
//
// Threading: the wait cursor may be pushed and popped from any thread; a
// call from a thread other than the GUI thread is queued to the GUI thread
// and never waited for. Every other service belongs to the GUI thread.
#ifndef KAVREL_COMPONENTS_GUI_SERVICES_H
#define KAVREL_COMPONENTS_GUI_SERVICES_H

#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace kavrel::gui {

// Ends an operation without a message: the error display ignores it (the
// framework's silent abort, raised for example when the user cancels a
// login).
class ESilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

enum class Severity { Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class GuiServices {
 public:
  virtual ~GuiServices() = default;

  // Nested wait cursor: each push is undone by one pop, so two busy
  // connections restore the cursor correctly. Any thread.
  virtual void PushWaitCursor(Qt::CursorShape shape = Qt::WaitCursor) = 0;
  virtual void PopWaitCursor() = 0;

  // Lets the window repaint during long work: runs pending events except
  // user input, so no click can act on the running operation. Does nothing
  // on a thread other than the GUI thread.
  virtual void ProcessEvents() = 0;

  // The one error display.
  virtual void ShowError(const QString& message) = 0;
  // A message box; returns the button chosen (the default when the box is
  // closed without a choice that the buttons offer).
  virtual Answer Ask(Severity severity, const QString& title, const QString& text, Buttons buttons,
                     Answer default_answer) = 0;

  // File dialogs; an empty result means the user cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;

  // Opens a link in the desktop's browser: http and https only; false for
  // any other scheme or when the desktop refuses.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The process-wide services: the Qt Widgets implementation unless a test
// installed its own. SetGui(nullptr) restores the Qt Widgets implementation.
// The installed object is not owned.
GuiServices& Gui();
void SetGui(GuiServices* services);

// The text that the error display shows for an exception (the engine's
// message, or what()); empty for ESilentAbort.
QString ExceptionMessage(std::exception_ptr error);
// A program's own wording of failures for people (the explorer's execution
// dialog words the values a field does not take): ExceptionMessage asks it
// first, and an empty answer leaves the usual text. Returns the wording
// installed before, for the caller to put back. GUI thread only.
using ExceptionWording = std::function<QString(std::exception_ptr)>;
ExceptionWording SetExceptionWording(ExceptionWording wording);
// Shows an exception through the error display; ESilentAbort shows nothing.
void ShowException(std::exception_ptr error) noexcept;
// As ShowException, but a message this function showed before is not shown
// again in this process: a failure that every new component in a form
// designer meets (no RFC library on the machine) is reported once.
void ShowExceptionOnce(std::exception_ptr error) noexcept;

// Runs an action and shows any exception it throws through the error
// display, so that no exception crosses Qt's event loop. Returns true when
// the action returned normally.
template <typename F>
bool Guarded(F&& action) noexcept {
  try {
    std::forward<F>(action)();
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

// A slot for connect() that runs through Guarded():
//   connect(button, &QPushButton::clicked, this, GuardedSlot([this] { Save(); }));
template <typename F>
auto GuardedSlot(F action) {
  return [action = std::move(action)](auto&&...) mutable noexcept { Guarded(action); };
}

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() { Gui().PushWaitCursor(); }
  ~WaitCursor() { Gui().PopWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Makes a window at least as wide as its title bar needs for the whole
// title, as the platform writes it (the title, then " — " and the
// application's display name), with the title bar's icon and buttons; never
// wider than its screen. A window narrower than that has its title cut by
// the window manager ("SAP R/3 L… Explorer"). Call once the title is set.
void FitWindowTitle(QWidget* window);

// Drops the user's input for as long as it lives, for a call the user
// waits for while the windows repaint (ProcessEvents): keys, clicks, the
// wheel, touch and the close box given meanwhile never act, neither during
// the call nor after it. What is still queued when the scope ends is taken
// from the queues and dropped. A modal dialog that opens inside the scope
// (a login the call needs) takes its own input. GUI thread only; scopes
// may nest.
class UserInputBlock {
 public:
  UserInputBlock();
  ~UserInputBlock();
  UserInputBlock(const UserInputBlock&) = delete;
  UserInputBlock& operator=(const UserInputBlock&) = delete;
};

}  // namespace kavrel::gui

#endif  // KAVREL_COMPONENTS_GUI_SERVICES_H
