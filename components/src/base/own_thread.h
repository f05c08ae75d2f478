// A component belongs to the thread that made it (for a form's components,
// the GUI thread): a call that edits, executes, opens or closes from
// another thread is refused before it touches anything, naming the
// component, the call and both threads.
#ifndef KAVREL_COMPONENTS_SRC_BASE_OWN_THREAD_H
#define KAVREL_COMPONENTS_SRC_BASE_OWN_THREAD_H

#include <QObject>
#include <QString>

namespace kavrel::detail {

// Empty on the component's own thread; else the refusal, without the
// component's name: "Edit cannot be called from thread 'worker' (QThread
// 0x...): the component belongs to the GUI thread, which made it."
QString OtherThreadRefusal(const QObject& AComponent, const char* ACall);

// Raises EKavrelExceptionQM with "<name>: " and the refusal in front.
void CheckOwnThread(const QObject& AComponent, const char* ACall);

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_BASE_OWN_THREAD_H
