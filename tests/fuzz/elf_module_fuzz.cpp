// The loader over mutants of a whole library: its ELF header, program
// headers and dynamic entries changed, field by field. Every mutant either
// loads or fails the load with a message naming the file; none ends the
// process (each load the check lets through runs in a child, whose end is
// checked).
//
// Input: records of 11 bytes, each one change: the area and width (byte 0:
// area = b % 3, 0 the ELF header, 1 the program headers, 2 the dynamic
// entries; width = 1 << ((b >> 2) & 3) bytes), the place within the area
// (bytes 1-2) and the new value (bytes 3-10, little-endian).
//
// Of the dynamic entries, the values that the loader reads to find and
// check the library are changed: its names (needed libraries, its own name,
// its RUNPATH), its hash tables and its symbol versions. Values that the
// library's own code depends on once it runs (the relocation tables and
// their sizes, the symbol and string tables the relocations bind through,
// the start functions, the tags themselves) are not: a library whose
// relocations are cut short maps and relocates without fault, and its code
// then fails, which no check of the file can tell from a whole library.
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/text.h"

namespace {

struct Library {
  std::string bytes;
  std::size_t dynamicAt = 0, dynamicSize = 0;
  std::vector<std::size_t> values;  // file offsets of the dynamic values changed
};

bool ChangedTag(std::int64_t tag) {
  switch (tag) {
    case DT_NEEDED: case DT_SONAME: case DT_RUNPATH: case DT_RPATH: case DT_HASH: case DT_GNU_HASH:
    case DT_VERSYM: case DT_VERNEED: case DT_VERNEEDNUM: case DT_VERDEF: case DT_VERDEFNUM:
      return true;
    default:
      return false;
  }
}

const Library& Whole() {
  static const Library library = [] {
    Library l;
    std::ifstream in(KAVREL_RFCSIM_DIR "/librfc32u.so", std::ios::binary);
    l.bytes.assign(std::istreambuf_iterator<char>(in), {});
    KAVREL_FUZZ_CHECK(l.bytes.size() > sizeof(ElfW(Ehdr)));
    ElfW(Ehdr) eh;
    std::memcpy(&eh, l.bytes.data(), sizeof eh);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
      ElfW(Phdr) ph;
      std::memcpy(&ph, l.bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
      if (ph.p_type == PT_DYNAMIC) {
        l.dynamicAt = ph.p_offset;
        l.dynamicSize = ph.p_filesz;
      }
    }
    KAVREL_FUZZ_CHECK(l.dynamicSize != 0);
    for (std::size_t at = l.dynamicAt; at + sizeof(ElfW(Dyn)) <= l.dynamicAt + l.dynamicSize; at += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) d;
      std::memcpy(&d, l.bytes.data() + at, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (ChangedTag(d.d_tag)) l.values.push_back(at + offsetof(ElfW(Dyn), d_un));
    }
    KAVREL_FUZZ_CHECK(!l.values.empty());
    return l;
  }();
  return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kavrel::fuzz::ScratchFile("elf-module") + "-librfc32u.so";
  const Library& whole = Whole();
  std::string mutant = whole.bytes;
  ElfW(Ehdr) eh;
  std::memcpy(&eh, whole.bytes.data(), sizeof eh);
  for (std::size_t at = 0; at + 11 <= size && at < 11 * 8; at += 11) {
    const unsigned area = data[at] % 3;
    const std::size_t width = std::size_t{1} << ((data[at] >> 2) & 3);
    const std::size_t place = data[at + 1] | (std::size_t{data[at + 2]} << 8);
    std::size_t offset = 0;
    if (area == 2) {
      // One value, in its own bytes.
      offset = whole.values[place % whole.values.size()] + (place / whole.values.size()) % (sizeof(ElfW(Addr)) - width + 1);
    } else {
      const std::size_t start = area == 0 ? 0 : eh.e_phoff;
      const std::size_t length = area == 0 ? sizeof eh : eh.e_phnum * sizeof(ElfW(Phdr));
      offset = start + (place % (length - width + 1));
    }
    std::memcpy(mutant.data() + offset, data + at + 3, width);  // little-endian machines only
  }
  kavrel::fuzz::WriteScratch(path, reinterpret_cast<const std::uint8_t*>(mutant.data()), mutant.size());

  // The check runs here too, where its coverage guides the mutations; a
  // mutant it refuses fails the load naming the file (the loader's tests
  // show the messages), so only one it passes is loaded, in a child.
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    KAVREL_FUZZ_CHECK(fd >= 0);
    const kavrel::TKavrelElfCheckQM check = kavrel::KavrelCheckElfModule(fd);
    ::close(fd);
    if (check.verdict != kavrel::TKavrelElfVerdictQM::Loadable) {
      KAVREL_FUZZ_CHECK(!check.reason.empty() || check.verdict == kavrel::TKavrelElfVerdictQM::OtherMachine);
      return 0;
    }
  }

  const pid_t child = ::fork();
  KAVREL_FUZZ_CHECK(child >= 0);
  if (child == 0) {
    ::alarm(20);
    kavrel::FKavrelDllFileName = kavrel::FromUtf8(path);
    try {
      kavrel::KavrelLoadLib();
      ::_exit(0);
    } catch (const std::exception& e) {
      // A failure names the file.
      ::_exit(std::string(e.what()).find(path) != std::string::npos ? 0 : 3);
    }
  }
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  KAVREL_FUZZ_CHECK(waited == child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the load of the mutant %s ended with %s %d\n", path.c_str(),
                 WIFEXITED(status) ? "exit code" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    KAVREL_FUZZ_CHECK(false);
  }
  return 0;
}
