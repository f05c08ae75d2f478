// The Qt Widgets implementation of the GUI services.
#ifndef KAVREL_COMPONENTS_SRC_GUI_WIDGETS_GUI_SERVICES_H
#define KAVREL_COMPONENTS_SRC_GUI_WIDGETS_GUI_SERVICES_H

#include <functional>

#include "kavrel/components/gui_services.h"

namespace kavrel::gui {

class WidgetsGuiServices final : public GuiServices {
 public:
  void PushWaitCursor(Qt::CursorShape shape = Qt::WaitCursor) override;
  void PopWaitCursor() override;
  void ProcessEvents() override;
  void ShowError(const QString& message) override;
  Answer Ask(Severity severity, const QString& title, const QString& text, Buttons buttons,
             Answer default_answer) override;
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override;
  QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
  bool OpenUrl(const QUrl& url) override;
};

// True on the thread that runs the QApplication (false without one).
bool OnGuiThread();
// Runs work on the GUI thread: at once when called there, else queued to it
// and never waited for. Without an application object the work is dropped.
void RunOnGuiThread(std::function<void()> work);

}  // namespace kavrel::gui

#endif  // KAVREL_COMPONENTS_SRC_GUI_WIDGETS_GUI_SERVICES_H
