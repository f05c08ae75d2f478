// The version section of a module file.
//
// A module (the RFC library, the explorer) carries its version information
// in an ELF section named ".verinfo", read from the file without loading it:
//
//   "KVERINFO"                      8 bytes, magic
//   major, minor, release, build    4 x uint16, little endian: the numeric
//                                   four-part file version
//   "Key=Value\0" ...               UTF-8 entries (FileDescription,
//                                   FileVersion, LegalCopyright, Comments,
//                                   ProductName, ...)
//   "\0"                            end of the entries
//
// KAVREL_VERINFO places such a section into the module being compiled. The
// symbol stays inside its module (hidden): the section is read from the
// file, and modules loaded side by side, such as two builds of the RFC
// library, would otherwise export one name twice.
#ifndef KAVREL_PLATFORM_VERINFO_H
#define KAVREL_PLATFORM_VERINFO_H

#define KAVREL_VERINFO_MAGIC "KVERINFO"

#define KAVREL_VERINFO_U16(v) static_cast<char>((v) & 0xFF), static_cast<char>(((v) >> 8) & 0xFF)

// entries: a string literal of "Key=Value\0" pairs, e.g.
//   KAVREL_VERINFO(kVer, 7200, 5, 12, 0, "FileVersion=7200.5.12.0\0ProductName=X\0");
#define KAVREL_VERINFO(symbol, major, minor, release, build, entries)                         \
  struct symbol##_t {                                                                         \
    char magic[8];                                                                            \
    char numbers[8];                                                                          \
    char text[sizeof(entries) + 1];                                                           \
  };                                                                                          \
  extern "C" __attribute__((section(".verinfo"), used, visibility("hidden")))                 \
  const symbol##_t symbol = {                                                                 \
      {'K', 'V', 'E', 'R', 'I', 'N', 'F', 'O'},                                              \
      {KAVREL_VERINFO_U16(major), KAVREL_VERINFO_U16(minor), KAVREL_VERINFO_U16(release),     \
       KAVREL_VERINFO_U16(build)},                                                            \
      entries}

#endif  // KAVREL_PLATFORM_VERINFO_H
