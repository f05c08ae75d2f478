#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "kavrel/core/loader.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::u16string>& TraceLines() {
  static std::vector<std::u16string> lines;
  return lines;
}

void CollectTrace(const std::u16string& className, const std::u16string& msg) {
  TraceLines().push_back(className + u": " + msg);
}

bool Traced(const std::u16string& text) {
  for (const auto& line : TraceLines())
    if (line.find(text) != std::u16string::npos) return true;
  return false;
}

// A file that passes for a library of another ELF class: only the header,
// which is all the check reads.
void WriteOtherClassDecoy(const fs::path& file) {
  unsigned char header[52] = {0x7F, 'E', 'L', 'F', 1 /*32-bit*/, 1 /*LSB*/, 1};
  header[16] = 3;  // ET_DYN
  header[18] = 3;  // EM_386
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
}

// Right class and machine, but no loadable module behind the header.
void WriteBrokenSameClass(const fs::path& file) {
  unsigned char header[64] = {0x7F, 'E', 'L', 'F', 2 /*64-bit*/, 1 /*LSB*/, 1};
  header[16] = 3;   // ET_DYN
  header[18] = 62;  // EM_X86_64
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
}

// The first bytes of a real library: its header and program headers are
// there, its segments are not (a copy cut short, a full disk).
void WriteTruncatedLibrary(const fs::path& file, std::size_t bytes) {
  const std::string whole = test::ReadFile(test::StandInVariantDir("v72") / KAVREL_TEST_STANDIN);
  ASSERT_GT(whole.size(), bytes);
  std::ofstream(file, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(bytes));
}

// A whole library with one byte changed: the type of its first loadable
// segment's program header (the first header of all where the linker puts
// no PT_PHDR first) made PT_NOTE. The system's loader then maps the library
// without the segment that holds its tables, and would end the process
// setting up its hash table.
void WriteFirstSegmentRetyped(const fs::path& file) {
  std::string bytes = test::ReadFile(test::StandInVariantDir("v72") / KAVREL_TEST_STANDIN);
  ElfW(Ehdr) eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  std::size_t at = 0;
  for (std::size_t i = 0; i < eh.e_phnum && at == 0; ++i) {
    ElfW(Phdr) ph;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * eh.e_phentsize, sizeof ph);
    if (ph.p_type == PT_LOAD) at = eh.e_phoff + i * eh.e_phentsize;
  }
  ASSERT_NE(at, 0U) << "the library has no loadable segment";
  bytes[at] = PT_NOTE;
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A whole library with one entry of its dynamic section changed: the first
// entry of the tag `tag` given the tag `newTag` and the value `value`. Two
// such libraries end the process in the system's loader as it relocates
// them: symbol versions read from the library's first bytes (DT_VERSYM 0),
// and symbol versions without any version needs (DT_VERNEED retyped).
void WriteDynamicEntryChanged(const fs::path& file, std::int64_t tag, std::int64_t newTag, std::uint64_t value) {
  std::string bytes = test::ReadFile(test::StandInVariantDir("v72") / KAVREL_TEST_STANDIN);
  ElfW(Ehdr) eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  std::size_t at = 0;
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    ElfW(Phdr) ph;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * eh.e_phentsize, sizeof ph);
    if (ph.p_type != PT_DYNAMIC) continue;
    for (std::size_t d = ph.p_offset; d + sizeof(ElfW(Dyn)) <= ph.p_offset + ph.p_filesz && at == 0; d += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) entry;
      std::memcpy(&entry, bytes.data() + d, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == tag) at = d;
    }
  }
  ASSERT_NE(at, 0U) << "the library has no dynamic entry " << tag;
  ElfW(Dyn) entry;
  entry.d_tag = newTag;
  entry.d_un.d_val = value;
  std::memcpy(bytes.data() + at, &entry, sizeof entry);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stand-in's name with one letter changed ("librfc32x.so"): a name that
// neither the folders of the program's search nor the system's hold, so
// only the loader cache can name a file of it.
std::string CachedName() {
  std::string name = KAVREL_TEST_STANDIN;
  name[name.size() - 4] = 'x';
  return name;
}

// A copy of a stand-in variant under CachedName(), its SONAME changed to
// that name as well (ldconfig files a library under its SONAME).
void WriteCachedCopy(const fs::path& file, const std::string& variant) {
  std::string bytes = test::ReadFile(test::StandInVariantDir(variant) / KAVREL_TEST_STANDIN);
  const std::string soname = std::string(1, '\0') + KAVREL_TEST_STANDIN + '\0';
  const std::size_t at = bytes.find(soname);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, soname.size(), std::string(1, '\0') + CachedName() + '\0');
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A loader cache made by the system's ldconfig for the folder (and the
// system's own folders), then laid as `kind` says: "cache" as made,
// "cachecut" cut to its header and two entries, "cacheoffsets" with every entry's name
// pointing outside the file; "cachefifo" and "cachecut4k" as made, with the
// library it names then replaced by a FIFO or cut to its first 4 KiB.
void WriteLoaderCache(const fs::path& cache, const fs::path& folder, const std::string& kind) {
  if (!fs::exists("/sbin/ldconfig")) GTEST_SKIP() << "no /sbin/ldconfig";
  std::ofstream(folder.parent_path() / "ld.so.conf") << folder.string() << "\n";
  const std::string command = "/sbin/ldconfig -X -C '" + cache.string() + "' -f '" +
                              (folder.parent_path() / "ld.so.conf").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string bytes = test::ReadFile(cache);
  ASSERT_NE(bytes.find(CachedName()), std::string::npos);
  if (kind == "cachecut") bytes.resize(bytes.find("glibc-ld.so.cache") + 48 + 2 * 24);
  if (kind == "cacheoffsets") {
    // The new format's header is 48 bytes, its entries 24: flags, key, value, ...
    const std::size_t base = bytes.find("glibc-ld.so.cache1.1");
    ASSERT_NE(base, std::string::npos);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + base + 20, sizeof count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t outside = 0xFFFFFF00u;
      std::memcpy(bytes.data() + base + 48 + std::size_t{i} * 24 + 4, &outside, sizeof outside);
    }
  }
  std::ofstream(cache, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const fs::path library = folder / CachedName();
  if (kind == "cachefifo") {
    fs::remove(library);
    ASSERT_EQ(::mkfifo(library.c_str(), 0600), 0);
  }
  if (kind == "cachecut4k") fs::resize_file(library, 4096);
}

// One test's loads: run in a folder, with the loader's trace collected;
// afterwards unloaded, the file name, folder and library path as before.
class LoadScope {
 public:
  explicit LoadScope(const fs::path& folder) : oldCwd_(fs::current_path()) {
    KavrelUnLoadLib();
    fs::current_path(folder);
    TraceLines().clear();
    FKavrelTraceProc.store(&CollectTrace);
  }
  ~LoadScope() {
    FKavrelTraceProc.store(nullptr);
    KavrelUnLoadLib();
    FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
    fs::current_path(oldCwd_);
    test::UseLibraryPath(test::StandInDir());
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  fs::path oldCwd_;
};

struct LoaderCase {
  const char* name;
  // LD_LIBRARY_PATH built from folders of the fixture (see Folder()).
  std::vector<std::string> path;
  const char16_t* dllFileName;
  int version;           // 0: the load fails
  const char16_t* error;  // part of the failure message; "@": the first folder
  const char16_t* trace;  // a line that must have been traced
  // The loader cache the engine reads instead of the system's (see
  // WriteLoaderCache), naming a copy of the v60 stand-in under
  // CachedName() in the folder "cached"; null: the system's own. With a
  // cache, a dllFileName of "%cached" stands for CachedName(), and "%cached"
  // in error and trace for the copy's path.
  const char* cache = nullptr;
};

void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

class LoaderTest : public ::testing::TestWithParam<LoaderCase> {
 protected:
  static constexpr const char* kOwnFolders[] = {"decoy", "broken", "empty",  "cwd",    "cut4k",  "cut100k",
                                                 "loop",  "phdr",   "cached", "before", "versym", "noneed"};

  void SetUp() override {
    WriteOtherClassDecoy(temp_ / "decoy" / KAVREL_TEST_STANDIN);
    WriteBrokenSameClass(temp_ / "broken" / KAVREL_TEST_STANDIN);
    WriteTruncatedLibrary(temp_ / "cut4k" / KAVREL_TEST_STANDIN, 4096);
    WriteTruncatedLibrary(temp_ / "cut100k" / KAVREL_TEST_STANDIN, 100 * 1024);
    fs::create_symlink(KAVREL_TEST_STANDIN, temp_ / "loop" / KAVREL_TEST_STANDIN);
    WriteFirstSegmentRetyped(temp_ / "phdr" / KAVREL_TEST_STANDIN);
    WriteDynamicEntryChanged(temp_ / "versym" / KAVREL_TEST_STANDIN, DT_VERSYM, DT_VERSYM, 0);
    WriteDynamicEntryChanged(temp_ / "noneed" / KAVREL_TEST_STANDIN, DT_VERNEED, DT_DEBUG, 0);
    // A library in the current folder: reached only if an empty path item
    // were taken as the current folder.
    fs::copy_file(test::StandInVariantDir("v46") / KAVREL_TEST_STANDIN, temp_ / "cwd" / KAVREL_TEST_STANDIN);
    scope_.emplace(temp_ / "cwd");
  }
  void TearDown() override { scope_.reset(); }

  fs::path Folder(const std::string& name) {
    if (name.empty()) return {};
    for (const char* own : kOwnFolders)
      if (name == own) return temp_ / name;
    return test::StandInVariantDir(name);
  }

  test::TempDir tempDir_;
  fs::path temp_ = [this] {
    for (const char* sub : kOwnFolders) fs::create_directory(tempDir_.path() / sub);
    return tempDir_.path();
  }();
  std::optional<LoadScope> scope_;
};

TEST_P(LoaderTest, FindsChecksVersionsAndBinds) {
  const LoaderCase& c = GetParam();
  std::optional<test::ScopedEnv> cache;
  std::u16string dllFileName = c.dllFileName;
  const std::u16string cachedCopy = FromUtf8((temp_ / "cached" / CachedName()).string());
  const auto withCachedCopy = [&](const char16_t* text) {
    std::u16string replaced = text;
    if (const std::size_t at = replaced.find(u"%cached"); at != std::u16string::npos) replaced.replace(at, 7, cachedCopy);
    return replaced;
  };
  if (c.cache != nullptr) {
    WriteCachedCopy(temp_ / "cached" / CachedName(), "v60");
    WriteCachedCopy(temp_ / "before" / CachedName(), "v72");
    WriteLoaderCache(temp_ / "ld.so.cache", temp_ / "cached", c.cache);
    if (IsSkipped() || HasFatalFailure()) return;
    cache.emplace("KAVREL_LD_SO_CACHE", (temp_ / "ld.so.cache").string());
    if (dllFileName == u"%cached") dllFileName = FromUtf8(CachedName());
  }
  std::string path;
  for (std::size_t i = 0; i < c.path.size(); ++i) path += (i ? ":" : "") + Folder(c.path[i]).string();
  if (c.path.empty()) {
    ::unsetenv("LD_LIBRARY_PATH");
  } else {
    ::setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  }
  FKavrelDllFileName = dllFileName;

  if (c.version == 0) {
    try {
      KavrelLoadLib();
      FAIL() << "loaded";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message().rfind(u"Could not initialize Kavo engine.\r\nSAP RFC library is required on the machine.\r\n"
                                  u"Please install SAP RFC library or contact technical support.\r\n\r\nReason : ", 0),
                0u) << e.what();
      std::u16string error = withCachedCopy(c.error);
      if (const std::size_t at = error.find(u'@'); at != std::u16string::npos)
        error.replace(at, 1, FromUtf8(Folder(c.path.front()).string()));
      EXPECT_NE(e.Message().find(error), std::u16string::npos) << e.what();
    }
    EXPECT_FALSE(FKavrelInitialized);
    // Nothing stays mapped or bound after a failed load.
    EXPECT_EQ(FKavrelhDll, nullptr);
    EXPECT_EQ(RfcOpenEx, nullptr);
    EXPECT_EQ(itFill, nullptr);
  } else {
    KavrelLoadLib();
    ASSERT_TRUE(FKavrelInitialized);
    EXPECT_EQ(FKavrelLibVersion, c.version);
    EXPECT_EQ(_RFCTYPE_max_value, c.version < 60 ? 28 : 31);
    EXPECT_NE(RfcOpenEx, nullptr);
    EXPECT_NE(itLeng, nullptr);
    EXPECT_NE(RfcAllowStartProgram, nullptr);
    EXPECT_EQ(RfcAllocString != nullptr, c.version >= 60);
    EXPECT_EQ(RfcFreeString != nullptr, c.version >= 60);
    EXPECT_EQ(RfcResizeXString != nullptr, c.version >= 60);
    EXPECT_EQ(RfcCancel != nullptr, c.version >= 60);
    EXPECT_EQ(RfcStatistic != nullptr, c.version >= 62);
    EXPECT_EQ(RfcExidToRfcType != nullptr, c.version >= 62);
    EXPECT_EQ(RfcInstallTransactionControl2 != nullptr, c.version >= 64);
    EXPECT_TRUE(Traced(u"KavrelBase: Initializing entry points of RFC - end"));
  }
  if (c.trace != nullptr) {
    EXPECT_TRUE(Traced(withCachedCopy(c.trace))) << "missing trace: " << ToUtf8(withCachedCopy(c.trace));
  }
}

const LoaderCase kCases[] = {
    {"NoVersionSectionIs46", {"v46"}, u"" KAVREL_TEST_STANDIN, 46, nullptr, u"FKavrelLibVersion = 46"},
    {"Version60", {"v60"}, u"" KAVREL_TEST_STANDIN, 60, nullptr, nullptr},
    {"Version64", {"v64"}, u"" KAVREL_TEST_STANDIN, 64, nullptr, nullptr},
    {"Version72", {"v72"}, u"" KAVREL_TEST_STANDIN, 72, nullptr, u"LoadKavrelDll - dlopen(): FKavrelhDll = $"},
    {"OtherElfClassSkipped", {"decoy", "v64"}, u"" KAVREL_TEST_STANDIN, 64, nullptr,
     u"KavrelGetLibMachineType - MachineType = mt32Bit"},
    {"MissingFileSkipped", {"empty", "v60"}, u"" KAVREL_TEST_STANDIN, 60, nullptr, u"Verify file result: Failed"},
    // The first file of the name the search meets ends it: a file that is
    // no loadable library fails the load naming it, as the system's loader
    // would, instead of giving the next folder's library.
    {"FirstFileThatIsNoLibraryFailsTheLoad", {"broken", "v72"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" is damaged: its ELF version is unknown.",
     u"LD_LIBRARY_PATH item count = 2"},
    // The empty item must not reach the v46 copy in the current folder.
    {"EmptyItemSkipped", {"", "v60", ""}, u"" KAVREL_TEST_STANDIN, 60, nullptr, u"LD_LIBRARY_PATH item count = 3"},
    // Without a path the system's search finds the library this test program
    // links (FileVersion 72), and the version comes from that file.
    {"NoPathFallsBackToSystemSearch", {}, u"" KAVREL_TEST_STANDIN, 72, nullptr,
     u"LoadKavrelDll - FKavrelhDll = 0 -> the folders of the system's search"},
    // A truncated library is refused before it is mapped.
    {"TruncatedTo4kFails", {"cut4k", "v64"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" is damaged: it ends before the parts that a library is loaded from.",
     u"Verify file result: Failed (The file "},
    {"TruncatedTo100kFails", {"cut100k", "v60"}, u"" KAVREL_TEST_STANDIN, 0, u"@/" KAVREL_TEST_STANDIN u" is damaged", nullptr},
    {"OnlyATruncatedLibrary", {"cut100k"}, u"" KAVREL_TEST_STANDIN, 0, u"cut100k/" KAVREL_TEST_STANDIN u" is damaged", nullptr},
    {"SymlinkLoopIsNamedWithTheReason", {"loop", "v60"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" cannot be opened: Too many levels of symbolic links.",
     u"Verify file result: Failed (The file "},
    // Which of the tables the segment held is missed first depends on the
    // linker: the string table, or the program headers where it made a
    // PT_PHDR.
    {"FirstSegmentRetypedFails", {"phdr", "v60"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" is damaged: its ", nullptr},
    {"SymbolVersionsOutOfTheVersionTableFail", {"versym", "v60"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" is damaged: a symbol's version is none of its version needs or definitions.",
     nullptr},
    {"SymbolVersionsWithoutVersionNeedsFail", {"noneed", "v60"}, u"" KAVREL_TEST_STANDIN, 0,
     u"The file @/" KAVREL_TEST_STANDIN u" is damaged: its symbol versions name no version needs or definitions.",
     nullptr},
    {"MissingEntryPoint", {"noitleng"}, u"" KAVREL_TEST_STANDIN, 0,
     u"Entry point [ItLeng" KAVREL_TEST_ENTRY_SUFFIX u"] was not found in SAP RFC library - [@/" KAVREL_TEST_STANDIN u"]",
     nullptr},
    {"NothingLoadable", {"empty"}, u"librfc32u_absent.so", 0,
     u"Error when loading SAP RFC library - [librfc32u_absent.so]. ", u"LoadKavrelDll - Error: "},
    // A library that only the loader cache knows of (its folder filed by
    // ldconfig from an ld.so.conf) is found through the cache, after the
    // items of LD_LIBRARY_PATH and the RUNPATH.
    {"FoundThroughTheLoaderCache", {}, u"%cached", 60, nullptr, u"LoadKavrelDll - The loader cache ", "cache"},
    {"FoundThroughTheLoaderCacheAfterAnEmptyItem", {"empty"}, u"%cached", 60, nullptr, u"Verify file: %cached", "cache"},
    {"LibraryPathBeforeTheLoaderCache", {"before"}, u"%cached", 72, nullptr, nullptr, "cache"},
    // A damaged cache is ignored (traced), as the system's loader ignores it.
    {"CutLoaderCacheIgnored", {}, u"%cached", 0, u"No file of that name is in the folders searched",
     u"is ignored: its entry count exceeds the file", "cachecut"},
    {"LoaderCacheWithOffsetsOutsideIgnored", {}, u"%cached", 0, u"No file of that name is in the folders searched",
     u"is ignored: an entry's name lies outside the file", "cacheoffsets"},
    // The file an entry names is checked as any other: what is no loadable
    // library fails the load naming it.
    {"LoaderCacheNamingAFifoFails", {}, u"%cached", 0, u"The file %cached is a FIFO, not a library.", nullptr, "cachefifo"},
    {"LoaderCacheNamingADamagedLibraryFails", {}, u"%cached", 0,
     u"The file %cached is damaged: it ends before the parts that a library is loaded from.", nullptr, "cachecut4k"},
};

INSTANTIATE_TEST_SUITE_P(Variants, LoaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative item of the path names a folder only by where the program
// happens to run: whoever can write there could plant a library under the
// RFC library's name, whose constructor would run on loading. Each kind of
// relative item is passed over (and traced); the next item serves the load.
class LoaderRelativeItem : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The program runs in "cwd"; the items reach planted copies there, in
    // its folder "lib" and in its sibling "x".
    for (const char* folder : {"cwd", "cwd/lib", "x"}) {
      fs::create_directories(dir_ / folder);
      fs::copy_file(KAVREL_TEST_PLANTED_LIBRARY, dir_ / folder / KAVREL_TEST_STANDIN);
    }
    scope_.emplace(dir_ / "cwd");
  }
  void TearDown() override { scope_.reset(); }

  test::TempDir dir_;
  test::ScopedEnv mark_{"KAVREL_TEST_PLANTED_MARK", (dir_ / "mark").string()};
  std::optional<LoadScope> scope_;
};

TEST_P(LoaderRelativeItem, IsSkippedAndTheNextItemServes) {
  const std::string item = GetParam();
  ::setenv("LD_LIBRARY_PATH", (item + ":" + test::StandInVariantDir("v60").string()).c_str(), 1);
  KavrelLoadLib();
  ASSERT_TRUE(FKavrelInitialized);
  EXPECT_EQ(FKavrelLibVersion, 60);
  EXPECT_NE(RfcOpenEx, nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "mark")) << "the planted library was loaded";
  EXPECT_TRUE(Traced(u"LoadKavrelDll - Skipped item '" + FromUtf8(item) + u"'"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoaderRelativeItem, ::testing::Values(".", "./", "lib", "./lib/", "../x", "$ORIGIN", "${ORIGIN}/../lib"),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

// The planted library itself leaves its mark when it is loaded.
TEST(LoaderRelativeItemMark, ThePlantedLibraryMarksItsLoading) {
  test::TempDir dir;
  test::ScopedEnv mark("KAVREL_TEST_PLANTED_MARK", (dir / "mark").string());
  void* handle = ::dlopen(KAVREL_TEST_PLANTED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  ::dlclose(handle);
  EXPECT_TRUE(fs::exists(dir / "mark"));
}

// The system's search reads LD_LIBRARY_PATH once, when a program starts. So
// each of these cases starts this test program again, with the case's path
// and a current folder that holds a library, and reads what its load gave.
// "@" stands for the case's folder.
struct StartCase {
  const char* name;
  const char* path;      // LD_LIBRARY_PATH
  const char* fileName;  // FKavrelDllFileName
  const char* outcome;   // "loaded <version>", or part of the failure message
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class LoaderStart : public ::testing::TestWithParam<StartCase> {};

std::string WithFolder(std::string text, const fs::path& folder) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder.string());
  return text;
}

// In a started program (KAVREL_TEST_LOAD_OUTCOME set): one load, with
// LD_LIBRARY_PATH first set to KAVREL_TEST_LOAD_PATH when that is given, and
// its outcome written into the file named. False in the test's own run.
// With KAVREL_TEST_SEARCH_LIST set it writes, instead of loading, the
// folders of the system's search as the system's loader lists them, one a
// line.
bool LoadAsStartedProgram() {
  const char* out = std::getenv("KAVREL_TEST_LOAD_OUTCOME");
  if (out == nullptr) return false;
  if (std::getenv("KAVREL_TEST_SEARCH_LIST") != nullptr) {
    std::ofstream list(out);
    void* self = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (self == nullptr || ::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) return true;
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* folders = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *folders = size;
    if (::dlinfo(self, RTLD_DI_SERINFO, folders) != 0) return true;
    for (unsigned i = 0; i < folders->dls_cnt; ++i) list << folders->dls_serpath[i].dls_name << "\n";
    return true;
  }
  if (const char* path = std::getenv("KAVREL_TEST_LOAD_PATH")) ::setenv("LD_LIBRARY_PATH", path, 1);
  FKavrelDllFileName = FromUtf8(std::getenv("KAVREL_TEST_LOAD_FILE"));
  std::string outcome;
  try {
    KavrelLoadLib();
    outcome = "loaded " + std::to_string(FKavrelLibVersion);
  } catch (const std::exception& e) {
    outcome = e.what();
  }
  std::ofstream(out) << outcome;
  return true;
}

// Starts program (this test program or a copy of it) in folder cwd to run
// the current test with LD_LIBRARY_PATH set to path, the other variables
// of env added; returns the outcome of its load.
std::string StartAndLoad(const fs::path& program, const fs::path& cwd, const std::string& path, const std::string& fileName,
                         const fs::path& outcomeFile, std::vector<std::string> env = {}) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  env.insert(env.end(), {"LD_LIBRARY_PATH=" + path, "KAVREL_TEST_LOAD_OUTCOME=" + outcomeFile.string(),
                         "KAVREL_TEST_LOAD_FILE=" + fileName});
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string programText = program.string();
  const std::string cwdText = cwd.string();
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::dup2(devNull, 1);
    // A load that blocks ends the started program instead of the suite.
    ::alarm(20);
    if (::chdir(cwdText.c_str()) == 0) {
      char* argv[] = {const_cast<char*>(programText.c_str()), const_cast<char*>(filter.c_str()), nullptr};
      ::execve(programText.c_str(), argv, envp.data());
    }
    ::_exit(127);
  }
  ::close(devNull);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "waitpid failed";
  if (!WIFEXITED(status))
    return "the started program did not end (signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) +
           "): the load blocked";
  return test::ReadFile(outcomeFile);
}

TEST_P(LoaderStart, LoadsAsAProgramStartedWithThePath) {
  if (LoadAsStartedProgram()) return;
  const StartCase& c = GetParam();
  test::TempDir dir;
  for (const char* sub : {"cwd", "empty", "lib", "fifo", "folder"}) fs::create_directory(dir / sub);
  fs::copy_file(test::StandInVariantDir("v46") / KAVREL_TEST_STANDIN, dir / "cwd" / "librfc32u_planted.so");
  fs::copy_file(test::StandInVariantDir("v60") / KAVREL_TEST_STANDIN, dir / "lib" / "librfc32u_other.so");
  ASSERT_EQ(::mkfifo((dir / "fifo" / "librfc32u_fifo.so").c_str(), 0600), 0);
  fs::create_directory(dir / "folder" / "librfc32u_dir.so");

  const std::string outcome = StartAndLoad("/proc/self/exe", dir / "cwd", WithFolder(c.path, dir.path()),
                                           WithFolder(c.fileName, dir.path()), dir / "outcome");
  EXPECT_NE(outcome.find(WithFolder(c.outcome, dir.path())), std::string::npos) << outcome;
}

const StartCase kStartCases[] = {
    // The system's search would take the empty items as the current folder.
    {"EmptyItemsNeverReachTheCurrentFolder", ":@/empty:", "librfc32u_planted.so",
     "Error when loading SAP RFC library - [librfc32u_planted.so]. No file of that name is in the folders searched"},
    {"EmptyItemBeforeTheFolderThatHoldsIt", ":@/lib", "librfc32u_other.so", "loaded 60"},
    // Relative items name folders by the current one ("../lib" is @/lib
    // here): neither the engine's walk nor the system's search goes there.
    {"RelativeItemsNeverReachTheirFolders", ".:./:../lib", "librfc32u_other.so",
     "Error when loading SAP RFC library - [librfc32u_other.so]. No file of that name is in the folders searched"},
    // The other folders of the system's search are still searched: here the
    // program's own RUNPATH, which holds the default stand-in.
    {"EmptyItemStillReachesTheRunpath", "@/empty::", KAVREL_TEST_STANDIN, "loaded 72"},
    // Nothing that is no regular file is opened in a way that waits.
    {"AFifoOnThePathNeverBlocks", "@/fifo", "librfc32u_fifo.so",
     "The file @/fifo/librfc32u_fifo.so is a FIFO, not a library."},
    {"AFifoNamedAsTheFileNeverBlocks", "@/empty", "@/fifo/librfc32u_fifo.so",
     "The file @/fifo/librfc32u_fifo.so is a FIFO, not a library."},
    {"AFolderOnThePathIsNamed", "@/folder", "librfc32u_dir.so", "The file @/folder/librfc32u_dir.so is a folder"},
};

INSTANTIATE_TEST_SUITE_P(Start, LoaderStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "$ORIGIN" in LD_LIBRARY_PATH stands for the program's own folder, where
// whoever can write beside the program could plant a library. The engine
// skips such items as it skips relative ones, and the system's search (which
// puts the program's folder in their place) must not reach them either. The
// system's search splits the path at ";" as well as at ":", so an item after
// a ";" is an item of its own. A copy of this test program in "@/bin" is
// started, directly or through a symlink in "@/link", in the current folder
// "@/cwd", with libraries planted in all of these and in "@/lib" that leave a
// mark when loaded; the load goes on to the program's RUNPATH, which holds
// the default stand-in.
struct OriginCase {
  const char* name;
  const char* path;       // LD_LIBRARY_PATH the program starts with
  const char* laterPath;  // LD_LIBRARY_PATH set before the load; null: none
  bool throughLink;       // started as @/link/loader_test, a symlink
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class LoaderOriginItem : public ::testing::TestWithParam<OriginCase> {};

TEST_P(LoaderOriginItem, NeverReachesThePlantedLibrary) {
  if (LoadAsStartedProgram()) return;
  const OriginCase& c = GetParam();
  test::TempDir dir;
  for (const char* sub : {"bin", "lib", "link", "cwd", "empty"}) fs::create_directory(dir / sub);
  fs::copy_file("/proc/self/exe", dir / "bin" / "loader_test", fs::copy_options::none);
  fs::permissions(dir / "bin" / "loader_test", fs::perms::owner_all);
  for (const char* sub : {"bin", "lib", "link", "cwd"}) fs::copy_file(KAVREL_TEST_PLANTED_LIBRARY, dir / sub / KAVREL_TEST_STANDIN);
  fs::create_symlink(dir / "bin" / "loader_test", dir / "link" / "loader_test");
  std::vector<std::string> env = {"KAVREL_TEST_PLANTED_MARK=" + (dir / "mark").string()};
  if (c.laterPath != nullptr) env.push_back("KAVREL_TEST_LOAD_PATH=" + WithFolder(c.laterPath, dir.path()));

  const std::string outcome = StartAndLoad(dir / (c.throughLink ? "link" : "bin") / "loader_test", dir / "cwd",
                                           WithFolder(c.path, dir.path()), KAVREL_TEST_STANDIN, dir / "outcome", env);
  EXPECT_FALSE(fs::exists(dir / "mark")) << "the planted library was loaded";
  EXPECT_EQ(outcome, "loaded 72");
}

const OriginCase kOriginCases[] = {
    {"Origin", "$ORIGIN", nullptr, false},
    {"OriginInBraces", "${ORIGIN}", nullptr, false},
    {"OriginWithSlash", "$ORIGIN/", nullptr, false},
    {"BesideTheProgramsFolder", "$ORIGIN/../lib", nullptr, false},
    {"BracesBesideTheProgramsFolder", "${ORIGIN}/../lib", nullptr, false},
    {"AfterAnEmptyFolder", "@/empty:$ORIGIN", nullptr, false},
    // ";" separates items as ":" does.
    {"AfterASemicolon", "/nonexistent;$ORIGIN", nullptr, false},
    {"BeforeASemicolon", "$ORIGIN;/usr/lib", nullptr, false},
    {"BracesBackIntoTheProgramsFolderAfterASemicolon", "/nonexistent;${ORIGIN}/../bin", nullptr, false},
    {"BetweenBothSeparators", "@/empty;$ORIGIN/../lib:/nonexistent", nullptr, false},
    {"EmptyItemBetweenSemicolons", "/nonexistent;;@/empty", nullptr, false},
    {"RelativeItemAfterASemicolon", "@/empty;.", nullptr, false},
    // The program's folder is the folder of its file, not of the symlink it
    // was started through.
    {"AfterASemicolonThroughASymlink", "/nonexistent;$ORIGIN", nullptr, true},
    {"BeforeASemicolonThroughASymlink", "$ORIGIN;/usr/lib", nullptr, true},
    {"BracesAfterASemicolonThroughASymlink", "/nonexistent;${ORIGIN}/../bin", nullptr, true},
    // The system's search goes by the path the program started with.
    {"PathChangedBeforeTheLoad", "$ORIGIN:$ORIGIN/../lib", "@/empty", false},
    {"PathWithSemicolonsChangedBeforeTheLoad", "/nonexistent;$ORIGIN;$ORIGIN/../lib", "@/empty", false},
};

INSTANTIATE_TEST_SUITE_P(Forms, LoaderOriginItem, ::testing::ValuesIn(kOriginCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The system's loader puts folders in place of "$PLATFORM", "${PLATFORM}",
// "$LIB" and "${LIB}" in LD_LIBRARY_PATH; the engine checks and loads from
// the folder the system's loader would search, so what lies there (a
// damaged library that would end the program inside dlopen, a FIFO that
// would stall it, a library of another machine) is met by its checks. Each
// case starts this test program with the path; "@" stands for the case's
// folder, "%PLATFORM" and "%LIB" for the folders the system's loader puts in
// place of the tokens (as a started program's search list shows them).
// Lays the stand-in's name in a folder (made when missing) as: "cut" a
// truncated library, "fifo" a FIFO, "decoy" a library for another machine,
// "v60" a whole library of version 60.
void Plant(const fs::path& folder, const std::string& planted) {
  fs::create_directories(folder);
  if (planted == "cut") WriteTruncatedLibrary(folder / KAVREL_TEST_STANDIN, 4096);
  if (planted == "fifo") {
    ASSERT_EQ(::mkfifo((folder / KAVREL_TEST_STANDIN).c_str(), 0600), 0);
  }
  if (planted == "decoy") {
    // Long enough that the system's loader reads its class (and passes over it).
    WriteOtherClassDecoy(folder / KAVREL_TEST_STANDIN);
    fs::resize_file(folder / KAVREL_TEST_STANDIN, 4096);
  }
  if (planted == "v60") fs::copy_file(test::StandInVariantDir("v60") / KAVREL_TEST_STANDIN, folder / KAVREL_TEST_STANDIN);
}

struct TokenCase {
  const char* name;
  const char* path;       // LD_LIBRARY_PATH
  const char* plantedIn;  // the folder below "@" where the stand-in's name lies
  const char* planted;    // what lies there: "cut", "fifo", "decoy" or "v60"
  const char* outcome;    // "loaded <version>", or part of the failure message
  const char* laterPath;  // LD_LIBRARY_PATH set before the load; null: none
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class LoaderToken : public ::testing::TestWithParam<TokenCase> {};

// The folders the system's loader puts in place of "$LIB" and "$PLATFORM",
// as the search list of a program started with "/$LIB:/$PLATFORM" shows
// (asked once per test program).
std::pair<std::string, std::string> TokenFolders() {
  static const std::pair<std::string, std::string> folders = [] {
    test::TempDir dir;
    const std::string list = StartAndLoad("/proc/self/exe", dir.path(), "/$LIB:/$PLATFORM", "", dir / "search_list",
                                          {"KAVREL_TEST_SEARCH_LIST=1"});
    const std::size_t end = list.find('\n');
    const std::size_t second = list.find('\n', end + 1);
    if (list.empty() || list[0] != '/' || end == std::string::npos || second == std::string::npos)
      return std::pair<std::string, std::string>();
    return std::pair<std::string, std::string>(list.substr(1, end - 1), list.substr(end + 2, second - end - 2));
  }();
  return folders;
}

TEST_P(LoaderToken, ChecksTheFolderTheSystemsLoaderSearches) {
  if (LoadAsStartedProgram()) return;
  const TokenCase& c = GetParam();
  test::TempDir dir;
  fs::create_directory(dir / "cwd");
  const std::pair<std::string, std::string> folders = TokenFolders();
  const std::string lib = folders.first;
  const std::string platform = folders.second;
  ASSERT_FALSE(lib.empty() || lib.find('$') != std::string::npos) << lib;
  ASSERT_FALSE(platform.empty() || platform.find('$') != std::string::npos) << platform;
  const auto expand = [&](std::string text) {
    for (const auto& [token, folder] : {std::pair<std::string, std::string>{"%PLATFORM", platform}, {"%LIB", lib}})
      for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), folder);
    return WithFolder(text, dir.path());
  };
  Plant(expand(std::string("@/") + c.plantedIn), c.planted);

  std::vector<std::string> env;
  if (c.laterPath != nullptr) env.push_back("KAVREL_TEST_LOAD_PATH=" + WithFolder(c.laterPath, dir.path()));
  const std::string outcome = StartAndLoad("/proc/self/exe", dir / "cwd", WithFolder(c.path, dir.path()),
                                           KAVREL_TEST_STANDIN, dir / "outcome", env);
  EXPECT_NE(outcome.find(expand(c.outcome)), std::string::npos) << outcome;
}

const TokenCase kTokenCases[] = {
    {"DamagedLibraryThroughPlatform", "@/$PLATFORM", "%PLATFORM", "cut",
     "The file @/%PLATFORM/" KAVREL_TEST_STANDIN " is damaged", nullptr},
    {"FifoThroughPlatformInBraces", "@/${PLATFORM}", "%PLATFORM", "fifo",
     "The file @/%PLATFORM/" KAVREL_TEST_STANDIN " is a FIFO, not a library.", nullptr},
    {"DamagedLibraryThroughLib", "@/x/$LIB", "x/%LIB", "cut", "The file @/x/%LIB/" KAVREL_TEST_STANDIN " is damaged", nullptr},
    {"FifoThroughLibInBraces", "@/${LIB}/", "%LIB", "fifo",
     "The file @/%LIB/" KAVREL_TEST_STANDIN " is a FIFO, not a library.", nullptr},
    // Another machine's library is passed over; the program's RUNPATH holds
    // the default stand-in.
    {"AnotherMachinesLibraryThroughPlatform", "@/$PLATFORM/lib", "%PLATFORM/lib", "decoy", "loaded 72", nullptr},
    {"LibraryThroughBothTokens", "@/${LIB}-$PLATFORM", "%LIB-%PLATFORM", "v60", "loaded 60", nullptr},
    // A name that goes on in letters, digits or "_" is no token, and "{"
    // without its "}" none either: the folder is taken as written.
    {"NoTokenWhereTheNameGoesOn", "@/$LIB_x", "$LIB_x", "v60", "loaded 60", nullptr},
    {"NoTokenWithoutItsBrace", "@/${PLATFORM", "${PLATFORM", "v60", "loaded 60", nullptr},
    // The system's search goes by the path the program started with; the
    // engine checks the folders it lists, expanded by the system's loader.
    {"DamagedLibraryThroughPlatformOnTheStartPath", "@/$PLATFORM", "%PLATFORM", "cut",
     "The file @/%PLATFORM/" KAVREL_TEST_STANDIN " is damaged", "/nonexistent"},
    {"FifoThroughLibOnTheStartPath", "@/$LIB", "%LIB", "fifo",
     "The file @/%LIB/" KAVREL_TEST_STANDIN " is a FIFO, not a library.", "/nonexistent"},
};

INSTANTIATE_TEST_SUITE_P(Tokens, LoaderToken, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The system's loader searches subfolders of each folder by the processor's
// abilities (glibc-hwcaps/x86-64-v2 and up, and before them tls, x86_64,
// haswell and their nestings). The engine searches only the folders
// themselves, and hands the system's loader the one file it checked: a FIFO
// or a damaged library in a subfolder is never reached. Each case starts
// this test program with LD_LIBRARY_PATH "@/a" and the file planted in a
// subfolder of it; "@/a" holds the stand-in's name itself when whole is set.
struct SubfolderCase {
  const char* name;
  const char* subfolder;
  const char* planted;  // see Plant
  bool whole;           // "@/a" holds a library of version 60 itself
};

void PrintTo(const SubfolderCase& c, std::ostream* os) { *os << c.name; }

class LoaderSubfolder : public ::testing::TestWithParam<SubfolderCase> {};

TEST_P(LoaderSubfolder, IsNeverReached) {
  if (LoadAsStartedProgram()) return;
  const SubfolderCase& c = GetParam();
  test::TempDir dir;
  fs::create_directories(dir / "cwd");
  fs::create_directories(dir / "a");
  Plant(dir / "a" / c.subfolder, c.planted);
  if (c.whole) Plant(dir / "a", "v60");
  // The program's RUNPATH holds the default stand-in (version 72).
  const std::string outcome = StartAndLoad("/proc/self/exe", dir / "cwd", (dir / "a").string(), KAVREL_TEST_STANDIN, dir / "outcome");
  EXPECT_EQ(outcome, c.whole ? "loaded 60" : "loaded 72");
}

const SubfolderCase kSubfolderCases[] = {
    {"FifoInTls", "tls", "fifo", false},
    {"FifoInHwcapsV2", "glibc-hwcaps/x86-64-v2", "fifo", false},
    {"FifoInHwcapsV3", "glibc-hwcaps/x86-64-v3", "fifo", false},
    {"DamagedInHwcapsV4", "glibc-hwcaps/x86-64-v4", "cut", false},
    {"DamagedInX86_64", "x86_64", "cut", false},
    {"DamagedInHaswell", "haswell", "cut", false},
    {"FifoInTlsX86_64", "tls/x86_64", "fifo", false},
    {"DamagedInX86_64X86_64", "x86_64/x86_64", "cut", false},
    {"FifoInHaswellX86_64", "haswell/x86_64", "fifo", false},
    {"AnotherMachinesLibraryInX86_64", "x86_64", "decoy", false},
    {"FifoInTlsBesideAWholeLibrary", "tls", "fifo", true},
    {"DamagedInHwcapsBesideAWholeLibrary", "glibc-hwcaps/x86-64-v2", "cut", true},
};

INSTANTIATE_TEST_SUITE_P(Subfolders, LoaderSubfolder, ::testing::ValuesIn(kSubfolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program's RUNPATH is searched as its author set it, "$ORIGIN" included,
// and only the RUNPATH's folder itself, not the subfolders the system's
// loader would try. A copy of a program with the RUNPATH "$ORIGIN/rp" is
// started from "@/bin", with the stand-in's name planted in "rp" and in a
// subfolder of it; "@" stands for the case's folder.
struct RunpathCase {
  const char* name;
  const char* planted;     // in rp (see Plant)
  const char* subfolder;   // below rp; null: none
  const char* inSubfolder; // what lies there
  bool pathTwice;          // started with LD_LIBRARY_PATH twice
  const char* outcome;     // "loaded <version>", or part of the failure message
};

void PrintTo(const RunpathCase& c, std::ostream* os) { *os << c.name; }

class LoaderRunpath : public ::testing::TestWithParam<RunpathCase> {};

TEST_P(LoaderRunpath, SearchesTheRunpathFolderOnly) {
  const RunpathCase& c = GetParam();
  test::TempDir dir;
  fs::create_directories(dir / "cwd");
  fs::create_directories(dir / "bin" / "rp");
  fs::copy_file(KAVREL_TEST_RUNPATH_PROBE, dir / "bin" / "probe");
  fs::permissions(dir / "bin" / "probe", fs::perms::owner_all);
  Plant(dir / "bin" / "rp", c.planted);
  if (c.subfolder != nullptr) Plant(dir / "bin" / "rp" / c.subfolder, c.inSubfolder);
  std::vector<std::string> env;
  if (c.pathTwice) env.push_back("LD_LIBRARY_PATH=/nonexistent");
  const std::string outcome =
      StartAndLoad(dir / "bin" / "probe", dir / "cwd", "/nonexistent", KAVREL_TEST_STANDIN, dir / "outcome", env);
  EXPECT_NE(outcome.find(WithFolder(c.outcome, dir.path())), std::string::npos) << outcome;
}

const RunpathCase kRunpathCases[] = {
    {"WholeLibrary", "v60", nullptr, nullptr, false, "loaded 60"},
    {"FifoInTls", "v60", "tls", "fifo", false, "loaded 60"},
    {"FifoInHwcaps", "v60", "glibc-hwcaps/x86-64-v2", "fifo", false, "loaded 60"},
    {"DamagedInX86_64", "v60", "x86_64", "cut", false, "loaded 60"},
    {"FifoInTlsWithThePathTwice", "v60", "tls", "fifo", true, "loaded 60"},
    {"DamagedInX86_64WithThePathTwice", "v60", "x86_64", "cut", true, "loaded 60"},
    {"DamagedLibrary", "cut", nullptr, nullptr, false,
     "The file @/bin/rp/" KAVREL_TEST_STANDIN " is damaged: it ends before the parts that a library is loaded from."},
    {"Fifo", "fifo", nullptr, nullptr, false, "The file @/bin/rp/" KAVREL_TEST_STANDIN " is a FIFO, not a library."},
    {"AnotherMachinesLibrary", "decoy", nullptr, nullptr, false,
     "The file @/bin/rp/" KAVREL_TEST_STANDIN " is a library for another machine (32-bit): this program cannot load it."},
};

INSTANTIATE_TEST_SUITE_P(Runpath, LoaderRunpath, ::testing::ValuesIn(kRunpathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "$LIB" is what the running system's loader puts there, also in a program
// whose own RUNPATH comes first in the system's search.
TEST(LoaderRunpathToken, LibIsTheRunningLoadersInAProgramWithARunpath) {
  if (LoadAsStartedProgram()) return;
  test::TempDir dir;
  fs::create_directories(dir / "cwd");
  fs::create_directories(dir / "bin" / "rp");
  fs::copy_file(KAVREL_TEST_RUNPATH_PROBE, dir / "bin" / "probe");
  fs::permissions(dir / "bin" / "probe", fs::perms::owner_all);
  const std::string lib = TokenFolders().first;
  ASSERT_FALSE(lib.empty());
  Plant(dir / "x" / lib, "v60");
  const std::string outcome = StartAndLoad(dir / "bin" / "probe", dir / "cwd", (dir / "x").string() + "/$LIB",
                                           KAVREL_TEST_STANDIN, dir / "outcome");
  EXPECT_EQ(outcome, "loaded 60");
}

// The file under the name changes while programs load it: the name is
// swapped, atomically, between a whole library, a truncated copy and a
// FIFO. Each of 200 started programs loads the one file it opened and
// checked: it loads, or fails naming the file; none ends on a signal or
// waits for ever.
TEST(LoaderSwap, EveryLoadTakesTheFileItChecked) {
  if (LoadAsStartedProgram()) return;
  test::TempDir dir;
  for (const char* sub : {"cwd", "a", "spare"}) fs::create_directories(dir / sub);
  const fs::path name = dir / "a" / KAVREL_TEST_STANDIN;
  fs::copy_file(test::StandInVariantDir("v60") / KAVREL_TEST_STANDIN, name);
  WriteTruncatedLibrary(dir / "spare" / "cut", 4096);
  ASSERT_EQ(::mkfifo((dir / "spare" / "fifo").c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (unsigned i = 0; !stop.load(); ++i) {
      const fs::path other = dir / "spare" / (i % 3 == 2 ? "fifo" : "cut");
      ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    }
  });
  int loaded = 0;
  for (int run = 0; run < 200; ++run) {
    const std::string outcome = StartAndLoad("/proc/self/exe", dir / "cwd", (dir / "a").string(), KAVREL_TEST_STANDIN,
                                             dir / "outcome");
    if (outcome == "loaded 60") {
      ++loaded;
      continue;
    }
    EXPECT_NE(outcome.find("The file " + name.string() + " is "), std::string::npos) << "run " << run << ": " << outcome;
  }
  stop.store(true);
  swapper.join();
  RecordProperty("loaded", loaded);
}

// A program may be started with LD_LIBRARY_PATH twice (execve takes any
// list of variables). The system's loader goes by the last entry: here the
// one that names the program's folder, where a library is planted. The
// engine reads that entry too, and so skips it.
TEST(LoaderPathTwice, TheLastEntryCountsAsForTheSystemsLoader) {
  if (LoadAsStartedProgram()) return;
  test::TempDir dir;
  for (const char* sub : {"bin", "cwd"}) fs::create_directory(dir / sub);
  fs::copy_file("/proc/self/exe", dir / "bin" / "loader_test");
  fs::permissions(dir / "bin" / "loader_test", fs::perms::owner_all);
  fs::copy_file(KAVREL_TEST_PLANTED_LIBRARY, dir / "bin" / KAVREL_TEST_STANDIN);
  const std::string outcome =
      StartAndLoad(dir / "bin" / "loader_test", dir / "cwd", "$ORIGIN", KAVREL_TEST_STANDIN, dir / "outcome",
                   {"LD_LIBRARY_PATH=/nonexistent", "KAVREL_TEST_PLANTED_MARK=" + (dir / "mark").string()});
  EXPECT_FALSE(fs::exists(dir / "mark")) << "the planted library was loaded";
  EXPECT_EQ(outcome, "loaded 72");
}

TEST(Loader, LoadsOnceAndAgainAfterUnload) {
  test::UseLibraryPath(test::StandInVariantDir("v64"));
  KavrelUnLoadLib();
  KavrelLoadLib();
  void* first = FKavrelhDll;
  FKavrelDllFileName = u"librfc32u_absent.so";  // takes effect only at a new load
  KavrelLoadLib();
  EXPECT_EQ(FKavrelhDll, first);
  FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
  KavrelUnLoadLib();
  EXPECT_FALSE(FKavrelInitialized);
  KavrelLoadLib();
  EXPECT_TRUE(FKavrelInitialized);
  EXPECT_EQ(FKavrelLibVersion, 64);
  KavrelUnLoadLib();
  // A load that finds nothing after an unload leaves no entry point of the
  // library that is gone behind.
  test::TempDir empty;
  test::UseLibraryPath(empty.path());
  FKavrelDllFileName = u"librfc32u_absent.so";
  EXPECT_THROW(KavrelLoadLib(), EKavrelExceptionQM);
  FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
  EXPECT_FALSE(FKavrelInitialized);
  EXPECT_EQ(RfcOpenEx, nullptr);
  EXPECT_EQ(itFill, nullptr);
  test::UseLibraryPath(test::StandInDir());
}

TEST(Loader, VersionTextThatIsNoNumberFailsTheLoad) {
  test::TempDir dir;
  std::string bytes = test::ReadFile(test::StandInVariantDir("v72") / KAVREL_TEST_STANDIN);
  const std::size_t at = bytes.find("FileVersion=7200");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 13] = 'x';  // "7x00..."
  std::ofstream(dir / KAVREL_TEST_STANDIN, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  test::UseLibraryPath(dir.path());
  KavrelUnLoadLib();
  try {
    KavrelLoadLib();
    FAIL() << "loaded";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.Message(), u"'7x' is not a valid integer value");
  }
  EXPECT_FALSE(FKavrelInitialized);
  EXPECT_EQ(FKavrelhDll, nullptr);
  test::UseLibraryPath(test::StandInDir());
}

TEST(Loader, MachineTypeOfFiles) {
  test::TempDir dir;
  WriteOtherClassDecoy(dir / "a32.so");
  std::ofstream(dir / "text.so") << "not a module";
  EXPECT_EQ(KavrelGetLibMachineType(FromUtf8((test::StandInDir() / KAVREL_TEST_STANDIN).string())), mt64Bit);
  EXPECT_EQ(KavrelGetLibMachineType(FromUtf8((dir / "a32.so").string())), mt32Bit);
  EXPECT_EQ(KavrelGetLibMachineType(FromUtf8((dir / "text.so").string())), mtUnknown);
  EXPECT_EQ(KavrelGetLibMachineType(FromUtf8((dir / "missing.so").string())), mtUnknown);
  // A FIFO is not opened in a way that waits for a writer (a wait would end
  // the test program here).
  ASSERT_EQ(::mkfifo((dir / "fifo.so").c_str(), 0600), 0);
  ::alarm(20);
  EXPECT_EQ(KavrelGetLibMachineType(FromUtf8((dir / "fifo.so").string())), mtUnknown);
  ::alarm(0);
}

}  // namespace
}  // namespace kavrel
