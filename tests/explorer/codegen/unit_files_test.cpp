// Unit files are written together or not at all, and only into their
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codegen/unit_files.h"
#include "kavrel/core/exceptions.h"
#include "test_env.h"

namespace kavrel::test {
namespace {

namespace fs = std::filesystem;

// Sorting makes the comparisons independent of the order in which directory_iterator yields
// entries, which is unspecified.
std::vector<std::string> Entries(const fs::path& ADir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(ADir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A unit name holding separators or ".." becomes a single file name directly in the folder, with a
// suffix; a trailing slash on the folder is ignored, and an empty folder gives a relative path.
TEST(UnitFiles, NamesStayInsideTheOutputFolder) {
  EXPECT_EQ(KavrelUnitFilePath(u"/out", u"qmKavrelX"), fs::path("/out/qmKavrelX.h"));
  EXPECT_EQ(KavrelUnitFilePath(u"/out/", u"../../etc/x"), fs::path("/out/______etc_x_94fd65f0.h"));
  EXPECT_EQ(KavrelUnitFilePath(u"", u"qmKavrel/ABC/F"), fs::path("qmKavrel_ABC_F_fc3638c8.h"));
}

TEST(UnitFiles, AreReplacedTogetherOnSuccess) {
  TempDir dir;
  {
    std::FILE* f = std::fopen((dir / "a.h").c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
  }
  // a.h exists beforehand and b.h does not; both must hold the new text afterwards.
  KavrelWriteUnitFiles({{dir / "a.h", "new a\n"}, {dir / "b.h", "new b\n"}});
  EXPECT_EQ(ReadFile(dir / "a.h"), "new a\n");
  EXPECT_EQ(ReadFile(dir / "b.h"), "new b\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "b.h").c_str(), &st), 0);
  // The new file is expected to have permissions 0644 after masking off the file-type bits.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Only the two units remain, so no temporary file is left behind on success.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.h", "b.h"}));
}

TEST(UnitFiles, AFailureChangesNoFileAndLeavesNoTemporaries) {
  TempDir dir;
  {
    std::FILE* f = std::fopen((dir / "a.h").c_str(), "wb");
    std::fputs("earlier unit", f);
    std::fclose(f);
  }
  // The second target's folder does not exist, so the whole write throws. a.h stays unchanged even
  // though it comes first in the list.
  EXPECT_THROW(KavrelWriteUnitFiles({{dir / "a.h", "new a"}, {dir / "missing" / "b.h", "new b"}}),
               EKavrelExceptionQM);
  EXPECT_EQ(ReadFile(dir / "a.h"), "earlier unit");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.h"}));
}

TEST(UnitFiles, OutputFolderIsCreatedOneLevelDeep) {
  TempDir dir;
  const fs::path folder = dir / "units";
  KavrelEnsureOutputFolder(folder.u16string());
  EXPECT_TRUE(fs::is_directory(folder));
  // Deeper folders are not created; writing then names the file.
  KavrelEnsureOutputFolder((dir / "x" / "y").u16string());
  // The deeper call throws nothing, since it is not wrapped in EXPECT_THROW, and it creates no
  // level at all.
  EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
}  // namespace kavrel::test
