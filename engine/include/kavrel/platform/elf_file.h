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

// Whether the file holds everything the dynamic loader maps from it: its
// program headers, and the file contents of every loadable segment, lie
// within the file. A truncated library passes the identity check but would
// end the process inside dlopen (its mapping reaches past the end of the
// file); false for such a file and for one that is not ELF at all.
bool KavrelElfSegmentsWithinFile(const std::string& fileName);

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

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_ELF_FILE_H
