/*
 * Sends GUI requests to the installed GuiServices, or to a function-local WidgetsGuiServices when
 * none is installed. It turns a captured exception into display text, first through an optional
 * wording hook and then by exception type. It shows that text through the chosen services. Silent
 * aborts give empty text, so nothing is shown. ShowExceptionOnce remembers each message it has
 * shown for the whole process, so a repeat of the same text is dropped.
 */
#include "kavrel/components/gui_services.h"

#include <QSet>
#include <atomic>
#include <mutex>

#include "kavrel/core/exceptions.h"
#include "widgets_gui_services.h"

namespace kavrel::gui {

namespace {

std::atomic<GuiServices*> g_installed{nullptr};
ExceptionWording g_wording;

GuiServices& WidgetsServices() {
  static WidgetsGuiServices services;
  return services;
}

}  // namespace

void Abort() { throw ESilentAbort(); }

GuiServices& Gui() {
  // The acquire load pairs with the release store in SetGui, so a services object built before it
  // was installed is seen whole by any thread.
  GuiServices* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : WidgetsServices();
}

void SetGui(GuiServices* services) { g_installed.store(services, std::memory_order_release); }

ExceptionWording SetExceptionWording(ExceptionWording wording) {
  // Swapping hands back the previous hook, so the caller can restore it later.
  std::swap(g_wording, wording);
  return wording;
}

QString ExceptionMessage(std::exception_ptr error) {
  if (g_wording) {
    QString worded = g_wording(error);
    // An empty wording is not final: the type-based texts below still apply.
    if (!worded.isEmpty()) return worded;
  }
  try {
    std::rethrow_exception(error);
  } catch (const ESilentAbort&) {
    return {};
  } catch (const EKavrelAbortQM&) {
    // The engine's silent abort (a refused login).
    return {};
  } catch (const EKavrelCustomExceptionQM& e) {
    // The module's own text beside the exception's name.
    return QString::fromStdU16String(e.Description());
  } catch (const EKavrelExceptionQM& e) {
    return QString::fromStdU16String(e.Message());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error.");
  }
}

void ShowException(std::exception_ptr error) noexcept {
  try {
    const QString message = ExceptionMessage(error);
    if (!message.isEmpty()) Gui().ShowError(message);
  } catch (...) {
    // The error display itself failed; there is nowhere left to report it.
  }
}

void ShowExceptionOnce(std::exception_ptr error) noexcept {
  try {
    static std::mutex lock;
    static QSet<QString> shown;
    const QString message = ExceptionMessage(error);
    {
      std::lock_guard<std::mutex> guard(lock);
      if (message.isEmpty() || shown.contains(message)) return;
      shown.insert(message);
    }
    Gui().ShowError(message);
  } catch (...) {
  }
}

}  // namespace kavrel::gui
