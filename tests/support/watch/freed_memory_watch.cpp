#include "freed_memory_watch.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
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
std::atomic<std::size_t> g_secretBytes{0};
std::atomic<int> g_hits{0};

void Inspect(void* p) noexcept {
  const std::size_t needle = g_secretBytes.load(std::memory_order_acquire);
  if (p == nullptr || needle == 0) return;
  const std::size_t size = ::malloc_usable_size(p);
  if (::memmem(p, size, g_secret, needle) != nullptr) g_hits.fetch_add(1);
}

}  // namespace

namespace kavrel::test {

bool FreedMemoryWatchAvailable() { return KAVREL_FREED_MEMORY_WATCH != 0; }

FreedMemoryWatch::FreedMemoryWatch(std::u16string_view secret) {
  if (secret.empty() || secret.size() > std::size(g_secret) || g_secretBytes.load() != 0)
    throw std::logic_error("one watch at a time, for a text of 1 to 64 characters");
  // All but the first character: a string cleared in place (clear(), or
  // what a moved-from string is left with) zeroes only that one.
  const std::u16string_view tail = secret.size() > 1 ? secret.substr(1) : secret;
  tail.copy(g_secret, tail.size());
  g_hits.store(0);
  g_secretBytes.store(tail.size() * sizeof(char16_t), std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch() { g_secretBytes.store(0); }

int FreedMemoryWatch::Hits() const { return g_hits.load(); }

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
