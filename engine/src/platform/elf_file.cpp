/*
 * Reads an ELF file's class and machine, and the version numbers and key=value entries of its
 * ".verinfo" section, from a path or an open descriptor. ElfReader only opens regular files and
 * bounds-checks every read against the file size. ReadIdent must run first on each reader, since
 * it sets the byte order that ReadUInt and FindSection use. VerInfoOf finds the section by name
 * through the section headers and then parses it. KavrelProcessElfIdentity reads the running
 * executable once and falls back to the compiled architecture.
 */
#include "kavrel/platform/elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kavrel/platform/text.h"
#include "kavrel/platform/verinfo.h"
#include "file_read.h"

namespace kavrel {

namespace {

// Upper bound for a version section; anything larger is not ours.
constexpr std::uint64_t kMaxVerInfoSize = 1 << 20;

// Reads integers of the file's byte order at absolute offsets; every read is
// bounds-checked against the file, so a truncated or hostile file just fails.
// Only a regular file is read, opened without blocking: a FIFO or a device
// under the name gives nothing instead of stalling the reader.
class ElfReader {
 public:
  explicit ElfReader(const std::string& fileName) {
    struct stat st{};
    // Nothing else is opened at all (opening a device may act on it).
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Checked again on the descriptor, since the name may point at something else by the time it
    // is opened.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    // A size of zero makes every read with a nonzero count fail.
    if (fd_ >= 0) size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }
  // Reads an open file, which stays open.
  explicit ElfReader(int fd) : owned_(false) {
    struct stat st{};
    // A bad or non-regular descriptor leaves fd_ at -1, so every read fails; owned_ is false, so
    // the destructor never closes it.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      fd_ = fd;
      size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
  }
  ~ElfReader() {
    if (fd_ >= 0 && owned_) ::close(fd_);
  }
  ElfReader(const ElfReader&) = delete;
  ElfReader& operator=(const ElfReader&) = delete;

  bool ReadBytes(std::uint64_t offset, void* out, std::uint64_t count) {
    // Written as count > size_ - offset so that no sum can overflow. With size_ 100, offset 90 and
    // count 20, 20 > 10 fails.
    if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
    return detail::ReadAt(fd_, offset, out, count);
  }

  bool ReadUInt(std::uint64_t offset, unsigned width, std::uint64_t& value) {
    unsigned char bytes[8];
    // For example, bytes 34 12 with width 2 give 0x1234 little-endian and 0x3412 big-endian.
    if (width > 8 || !ReadBytes(offset, bytes, width)) return false;
    value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const unsigned shift = 8 * (bigEndian_ ? width - 1 - i : i);
      value |= static_cast<std::uint64_t>(bytes[i]) << shift;
    }
    return true;
  }

  bool ReadIdent(TKavrelElfIdentityQM& ident) {
    unsigned char e[EI_NIDENT];
    if (!ReadBytes(0, e, EI_NIDENT)) return false;
    if (std::memcmp(e, ELFMAG, SELFMAG) != 0) return false;
    if (e[EI_DATA] != ELFDATA2LSB && e[EI_DATA] != ELFDATA2MSB) return false;
    bigEndian_ = e[EI_DATA] == ELFDATA2MSB;
    ident.elfClass = e[EI_CLASS];
    std::uint64_t machine = 0;
    // Offset 18 follows the 16-byte e_ident and the 2-byte e_type.
    if (!ReadUInt(18, 2, machine)) return false;  // e_machine, same place in both classes
    ident.machine = static_cast<std::uint16_t>(machine);
    return true;
  }

  // Finds a section by name; offset and size of its contents.
  bool FindSection(const TKavrelElfIdentityQM& ident, const char* wanted, std::uint64_t& offset,
                   std::uint64_t& size) {
    const bool is64 = ident.elfClass == ELFCLASS64;
    if (!is64 && ident.elfClass != ELFCLASS32) return false;
    const unsigned word = is64 ? 8 : 4;
    std::uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    // Reads e_shoff, e_shentsize, e_shnum and e_shstrndx at their offsets for the file's class.
    if (!ReadUInt(is64 ? 0x28 : 0x20, word, shoff) || !ReadUInt(is64 ? 0x3A : 0x2E, 2, shentsize) ||
        !ReadUInt(is64 ? 0x3C : 0x30, 2, shnum) || !ReadUInt(is64 ? 0x3E : 0x32, 2, shstrndx))
      return false;
    // An entry at least the standard header size keeps each field read inside its entry.
    if (shoff == 0 || shnum == 0 || shstrndx >= shnum || shentsize < (is64 ? 64u : 40u)) return false;
    const auto header = [&](std::uint64_t index, std::uint64_t& nameOff, std::uint64_t& type,
                            std::uint64_t& off, std::uint64_t& sz) {
      // For example, shoff 0x1000, shentsize 64 and index 3 give 0x10C0.
      const std::uint64_t base = shoff + index * shentsize;
      return ReadUInt(base, 4, nameOff) && ReadUInt(base + 4, 4, type) &&
             ReadUInt(base + (is64 ? 0x18 : 0x10), word, off) &&
             ReadUInt(base + (is64 ? 0x20 : 0x14), word, sz);
    };
    std::uint64_t strName = 0, strType = 0, strOff = 0, strSize = 0;
    if (!header(shstrndx, strName, strType, strOff, strSize)) return false;
    const std::size_t wantedLen = std::strlen(wanted);
    for (std::uint64_t i = 0; i < shnum; ++i) {
      std::uint64_t nameOff = 0, type = 0, off = 0, sz = 0;
      if (!header(i, nameOff, type, off, sz)) return false;
      // A name needs room for wanted plus its terminator inside the string table, so ".verinfo"
      // needs 9 bytes. SHT_NOBITS sections have no contents in the file.
      if (type == SHT_NOBITS || nameOff >= strSize || strSize - nameOff < wantedLen + 1) continue;
      std::string name(wantedLen + 1, '\0');
      if (!ReadBytes(strOff + nameOff, name.data(), name.size())) continue;
      // The trailing zero makes the match exact, so ".verinfox" does not match.
      if (name.compare(0, wantedLen, wanted) == 0 && name[wantedLen] == '\0') {
        offset = off;
        size = sz;
        return true;
      }
    }
    return false;
  }

 private:
  bool owned_ = true;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool bigEndian_ = false;
};

}  // namespace

namespace {

std::optional<TKavrelElfIdentityQM> IdentityOf(ElfReader& reader) {
  TKavrelElfIdentityQM ident;
  if (!reader.ReadIdent(ident)) return std::nullopt;
  return ident;
}

std::optional<TKavrelVerInfoQM> VerInfoOf(ElfReader& reader);

}  // namespace

std::optional<TKavrelElfIdentityQM> KavrelReadElfIdentity(const std::string& fileName) {
  ElfReader reader(fileName);
  return IdentityOf(reader);
}

std::optional<TKavrelElfIdentityQM> KavrelReadElfIdentity(int fd) {
  ElfReader reader(fd);
  return IdentityOf(reader);
}

// Empty for a regular file or one stat cannot reach; any kind other than a FIFO, folder or socket
// is called a device.
std::u16string KavrelNonRegularFileKind(const std::string& fileName) {
  struct stat st{};
  if (::stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISFIFO(st.st_mode)) return u"a FIFO";
  if (S_ISDIR(st.st_mode)) return u"a folder";
  if (S_ISSOCK(st.st_mode)) return u"a socket";
  return u"a device";
}

TKavrelElfIdentityQM KavrelProcessElfIdentity() {
  // Computed once; initialization of a static local is thread-safe in C++11.
  static const TKavrelElfIdentityQM identity = [] {
    if (auto own = KavrelReadElfIdentity("/proc/self/exe")) return *own;
    // Without /proc, what this code was compiled for.
    TKavrelElfIdentityQM fallback;
    // On an architecture none of the branches name, machine keeps its default.
    fallback.elfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if defined(__x86_64__)
    fallback.machine = EM_X86_64;
#elif defined(__i386__)
    fallback.machine = EM_386;
#elif defined(__aarch64__)
    fallback.machine = EM_AARCH64;
#elif defined(__arm__)
    fallback.machine = EM_ARM;
#endif
    return fallback;
  }();
  return identity;
}

// When a key appears more than once, the first entry wins.
std::optional<std::u16string> TKavrelVerInfoQM::Value(std::u16string_view key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<TKavrelVerInfoQM> KavrelReadVerInfo(const std::string& fileName) {
  ElfReader reader(fileName);
  return VerInfoOf(reader);
}

std::optional<TKavrelVerInfoQM> KavrelReadVerInfo(int fd) {
  ElfReader reader(fd);
  return VerInfoOf(reader);
}

namespace {

std::optional<TKavrelVerInfoQM> VerInfoOf(ElfReader& reader) {
  TKavrelElfIdentityQM ident;
  if (!reader.ReadIdent(ident)) return std::nullopt;
  std::uint64_t offset = 0, size = 0;
  if (!reader.FindSection(ident, ".verinfo", offset, size)) return std::nullopt;
  // The 16 bytes hold the magic and four numbers; the upper bound is checked before allocating.
  if (size < 16 || size > kMaxVerInfoSize) return std::nullopt;
  std::string data(static_cast<std::size_t>(size), '\0');
  if (!reader.ReadBytes(offset, data.data(), size)) return std::nullopt;
  if (data.compare(0, 8, KAVREL_VERINFO_MAGIC) != 0) return std::nullopt;

  // Always little-endian, whatever the file's byte order: bytes 02 01 give 0x0102.
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
  };
  TKavrelVerInfoQM info;
  info.major = u16(8);
  info.minor = u16(10);
  info.release = u16(12);
  info.build = u16(14);
  // Entries run until an empty one (or the section's end).
  std::size_t pos = 16;
  while (pos < data.size()) {
    const std::size_t end = data.find('\0', pos);
    const std::size_t stop = end == std::string::npos ? data.size() : end;
    if (stop == pos) break;
    const std::string entry = data.substr(pos, stop - pos);
    // Split at the first '=', so "name=a=b" has value "a=b"; an entry without '=' is skipped.
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos)
      info.entries.emplace_back(FromUtf8(entry.substr(0, eq)), FromUtf8(entry.substr(eq + 1)));
    // At the section's end stop equals the size, so pos moves past it and the loop ends.
    pos = stop + 1;
  }
  return info;
}

}  // namespace

}  // namespace kavrel
