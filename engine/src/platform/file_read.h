// Reading a part of an open file by its offset (internal).
#ifndef KAVREL_SRC_PLATFORM_FILE_READ_H
#define KAVREL_SRC_PLATFORM_FILE_READ_H

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kavrel::detail {

// Reads count bytes at offset into out (pread: the file's offset stays);
// false when the file ends before or a read fails.
inline bool ReadAt(int fd, std::uint64_t offset, void* out, std::uint64_t count) {
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_FILE_READ_H
