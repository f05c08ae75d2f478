/*
 * Reads a file's version resource into text fields, and finds the file a loaded module came from.
 * KavrelGetVersionInfo clears its five outputs, then fills them from the version info and adds "
 * Beta" to the version text when the FileFlags value has the pre-release bit set.
 * KavrelGetModuleName asks the dynamic linker for the module's link map. For a null handle or an
 * empty name, it falls back to the running program's path, which is read from /proc/self/exe.
 */
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

namespace kavrel {
namespace {

// The pre-release bit of a module's file flags.
constexpr std::uint64_t kPreRelease = 2;

// Returns the executable's path, or an empty string when readlink fails. readlink neither
// terminates the text nor reports a cut, so a result that fills the buffer may be truncated: the
// buffer then doubles (256, 512, ...) and the read repeats until n is below the size.
std::string ProgramPath() {
  // No fixed cap: grow the buffer until the whole path fits.
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// Reads FileFlags as hex after a 0x or 0X prefix, else as decimal; e.g. "0x3" gives 3, which has
// bit 2 set, so the answer is true. A missing entry or text that does not parse counts as not
// pre-release.
bool IsPreRelease(const TKavrelVerInfoQM& info) {
  const auto flags = info.Value(u"FileFlags");
  if (!flags) return false;
  std::uint64_t value = 0;
  std::u16string text = *flags;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char16_t c = text[i];
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<std::uint64_t>(digit);
    }
  } else if (!TryTextToUInt64(text, value)) {
    return false;
  }
  return (value & kPreRelease) != 0;
}

}  // namespace

bool KavrelGetVersionInfo(const std::u16string& fileName, std::u16string& description,
                          std::u16string& version, std::u16string& versionText,
                          std::u16string& legal, std::u16string& comments) {
  description.clear();
  version.clear();
  versionText.clear();
  legal.clear();
  comments.clear();
  // When the file has no readable version info, the answer is false with all outputs left empty.
  const auto info = KavrelReadVerInfo(ToUtf8(fileName));
  if (!info) return false;
  const std::u16string beta = IsPreRelease(*info) ? u" Beta" : u"";
  description = info->Value(u"FileDescription").value_or(u"");
  // versionText is built only when a FileVersion entry exists, and it comes from the numeric
  // fields, e.g. "2.1.0 (Build 17) Beta".
  if (const auto fileVersion = info->Value(u"FileVersion")) {
    version = *fileVersion;
    versionText = Format(u"%d.%d.%d (Build %d)%s", int{info->major}, int{info->minor},
                         int{info->release}, int{info->build}, beta);
  }
  legal = info->Value(u"LegalCopyright").value_or(u"");
  comments = info->Value(u"Comments").value_or(u"");
  return true;
}

std::u16string KavrelGetModuleName(void* module) {
  if (!module) return FromUtf8(ProgramPath());
  link_map* map = nullptr;
  // A handle the linker does not know, or one with no map, gives an empty name.
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  // The program's own handle has an empty name.
  if (!map->l_name || !*map->l_name) return FromUtf8(ProgramPath());
  // The RFC library is loaded through the descriptor of the file its search
  // checked, which stays open while it is loaded: its name is that file's.
  const std::string name = map->l_name;
  if (name.rfind("/proc/self/fd/", 0) == 0) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
    // If the link cannot be read, the /proc path itself is returned.
    if (!ec) return FromUtf8(target.string());
  }
  return FromUtf8(name);
}

}  // namespace kavrel
