#include "platform/stored_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <filesystem>
#include <random>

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

TKavrelFileReadQM ReadRegularFileUpTo(const std::string& path, std::size_t maxBytes, std::string& text, std::u16string& problem) {
  text.clear();
  problem.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return TKavrelFileReadQM::Missing;
    problem = FromUtf8(StoredFileErrno(errno));
    return TKavrelFileReadQM::Refused;
  }
  StoredFileCloser closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    problem = FromUtf8(StoredFileErrno(errno));
    return TKavrelFileReadQM::Refused;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = u"it is " + std::u16string(StoredFileKind(st.st_mode)) + u", not a regular file";
    return TKavrelFileReadQM::Refused;
  }
  const std::u16string tooLarge = u"it is larger than " + FromUtf8(std::to_string(maxBytes)) + u" bytes";
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    problem = tooLarge;
    return TKavrelFileReadQM::Refused;
  }
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = FromUtf8(StoredFileErrno(errno));
      text.clear();
      return TKavrelFileReadQM::Refused;
    }
    if (static_cast<std::size_t>(n) > maxBytes - text.size()) {
      problem = tooLarge;
      text.clear();
      return TKavrelFileReadQM::Refused;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return TKavrelFileReadQM::Read;
}

bool ReadRegularFile(const std::string& path, std::string& text) {
  std::u16string problem;
  switch (ReadRegularFileUpTo(path, std::numeric_limits<std::size_t>::max(), text, problem)) {
    case TKavrelFileReadQM::Read: return true;
    case TKavrelFileReadQM::Missing: return false;
    case TKavrelFileReadQM::Refused: break;
  }
  RaiseEngineError(Format(u"Cannot read the file %s: %s.", QuotedText(path, kQuotedPathLength), problem));
}

namespace {

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;  // as mkstemp's XXXXXX

std::string FolderOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

bool IsSuffixChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string suffix;
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) suffix.push_back(kChars[random() % (sizeof kChars - 1)]);
  return suffix;
}

int WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteAndSync(int fd, std::string_view data, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return errno;
  if (const int error = WriteAll(fd, data); error != 0) return error;
  return ::fsync(fd) != 0 ? errno : 0;
}

void SyncFolder(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// The written unnamed file under `path`. Replacing: linked under a
// temporary name and renamed over the file, so the name exists only for the
// instant between the two.
int NameUnnamedFile(int fd, const std::string& path, bool replace) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const auto link = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  };
  if (!replace) return link(path);
  for (int attempt = 0;; ++attempt) {
    const std::string temp = path + std::string(kTempInfix) + RandomSuffix();
    const int error = link(temp);
    if (error == EEXIST && attempt < 100) continue;
    if (error != 0) return error;
    if (::rename(temp.c_str(), path.c_str()) == 0) return 0;
    const int renameError = errno;
    ::unlink(temp.c_str());
    return renameError;
  }
}

}  // namespace

int PutFileInPlace(const std::string& path, std::string_view data, mode_t mode, bool replace) {
  const std::string dir = FolderOf(path);
  // An unnamed file where the system has them and /proc can name it.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      int error = WriteAndSync(fd, data, mode);
      if (error == 0) error = NameUnnamedFile(fd, path, replace);
      ::close(fd);
      if (error == 0) SyncFolder(dir);
      // A name taken, or the data not written: the named file would fare
      // no better. Where only the naming failed (a system that refuses
      // linking through /proc), the named file is tried.
      if (error == 0 || error == EEXIST || error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG)
        return error;
    }
  }
  // A new file of an unpredictable name (mode 0600): nothing planted in a
  // folder others can write is followed or overwritten.
  std::string temp = path + std::string(kTempInfix) + std::string(kTempSuffixLength, 'X');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = WriteAndSync(fd, data, mode);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    } else if (::link(temp.c_str(), path.c_str()) != 0) {
      error = errno;
    }
  }
  if (error != 0 || !replace) ::unlink(temp.c_str());
  if (error == 0) SyncFolder(dir);
  return error;
}

void RemoveStaleCopies(const std::string& path) {
  const std::string dir = FolderOf(path);
  const std::string prefix = std::filesystem::path(path).filename().string() + std::string(kTempInfix);
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return;
  const int dfd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTempSuffixLength || name.substr(0, prefix.size()) != prefix) continue;
    bool suffix = true;
    for (const char c : name.substr(prefix.size())) suffix = suffix && IsSuffixChar(c);
    struct stat st{};
    // Only a regular file of this user: never a link, never another's file.
    if (!suffix || ::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlinkat(dfd, entry->d_name, 0);
  }
  ::closedir(folder);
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
