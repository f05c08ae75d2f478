/*
 * Builds the refusal text for a call made on a thread other than the component's own.
 * CheckOwnThread throws that text as EKavrelExceptionQM, with the component's name in front when a
 * name is set.
 */
#include "base/own_thread.h"

#include <QCoreApplication>
#include <QThread>

#include "kavrel/core/exceptions.h"

namespace kavrel::detail {

namespace {

QString OwnThreadName(const QThread* AThread) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && AThread == app->thread()) return QStringLiteral("the GUI thread");
  const QString address = QStringLiteral("QThread 0x%1").arg(reinterpret_cast<quintptr>(AThread), 0, 16);
  // A null or unnamed thread is shown only by its address; a set name is cut to 40 characters.
  if (AThread == nullptr || AThread->objectName().isEmpty()) return QStringLiteral("an unnamed thread (%1)").arg(address);
  return QStringLiteral("thread '%1' (%2)").arg(AThread->objectName().left(40), address);
}

}  // namespace

QString OtherThreadRefusal(const QObject& AComponent, const char* ACall) {
  const QThread* current = QThread::currentThread();
  // An empty text means the caller is on the component's own thread, and CheckOwnThread tests for
  // exactly that.
  if (current == AComponent.thread()) return {};
  return QStringLiteral("%1 cannot be called from %2: the component belongs to %3, which made it.")
      .arg(QLatin1String(ACall), OwnThreadName(current), OwnThreadName(AComponent.thread()));
}

void CheckOwnThread(const QObject& AComponent, const char* ACall) {
  QString refusal = OtherThreadRefusal(AComponent, ACall);
  if (refusal.isEmpty()) return;
  if (!AComponent.objectName().isEmpty()) refusal = AComponent.objectName() + QStringLiteral(": ") + refusal;
  throw EKavrelExceptionQM(refusal.toStdU16String());
}

}  // namespace kavrel::detail
