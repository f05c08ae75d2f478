// The registry file reader on arbitrary file contents: parsing never fails,
// the lookups work on whatever it made of the text, and what it writes back
// reads back as itself (a rewrite of the user's registry loses nothing more).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/registry_file.h"

using kavrel::detail::RegistryFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const RegistryFile file = RegistryFile::Parse(text);

  const std::string written = file.Serialize();
  const RegistryFile again = RegistryFile::Parse(written);
  KAVREL_FUZZ_CHECK(again.Serialize() == written);

  // Walk what was read the way the registry class does.
  for (const std::u16string& key : {std::u16string(u"HKEY_CURRENT_USER"),
                                    std::u16string(u"HKEY_CURRENT_USER\\Software")}) {
    for (const std::u16string& sub : again.SubkeyNames(key)) {
      const std::u16string path = key + u"\\" + sub;
      KAVREL_FUZZ_CHECK(again.KeyExists(path));
      if (const auto* section = again.Find(path)) {
        for (const auto& value : section->values) {
          KAVREL_FUZZ_CHECK(again.FindValue(path, value.name) != nullptr);
        }
      }
    }
  }
  return 0;
}
