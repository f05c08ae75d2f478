#include "kavrel/platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

TKavrelPrivateFileQM Failed(int fd, std::u16string reason) {
  if (fd >= 0) ::close(fd);
  TKavrelPrivateFileQM result;
  result.error = std::move(reason);
  return result;
}

std::u16string ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

}  // namespace

TKavrelPrivateFileQM KavrelOpenPrivateFile(const std::string& fileName, TKavrelPrivateOpenQM how) {
  // O_NONBLOCK: a FIFO in the file's place fails at once instead of
  // waiting for a reader; regular files ignore the flag.
  // The system would take the name up to its first U+0000: another file.
  if (fileName.find('\0') != std::string::npos) return Failed(-1, u"a file name holds no U+0000 character");
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | (how == poAppendQM ? O_APPEND : 0);
  // The name may appear or go between the two opens: a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    int fd = ::open(fileName.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      TKavrelPrivateFileQM result;
      result.fd = fd;
      result.created = true;
      // 0600 already, whatever the umask; made sure of all the same.
      if (::fchmod(fd, 0600) != 0) return Failed(fd, ErrnoText(errno));
      return result;
    }
    if (errno != EEXIST) return Failed(-1, ErrnoText(errno));
    fd = ::open(fileName.c_str(), flags);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      if (errno == ELOOP) return Failed(-1, u"it is a symbolic link");
      if (errno == ENXIO) return Failed(-1, u"it is not a regular file");
      return Failed(-1, ErrnoText(errno));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) return Failed(fd, ErrnoText(errno));
    if (!S_ISREG(st.st_mode)) return Failed(fd, u"it is not a regular file");
    if (st.st_uid != ::geteuid()) return Failed(fd, u"it belongs to another user");
    if (st.st_nlink > 1) return Failed(fd, u"it has other names (hard links)");
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
      return Failed(fd, u"its mode cannot be set to 0600: " + ErrnoText(errno));
    if (how == poReplaceQM && ::ftruncate(fd, 0) != 0) return Failed(fd, ErrnoText(errno));
    // Writes wait for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    TKavrelPrivateFileQM result;
    result.fd = fd;
    return result;
  }
  return Failed(-1, u"it keeps appearing and disappearing");
}

}  // namespace kavrel
