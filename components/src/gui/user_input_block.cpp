// UserInputBlock: one application-wide event filter while any block lives.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "kavrel/components/gui_services.h"

namespace kavrel::gui {

namespace {

bool IsUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    case QEvent::Close:
      // The close box; a close the program asks for itself still works.
      return event.spontaneous();
    default:
      return false;
  }
}

QWidget* ActiveModal() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeModalWidget() : nullptr;
}

// Whether w is in the window `top` or in a window opened from it (a popup).
bool WithinWindow(QWidget* w, const QWidget* top) {
  for (QWidget* window = w->window(); window != nullptr;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
    if (window == top) return true;
  }
  return false;
}

class InputFilter : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(*event)) return false;
    QWidget* modal = ActiveModal();
    if (modal == nullptr || modal == modal_) return true;
    // A modal dialog opened while the block lives (a login the call needs)
    // takes its own input; a window reaches its widgets through here again.
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget != nullptr && !WithinWindow(widget, modal);
  }

 private:
  QPointer<QWidget> modal_ = ActiveModal();
};

int g_depth = 0;
InputFilter* g_filter = nullptr;

}  // namespace

UserInputBlock::UserInputBlock() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || g_depth++ > 0) return;
  g_filter = new InputFilter;
  app->installEventFilter(g_filter);
}

UserInputBlock::~UserInputBlock() {
  if (g_depth == 0 || --g_depth > 0 || g_filter == nullptr) return;
  // Input that arrived while the block lived and is still queued reaches
  // the filter now and goes nowhere.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  delete g_filter;
  g_filter = nullptr;
}

}  // namespace kavrel::gui
