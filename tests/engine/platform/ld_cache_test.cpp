/*
 * Builds ld.so.cache images in memory, in the new format alone or after an old-format head. It
 * checks that KavrelFindInLdCache returns the path for an exact name whose flags match the given
 * ABI. Every malformed image must be reported as damaged, with a problem text and no path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kavrel/platform/ld_cache.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

struct CacheEntry {
  std::int32_t flags;
  std::string key, value;
  std::uint64_t hwcap;
};

template <typename T>
void Put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A cache of the new format as ldconfig writes it (header of 48 bytes,
// entries of 24, string offsets from the header), after `before` (the old
// format, or nothing).
std::string NewFormatCache(const std::vector<CacheEntry>& entries, const std::string& before = {}) {
  std::string header = "glibc-ld.so.cache1.1", records, strings;
  // Strings start right after the header and the records: with the four kEntries, 48 + 24 * 4 =
  // 144 is the first key's offset.
  const std::size_t start = 48 + 24 * entries.size();
  for (const CacheEntry& e : entries) {
    Put(records, e.flags);
    // Each offset is taken before its string is appended, so it points at that string's first
    // byte.
    Put(records, static_cast<std::uint32_t>(start + strings.size()));
    strings += e.key + '\0';
    Put(records, static_cast<std::uint32_t>(start + strings.size()));
    strings += e.value + '\0';
    Put(records, std::uint32_t{0});
    Put(records, e.hwcap);
  }
  // The count and the string-table size follow the 20-byte magic, so the count sits at byte 20,
  // where the damage test overwrites it.
  Put(header, static_cast<std::uint32_t>(entries.size()));
  Put(header, static_cast<std::uint32_t>(strings.size()));
  header.resize(48, '\0');
  return before + header + records + strings;
}

std::string OldFormatHead(std::uint32_t count) {
  std::string bytes = std::string("ld.so-1.7.0") + '\0';
  Put(bytes, count);
  // Twelve zero bytes per old entry follow the 12-byte magic and the 4-byte count, then padding to
  // a multiple of 8: a count of 2 gives 12 + 4 + 24 = 40 bytes.
  bytes.append(12 * count, '\0');
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  return bytes;
}

constexpr std::int32_t kX8664 = 0x0303;

const std::vector<CacheEntry> kEntries = {
    {kX8664, "libother.so", "/usr/lib/libother.so", 0},
    // A processor-specific subfolder's entry, and one of another ABI.
    {kX8664, "librfc32u.so", "/usr/lib/glibc-hwcaps/x86-64-v3/librfc32u.so", (std::uint64_t{1} << 62) | 1},
    {0x0003, "librfc32u.so", "/usr/lib32/librfc32u.so", 0},
    {kX8664, "librfc32u.so", "/opt/sap/librfc32u.so", 0},
};

TEST(LdCache, TakesTheFolderEntryOfTheProcesssAbi) {
  for (const std::string& cache : {NewFormatCache(kEntries), NewFormatCache(kEntries, OldFormatHead(2))}) {
    // The earlier entry with a nonzero hwcap and the entry of the other ABI are both passed over.
    const TKavrelLdCacheEntryQM entry = KavrelFindInLdCache(cache, "librfc32u.so", kX8664);
    EXPECT_FALSE(entry.damaged) << ToUtf8(entry.problem);
    EXPECT_EQ(entry.path, "/opt/sap/librfc32u.so");
    EXPECT_EQ(KavrelFindInLdCache(cache, "librfc32u.so", 0x0003).path, "/usr/lib32/librfc32u.so");
    // A name that only prefixes a key finds nothing, and this is not damage.
    EXPECT_EQ(KavrelFindInLdCache(cache, "librfc32", kX8664).path, "");
    EXPECT_FALSE(KavrelFindInLdCache(cache, "librfc32", kX8664).damaged);
  }
}

TEST(LdCache, DamagedCachesAreReportedNeverRead) {
  const std::string good = NewFormatCache(kEntries);
  std::string hugeCount = good;
  const std::uint32_t huge = 0xFFFFFFFFu;
  std::memcpy(hugeCount.data() + 20, &huge, sizeof huge);
  std::string unterminated = good;
  // Replaces the NUL that ends the last value string.
  unterminated.back() = 'x';
  std::string relative = NewFormatCache({{kX8664, "librfc32u.so", "librfc32u.so", 0}});
  std::string oldHuge = OldFormatHead(0);
  std::memcpy(oldHuge.data() + 12, &huge, sizeof huge);
  oldHuge += good;
  for (const std::string& cache : {std::string(), std::string("glibc-ld.so.cache1.0"), good.substr(0, 47),
                                   good.substr(0, 48 + 24), hugeCount, unterminated, relative, oldHuge}) {
    const TKavrelLdCacheEntryQM entry = KavrelFindInLdCache(cache, "librfc32u.so", kX8664);
    EXPECT_TRUE(entry.damaged) << cache.size();
    EXPECT_FALSE(entry.problem.empty());
    EXPECT_EQ(entry.path, "");
  }
}

}  // namespace
}  // namespace kavrel
