// UserInputBlock: one application-wide event filter while any block lives.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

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

class InputFilter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(*event); }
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
