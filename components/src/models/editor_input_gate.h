// The one gate for the input of a window while a cell editor of a
// DataSetDelegate holds a text not handed to its field (new, or refused).
// Installed on the application for as long as the editor lives, it lets
// through what belongs to the editor (the editor's keys below, the mouse
// on the editor) and, for anything else aimed at the editor's window (a
// key that leaves the cell or asks for a command, a click, double click or
// wheel outside the editor, on a header, a tab, a list or a button, a
// context menu of any kind, the editor's own included, the window's close
// box), hands the text to its field first: taken, the input goes on as
// usual; refused, the input is dropped, the refusal shows again once for
// it, and the editor keeps its text and the focus.
//
// The editor's keys: characters typed (with or without Shift), Backspace,
// Delete, Left, Right, Home and End (with Shift to select, with Ctrl by
// word; Ctrl+Del is the grid's Delete Row and not the editor's), Ctrl+A,
// the clipboard's keys (Ctrl+C, Ctrl+X, Ctrl+V, Shift+Insert, Ctrl+Insert,
// Shift+Del), Undo and Redo (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y), the modifier
// keys alone, and the ways out the delegate checks itself: Return, Enter,
// Tab and Shift+Tab hand the text over (refused again, with its message),
// Escape gives it up.
#ifndef KAVREL_COMPONENTS_MODELS_EDITOR_INPUT_GATE_H
#define KAVREL_COMPONENTS_MODELS_EDITOR_INPUT_GATE_H

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace kavrel::data {

class DataSetDelegate;

class EditorInputGate : public QObject {
 public:
  // Parented to AEditor (it goes with it); watches the application.
  EditorInputGate(QWidget* AEditor, DataSetDelegate* ADelegate);
  ~EditorInputGate() override;

  // Whether a key belongs to the cell editor (see above).
  static bool IsEditorKey(const QKeyEvent& AKey);

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  // The decision for input aimed at the editor's window and not at the
  // editor: true to drop it. ARemind: the refusal shows again (else only a
  // text not tried yet is tried, and shown when refused).
  bool Held(bool ARemind);
  // Whether AWatched is part of the editor's window.
  bool InWindow(QObject* AWatched) const;
  // Whether the widget a mouse event on AWatched reaches is the editor.
  bool OnEditor(QObject* AWatched, QEvent* AEvent) const;

  QWidget* FEditor;
  QPointer<DataSetDelegate> FDelegate;
  // A press was dropped: so is the rest of its click (moves, release, the
  // context menu it asks for).
  bool FPressHeld = false;
  // The key whose shortcut check was dropped (its refusal shown): its
  // press, which follows, is dropped quietly.
  int FKeyHeld = 0;
};

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_MODELS_EDITOR_INPUT_GATE_H
