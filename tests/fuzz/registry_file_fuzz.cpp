// The registry file reader on arbitrary file contents: parsing never fails,
// the lookups work on whatever it made of the text, what it writes back
// reads back as itself, and with nothing changed it writes every line of
// the input as it stood and where it stood (a rewrite of the user's
// registry loses and moves nothing). Every value it read, written again
// from what was read, reads back the same, and the file stays one that can
// be written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry_file.h"

using kavrel::detail::RegistryFile;
using kavrel::detail::RegistryValue;

namespace {

// Every key below the roots, with the values read in it (not the kept lines).
void Walk(const RegistryFile& file, const std::u16string& key, int depth,
          std::vector<std::pair<std::u16string, RegistryValue>>& values) {
  if (depth > 8) return;
  for (const std::u16string& sub : file.SubkeyNames(key)) {
    const std::u16string path = key + u"\\" + sub;
    KAVREL_FUZZ_CHECK(file.KeyExists(path));
    for (const std::u16string& name : file.ValueNames(path)) {
      const RegistryValue* value = file.FindValue(path, name);
      KAVREL_FUZZ_CHECK(value != nullptr && !value->kept);
      values.emplace_back(path, *value);
    }
    Walk(file, path, depth + 1, values);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const RegistryFile file = RegistryFile::Parse(text);

  const std::string written = file.Serialize();
  const RegistryFile again = RegistryFile::Parse(written);
  KAVREL_FUZZ_CHECK(again.Serialize() == written);
  if (file.ForeignLine() == 0) KAVREL_FUZZ_CHECK(again.ForeignLine() == 0);
  // Nothing changed: every line is written as it stood and where it stood.
  // Only a file without the REGEDIT4 line gets one at its top, and a last
  // line without its line break gets one.
  std::string expected = text;
  const std::size_t body = expected.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  bool signature = false;
  for (std::size_t start = body; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t at = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    signature = signature || (at != std::string::npos && line.substr(at, last - at + 1) == "REGEDIT4");
  }
  if (!expected.empty() && expected.size() > body && expected.back() != '\n') expected += '\n';
  if (!signature) expected.insert(body, "REGEDIT4\n");
  KAVREL_FUZZ_CHECK(written == expected);

  // Walk what was read the way the registry class does, then write every
  // value afresh from what was read.
  std::vector<std::pair<std::u16string, RegistryValue>> values;
  for (const std::u16string& root : {std::u16string(u"HKEY_CURRENT_USER"), std::u16string(u"HKEY_LOCAL_MACHINE")})
    Walk(again, root, 0, values);
  RegistryFile fresh = again;
  for (const auto& [path, value] : values) {
    RegistryValue& slot = fresh.SetValue(path, value.name);
    slot.type = value.type;
    slot.text = value.text;
    slot.dword = value.dword;
  }
  const RegistryFile back = RegistryFile::Parse(fresh.Serialize());
  if (file.ForeignLine() == 0) KAVREL_FUZZ_CHECK(back.ForeignLine() == 0);
  for (const auto& [path, value] : values) {
    const RegistryValue* read = back.FindValue(path, value.name);
    KAVREL_FUZZ_CHECK(read != nullptr);
    KAVREL_FUZZ_CHECK(read->type == value.type && read->text == value.text && read->dword == value.dword);
  }
  return 0;
}
