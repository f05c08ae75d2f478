#include "connect_string.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "text.h"

namespace rfcsim {

bool ParseConnectString(const std::string& text, ConnectParams* params, std::string* error) {
  std::string item;
  bool quoted = false;
  bool any = false;
  int position = 0;
  auto flush = [&]() -> bool {
    if (!any) return true;
    ++position;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      // The item is not quoted back: it may be a misplaced password.
      *error = "item " + std::to_string(position) + " of the connection string is not a KEY=value pair";
      return false;
    }
    std::string key = Upper(Trim(item.substr(0, eq)));
    if (params->count(key) == 0) (*params)[key] = item.substr(eq + 1);
    item.clear();
    any = false;
    return true;
  };
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || static_cast<unsigned char>(c) < 0x20)) {
      if (!flush()) return false;
    } else {
      item += c;
      any = true;
    }
  }
  if (quoted) {
    *error = "the connection string has an unclosed double quote";
    return false;
  }
  return flush();
}

namespace {

// What a path that is no regular file is, for the message that refuses it.
const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

// The whole ini file, or false with `error`. Only a regular file of at most
// kMaxIniFileBytes is read: it is opened without waiting, so a FIFO under
// the name is refused instead of stalling the connection, and a device
// such as /dev/zero is refused instead of being read without end.
bool ReadIniFile(const std::string& dest, const std::string& path, std::string* text, std::string* error) {
  const std::string head = "destination " + dest + " cannot be resolved: ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = head + (errno == ENOENT ? "no ini file " + path : "cannot read the ini file " + path + ": " + std::strerror(errno));
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    *error = head + "cannot read the ini file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = head + "the ini file " + path + " is " + FileKind(st.st_mode) + ", not a regular file";
    return false;
  }
  const std::string tooLarge = head + "the ini file " + path + " is larger than " +
                               std::to_string(kMaxIniFileBytes) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > kMaxIniFileBytes) {
    *error = tooLarge;
    return false;
  }
  // The size read is bounded too: a file that grows while it is read (or
  // one of /proc, which states no size) stops at the bound.
  text->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = head + "cannot read the ini file " + path + ": " + std::strerror(errno);
      return false;
    }
    if (text->size() + static_cast<std::size_t>(n) > kMaxIniFileBytes) {
      *error = tooLarge;
      return false;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string IniFilePath() {
  const char* env = std::getenv("RFC_INI");
  return env != nullptr && *env != 0 ? env : "SAPRFC.INI";
}

bool MergeDestination(const std::string& dest, ConnectParams* params, std::string* error) {
  const std::string path = IniFilePath();
  std::string content;
  if (!ReadIniFile(dest, path, &content, error)) return false;
  std::istringstream in(content);
  std::string line;
  bool inside = false, found = false;
  ConnectParams entries;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Upper(Trim(t.substr(0, eq)));
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (key == "DEST") {
      if (found) break;
      inside = EqualNoCase(value, dest);
      found = inside;
      continue;
    }
    if (inside && entries.count(key) == 0) entries[key] = value;
  }
  if (!found) {
    *error = "destination " + dest + " is not defined in " + path;
    return false;
  }
  for (auto& [key, value] : entries)
    if (params->count(key) == 0) (*params)[key] = value;
  return true;
}

}  // namespace rfcsim
