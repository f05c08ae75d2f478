// Watches the memory a program gives back for a secret: while a
// FreedMemoryWatch lives, every block freed through operator delete is
// searched for its text in UTF-16 (and, when asked, in UTF-8) before it
// goes, and each block that still holds it counts as a hit (all of the text but its first character: a
// string emptied in place keeps the rest). So a test sees a password left in freed memory
// at the moment it is freed, instead of scanning memory that may have been
// reused meanwhile.
//
// The watch replaces the global operator new and delete (over malloc and
// free) of the executable it is built into; only the executables whose
// tests use it build it (tests/CMakeLists.txt). ThreadSanitizer owns those
// operators: there the watch is not available.
#ifndef KAVREL_TESTS_FREED_MEMORY_WATCH_H
#define KAVREL_TESTS_FREED_MEMORY_WATCH_H

#include <string_view>

namespace kavrel::test {

bool FreedMemoryWatchAvailable();

// Memory still in use is searched by LiveHeapHits: the places of the
// main heap (the "[heap]" mapping, where malloc keeps the main thread's
// small blocks, live and free) that hold the bytes. Only where malloc
// allocates there: sanitizers bring allocators of their own. The bytes
// searched for must not lie on the heap themselves (a literal does not).
// -1 when the heap cannot be read.
bool LiveHeapScanAvailable();
int LiveHeapHits(std::string_view bytes);

// One at a time; the text is at most 64 characters. UTF-8 is searched
// only where the code under test holds the text so: the stand-in library
// parses connection strings in UTF-8 and frees those copies as SAP's
// library might, which is no fault of the engine.
class FreedMemoryWatch {
 public:
  enum class Forms { Utf16, Utf16AndUtf8 };
  explicit FreedMemoryWatch(std::u16string_view secret, Forms forms = Forms::Utf16);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  // Blocks freed so far that held the text.
  int Hits() const;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_FREED_MEMORY_WATCH_H
