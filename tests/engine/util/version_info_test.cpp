/*
 * Tests reading a module file's version texts and the path of a loaded module. KAVREL_VERINFO
 * embeds a version section in this test program, which the Beta test reads back through the
 * program's own module name. Read fills every output with a marker first, so the tests can see
 * that KavrelGetVersionInfo clears all five texts when it finds no section.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "kavrel/platform/text.h"
#include "kavrel/platform/verinfo.h"
#include "kavrel/util/utils.h"
#include "test_env.h"

// This test program marks itself as a pre-release build.
KAVREL_VERINFO(kavrel_util_test_verinfo, 3, 1, 4, 15,
               "FileDescription=Utility tests\0"
               "FileVersion=3.1.4.15\0"
               "FileFlags=0x2\0");

namespace kavrel {
namespace {

struct VersionTexts {
  bool found;
  std::u16string description, version, versionText, legal, comments;
};

VersionTexts Read(const std::filesystem::path& file) {
  VersionTexts t;
  // Every output starts as a marker, so a reader that leaves an output untouched fails the
  // empty-text checks.
  t.description = t.version = t.versionText = t.legal = t.comments = u"stale";
  t.found = KavrelGetVersionInfo(FromUtf8(file.string()), t.description, t.version, t.versionText,
                                 t.legal, t.comments);
  return t;
}

TEST(VersionInfo, ReadsTheVersionSectionOfAModuleFile) {
  const VersionTexts t = Read(test::StandInDir() / "librfc32u.so");
  ASSERT_TRUE(t.found);
  EXPECT_EQ(t.description, u"RFC library stand-in with simulated SAP systems");
  // version is the four-part number, while versionText keeps three parts and turns the fourth into
  // a Build suffix.
  EXPECT_EQ(t.version, u"7200.0.0.0");
  EXPECT_EQ(t.versionText, u"7200.0.0 (Build 0)");
  EXPECT_EQ(t.legal, u"Quillmont");
  EXPECT_EQ(t.comments, u"Test bed and embedded default of the Kavrel engine");
}

TEST(VersionInfo, AModuleWithoutSectionGivesFalseAndEmptyTexts) {
  const auto v46 = test::StandInVariantDir("v46") / "librfc32u.so";
  ASSERT_TRUE(std::filesystem::exists(v46)) << v46;
  // A module without a section and a path that does not exist end the same way: false and five
  // empty texts.
  for (const auto& file : {v46, std::filesystem::path("/nonexistent/librfc32u.so")}) {
    const VersionTexts t = Read(file);
    EXPECT_FALSE(t.found) << file;
    for (const auto* s : {&t.description, &t.version, &t.versionText, &t.legal, &t.comments})
      EXPECT_EQ(*s, u"") << file;
  }
}

TEST(VersionInfo, APreReleaseModuleIsMarkedBeta) {
  const VersionTexts t = Read(std::filesystem::path(ToUtf8(KavrelGetModuleName(nullptr))));
  ASSERT_TRUE(t.found);
  // The FileFlags entry embedded above gives the Beta suffix, and with no legal entry that text
  // comes back empty.
  EXPECT_EQ(t.versionText, u"3.1.4 (Build 15) Beta");
  EXPECT_EQ(t.legal, u"");
}

TEST(ModuleName, FullPathsOfLoadedModulesWithoutALengthCap) {
  test::TempDir dir;
  // A folder path well beyond 261 characters.
  std::filesystem::path deep = dir.path();
  // Six folder names of 60 characters each push the path past 400 characters, which the assertion
  // below checks.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const auto copy = deep / "librfc32u.so";
  std::filesystem::copy_file(test::StandInVariantDir("v46") / "librfc32u.so", copy);
  ASSERT_GT(copy.string().size(), 400u);

  // Lazy binding: only the module's name matters here.
  void* handle = dlopen(copy.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // The name comes from the loaded module and is compared with the full path of the copy, long as
  // it is.
  EXPECT_EQ(KavrelGetModuleName(handle), FromUtf8(copy.string()));
  dlclose(handle);

  // A null handle gives the path of the running executable, as /proc/self/exe resolves it.
  EXPECT_EQ(KavrelGetModuleName(nullptr),
            FromUtf8(std::filesystem::read_symlink("/proc/self/exe").string()));
}

}  // namespace
}  // namespace kavrel
