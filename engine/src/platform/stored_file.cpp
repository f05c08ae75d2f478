#include "platform/stored_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel::detail {

namespace {

std::string StoredFileErrno(int error) { return std::strerror(error); }

// What a path that is no regular file is, for the message that refuses it.
const char16_t* StoredFileKind(mode_t mode) {
  if (S_ISDIR(mode)) return u"a folder";
  if (S_ISFIFO(mode)) return u"a FIFO";
  if (S_ISSOCK(mode)) return u"a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return u"a device";
  return u"no regular file";
}

struct StoredFileCloser {
  int fd;
  ~StoredFileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    RaiseEngineError(Format(u"Cannot read the file %s: %s.", QuotedText(path, kQuotedPathLength), StoredFileErrno(errno)));
  }
  StoredFileCloser closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) RaiseEngineError(Format(u"Cannot read the file %s: %s.", QuotedText(path, kQuotedPathLength), StoredFileErrno(errno)));
  if (!S_ISREG(st.st_mode)) {
    RaiseEngineError(
        Format(u"Cannot read the file %s: it is %s, not a regular file.", QuotedText(path, kQuotedPathLength), StoredFileKind(st.st_mode)));
  }
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseEngineError(Format(u"Cannot read the file %s: %s.", QuotedText(path, kQuotedPathLength), StoredFileErrno(errno)));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

FileLock::FileLock(const std::string& path) {
  const std::string name = LockFileName(path);
  // Readable by everyone who may read the file it guards (the lock file
  // holds nothing); opened read only where it cannot be opened for writing.
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    // No lock file, and this process may not make one: it may not write
    // the folder either, so this change cannot replace the file and only
    // reads it.
    if (fd < 0 && errno == ENOENT) return;
  }
  if (fd < 0) RaiseEngineError(Format(u"Cannot lock the file %s through %s: %s.", QuotedText(path, kQuotedPathLength), QuotedText(name, kQuotedPathLength), StoredFileErrno(errno)));
  StoredFileCloser closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    RaiseEngineError(Format(u"Cannot lock the file %s: %s is no regular file.", QuotedText(path, kQuotedPathLength), QuotedText(name, kQuotedPathLength)));
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    RaiseEngineError(Format(u"Cannot lock the file %s through %s: %s.", QuotedText(path, kQuotedPathLength), QuotedText(name, kQuotedPathLength), StoredFileErrno(errno)));
  }
  fd_ = fd;
  closer.fd = -1;
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kavrel::detail
