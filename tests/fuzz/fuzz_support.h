// Helpers shared by the fuzz targets.
#ifndef KAVREL_FUZZ_SUPPORT_H
#define KAVREL_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavrel::fuzz {

// A file of this process in the temporary folder, named after `tag`; the
// readers under test take file names, so every input goes through it.
inline std::string ScratchFile(const char* tag) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/kavrel-fuzz-" + tag + "-" +
         std::to_string(::getpid());
}

// Replaces the file's content with the input; aborts when it cannot, since
// every later result would be meaningless.
inline void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

// A fuzz target's own check failed: report it as a crash.
#define KAVREL_FUZZ_CHECK(condition)                                                  \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

}  // namespace kavrel::fuzz

#endif  // KAVREL_FUZZ_SUPPORT_H
