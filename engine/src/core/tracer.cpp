#include "kavrel/core/tracer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace kavrel {

using detail::TKavrelTracerMsgTracerInternalQM;
using detail::TKavrelTraceRecordQM;

namespace detail {

bool TKavrelMappedTextQM::Assign(std::u16string_view text) {
  Release();
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = (text.size() * sizeof(char16_t) + page - 1) / page * page;
  if (bytes == 0) return false;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return false;
  FData = static_cast<char16_t*>(pages);
  std::memcpy(FData, text.data(), text.size() * sizeof(char16_t));
  FLength = text.size();
  FMapped = bytes;
  return true;
}

void TKavrelMappedTextQM::Release() noexcept {
  if (FData != nullptr) ::munmap(FData, FMapped);
  FData = nullptr;
  FLength = 0;
  FMapped = 0;
}

void TKavrelMappedTextQM::Swap(TKavrelMappedTextQM& other) noexcept {
  std::swap(FData, other.FData);
  std::swap(FLength, other.FLength);
  std::swap(FMapped, other.FMapped);
}

TKavrelTraceRecordQM& TKavrelTraceRecordQueueQM::Append(BlockList& spares, std::size_t& spareBytes) {
  if (FCount == FBlocks.size() * kBlockSize) {
    if (!spares.empty()) {
      spareBytes -= spares.back()->spareBytes;
      FBlocks.push_back(std::move(spares.back()));
      spares.pop_back();
    } else {
      FBlocks.push_back(std::make_unique<Block>());
    }
  }
  return (*this)[FCount++];
}

namespace {

// Spare blocks kept between batches: at least a few (a quiet tracer's
// bursts), at most what keeps a full queue's producers supplied while the
// writer gives written blocks back (more is freed), and never more than a
// quarter of the queue's bound. A block with its texts' usual room is
// about 140 KB.
constexpr std::size_t kMinSpareBlocks = 4;
constexpr std::size_t kMaxSpareBlocks = 32;
constexpr std::size_t kSpareShareOfBound = 4;

// The room a record's texts get in a new block, and the most a spare
// record keeps of a longer line: a text with more is given up when its
// block is written, so that what spares hold does not grow with the
// lines' length. Lines up to the kept room queue without allocating; from
// kMappedTextChars on, a line's text goes into pages of its own.
constexpr std::size_t kNameRoom = 32, kTextRoom = 128;
constexpr std::size_t kNameRoomKept = 128, kTextRoomKept = 1024;
constexpr std::size_t kMappedTextChars = 64 * 1024;

// What a line counts against the queue's bound: the heap a text takes
// (its capacity and the allocator's header), the record, and a message
// object handed over whole.
std::size_t TextBytes(const std::u16string& text) { return text.capacity() * sizeof(char16_t) + 16; }

// The heap a record's texts take.
std::size_t RecordTextBytes(const TKavrelTraceRecordQM& record) {
  return TextBytes(record.objClassName) + TextBytes(record.objID) + TextBytes(record.text) +
         record.longText.Bytes();
}

std::size_t RecordBytes(const TKavrelTraceRecordQM& record) {
  return sizeof(TKavrelTraceRecordQM) + RecordTextBytes(record);
}

std::size_t MessageBytes(const TKavrelTracerMsgQM& msg) {
  std::size_t bytes = sizeof(TKavrelTraceRecordQM) + sizeof(TKavrelTracerTechMsgQM) + TextBytes(msg.MsgText());
  if (const auto* tech = dynamic_cast<const TKavrelTracerTechMsgQM*>(&msg))
    bytes += TextBytes(tech->ObjClassName()) + TextBytes(tech->ObjID());
  return bytes;
}

// The bytes a spare block holds: its records and their texts' heap.
std::size_t SpareBlockBytes(const TKavrelTraceRecordQueueQM::Block& block) {
  std::size_t bytes = sizeof(TKavrelTraceRecordQueueQM::Block);
  for (const TKavrelTraceRecordQM& record : block.records) bytes += RecordTextBytes(record);
  return bytes;
}

// What NewSpareBlock's block holds.
std::size_t NewSpareBlockBytes() {
  static const std::size_t bytes = [] {
    std::u16string name, text;
    name.reserve(kNameRoom);
    text.reserve(kTextRoom);
    return sizeof(TKavrelTraceRecordQueueQM::Block) +
           TKavrelTraceRecordQueueQM::kBlockSize * (2 * TextBytes(name) + TextBytes(text));
  }();
  return bytes;
}

// A block made by the writing thread: its texts get room for a usual line,
// so the producer that swaps its record with one allocates nothing.
std::unique_ptr<TKavrelTraceRecordQueueQM::Block> NewSpareBlock() {
  auto block = std::make_unique<TKavrelTraceRecordQueueQM::Block>();
  for (TKavrelTraceRecordQM& record : block->records) {
    record.objClassName.reserve(kNameRoom);
    record.objID.reserve(kNameRoom);
    record.text.reserve(kTextRoom);
  }
  block->spareBytes = SpareBlockBytes(*block);
  return block;
}

// A written block made ready for reuse: texts that grew beyond the kept
// room for a long line are given up (freed here, on the writing thread),
// then its bytes are counted again.
void CutBackForReuse(TKavrelTraceRecordQueueQM::Block& block) {
  const auto cut = [](std::u16string& text, std::size_t kept, std::size_t room) {
    if (text.capacity() <= kept) return;
    std::u16string fresh;
    fresh.reserve(room);
    text.swap(fresh);
  };
  for (TKavrelTraceRecordQM& record : block.records) {
    cut(record.objClassName, kNameRoomKept, kNameRoom);
    cut(record.objID, kNameRoomKept, kNameRoom);
    cut(record.text, kTextRoomKept, kTextRoom);
    record.longText.Release();
  }
  block.spareBytes = SpareBlockBytes(block);
}

// The message object through which the writer formats queued records: it
// borrows a record's texts for one line and gives them back, so the texts
// keep their capacity for the next round.
class TKavrelTracerRecordMsgQM : public TKavrelTracerTechMsgQM {
 public:
  TKavrelTracerRecordMsgQM() : TKavrelTracerTechMsgQM({}, {}, {}, mtInformationQM) {}
  void Borrow(TKavrelTraceRecordQM& record) {
    FMsgTime = record.time;
    FThreadID = record.threadId;
    FMsgType = record.type;
    FObjClassName.swap(record.objClassName);
    FObjID.swap(record.objID);
    FMsgText.swap(record.text);
    // A long line is copied for the writing; its pages go once written.
    if (!record.longText.Empty()) FMsgText.assign(record.longText.View());
  }
  void GiveBack(TKavrelTraceRecordQM& record) {
    FObjClassName.swap(record.objClassName);
    FObjID.swap(record.objID);
    FMsgText.swap(record.text);
    if (!record.longText.Empty()) {
      record.longText.Release();
      std::u16string().swap(record.text);
    }
  }
};

// Each thread fills its own record outside the queue lock and swaps it with
// the queue's free slot, getting that slot's texts (and their capacity) back.
// A thread's record is freed when the thread ends; for the main thread that
// is at exit, before the static objects of the program and the engine are
// freed, and those may still trace (a server application stopping its
// connections). Once a thread's record is gone, its messages are filled in
// a record of their own.
thread_local bool producerRecordGone = false;
struct ProducerRecord {
  TKavrelTraceRecordQM record;
  ~ProducerRecord() { producerRecordGone = true; }
};
thread_local ProducerRecord producerRecord;

}  // namespace

}  // namespace detail

TKavrelTracerQM::TKavrelTracerQM(const std::u16string& traceFileName, bool append)
    : FTraceWriter(std::make_unique<TKavrelTraceFileWriterQM>()),
      FRecordMsg(std::make_unique<detail::TKavrelTracerRecordMsgQM>()) {
  // The constructor's name is used as given (no ".trc" added).
  FTraceWriter->SetTraceFileNameDirect(traceFileName);
  FTraceWriter->SetAppend(append);
  FSpareBlocks.reserve(detail::kMaxSpareBlocks);
  for (std::size_t i = 0; i < detail::kMinSpareBlocks; ++i) {
    FSpareBlocks.push_back(detail::NewSpareBlock());
    FSpareBytes += FSpareBlocks.back()->spareBytes;
  }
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

bool TKavrelTracerQM::WakeNeeded() {
  const int maxMsgNo = FFlushMaxMsgNo.load(std::memory_order_relaxed);
  if (FQueueEvent || maxMsgNo <= 0 || FQueueList.Count() < static_cast<std::size_t>(maxMsgNo))
    return false;
  FQueueEvent = true;
  // A thread that is writing sees the event before it waits again.
  return FWorkerWaiting;
}

std::size_t TKavrelTracerQM::QueuedBytes() const {
  std::lock_guard<std::mutex> guard(FQueueLock);
  return FQueuedBytes + FSpareBytes;
}

std::size_t TKavrelTracerQM::CountHeldBytes() const {
  // The writer lock first, as the writing thread takes them: the batch is
  // empty between batches.
  std::lock_guard<std::mutex> writerGuard(FWriterLock);
  std::lock_guard<std::mutex> guard(FQueueLock);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < FQueueList.Count(); ++i) {
    const TKavrelTraceRecordQM& record = FQueueList[i];
    bytes += record.msg ? detail::MessageBytes(*record.msg) : detail::RecordBytes(record);
  }
  for (const auto& block : FSpareBlocks) bytes += detail::SpareBlockBytes(*block);
  return bytes;
}

void TKavrelTracerQM::SetMaxQueueBytes(std::size_t value) {
  FMaxQueueBytes.store(value);
  detail::TKavrelTraceRecordQueueQM::BlockList surplus;
  {
    std::lock_guard<std::mutex> guard(FQueueLock);
    while (!FSpareBlocks.empty() && (FSpareBytes > value / detail::kSpareShareOfBound ||
                                     FQueuedBytes + FSpareBytes > value)) {
      FSpareBytes -= FSpareBlocks.back()->spareBytes;
      surplus.push_back(std::move(FSpareBlocks.back()));
      FSpareBlocks.pop_back();
    }
  }
  // Freed outside the queue lock.
}

bool TKavrelTracerQM::SpareFits(std::size_t bytes) const {
  const std::size_t max = FMaxQueueBytes.load(std::memory_order_relaxed);
  return FSpareBytes + bytes <= max / detail::kSpareShareOfBound && FQueuedBytes + FSpareBytes + bytes <= max;
}

void TKavrelTracerQM::WaitForRoom(std::unique_lock<std::mutex>& lock, std::size_t bytes) {
  while (FQueuedBytes != 0 &&
         FQueuedBytes + FSpareBytes + bytes > FMaxQueueBytes.load(std::memory_order_relaxed)) {
    // A full queue is written now, whatever the flush triggers say.
    FQueueEvent = true;
    if (FWorkerWaiting) FQueueEventCond.notify_one();
    ++FRoomWaiters;
    FRoomCond.wait(lock);
    --FRoomWaiters;
  }
  FQueuedBytes += bytes;
}

void TKavrelTracerQM::AddTraceMsg(std::unique_ptr<TKavrelTracerMsgQM> msg) {
  if (!msg || !Active()) return;  // freed unwritten
  const std::size_t bytes = detail::MessageBytes(*msg);
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(FQueueLock);
    WaitForRoom(lock, bytes);
    TKavrelTraceRecordQM& slot = FQueueList.Append(FSpareBlocks, FSpareBytes);
    ++FQueuedLines;
    slot.msg = std::move(msg);
    slot.bytes = bytes;
    wake = WakeNeeded();
  }
  if (wake) FQueueEventCond.notify_one();
}

void TKavrelTracerQM::AddTechMsg(std::u16string_view objClassName, std::u16string_view objID,
                                 std::u16string_view msgText, TKavrelTraceMessageTypeQM msgType) {
  if (!Active()) return;
  // Filled before the lock: copying the texts is the caller's only real work.
  std::optional<TKavrelTraceRecordQM> ownRecord;
  TKavrelTraceRecordQM& record =
      detail::producerRecordGone ? ownRecord.emplace() : detail::producerRecord.record;
  record.time = KavrelWallTime();
  record.threadId = KavrelCurrentThreadId();
  record.type = msgType;
  record.objClassName.assign(objClassName);
  record.objID.assign(objID);
  if (msgText.size() >= detail::kMappedTextChars && record.longText.Assign(msgText)) {
    record.text.clear();
  } else {
    record.text.assign(msgText);
  }
  // The slot takes these texts, and with them their bytes.
  const std::size_t bytes = detail::RecordBytes(record);
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(FQueueLock);
    WaitForRoom(lock, bytes);
    TKavrelTraceRecordQM& slot = FQueueList.Append(FSpareBlocks, FSpareBytes);
    ++FQueuedLines;
    slot.bytes = bytes;
    slot.time = record.time;
    slot.threadId = record.threadId;
    slot.type = record.type;
    slot.objClassName.swap(record.objClassName);
    slot.objID.swap(record.objID);
    slot.text.swap(record.text);
    slot.longText.Swap(record.longText);
    wake = WakeNeeded();
  }
  if (wake) FQueueEventCond.notify_one();
}

void TKavrelTracerQM::Execute() {
  std::unique_lock<std::mutex> lock(FQueueLock);
  while (!FTerminated.load()) {
    const int interval = FFlushTimeInterval.load();
    FWorkerWaiting = true;
    if (interval < 0) {
      FQueueEventCond.wait(lock, [this] { return FQueueEvent; });
    } else {
      FQueueEventCond.wait_for(lock, std::chrono::milliseconds(interval), [this] { return FQueueEvent; });
    }
    FWorkerWaiting = false;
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

void TKavrelTracerQM::Flush() {
  std::unique_lock<std::mutex> lock(FQueueLock);
  const std::uint64_t target = FQueuedLines;
  // The lines queued until now, written by this thread or by the tracer's:
  // while producers keep its thread writing, the writer lock may not come
  // free for long (a mutex is not fair), but each batch it writes ends
  // with the lines queued before it began.
  while (FWrittenLines < target) {
    lock.unlock();
    {
      std::unique_lock<std::mutex> writer(FWriterLock, std::try_to_lock);
      if (writer.owns_lock()) {
        WriteQueued();
        return;
      }
    }
    lock.lock();
    FWrittenCond.wait_for(lock, std::chrono::milliseconds(10), [&] { return FWrittenLines >= target; });
  }
}

void TKavrelTracerQM::FlushMsgQueueToWriter() {
  // The writer lock first: whoever holds it takes the oldest messages, so
  // two flushing threads never write batches out of order.
  std::lock_guard<std::mutex> guard(FWriterLock);
  WriteQueued();
}

void TKavrelTracerQM::WriteQueued() {
  std::uint64_t upTo = 0;
  {
    std::lock_guard<std::mutex> queueGuard(FQueueLock);
    FBatch.Swap(FQueueList);
    upTo = FQueuedLines;
  }
  auto& recordMsg = static_cast<detail::TKavrelTracerRecordMsgQM&>(*FRecordMsg);
  FTraceWriter->BeginBatch();
  const std::size_t count = FBatch.Count();
  const std::size_t batchBlocks = FBatch.BlockCount();
  std::size_t blockBytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    TKavrelTraceRecordQM& record = FBatch[i];
    blockBytes += record.bytes;
    // Every message taken from the queue is freed, written or not.
    const std::unique_ptr<TKavrelTracerMsgQM> msg = std::move(record.msg);
    if (FTraceWriter->GetActive()) {
      const TKavrelTracerMsgQM* line = msg.get();
      if (!line) {
        recordMsg.Borrow(record);
        line = &recordMsg;
      }
      // A record writes the line of a technical message and counts as one
      // for the header rule.
      const TKavrelTracerMsgQM* traced = msg.get();
      const std::type_info& msgClass = traced ? typeid(*traced) : typeid(TKavrelTracerTechMsgQM);
      const bool differs = FLastTraceWriterClass == nullptr || *FLastTraceWriterClass != msgClass;
      FTraceWriter->WriteMessage(*line, differs, FLastTraceWriterClass == nullptr);
      if (!msg) recordMsg.GiveBack(record);
      if (differs) FLastTraceWriterClass = &msgClass;
    }
    // Each written block makes room at once: a producer waiting for it
    // pays for one block's lines, not the whole batch.
    if ((i + 1) % detail::TKavrelTraceRecordQueueQM::kBlockSize == 0 || i + 1 == count) {
      GiveBackWrittenBlock(i / detail::TKavrelTraceRecordQueueQM::kBlockSize, blockBytes);
      blockBytes = 0;
    }
  }
  FTraceWriter->EndBatch();
  FBatch.Clear();
  RecycleBatchBlocks(batchBlocks);
  {
    std::lock_guard<std::mutex> queueGuard(FQueueLock);
    FWrittenLines = upTo;
  }
  FWrittenCond.notify_all();
}

void TKavrelTracerQM::GiveBackWrittenBlock(std::size_t index, std::size_t bytes) {
  std::unique_ptr<detail::TKavrelTraceRecordQueueQM::Block> block = FBatch.TakeBlock(index);
  detail::CutBackForReuse(*block);
  {
    std::lock_guard<std::mutex> queueGuard(FQueueLock);
    FQueuedBytes -= bytes;
    if (FSpareBlocks.size() < detail::kMaxSpareBlocks && SpareFits(block->spareBytes)) {
      FSpareBytes += block->spareBytes;
      FSpareBlocks.push_back(std::move(block));
    }
    if (FRoomWaiters != 0) FRoomCond.notify_all();
  }
  // A surplus block is freed outside the queue lock.
}

void TKavrelTracerQM::RecycleBatchBlocks(std::size_t batchBlocks) {
  const std::size_t target = std::clamp(2 * batchBlocks, detail::kMinSpareBlocks, detail::kMaxSpareBlocks);
  detail::TKavrelTraceRecordQueueQM::BlockList surplus;
  std::size_t missing = 0;
  {
    std::lock_guard<std::mutex> queueGuard(FQueueLock);
    while (FSpareBlocks.size() > target) {
      FSpareBytes -= FSpareBlocks.back()->spareBytes;
      surplus.push_back(std::move(FSpareBlocks.back()));
      FSpareBlocks.pop_back();
    }
    missing = target - FSpareBlocks.size();
    // Only as many as the bound has room for.
    const std::size_t max = FMaxQueueBytes.load(std::memory_order_relaxed);
    const std::size_t share = max / detail::kSpareShareOfBound;
    const std::size_t room = std::min(share, max - std::min(max, FQueuedBytes));
    missing = std::min(missing, (room - std::min(room, FSpareBytes)) / detail::NewSpareBlockBytes());
  }
  // New blocks are made (and surplus ones freed) outside the queue lock.
  if (missing == 0) return;
  detail::TKavrelTraceRecordQueueQM::BlockList fresh;
  for (std::size_t i = 0; i < missing; ++i) fresh.push_back(detail::NewSpareBlock());
  std::lock_guard<std::mutex> queueGuard(FQueueLock);
  while (!fresh.empty() && FSpareBlocks.size() < detail::kMaxSpareBlocks && SpareFits(fresh.back()->spareBytes)) {
    FSpareBytes += fresh.back()->spareBytes;
    FSpareBlocks.push_back(std::move(fresh.back()));
    fresh.pop_back();
  }
}

}  // namespace kavrel
