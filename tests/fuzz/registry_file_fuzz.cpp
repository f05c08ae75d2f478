// The registry file reader on arbitrary file contents: parsing never fails,
// the lookups work on whatever it made of the text, what it writes back
// reads back as itself, and every line of the input that held more than
// blanks is in what it writes (a rewrite of the user's registry loses
// nothing).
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
  if (file.ForeignLine() == 0) KAVREL_FUZZ_CHECK(again.ForeignLine() == 0);
  // Lines that were neither read as a value nor as a header are written as
  // they stood.
  bool first = true;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t at = line.find_first_not_of(" \t\r");
    const bool skip = first || at == std::string::npos || line[at] == '"' || line[at] == '@' || line[at] == '[' ||
                      line.find("REGEDIT4") != std::string::npos;
    first = false;
    if (skip) continue;
    KAVREL_FUZZ_CHECK(written.find(line) != std::string::npos);
  }

  // Walk what was read the way the registry class does.
  for (const std::u16string& key : {std::u16string(u"HKEY_CURRENT_USER"),
                                    std::u16string(u"HKEY_CURRENT_USER\\Software")}) {
    for (const std::u16string& sub : again.SubkeyNames(key)) {
      const std::u16string path = key + u"\\" + sub;
      KAVREL_FUZZ_CHECK(again.KeyExists(path));
      if (const auto* section = again.Find(path)) {
        for (const auto& value : section->values) {
          if (value.kept) continue;
          KAVREL_FUZZ_CHECK(again.FindValue(path, value.name) != nullptr);
        }
      }
    }
  }
  return 0;
}
