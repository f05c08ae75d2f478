/*
 * Ends a connection's outstanding asynchronous call: it is detached under the mutex, its cancel
 * signal is set, and its worker thread is joined.
 */
#include "connection.h"

namespace rfcsim {

void Connection::AbandonPending() {
  std::unique_ptr<PendingCall> doomed;
  {
    std::lock_guard<std::mutex> lock(mutex);
    doomed = std::move(pending);
  }
  if (doomed == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(cancel.mutex);
    cancel.cancelled = true;
  }
  cancel.cv.notify_all();
  if (doomed->worker.joinable()) doomed->worker.join();
}

Connection::~Connection() { AbandonPending(); }

}  // namespace rfcsim
