// The ini reader on arbitrary file contents: every section it lists can be
// found, every key line in it can be read, and nothing but the engine's own
// exceptions leaves it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = kavrel::fuzz::ScratchFile("ini");
  kavrel::fuzz::WriteScratch(path, data, size);
  // A new object per input: the shared per-file state goes away with the
  // last object on the file, so the next one loads the new content.
  kavrel::IniFile ini(kavrel::FromUtf8(path));
  try {
    for (const std::u16string& section : ini.ReadSections()) {
      KAVREL_FUZZ_CHECK(ini.SectionExists(section));
      ini.ReadString(section, u"ASHOST", u"-");
      ini.ReadInteger(section, u"Count", 0);
    }
    // Keys taken from the input itself, so that lookups hit.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) {
      const std::size_t start = text.rfind('\n', eq);
      const std::string key = text.substr(start == std::string::npos ? 0 : start + 1,
                                          eq - (start == std::string::npos ? 0 : start + 1));
      for (const std::u16string& section : ini.ReadSections()) {
        ini.ReadString(section, kavrel::FromUtf8(key), u"");
      }
    }
  } catch (const kavrel::EKavrelExceptionQM&) {
  }
  return 0;
}
