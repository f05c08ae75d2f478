// The ELF identity and version-section readers on arbitrary files: a
// truncated or hostile file gives an empty result, never a read outside it.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kavrel/platform/elf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kavrel::fuzz::ScratchFile("elf");
  kavrel::fuzz::WriteScratch(path, data, size);
  kavrel::KavrelReadElfIdentity(path);
  if (const auto info = kavrel::KavrelReadVerInfo(path)) {
    for (const auto& [key, value] : info->entries) {
      KAVREL_FUZZ_CHECK(info->Value(key).has_value());
    }
  }
  return 0;
}
