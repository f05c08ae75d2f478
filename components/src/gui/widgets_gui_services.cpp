/*
 * Implements the GUI services with Qt Widgets: wait cursors, event pumping, error and question
 * boxes, file dialogs and URL opening. Cursor calls go through RunOnGuiThread. ShowError and
 * ProcessEvents act only on the GUI thread. FitWindowTitle widens a window so that its title, with
 * the application name added, fits the title bar. The file-local converters map the component
 * enums onto QMessageBox buttons and icons.
 */
#include "widgets_gui_services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <algorithm>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace kavrel::gui {

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void RunOnGuiThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  // The work runs later, when the application's event loop handles the queued call; the caller
  // does not wait and gets no result back.
  QMetaObject::invokeMethod(app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

namespace {

// The override cursor needs a QGuiApplication; a console program that uses
// the components has none and shows no cursor.
bool HasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

QMessageBox::StandardButtons ToButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  // Reached only for a value outside the enum's named cases.
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToButton(Answer answer) {
  switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon ToIcon(Severity severity) {
  switch (severity) {
    case Severity::Information: return QMessageBox::Information;
    case Severity::Warning: return QMessageBox::Warning;
    case Severity::Error: return QMessageBox::Critical;
    case Severity::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void FitWindowTitle(QWidget* window) {
  QString title = window->windowTitle();
  const QString application = QGuiApplication::applicationDisplayName();
  // Appends an em dash and the application name unless the title already ends with it, so calling
  // this again does not repeat the name.
  if (!application.isEmpty() && !title.endsWith(application)) title += QStringLiteral(" \u2014 ") + application;
  QFont font = window->font();
  font.setBold(true);  // as most title bars write it
  // The window's icon, its buttons (minimise, maximise, close) and margins.
  constexpr int kTitleBarRest = 140;
  // Example: a title 300 pixels wide gives 440, cut down to the screen's available width when that
  // is smaller.
  int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRest;
  if (const QScreen* screen = window->screen()) width = std::min(width, screen->availableGeometry().width());
  // Both limits are only raised, never lowered, so a window already wider keeps its size.
  if (window->maximumWidth() < width) window->setMaximumWidth(width);
  if (window->minimumWidth() < width) window->setMinimumWidth(width);
}

void WidgetsGuiServices::PushWaitCursor(Qt::CursorShape shape) {
  RunOnGuiThread([shape] {
    // Override cursors stack: each push needs its own PopWaitCursor.
    if (HasGuiApplication()) QGuiApplication::setOverrideCursor(shape);
  });
}

void WidgetsGuiServices::PopWaitCursor() {
  RunOnGuiThread([] {
    // The check keeps a pop without a matching push from restoring an empty cursor stack.
    if (HasGuiApplication() && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  });
}

void WidgetsGuiServices::ProcessEvents() {
  // User input stays queued, so clicks and keys are not handled while the caller waits; off the
  // GUI thread this does nothing.
  if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetsGuiServices::ShowError(const QString& message) {
  // Off the GUI thread, or without a QApplication, the message goes to Qt's warning log instead of
  // a box.
  if (!OnGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qWarning("%s", qUtf8Printable(message));
    return;
  }
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

Answer WidgetsGuiServices::Ask(Severity severity, const QString& title, const QString& text, Buttons buttons,
                               Answer default_answer) {
  QMessageBox box(ToIcon(severity), title, text, ToButtons(buttons), QApplication::activeWindow());
  box.setDefaultButton(ToButton(default_answer));
  switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: break;
  }
  // Closed by Escape or the title bar: the choice that gives up.
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (buttons == Buttons::YesNo) return Answer::No;
  return Answer::Cancel;
}

QString WidgetsGuiServices::OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter) {
  // Returns an empty string when the user cancels the dialog.
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString WidgetsGuiServices::SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString WidgetsGuiServices::ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool WidgetsGuiServices::OpenUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // Schemes other than http and https are refused with false and never passed to the desktop.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace kavrel::gui
