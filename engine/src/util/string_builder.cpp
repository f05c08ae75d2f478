/*
 * Implements a growable buffer of SAP_UC characters that works as a memory stream: size_ and
 * position_ count bytes, while capacity_ counts characters. Append converts text to API text and
 * hands it to Write at the end of the content. Write grows the capacity through SetCapacity and
 * Realloc in steps of 64 characters. Newly allocated and cut-off memory is zero-filled, so the
 * content stays terminated. ToString converts the buffer back to UTF-16.
 */
#include "kavrel/util/string_builder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"

namespace kavrel {
namespace {

constexpr int kCapacityStep = 64;  // characters
constexpr std::int64_t kCharBytes = sizeof(SAP_UC);

[[noreturn]] void OutOfMemory() {
  throw StreamError(u"Out of memory while expanding memory stream");
}

// Characters needed for bytes of content plus one terminating character.
int CharsFor(std::int64_t bytes) {
  // Rounds up and adds room for one terminator: 5 bytes with 2-byte characters gives (5 + 2) / 2 =
  // 3 characters. Results near INT_MAX are refused, so the later rounding to 64 cannot overflow
  // int.
  const std::int64_t chars = (bytes + kCharBytes) / kCharBytes;
  if (chars > INT_MAX - kCapacityStep) OutOfMemory();
  return static_cast<int>(chars);
}

}  // namespace

TKavrelStringBuilderQM::TKavrelStringBuilderQM(int capacity) { SetCapacity(capacity); }

TKavrelStringBuilderQM::TKavrelStringBuilderQM(std::u16string_view str) { Append(str); }

TKavrelStringBuilderQM::~TKavrelStringBuilderQM() { Clear(); }

// Rounds the requested capacity up to a multiple of 64, e.g. 70 becomes 128, and reallocates. The
// rounded value goes back through the reference, and SetCapacity stores it. A request whose bytes
// exactly equal size_ stays unrounded. A capacity of zero frees the memory.
void TKavrelStringBuilderQM::Realloc(int& capacity) {
  if (capacity < 0) capacity = 0;
  if (capacity > 0 && static_cast<std::int64_t>(capacity) * kCharBytes != size_) {
    if (capacity > INT_MAX - kCapacityStep) OutOfMemory();
    capacity = (capacity + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  }
  if (capacity == capacity_) return;
  if (capacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(SAP_UC);
  // When realloc fails, the old block is left in place, so memory_ is still valid when OutOfMemory
  // throws.
  auto* grown = static_cast<SAP_UC*>(std::realloc(memory_, bytes));
  if (!grown) OutOfMemory();
  memory_ = grown;
  // Only growth is zero-filled: the new characters from the old capacity up to the new one.
  if (capacity > capacity_)
    std::memset(memory_ + capacity_, 0, static_cast<std::size_t>(capacity - capacity_) * sizeof(SAP_UC));
}

void TKavrelStringBuilderQM::SetCapacity(int capacity) {
  Realloc(capacity);
  capacity_ = capacity;
  // A capacity below the content cuts the content, so that size and
  // position never point past the memory.
  const std::int64_t limit = static_cast<std::int64_t>(capacity_) * kCharBytes;
  if (size_ > limit) size_ = limit;
  if (position_ > limit) position_ = limit;
}

// Growing past the capacity zeroes from the old end up to the new capacity's end. Shrinking zeroes
// the bytes that are cut off. Either way, the bytes past size_ read as zero, and position_ is
// clamped to the new size.
void TKavrelStringBuilderQM::SetSize(std::int64_t bytes) {
  if (bytes < 0) throw StreamError(u"Stream size cannot be negative");
  if (bytes == size_) return;
  const int needed = CharsFor(bytes);
  if (needed > capacity_) {
    const std::int64_t oldSize = size_;
    SetCapacity(needed);
    const std::int64_t end = static_cast<std::int64_t>(capacity_) * kCharBytes;
    std::memset(reinterpret_cast<char*>(memory_) + oldSize, 0, static_cast<std::size_t>(end - oldSize));
  } else if (bytes < size_) {
    std::memset(reinterpret_cast<char*>(memory_) + bytes, 0, static_cast<std::size_t>(size_ - bytes));
  }
  size_ = bytes;
  if (bytes < position_) position_ = bytes;
}

// Copies count bytes at position_ and moves position_ past them, growing size and capacity when
// the write ends beyond size_; returns count. A negative position or count, or an empty write at
// position 0, writes nothing and returns 0.
std::int64_t TKavrelStringBuilderQM::Write(const void* buffer, std::int64_t count) {
  const std::int64_t p = position_;
  if (p < 0 || count < 0 || p + count == 0) return 0;
  const std::int64_t end = p + count;
  if (end > size_) {
    const int needed = CharsFor(end);
    if (needed > capacity_) SetCapacity(needed);
    size_ = end;
  }
  if (count > 0) std::memcpy(reinterpret_cast<char*>(memory_) + p, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

TKavrelStringBuilderQM& TKavrelStringBuilderQM::Append(std::u16string_view str) {
  if (str.empty()) return *this;
  const KavrelApiString text = KavrelToApiText(str, u"Text");
  // Append always writes at the end of the content, wherever position_ was.
  position_ = size_;
  Write(text.data(), static_cast<std::int64_t>(text.size()) * kCharBytes);
  return *this;
}

TKavrelStringBuilderQM& TKavrelStringBuilderQM::Append(char16_t ch, int count) {
  if (count < 1) return *this;
  // A count below 1 has already returned, so this builds count copies of ch and appends them as
  // one text.
  return Append(std::u16string(static_cast<std::size_t>(count), ch));
}

std::u16string TKavrelStringBuilderQM::ToString() const {
  if (!memory_) return {};
  // Hands the whole capacity to the conversion, not just the size_ bytes.
  return KavrelFromApiText(memory_, static_cast<std::size_t>(capacity_));
}

// The destructor also calls this; it frees the memory and leaves an empty builder that SetCapacity
// or Append can grow again.
void TKavrelStringBuilderQM::Clear() {
  std::free(memory_);
  memory_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  position_ = 0;
}

}  // namespace kavrel
