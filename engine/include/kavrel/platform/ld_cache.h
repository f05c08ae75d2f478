// The system's loader cache (ld.so.cache, written by ldconfig): which file
// it names for a library's file name, read as the system's loader reads it.
#ifndef KAVREL_PLATFORM_LD_CACHE_H
#define KAVREL_PLATFORM_LD_CACHE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrel {

// The cache the system's loader reads: /etc/ld.so.cache. Tests move it
// with KAVREL_LD_SO_CACHE (not taken in a program started with raised
// rights, as LD_LIBRARY_PATH is not).
std::string KavrelLdCachePath();

// The flags of the cache's entries for libraries this process can load
// (the format, libc6 ELF, and the processor's ABI: x86-64 "0x0303", i386
// "0x0003", ...); nullopt on a processor whose flags are not known here,
// where the cache is not searched.
std::optional<std::int32_t> KavrelLdCacheFlags();

// What a cache names for a file name.
struct TKavrelLdCacheEntryQM {
  bool damaged = false;  // the cache is damaged: `problem` says how
  std::u16string problem;
  std::string path;      // the entry's file (an absolute path); empty when none
};

// Looks fileName up in the cache's bytes (the new format, "glibc-ld.so.cache"
// version "1.1", alone or after the old "ld.so-1.7.0" one): the first
// entry whose key is fileName and whose flags are `flags`, among the
// entries for the folders themselves (an entry for a processor-specific
// subfolder, one with hardware bits set, is passed over). Every count and
// string offset is checked against the bytes; a cache that does not hold
// is reported damaged, never read outside the bytes.
TKavrelLdCacheEntryQM KavrelFindInLdCache(std::string_view cache, std::string_view fileName, std::int32_t flags);

// Reads the cache file (a regular file of at most kKavrelLdCacheMaxBytes,
// opened without blocking) and looks fileName up in it for this process.
// A missing cache names nothing; a cache that cannot be read, or a
// damaged one, is reported damaged.
inline constexpr std::size_t kKavrelLdCacheMaxBytes = 64u << 20;
TKavrelLdCacheEntryQM KavrelLookUpLdCache(const std::string& cachePath, std::string_view fileName);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_LD_CACHE_H
