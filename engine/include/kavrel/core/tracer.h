// The tracer: a thread of its own that takes messages from a locked queue in
// batches and writes them to its file writer, so callers never wait for the
// file. AddTraceMsg and AddTechMsg may be called from any thread; the queue
// lock is held only to swap one record in or to take the whole queue (a swap
// of two block lists), never while a line is formatted or written.
//
// The worker flushes every FlushTimeInterval ms (negative: no time limit) or
// as soon as FlushMaxMsgNo messages are queued (0: no count trigger). The
// destructor writes what is queued, then stops and joins the thread.
//
// The queue is bounded by the bytes it holds (MaxQueueBytes): the lines
// queued and those of the batch not yet written (each its record and the
// heap of its texts, or its message object), and the spare blocks it keeps
// for reuse (their records and the heap their texts keep). A producer that
// finds it full wakes the thread and waits until a written block of lines
// makes room. Nothing is dropped; a single line larger than the bound is
// let into a queue that holds no line.
#ifndef KAVREL_CORE_TRACER_H
#define KAVREL_CORE_TRACER_H

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <vector>

#include "kavrel/core/trace_messages.h"
#include "kavrel/core/trace_writer.h"

namespace kavrel {

namespace detail {

// The text of a long line in pages mapped for it alone: given up, they go
// back to the system at once, whichever thread copied the line in (heap
// that many producers' threads allocated would stay with their allocator
// arenas).
class TKavrelMappedTextQM {
 public:
  TKavrelMappedTextQM() = default;
  ~TKavrelMappedTextQM() { Release(); }
  TKavrelMappedTextQM(const TKavrelMappedTextQM&) = delete;
  TKavrelMappedTextQM& operator=(const TKavrelMappedTextQM&) = delete;

  // Holds a copy of text; false, holding nothing, when no pages were had.
  bool Assign(std::u16string_view text);
  void Release() noexcept;
  void Swap(TKavrelMappedTextQM& other) noexcept;
  bool Empty() const { return FData == nullptr; }
  std::u16string_view View() const { return {FData, FLength}; }
  // The bytes mapped.
  std::size_t Bytes() const { return FMapped; }

 private:
  char16_t* FData = nullptr;
  std::size_t FLength = 0;
  std::size_t FMapped = 0;
};

// One queued line: a message object handed over whole, or the parts of a
// technical message (AddTechMsg). Records are reused round after round and
// their texts keep their capacity, so queuing a line allocates nothing once
// the queue has warmed up.
struct TKavrelTraceRecordQM {
  std::unique_ptr<TKavrelTracerMsgQM> msg;
  TKavrelWallTimeQM time;
  std::uint32_t threadId = 0;
  TKavrelTraceMessageTypeQM type = mtInformationQM;
  // What the line counts against the queue's bound, from queuing until its
  // block is written.
  std::size_t bytes = 0;
  std::u16string objClassName;
  std::u16string objID;
  std::u16string text;
  // A long line's text instead of text (which is then empty).
  TKavrelMappedTextQM longText;
};

// Records in blocks of fixed size: growing adds a block and never moves a
// queued record, and handing the whole queue over swaps two block lists.
// Blocks go round between the queue and a list of spare blocks, so that a
// queue that grows takes a block (whose records' texts have capacity)
// instead of allocating one.
class TKavrelTraceRecordQueueQM {
 public:
  static constexpr std::size_t kBlockSize = 256;
  struct Block {
    std::array<TKavrelTraceRecordQM, kBlockSize> records;
    // What the block holds while it is a spare: its records and the heap
    // their texts keep.
    std::size_t spareBytes = 0;
  };
  using BlockList = std::vector<std::unique_ptr<Block>>;

  std::size_t Count() const { return FCount; }
  std::size_t BlockCount() const { return FBlocks.size(); }
  // The next record, past the last one taken; its texts hold whatever an
  // earlier round left in them. A new block comes from spares while it
  // has one (taking its bytes off spareBytes), else from the allocator.
  TKavrelTraceRecordQM& Append(BlockList& spares, std::size_t& spareBytes);
  TKavrelTraceRecordQM& operator[](std::size_t index) {
    return FBlocks[index / kBlockSize]->records[index % kBlockSize];
  }
  const TKavrelTraceRecordQM& operator[](std::size_t index) const {
    return FBlocks[index / kBlockSize]->records[index % kBlockSize];
  }
  // The block at index, taken out (its place stays empty until Clear).
  std::unique_ptr<Block> TakeBlock(std::size_t index) { return std::move(FBlocks[index]); }
  // Forgets the records and the blocks still held.
  void Clear() {
    FBlocks.clear();
    FCount = 0;
  }
  void Swap(TKavrelTraceRecordQueueQM& other) noexcept {
    FBlocks.swap(other.FBlocks);
    std::swap(FCount, other.FCount);
  }

 private:
  BlockList FBlocks;
  std::size_t FCount = 0;
};

}  // namespace detail

class TKavrelTracerQM {
 public:
  // Starts the thread; the writer stays inactive until SetActive(true).
  TKavrelTracerQM(const std::u16string& traceFileName, bool append);
  ~TKavrelTracerQM();
  TKavrelTracerQM(const TKavrelTracerQM&) = delete;
  TKavrelTracerQM& operator=(const TKavrelTracerQM&) = delete;

  // Queues the message, or drops it at once while inactive.
  void AddTraceMsg(std::unique_ptr<TKavrelTracerMsgQM> msg);
  // Queues the line a TKavrelTracerTechMsgQM of these parts would give, time
  // stamp and thread id taken now, without creating a message object (what
  // the environment's Trace uses); nothing while inactive.
  void AddTechMsg(std::u16string_view objClassName, std::u16string_view objID,
                  std::u16string_view msgText, TKavrelTraceMessageTypeQM msgType);

  bool Active() const;
  // Switches the writer (throws when its file cannot be opened) and queues
  // the notice "started" / "stopped".
  void SetActive(bool value);

  // Writes what is queued now, in order with the worker's batches: on the
  // caller's thread, or, while the worker is writing, by the worker (the
  // call returns once its batches hold every line queued before the call).
  // The process's end uses it for a tracer that is still in use.
  void Flush();

  // Only for reading the file name; the tracer's thread writes through it.
  const TKavrelTraceFileWriterQM& TraceWriter() const { return *FTraceWriter; }

  int FlushTimeInterval() const { return FFlushTimeInterval.load(); }
  void SetFlushTimeInterval(int value) { FFlushTimeInterval.store(value); }
  int FlushMaxMsgNo() const { return FFlushMaxMsgNo.load(); }
  void SetFlushMaxMsgNo(int value) { FFlushMaxMsgNo.store(value); }
  // The queue's bound in bytes; a new value holds from the next line queued
  // (spare blocks beyond what it allows are freed at once).
  static constexpr std::size_t kDefaultMaxQueueBytes = std::size_t(32) << 20;
  std::size_t MaxQueueBytes() const { return FMaxQueueBytes.load(); }
  void SetMaxQueueBytes(std::size_t value);
  // The bytes the queue holds now: its lines (queued and of the batch not
  // yet written) and its spare blocks. Not counted: the unused records of
  // the one block being filled, and the texts a producer's own record
  // holds between its lines (both of at most the room a spare keeps).
  std::size_t QueuedBytes() const;
  // The same counted afresh, record by record: the heap the texts of the
  // records in use and of the spare blocks really take, their records and
  // the message objects queued (waits while a batch is written). For
  // checking QueuedBytes.
  std::size_t CountHeldBytes() const;

 private:
  void Execute();
  void FlushMsgQueueToWriter();
  // Under FWriterLock: writes what is queued as one batch.
  void WriteQueued();
  // Under FQueueLock, after a record was queued: whether the queue is now
  // full enough to wake the thread (each wake-up is asked for once).
  bool WakeNeeded();
  // Under FQueueLock (held by lock), before a line of these bytes is queued:
  // waits while the queue is full, then counts the line.
  void WaitForRoom(std::unique_lock<std::mutex>& lock, std::size_t bytes);
  // Under FQueueLock: whether a spare block of these bytes may be kept (at
  // most a quarter of the bound goes to spares, and the whole stays
  // within it).
  bool SpareFits(std::size_t bytes) const;

  // On the writing thread, once the batch's block at index is written:
  // uncounts its lines and gives the block back as a spare (its texts cut
  // back to a usual line's room; while the spares stay within their
  // share of the bound and below their number), waking producers that
  // wait for room.
  void GiveBackWrittenBlock(std::size_t index, std::size_t bytes);
  // After a batch of batchBlocks blocks, on the writing thread: keeps the
  // spares at twice the batch (within bounds), new blocks allocated here
  // rather than by a producer.
  void RecycleBatchBlocks(std::size_t batchBlocks);

  mutable std::mutex FQueueLock;
  detail::TKavrelTraceRecordQueueQM FQueueList;
  // Blocks the queue grows into, under FQueueLock; filled by the writing
  // thread (its capacity reserved, so handing blocks in never allocates).
  detail::TKavrelTraceRecordQueueQM::BlockList FSpareBlocks;
  std::condition_variable FQueueEventCond;
  bool FQueueEvent = false;  // automatic reset, under FQueueLock
  // The thread waits for FQueueEventCond (under FQueueLock): only then does
  // a producer have to wake it, a system call it is spared otherwise.
  bool FWorkerWaiting = false;
  // Bytes of the queued lines and of the batch's unwritten blocks, bytes
  // of the spare blocks, and the producers waiting on FRoomCond for them
  // to fall; under FQueueLock.
  std::size_t FQueuedBytes = 0;
  std::size_t FSpareBytes = 0;
  std::size_t FRoomWaiters = 0;
  std::condition_variable FRoomCond;
  // Lines queued since the start, and of those the ones written (each batch
  // ends with all lines queued before it was taken), under FQueueLock; a
  // Flush waits on FWrittenCond for its lines.
  std::uint64_t FQueuedLines = 0;
  std::uint64_t FWrittenLines = 0;
  std::condition_variable FWrittenCond;
  std::atomic<std::size_t> FMaxQueueBytes{kDefaultMaxQueueBytes};
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FFlushTimeInterval{10000};
  std::atomic<int> FFlushMaxMsgNo{100};

  // Held while the writer is switched or written, so switching Active while
  // the thread writes is safe.
  mutable std::mutex FWriterLock;
  std::unique_ptr<TKavrelTraceFileWriterQM> FTraceWriter;
  std::atomic<bool> FWriterActive{false};
  const std::type_info* FLastTraceWriterClass = nullptr;  // under FWriterLock
  // The batch being written and the message object that lends its line
  // format to records, both under FWriterLock.
  detail::TKavrelTraceRecordQueueQM FBatch;
  std::unique_ptr<TKavrelTracerTechMsgQM> FRecordMsg;

  std::thread FThread;
};

}  // namespace kavrel

#endif  // KAVREL_CORE_TRACER_H
