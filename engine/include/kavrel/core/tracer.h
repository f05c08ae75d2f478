// The tracer: a thread of its own that takes messages from a locked queue in
// batches and writes them to its file writer, so callers never wait for the
// file. AddTraceMsg may be called from any thread; the queue lock is held
// only to append or to take the whole queue.
//
// The worker flushes every FlushTimeInterval ms (negative: no time limit) or
// as soon as FlushMaxMsgNo messages are queued (0: no count trigger). The
// destructor writes what is queued, then stops and joins the thread.
#ifndef KAVREL_CORE_TRACER_H
#define KAVREL_CORE_TRACER_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "kavrel/core/trace_messages.h"
#include "kavrel/core/trace_writer.h"

namespace kavrel {

class TKavrelTracerQM {
 public:
  // Starts the thread; the writer stays inactive until SetActive(true).
  TKavrelTracerQM(const std::u16string& traceFileName, bool append);
  ~TKavrelTracerQM();
  TKavrelTracerQM(const TKavrelTracerQM&) = delete;
  TKavrelTracerQM& operator=(const TKavrelTracerQM&) = delete;

  // Queues the message, or drops it at once while inactive.
  void AddTraceMsg(std::unique_ptr<TKavrelTracerMsgQM> msg);

  bool Active() const;
  // Switches the writer (throws when its file cannot be opened) and queues
  // the notice "started" / "stopped".
  void SetActive(bool value);

  // Writes what is queued now, on the caller's thread, in order with the
  // worker's batches (the process's end uses it for a tracer that is still
  // in use).
  void Flush();

  // Only for reading the file name; the tracer's thread writes through it.
  const TKavrelTraceFileWriterQM& TraceWriter() const { return *FTraceWriter; }

  int FlushTimeInterval() const { return FFlushTimeInterval.load(); }
  void SetFlushTimeInterval(int value) { FFlushTimeInterval.store(value); }
  int FlushMaxMsgNo() const { return FFlushMaxMsgNo.load(); }
  void SetFlushMaxMsgNo(int value) { FFlushMaxMsgNo.store(value); }

 private:
  void Execute();
  void FlushMsgQueueToWriter();

  std::mutex FQueueLock;
  std::vector<std::unique_ptr<TKavrelTracerMsgQM>> FQueueList;
  std::condition_variable FQueueEventCond;
  bool FQueueEvent = false;  // automatic reset, under FQueueLock
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FFlushTimeInterval{10000};
  std::atomic<int> FFlushMaxMsgNo{100};

  // Held while the writer is switched or written, so switching Active while
  // the thread writes is safe.
  mutable std::mutex FWriterLock;
  std::unique_ptr<TKavrelTraceFileWriterQM> FTraceWriter;
  std::atomic<bool> FWriterActive{false};
  const std::type_info* FLastTraceWriterClass = nullptr;  // under FWriterLock

  std::thread FThread;
};

}  // namespace kavrel

#endif  // KAVREL_CORE_TRACER_H
