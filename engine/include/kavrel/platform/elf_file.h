// Reading module files without loading them: the ELF identity (class and
// machine) the loader compares with the running process, and the ".verinfo"
// version section (layout in kavrel/platform/verinfo.h).
//
// Nothing here throws: a file that cannot be opened, is too short or is not
// a well-formed ELF file gives an empty result.
#ifndef KAVREL_PLATFORM_ELF_FILE_H
#define KAVREL_PLATFORM_ELF_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavrel {

// Class (ELFCLASS32 = 1, ELFCLASS64 = 2) and machine (EM_*) of an ELF file.
struct TKavrelElfIdentityQM {
  std::uint8_t elfClass = 0;
  std::uint16_t machine = 0;
  bool operator==(const TKavrelElfIdentityQM&) const = default;
};

// Identity of the file; nullopt when it is not an ELF file or unreadable.
std::optional<TKavrelElfIdentityQM> KavrelReadElfIdentity(const std::string& fileName);
// Identity of the running process (what a loadable library must match).
TKavrelElfIdentityQM KavrelProcessElfIdentity();

// Identity of an open file (read with pread; the offset is left alone).
std::optional<TKavrelElfIdentityQM> KavrelReadElfIdentity(int fd);

// What a check of a module file finds before the system's loader maps it.
enum class TKavrelElfVerdictQM {
  NotALibrary,   // no regular file, or no ELF header
  OtherMachine,  // an ELF file of another class or machine than this process
  Damaged,       // of this machine, but the loader could not map it safely
  Loadable,
};
struct TKavrelElfCheckQM {
  TKavrelElfVerdictQM verdict = TKavrelElfVerdictQM::NotALibrary;
  TKavrelElfIdentityQM identity;  // set unless NotALibrary
  std::u16string reason;          // what is wrong (NotALibrary, Damaged), as "it ..."
};

// Checks an open module file, through the descriptor, for what the system's
// loader reads before the library's own code runs: the ELF header; every
// program header within the file; the loadable segments within the file,
// aligned, in order and spanning at most 1 GiB; the dynamic section within
// the file and within a loadable segment, ended; the string, symbol, hash,
// version and relocation tables it names within the loadable segments, each
// name within the string table, each relocation writing into a writable
// segment and naming a symbol of the table, and none into a table the
// loader reads; each symbol's version one of the versions the library
// names; the program headers it points the loader to (PT_PHDR) its own, in
// the image; the start and end code within an executable segment. A file
// that fails would stall the loader, end the process inside dlopen (SIGBUS,
// SIGSEGV) or exhaust memory. What the library's code does once it runs is
// not checked.
TKavrelElfCheckQM KavrelCheckElfModule(int fd);

// What stands under the name when it is no regular file: "a FIFO", "a
// folder", "a socket" or "a device"; empty for a regular file or when
// nothing is there. Never blocks (the readers above open only regular files,
// without blocking, too).
std::u16string KavrelNonRegularFileKind(const std::string& fileName);

// Contents of a ".verinfo" section.
struct TKavrelVerInfoQM {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;  // numeric file version
  std::vector<std::pair<std::u16string, std::u16string>> entries;  // Key=Value, in file order

  // Value of a key (exact match, first wins); nullopt when missing.
  std::optional<std::u16string> Value(std::u16string_view key) const;
};

// The version section of the file; nullopt when the file has none, or it is
// not an ELF file, or the section lacks the "KVERINFO" mark.
std::optional<TKavrelVerInfoQM> KavrelReadVerInfo(const std::string& fileName);
// The same, of an open file.
std::optional<TKavrelVerInfoQM> KavrelReadVerInfo(int fd);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_ELF_FILE_H
