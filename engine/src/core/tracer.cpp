#include "kavrel/core/tracer.h"

#include <chrono>

namespace kavrel {

using detail::TKavrelTracerMsgTracerInternalQM;

TKavrelTracerQM::TKavrelTracerQM(const std::u16string& traceFileName, bool append)
    : FTraceWriter(std::make_unique<TKavrelTraceFileWriterQM>()) {
  // The constructor's name is used as given (no ".trc" added).
  FTraceWriter->SetTraceFileNameDirect(traceFileName);
  FTraceWriter->SetAppend(append);
  FThread = std::thread([this] { Execute(); });
}

TKavrelTracerQM::~TKavrelTracerQM() {
  AddTraceMsg(std::make_unique<TKavrelTracerMsgTracerInternalQM>(u"terminated", mtInformationQM));
  {
    std::lock_guard<std::mutex> guard(FQueueLock);
    FTerminated = true;
    FQueueEvent = true;
  }
  FQueueEventCond.notify_all();
  if (FThread.joinable()) FThread.join();
  std::lock_guard<std::mutex> guard(FWriterLock);
  FWriterActive = false;
  FTraceWriter->SetActive(false);
}

bool TKavrelTracerQM::Active() const { return !FTerminated.load() && FWriterActive.load(); }

void TKavrelTracerQM::SetActive(bool value) {
  if (FTerminated.load()) return;
  {
    std::lock_guard<std::mutex> guard(FWriterLock);
    try {
      FTraceWriter->SetActive(value);
    } catch (...) {
      FWriterActive = FTraceWriter->GetActive();
      throw;
    }
    FWriterActive = FTraceWriter->GetActive();
    // Reset before the notice is queued: the thread may write the notice
    // before this call returns, and it must get its header as the first line.
    FLastTraceWriterClass = nullptr;
  }
  AddTraceMsg(std::make_unique<TKavrelTracerMsgTracerInternalQM>(value ? u"started" : u"stopped",
                                                                 mtInformationQM));
}

void TKavrelTracerQM::AddTraceMsg(std::unique_ptr<TKavrelTracerMsgQM> msg) {
  if (!msg || !Active()) return;  // freed unwritten
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(FQueueLock);
    FQueueList.push_back(std::move(msg));
    const int maxMsgNo = FFlushMaxMsgNo.load();
    wake = maxMsgNo > 0 && FQueueList.size() >= static_cast<std::size_t>(maxMsgNo);
    if (wake) FQueueEvent = true;
  }
  if (wake) FQueueEventCond.notify_one();
}

void TKavrelTracerQM::Execute() {
  std::unique_lock<std::mutex> lock(FQueueLock);
  while (!FTerminated.load()) {
    const int interval = FFlushTimeInterval.load();
    if (interval < 0) {
      FQueueEventCond.wait(lock, [this] { return FQueueEvent; });
    } else {
      FQueueEventCond.wait_for(lock, std::chrono::milliseconds(interval), [this] { return FQueueEvent; });
    }
    FQueueEvent = false;
    if (!FTerminated.load()) {
      lock.unlock();
      FlushMsgQueueToWriter();
      lock.lock();
    }
  }
  lock.unlock();
  // Whatever was queued before termination still reaches the file.
  FlushMsgQueueToWriter();
}

void TKavrelTracerQM::Flush() { FlushMsgQueueToWriter(); }

void TKavrelTracerQM::FlushMsgQueueToWriter() {
  std::vector<std::unique_ptr<TKavrelTracerMsgQM>> batch;
  // The writer lock first: whoever holds it takes the oldest messages, so
  // two flushing threads never write batches out of order.
  std::lock_guard<std::mutex> guard(FWriterLock);
  {
    std::lock_guard<std::mutex> queueGuard(FQueueLock);
    batch.swap(FQueueList);
  }
  for (const auto& msg : batch) {
    if (!FTraceWriter->GetActive()) continue;
    const std::type_info& msgClass = typeid(*msg);
    const bool differs = FLastTraceWriterClass == nullptr || *FLastTraceWriterClass != msgClass;
    FTraceWriter->WriteMessage(*msg, differs, FLastTraceWriterClass == nullptr);
    if (differs) FLastTraceWriterClass = &msgClass;
  }
}

}  // namespace kavrel
