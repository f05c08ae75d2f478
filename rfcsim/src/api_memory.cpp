// Library-owned memory (STRING and XSTRING values) and the packed-decimal
// conversions.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_set>

#include "bcd.h"
#include "exports.h"
#include "last_error.h"
#include "memory.h"
#include "text.h"

namespace rfcsim {
namespace {
// Every allocation and release takes this mutex before touching the set of live strings.
std::mutex g_strings_mutex;
// The set is created on the heap and never destroyed, so it remains usable even during static
// destruction.
std::unordered_set<void*>& LiveStrings() {
  static auto* strings = new std::unordered_set<void*>();
  return *strings;
}
}  // namespace

char* AllocString(std::size_t size) {
  // One extra zeroed byte ensures that a string filled to its full size still ends in zero; a size
  // of 0 still requests a one-byte block.
  char* block = static_cast<char*>(std::calloc(size + 1, 1));
  if (block == nullptr) return nullptr;
  // A block is registered only after calloc succeeded.
  std::lock_guard<std::mutex> lock(g_strings_mutex);
  LiveStrings().insert(block);
  return block;
}

// The terminating zero is already there from calloc, so only the text bytes are copied.
char* AllocString(std::string_view text) {
  char* block = AllocString(text.size());
  if (block != nullptr) std::memcpy(block, text.data(), text.size());
  return block;
}

// Null counts as success; a pointer not in the set returns false and is not freed.
bool FreeString(char* block) {
  if (block == nullptr) return true;
  {
    std::lock_guard<std::mutex> lock(g_strings_mutex);
    // Only the set update is locked; free itself runs after the lock is released.
    if (LiveStrings().erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

bool ResizeXString(RFC_XSTRING* xstring, std::uint32_t length) {
  // A length of 0 releases the content and leaves a null pointer with length 0.
  if (length == 0) {
    std::free(xstring->content);
    xstring->content = nullptr;
    xstring->length = 0;
    return true;
  }
  // On failure realloc keeps the old block, and content and length stay unchanged.
  auto* grown = static_cast<unsigned char*>(std::realloc(xstring->content, length));
  if (grown == nullptr) return false;
  // Only the newly added bytes are zeroed: growing from 4 to 10 clears bytes 4 to 9.
  if (length > xstring->length) std::memset(grown + xstring->length, 0, length - xstring->length);
  xstring->content = grown;
  xstring->length = length;
  return true;
}

}  // namespace rfcsim

// A failed allocation returns null and records NO_MEMORY in the resource group.
extern "C" RFC_STRING RFCSIM_ENTRY(RfcAllocString)(std::uint32_t size) {
  char* block = rfcsim::AllocString(static_cast<std::size_t>(size));
  if (block == nullptr)
    rfcsim::SetLastError(rfcsim::kGroupResource, "NO_MEMORY", "RfcAllocString: out of memory");
  return block;
}

extern "C" void RFCSIM_ENTRY(RfcFreeString)(RFC_STRING string) {
  // A pointer this library never handed out is refused rather than freed.
  if (!rfcsim::FreeString(string))
    rfcsim::SetLastError(rfcsim::kGroupProgram, "INVALID_STRING",
                         "RfcFreeString: the string was not allocated by RfcAllocString");
}

extern "C" RFC_RC RFCSIM_ENTRY(RfcResizeXString)(RFC_XSTRING* xstring, std::uint32_t length) {
  if (xstring == nullptr)
    return rfcsim::Fail(RFC_INVALID_PARAMETER, rfcsim::kGroupProgram, "INVALID_PARAMETER",
                        "RfcResizeXString: no XSTRING record given");
  if (!rfcsim::ResizeXString(xstring, length))
    return rfcsim::Fail(RFC_MEMORY_INSUFFICIENT, rfcsim::kGroupResource, "NO_MEMORY",
                        "RfcResizeXString: out of memory");
  return RFC_OK;
}

extern "C" int RFCSIM_ENTRY(RfcConvertCharToBcd)(rfc_char_t* in, std::uint32_t in_len, int* pdecs,
                                    unsigned char* out, std::uint32_t out_len) {
  // Missing or empty input is reported before the output pointer is checked.
  if (in == nullptr || in_len == 0) return rfcsim::kBcdInvalidInLen;
  if (out == nullptr) return rfcsim::kBcdOutTooSmall;
  // Digits, sign and point are ASCII in either width.
  std::string text;
  // Reading stops at in_len or at the first zero character, whichever comes first.
  for (std::uint32_t i = 0; i < in_len && in[i] != 0; ++i) {
    // The unsigned cast keeps characters above 0x7F, including negative plain chars in the 8-bit
    // flavour, from passing the ASCII check.
    const auto c = static_cast<std::make_unsigned_t<rfc_char_t>>(in[i]);
    if (c > 0x7F) return rfcsim::kBcdInvalidChar;
    text += static_cast<char>(c);
  }
  // Without a decimals pointer, the value is packed with zero decimals.
  int decimals = pdecs != nullptr ? *pdecs : 0;
  return rfcsim::TextToPacked(text, decimals, out, out_len);
}

extern "C" int RFCSIM_ENTRY(RfcConvertBcdToChar)(unsigned char* in, std::uint32_t in_len, int decs,
                                    rfc_char_t* out, std::uint32_t out_len) {
  std::string text;
  int rc = rfcsim::PackedToText(in, in_len, decs, &text);
  if (rc != rfcsim::kBcdOk) return rc;
  // The text and its terminating zero must fit.
  if (out == nullptr || text.size() + 1 > out_len) return rfcsim::kBcdOutTooSmall;
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<rfc_char_t>(text[i]);
  out[text.size()] = 0;
  return rfcsim::kBcdOk;
}
