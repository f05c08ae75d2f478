// The loader over mutants of a whole library: its ELF header, program
// headers and dynamic entries changed, field by field. Every mutant either
// loads or fails the load with a message naming the file; none ends the
// process (each load runs in a child, whose end is checked).
//
// Input: records of 11 bytes, each one change: the area and width (byte 0:
// area = b % 3, 0 the ELF header, 1 the program headers, 2 the dynamic
// section; width = 1 << ((b >> 2) & 3) bytes), the place within the area
// (bytes 1-2) and the new value (bytes 3-10, little-endian).
#include <elf.h>
#include <link.h>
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

#include "fuzz_support.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/text.h"

namespace {

struct Library {
  std::string bytes;
  std::size_t dynamicAt = 0, dynamicSize = 0;
};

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
    const std::size_t start = area == 0 ? 0 : area == 1 ? eh.e_phoff : whole.dynamicAt;
    const std::size_t length = area == 0 ? sizeof eh : area == 1 ? eh.e_phnum * sizeof(ElfW(Phdr)) : whole.dynamicSize;
    const std::size_t offset = start + (place % (length - width + 1));
    std::memcpy(mutant.data() + offset, data + at + 3, width);  // little-endian machines only
  }
  kavrel::fuzz::WriteScratch(path, reinterpret_cast<const std::uint8_t*>(mutant.data()), mutant.size());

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
