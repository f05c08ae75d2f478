#include "models/editor_input_gate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "kavrel/components/dataset_model.h"
#include "kavrel/components/gui_services.h"

namespace kavrel::data {

namespace {

// The ways out of the editor that the delegate checks itself.
bool IsWayOut(int AKey) {
  return AKey == Qt::Key_Return || AKey == Qt::Key_Enter || AKey == Qt::Key_Tab || AKey == Qt::Key_Backtab ||
         AKey == Qt::Key_Escape;
}

// Where a mouse event on a window lands, in the window's coordinates.
QPoint WindowPosition(const QEvent& AEvent) {
  switch (AEvent.type()) {
    case QEvent::Wheel:
      return static_cast<const QWheelEvent&>(AEvent).position().toPoint();
    case QEvent::ContextMenu:
      return static_cast<const QContextMenuEvent&>(AEvent).pos();
    default:
      return static_cast<const QMouseEvent&>(AEvent).position().toPoint();
  }
}

}  // namespace

EditorInputGate::EditorInputGate(QWidget* AEditor, DataSetDelegate* ADelegate)
    : FEditor(AEditor), FDelegate(ADelegate) {
  qApp->installEventFilter(this);
}

EditorInputGate::~EditorInputGate() { qApp->removeEventFilter(this); }

bool EditorInputGate::IsEditorKey(const QKeyEvent& AKey) {
  const int key = AKey.key();
  const Qt::KeyboardModifiers mods = AKey.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return true;  // a modifier pressed alone
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Escape:
      return mods == Qt::NoModifier;
    case Qt::Key_Backtab:
      return (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier;
    case Qt::Key_Delete:
      return mods == Qt::NoModifier || mods == Qt::ShiftModifier;  // Ctrl+Del deletes a row
    default:
      break;
  }
  // A character typed.
  const QString text = AKey.text();
  if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier && !text.isEmpty() && text.front().isPrint()) return true;
  for (const QKeySequence::StandardKey standard :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
        QKeySequence::Redo}) {
    if (AKey.matches(standard)) return true;
  }
  return false;
}

bool EditorInputGate::InWindow(QObject* AWatched) const {
  QWidget* top = FEditor->window();
  if (AWatched->isWidgetType()) return static_cast<QWidget*>(AWatched)->window() == top;
  return AWatched->isWindowType() && AWatched == top->windowHandle();
}

bool EditorInputGate::OnEditor(QObject* AWatched, QEvent* AEvent) const {
  QWidget* target = nullptr;
  if (AWatched->isWidgetType()) {
    target = static_cast<QWidget*>(AWatched);
  } else {
    // The window itself: the widget under the pointer.
    QWidget* top = FEditor->window();
    target = top->childAt(WindowPosition(*AEvent));
  }
  return target != nullptr && (target == FEditor || FEditor->isAncestorOf(target));
}

bool EditorInputGate::Held(bool ARemind) {
  if (!FDelegate->Pending(FEditor)) return false;
  bool taken = true;
  // The refusal's message runs an event loop of its own, which may end
  // the editor and this gate with it: nothing of it is touched after.
  gui::Guarded([&] { taken = FDelegate->Accepts(FEditor, ARemind); });
  return !taken;
}

bool EditorInputGate::eventFilter(QObject* AWatched, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
      break;
    default:
      return false;
  }
  // While a refusal is being shown its message takes the input.
  if (!FDelegate || FDelegate->refusing_ || !FEditor->isVisible() || !InWindow(AWatched)) return false;
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(AEvent);
      const bool focused = QApplication::focusWidget() == FEditor;
      // The editor's own keys, sent to the editor, to its window (which
      // hands them to the editor) or passed on by the editor to the view.
      // The ways out never reach the view from the editor: sent to a window
      // of its own (Escape on the dialog) such a key is no editor's.
      const bool toEditor = AWatched == FEditor || (AWatched->isWindowType() && focused) ||
                            (focused && AWatched->isWidgetType() &&
                             (type != QEvent::KeyPress || !IsWayOut(key->key())) &&
                             static_cast<QWidget*>(AWatched)->isAncestorOf(FEditor));
      if (toEditor && IsEditorKey(*key)) return false;
      const int combined = key->keyCombination().toCombined();
      bool quiet = type == QEvent::KeyRelease;
      if (type == QEvent::KeyPress && FKeyHeld == combined) {
        // Its shortcut check was dropped a moment ago, with the refusal.
        FKeyHeld = 0;
        quiet = true;
      }
      const QPointer<EditorInputGate> alive(this);
      if (!Held(!quiet)) return false;
      if (alive && type == QEvent::ShortcutOverride) FKeyHeld = combined;
      AEvent->accept();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
      if (OnEditor(AWatched, AEvent)) return false;
      const QPointer<EditorInputGate> alive(this);
      // A double click follows a press that showed the refusal. A press
      // given to a widget (not through its window) has moved the focus
      // already, and the editor's losing it showed the refusal.
      const bool remind = type != QEvent::MouseButtonDblClick &&
                          (AWatched->isWindowType() || QApplication::focusWidget() == FEditor);
      if (!Held(remind)) return false;
      if (alive && type != QEvent::Wheel) FPressHeld = true;
      AEvent->accept();
      return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      if (!FPressHeld) return false;
      if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvent)->buttons() == Qt::NoButton) {
        FPressHeld = false;
      }
      AEvent->accept();
      return true;
    case QEvent::ContextMenu: {
      // Any context menu, the editor's own too (its Undo would give the
      // text up). The press of a click, or the key (Menu), shows the
      // refusal; a menu by the mouse on the editor shows it here.
      const auto* menu = static_cast<QContextMenuEvent*>(AEvent);
      const bool remind = menu->reason() == QContextMenuEvent::Mouse && !FPressHeld;
      if (!Held(remind)) return false;
      AEvent->accept();
      return true;
    }
    case QEvent::Close:
      // The close box (a program's own close() goes on).
      if (!AEvent->spontaneous() || !Held(true)) return false;
      AEvent->ignore();
      return true;
    default:
      return false;
  }
}

}  // namespace kavrel::data
