// A test double of the GUI services: it records what the code under test
// showed and asked, answers questions and file dialogs from a script, and
// counts the wait cursor's depth. Install it with ScopedGui.
#ifndef KAVREL_TESTS_SUPPORT_QT_SCRIPTED_GUI_H
#define KAVREL_TESTS_SUPPORT_QT_SCRIPTED_GUI_H

#include <QStringList>
#include <deque>
#include <stdexcept>

#include "kavrel/components/gui_services.h"

namespace kavrel::test {

class ScriptedGui : public gui::GuiServices {
 public:
  // Answers of the next questions, in order; a question without a scripted
  // answer fails the test through an exception.
  std::deque<gui::Answer> answers;
  // Results of the next file and folder dialogs, in order ("" = cancelled).
  std::deque<QString> file_names;

  QStringList errors;     // texts shown by the error display
  QStringList questions;  // titles and texts asked, as "title|text"
  QStringList dialogs;    // captions of the file dialogs opened
  QList<QUrl> opened_urls;
  QList<Qt::CursorShape> cursors;  // shapes pushed and not popped yet
  int cursor_depth = 0;   // pushes less pops
  int max_cursor_depth = 0;
  int pumps = 0;          // calls of ProcessEvents

  void PushWaitCursor(Qt::CursorShape shape = Qt::WaitCursor) override {
    cursors << shape;
    max_cursor_depth = std::max(max_cursor_depth, ++cursor_depth);
  }
  void PopWaitCursor() override {
    if (!cursors.isEmpty()) cursors.removeLast();
    --cursor_depth;
  }
  void ProcessEvents() override { ++pumps; }
  void ShowError(const QString& message) override { errors << message; }
  gui::Answer Ask(gui::Severity, const QString& title, const QString& text, gui::Buttons,
                  gui::Answer) override {
    questions << title + QLatin1Char('|') + text;
    if (answers.empty()) throw std::logic_error("unscripted question: " + text.toStdString());
    gui::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString OpenFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    return NextFile(caption);
  }
  QString SaveFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    return NextFile(caption);
  }
  QString ExistingDirectory(QWidget*, const QString& caption, const QString&) override {
    return NextFile(caption);
  }
  bool OpenUrl(const QUrl& url) override {
    opened_urls << url;
    return true;
  }

 private:
  QString NextFile(const QString& caption) {
    dialogs << caption;
    if (file_names.empty()) throw std::logic_error("unscripted file dialog: " + caption.toStdString());
    QString name = file_names.front();
    file_names.pop_front();
    return name;
  }
};

// Installs a ScriptedGui for as long as it lives.
class ScopedGui {
 public:
  ScopedGui() { gui::SetGui(&gui_); }
  ~ScopedGui() { gui::SetGui(nullptr); }
  ScopedGui(const ScopedGui&) = delete;
  ScopedGui& operator=(const ScopedGui&) = delete;
  ScriptedGui* operator->() { return &gui_; }
  ScriptedGui& operator*() { return gui_; }

 private:
  ScriptedGui gui_;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_QT_SCRIPTED_GUI_H
