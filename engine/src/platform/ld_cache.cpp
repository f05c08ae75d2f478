#include "kavrel/platform/ld_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kavrel/platform/text.h"
#include "platform/stored_file.h"

namespace kavrel {

namespace {

// The old format: its magic (11 bytes, padded to 12), a count, entries of
// flags, key and value (int32, uint32, uint32). The new format follows it,
// aligned to 8.
constexpr std::string_view kOldMagic = "ld.so-1.7.0";
constexpr std::size_t kOldHeaderSize = 16, kOldEntrySize = 12;
// The new format: magic, version, entry count, string table size, flags,
// padding, extension offset, three unused words; then entries of flags,
// key and value (int32, uint32, uint32), OS version (uint32) and hardware
// bits (uint64). String offsets count from the start of this header.
constexpr std::string_view kNewMagic = "glibc-ld.so.cache";
constexpr std::string_view kNewVersion = "1.1";
constexpr std::size_t kNewHeaderSize = 48, kNewEntrySize = 24, kCountOffset = 20;

std::uint32_t Word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

std::uint64_t DoubleWord(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

TKavrelLdCacheEntryQM Damaged(std::u16string problem) {
  TKavrelLdCacheEntryQM result;
  result.damaged = true;
  result.problem = std::move(problem);
  return result;
}

// The string at a string offset: it must start inside the bytes and end
// with a zero byte inside them.
std::optional<std::string_view> StringAt(std::string_view strings, std::uint32_t offset) {
  if (offset >= strings.size()) return std::nullopt;
  const std::size_t end = strings.find('\0', offset);
  if (end == std::string_view::npos) return std::nullopt;
  return strings.substr(offset, end - offset);
}

}  // namespace

std::string KavrelLdCachePath() {
  const char* moved = ::secure_getenv("KAVREL_LD_SO_CACHE");
  return moved != nullptr && *moved != '\0' ? moved : "/etc/ld.so.cache";
}

std::optional<std::int32_t> KavrelLdCacheFlags() {
  constexpr std::int32_t kElfLibc6 = 0x0003;
#if defined(__x86_64__) && defined(__ILP32__)
  return kElfLibc6 | 0x0800;  // x32
#elif defined(__x86_64__)
  return kElfLibc6 | 0x0300;
#elif defined(__i386__)
  return kElfLibc6;
#elif defined(__aarch64__) && defined(__LP64__)
  return kElfLibc6 | 0x0a00;
#else
  (void)kElfLibc6;
  return std::nullopt;
#endif
}

TKavrelLdCacheEntryQM KavrelFindInLdCache(std::string_view cache, std::string_view fileName, std::int32_t flags) {
  std::size_t base = 0;
  if (cache.substr(0, kOldMagic.size()) == kOldMagic) {
    if (cache.size() < kOldHeaderSize) return Damaged(u"it ends inside its header");
    const std::uint64_t oldEnd = kOldHeaderSize + std::uint64_t{Word(cache, kOldMagic.size() + 1)} * kOldEntrySize;
    base = static_cast<std::size_t>(std::min<std::uint64_t>((oldEnd + 7) & ~std::uint64_t{7}, cache.size()));
    if (cache.size() - base < kNewMagic.size()) return Damaged(u"it holds only the old format");
  }
  const std::string_view view = cache.substr(base);
  if (view.size() < kNewHeaderSize || view.substr(0, kNewMagic.size()) != kNewMagic ||
      view.substr(kNewMagic.size(), kNewVersion.size()) != kNewVersion)
    return Damaged(u"it has no header of the format \"glibc-ld.so.cache\" version \"1.1\"");
  const std::uint32_t count = Word(view, kCountOffset);
  if (count > (view.size() - kNewHeaderSize) / kNewEntrySize) return Damaged(u"its entry count exceeds the file");
  TKavrelLdCacheEntryQM result;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kNewHeaderSize + std::size_t{i} * kNewEntrySize;
    const auto entryFlags = static_cast<std::int32_t>(Word(view, at));
    const std::optional<std::string_view> key = StringAt(view, Word(view, at + 4));
    const std::optional<std::string_view> value = StringAt(view, Word(view, at + 8));
    if (!key || !value) return Damaged(u"an entry's name lies outside the file");
    if (value->empty() || value->front() != '/') return Damaged(u"an entry names no absolute path");
    if (result.path.empty() && *key == fileName && entryFlags == flags && DoubleWord(view, at + 16) == 0)
      result.path = std::string(*value);
  }
  return result;
}

TKavrelLdCacheEntryQM KavrelLookUpLdCache(const std::string& cachePath, std::string_view fileName) {
  const std::optional<std::int32_t> flags = KavrelLdCacheFlags();
  if (!flags) return {};
  std::string bytes;
  std::u16string problem;
  switch (detail::ReadRegularFileUpTo(cachePath, kKavrelLdCacheMaxBytes, bytes, problem)) {
    case detail::TKavrelFileReadQM::Missing: return {};
    case detail::TKavrelFileReadQM::Refused: return Damaged(u"it cannot be read: " + problem);
    case detail::TKavrelFileReadQM::Read: break;
  }
  return KavrelFindInLdCache(bytes, fileName, *flags);
}

}  // namespace kavrel
