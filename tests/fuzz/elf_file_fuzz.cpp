// The ELF identity and version-section readers, and the loader cache
// reader, on arbitrary files: a truncated or hostile file gives an empty
// result (or a damaged cache), never a read outside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/ld_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kavrel::fuzz::ScratchFile("elf");
  kavrel::fuzz::WriteScratch(path, data, size);
  kavrel::KavrelReadElfIdentity(path);
  if (const auto info = kavrel::KavrelReadVerInfo(path)) {
    for (const auto& [key, value] : info->entries) {
      KAVREL_FUZZ_CHECK(info->Value(key).has_value());
    }
  }
  // The same bytes as a loader cache: an entry it names is a full path, and
  // the file read gives what the bytes give.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string_view name : {std::string_view("librfc32u.so"), std::string_view("librfc32x.so")}) {
    const kavrel::TKavrelLdCacheEntryQM entry = kavrel::KavrelFindInLdCache(bytes, name, 0x0303);
    KAVREL_FUZZ_CHECK(entry.damaged != entry.problem.empty());
    KAVREL_FUZZ_CHECK(entry.path.empty() || (!entry.damaged && entry.path.front() == '/'));
  }
  if (const auto flags = kavrel::KavrelLdCacheFlags()) {
    const kavrel::TKavrelLdCacheEntryQM read = kavrel::KavrelLookUpLdCache(path, "librfc32u.so");
    const kavrel::TKavrelLdCacheEntryQM direct = kavrel::KavrelFindInLdCache(bytes, "librfc32u.so", *flags);
    KAVREL_FUZZ_CHECK(read.damaged == direct.damaged && read.path == direct.path);
  }
  return 0;
}
