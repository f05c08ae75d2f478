// TKavrelStringBuilderQM: a growable buffer of the library's characters
// (SAP_UC: 16-bit, or 8-bit in the 8-bit-character build), used as an output
// buffer for calls that write text into caller memory.
//
// It behaves as a memory stream (size and position in bytes) whose bytes
// beyond the written size are always zero, so the buffer reads as a
// zero-terminated text at any time. Capacity counts characters and grows in
// steps of 64. Growing throws StreamError when memory runs out; appending
// text that the 8-bit code page cannot hold throws ConvertError.
#ifndef KAVREL_UTIL_STRING_BUILDER_H
#define KAVREL_UTIL_STRING_BUILDER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelStringBuilderQM {
 public:
  explicit TKavrelStringBuilderQM(int capacity = 0);
  explicit TKavrelStringBuilderQM(std::u16string_view str);
  TKavrelStringBuilderQM(const TKavrelStringBuilderQM&) = delete;
  TKavrelStringBuilderQM& operator=(const TKavrelStringBuilderQM&) = delete;
  virtual ~TKavrelStringBuilderQM();

  // Capacity in characters; rounded up to a multiple of 64. Set below the
  // content, the content is cut to fit.
  int Capacity() const { return capacity_; }
  void SetCapacity(int capacity);

  // Size of the written content in bytes (the stream size).
  std::int64_t Length() const { return size_; }
  void SetLength(std::int64_t bytes) { SetSize(bytes); }

  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t bytes) { position_ = bytes; }

  // Stream operations, in bytes.
  virtual void SetSize(std::int64_t bytes);
  virtual std::int64_t Write(const void* buffer, std::int64_t count);

  // Write at the end; both return the builder.
  TKavrelStringBuilderQM& Append(std::u16string_view str);
  TKavrelStringBuilderQM& Append(char16_t ch, int count);

  // The characters up to the first zero character, at most Capacity; reads
  // the buffer, so text that a called routine wrote into ToBuffer counts.
  virtual std::u16string ToString() const;
  // The first character, null while the capacity is 0.
  SAP_UC* ToBuffer() { return memory_; }
  const SAP_UC* ToBuffer() const { return memory_; }

  // Capacity 0 (memory freed), size 0, position 0.
  void Clear();

 protected:
  // Provides the memory for a capacity of the given characters.
  virtual void Realloc(int& capacity);

 private:
  SAP_UC* memory_ = nullptr;
  int capacity_ = 0;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace kavrel

#endif  // KAVREL_UTIL_STRING_BUILDER_H
