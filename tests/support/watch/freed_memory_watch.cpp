#include "freed_memory_watch.h"

#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#if defined(__SANITIZE_THREAD__)
#define KAVREL_FREED_MEMORY_WATCH 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KAVREL_FREED_MEMORY_WATCH 0
#endif
#endif
#ifndef KAVREL_FREED_MEMORY_WATCH
#define KAVREL_FREED_MEMORY_WATCH 1
#endif

namespace {

// The text lives here, not on the heap: the watch must not see itself.
char16_t g_secret[64];
char g_secret8[64 * 3];
std::size_t g_secret8Bytes = 0;
std::atomic<std::size_t> g_secretBytes{0};
std::atomic<int> g_hits{0};

void Inspect(void* p) noexcept {
  const std::size_t needle = g_secretBytes.load(std::memory_order_acquire);
  if (p == nullptr || needle == 0) return;
  const std::size_t size = ::malloc_usable_size(p);
  if (::memmem(p, size, g_secret, needle) != nullptr ||
      (g_secret8Bytes != 0 && ::memmem(p, size, g_secret8, g_secret8Bytes) != nullptr))
    g_hits.fetch_add(1);
}

// The UTF-8 form of UTF-16 text, into a fixed buffer (no heap); its length.
std::size_t ToUtf8Fixed(std::u16string_view text, char* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (cp >> 6));
      out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out[n++] = static_cast<char>(0xE0 | (cp >> 12));
      out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (cp >> 18));
      out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return n;
}

// The bounds of the "[heap]" mapping; false when there is none.
bool HeapBounds(std::uintptr_t& begin, std::uintptr_t& end) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  bool found = false;
  char line[512];
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
    if (::strstr(line, "[heap]") == nullptr) continue;
    unsigned long low = 0, high = 0;
    found = std::sscanf(line, "%lx-%lx", &low, &high) == 2;
    begin = low;
    end = high;
  }
  std::fclose(maps);
  return found;
}

}  // namespace

namespace kavrel::test {

bool FreedMemoryWatchAvailable() { return KAVREL_FREED_MEMORY_WATCH != 0; }

FreedMemoryWatch::FreedMemoryWatch(std::u16string_view secret, Forms forms) {
  if (secret.empty() || secret.size() > std::size(g_secret) || g_secretBytes.load() != 0)
    throw std::logic_error("one watch at a time, for a text of 1 to 64 characters");
  // All but the first character: a string cleared in place (clear(), or
  // what a moved-from string is left with) zeroes only that one.
  const std::u16string_view tail = secret.size() > 1 ? secret.substr(1) : secret;
  tail.copy(g_secret, tail.size());
  g_secret8Bytes = forms == Forms::Utf16AndUtf8 ? ToUtf8Fixed(tail, g_secret8) : 0;
  g_hits.store(0);
  g_secretBytes.store(tail.size() * sizeof(char16_t), std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch() { g_secretBytes.store(0); }

int FreedMemoryWatch::Hits() const { return g_hits.load(); }

bool LiveHeapScanAvailable() {
  std::uintptr_t begin = 0, end = 0;
  if (!HeapBounds(begin, end)) return false;
  const auto block = std::make_unique<char[]>(64);
  const auto at = reinterpret_cast<std::uintptr_t>(block.get());
  return at >= begin && at < end;
}

int LiveHeapHits(std::string_view bytes) {
  std::uintptr_t begin = 0, end = 0;
  if (bytes.empty() || !HeapBounds(begin, end)) return -1;
  // Read through /proc/self/mem into a buffer on the stack (which is not
  // searched): a sanitizer would take reading free blocks in place for a
  // fault. Each chunk goes on past the place where the next one starts by
  // the needle's length less one, so that a text across two of them is
  // found, and counted once: in the chunk where it starts.
  char chunk[1 << 16];
  const std::size_t overlap = bytes.size() - 1;
  if (overlap >= sizeof chunk / 2) return -1;
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) return -1;
  int hits = 0;
  for (std::uintptr_t at = begin; at < end;) {
    const std::size_t want = std::min<std::size_t>(sizeof chunk, end - at);
    const ssize_t got = ::pread(mem, chunk, want, static_cast<off_t>(at));
    if (got <= 0) {
      hits = -1;
      break;
    }
    const std::size_t size = static_cast<std::size_t>(got);
    const bool last = at + size >= end;
    // Hits that start before this point belong to this chunk.
    const std::size_t starts = last ? size : size - overlap;
    for (std::size_t from = 0; from < starts;) {
      const void* hit = ::memmem(chunk + from, size - from, bytes.data(), bytes.size());
      if (hit == nullptr) break;
      const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(hit) - chunk);
      if (offset >= starts) break;
      ++hits;
      from = offset + 1;
    }
    if (last || size <= overlap) break;
    at += starts;
  }
  ::explicit_bzero(chunk, sizeof chunk);
  ::close(mem);
  return hits;
}

}  // namespace kavrel::test

#if KAVREL_FREED_MEMORY_WATCH

namespace {

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Release(void* p) noexcept {
  Inspect(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

#endif
