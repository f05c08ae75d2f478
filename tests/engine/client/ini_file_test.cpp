// The ini class the alias files are kept in.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel {
namespace {

// Binary mode writes the line ends exactly as given, with no translation.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The path goes to UTF-16 by way of its UTF-8 string.
std::u16string U(const std::filesystem::path& p) { return FromUtf8(p.string()); }

// Files in the folder besides the lock file that writers leave there.
int FilesIn(const std::filesystem::path& dir) {
  int n = 0;
  // The comparison gives true or false, so each file other than a lock file adds one.
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() != ".lock";
  return n;
}

TEST(IniFile, ReadsWithoutCaseFirstMatchTrimmedAndUnquoted) {
  test::TempDir dir;
  // The text begins with a UTF-8 byte order mark, followed at once by a comment line. A key found
  // there would mean the mark was not skipped.
  WriteText(dir / "a.ini",
            "\xEF\xBB\xBF; comment=not a key\r\n"
            "[Prod]\r\n"
            "  User = alice  \r\n"
            "user=second\r\n"
            "Host=\"  spaced  \"\r\n"
            "Single='x'\r\n"
            "Inner=a\"b\"c\r\n"
            "Lone=\"open\r\n"
            "Eq=a=b\r\n"
            "#Hash=no\r\n"
            "[ prod ]\r\n"
            "Extra=from duplicate\r\n"
            "[Test]\r\n"
            "User=bob\r\n");
  IniFile ini(U(dir / "a.ini"));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"PROD", u"USER", u"alice"},         // case, trimming, first of two keys
      {u"prod", u"host", u"  spaced  "},    // quotes dropped, blanks inside kept
      {u"Prod", u"Single", u"x"},           // single quotes too
      {u"Prod", u"Inner", u"a\"b\"c"},      // only enclosing quotes go
      {u"Prod", u"Lone", u"\"open"},        // an unpaired quote stays
      {u"Prod", u"Eq", u"a=b"},             // value split at the first '='
      {u"Prod", u"Hash", u"<none>"},        // comment lines hold no keys
      {u"Prod", u"; comment", u"<none>"},
      {u"Prod", u"Extra", u"<none>"},       // a duplicate section is not read
      {u"test", u"user", u"bob"},
      {u"Missing", u"User", u"<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, u"<none>"), c.expected)
        << ToUtf8(c.section) << "/" << ToUtf8(c.key);
  }
  // Sections are listed in file order, with their first spelling. "[ prod ]" trims to a
  // case-insensitive match of Prod, so it is not listed a second time.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"Prod", u"Test"}));
  EXPECT_TRUE(ini.SectionExists(u"PROD"));
  EXPECT_FALSE(ini.SectionExists(u"Other"));
}

// Files from other systems: a line ends at LF, CR LF or a lone CR alike.
TEST(IniFile, ReadsEveryKindOfLineEnd) {
  test::TempDir dir;
  struct Case {
    const char* name;
    const char* eol;
  } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string eol = c.eol;
    const auto file = dir / (std::string(c.name) + ".ini");
    // The last line of each file has no line end, so the reader must also finish a line at the end
    // of the file.
    WriteText(file, "[A]" + eol + "USER=a" + eol + eol + "[B]" + eol + "USER=b" + eol + "HOST=h");
    IniFile ini(U(file));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(ini.ReadString(u"A", u"USER", u""), u"a");
    EXPECT_EQ(ini.ReadString(u"B", u"HOST", u""), u"h");
    ini.WriteString(u"A", u"LANG", u"EN");
    // A rewrite turns every line end into LF. LANG goes after A's last key and before the blank
    // line, which is kept.
    EXPECT_EQ(test::ReadFile(file), "[A]\nUSER=a\nLANG=EN\n\n[B]\nUSER=b\nHOST=h\n");
  }
  // Mixed in one file, a CR LF counting as one line end.
  WriteText(dir / "mixed.ini", "[A]\r\rX=1\r\n\nY=2\n[B]\rZ=3");
  IniFile mixed(U(dir / "mixed.ini"));
  // The pairs come back in file order, and the empty lines are skipped.
  EXPECT_EQ(mixed.ReadSectionValues(u"A"),
            (std::vector<std::pair<std::u16string, std::u16string>>{{u"X", u"1"}, {u"Y", u"2"}}));
  EXPECT_EQ(mixed.ReadString(u"B", u"Z", u""), u"3");
}

TEST(IniFile, ReadIntegerTakesWholeNumbersOnly) {
  test::TempDir dir;
  // Each key tests one form: blanks around the number, a sign, trailing letters, an empty value, a
  // number too large, and a plus sign.
  WriteText(dir / "n.ini", "[S]\nA= 42 \nB=-7\nC=4x\nD=\nE=99999999999\nF=+3\n");
  IniFile ini(U(dir / "n.ini"));
  EXPECT_EQ(ini.ReadInteger(u"S", u"A", -1), 42);
  EXPECT_EQ(ini.ReadInteger(u"S", u"B", -1), -7);
  // "4x" is refused as a whole rather than read as 4, and the default comes back.
  EXPECT_EQ(ini.ReadInteger(u"S", u"C", -1), -1);
  EXPECT_EQ(ini.ReadInteger(u"S", u"D", -1), -1);
  // 99999999999 is too large, so the default is returned instead of a cut-down number.
  EXPECT_EQ(ini.ReadInteger(u"S", u"E", -1), -1);
  EXPECT_EQ(ini.ReadInteger(u"S", u"F", -1), 3);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Missing", 5), 5);
}

TEST(IniFile, WrittenValuesReadBackExactly) {
  test::TempDir dir;
  IniFile ini(U(dir / "w.ini"));
  // Each value needs care to survive a write and a read. Some have blanks or tabs at either end,
  // some have enclosing quotes, one holds '=', ';' and '#', one is non-ASCII, and one has quotes
  // inside.
  const std::u16string values[] = {u"plain",       u"  lead and trail  ", u"\"quoted\"",
                                   u"'single'",    u"a=b;c#d",            u"Gr\u00fc\u00dfe \u20AC",
                                   u"\ttabbed\t", u"x\" ASHOST=other \""};
  int i = 0;
  for (const auto& v : values) ini.WriteString(u"S", u"K" + IntToStr(i++), v);
  // A second object reads the file again. The lowercase section and key names also check that
  // lookup ignores case.
  IniFile again(U(dir / "w.ini"));
  i = 0;
  for (const auto& v : values) EXPECT_EQ(again.ReadString(u"s", u"k" + IntToStr(i++), u""), v);
}

TEST(IniFile, WriteReplacesFirstMatchAndKeepsOtherLines) {
  test::TempDir dir;
  WriteText(dir / "r.ini", "; keep me\n[A]\nx=1\nX=2\n\n[b]\ny=1\n");
  IniFile ini(U(dir / "r.ini"));
  // "a" finds [A] and "X" finds the first x. That line is replaced using the new spelling, and the
  // later X=2 stays as it is.
  ini.WriteString(u"a", u"X", u"new");
  // A new key goes at the end of [b], before its blank line.
  ini.WriteString(u"B", u"z", u"added");
  // A section that is missing is added at the end, after one blank line.
  ini.WriteString(u"C", u"k", u"v");
  EXPECT_EQ(test::ReadFile(dir / "r.ini"),
            "; keep me\n[A]\nX=new\nX=2\n\n[b]\ny=1\nz=added\n\n[C]\nk=v\n");
}

// Erasing matches section names without regard to case, so [a] goes along with [A], keys and all.
TEST(IniFile, EraseSectionRemovesDuplicatesToo) {
  test::TempDir dir;
  WriteText(dir / "e.ini", "[A]\nx=1\n[B]\ny=2\n[a]\nx=3\n");
  IniFile ini(U(dir / "e.ini"));
  ini.EraseSection(u"A");
  EXPECT_FALSE(ini.SectionExists(u"a"));
  EXPECT_EQ(test::ReadFile(dir / "e.ini"), "[B]\ny=2\n");
}

// A file in another encoding (here Windows-1252 "M\xFCller"): the names it
// lists can be read, written and erased again.
TEST(IniFile, SectionsListedFromANonUtf8FileCanBeReadAndErased) {
  test::TempDir dir;
  // \xFC is not valid UTF-8. The two sections differ only in case, so the second one is a
  // duplicate.
  WriteText(dir / "l.ini", "[M\xFCller]\nUSER=m\n[Other]\nx=1\n[m\xFCller]\nUSER=second\n");
  IniFile ini(U(dir / "l.ini"));
  const std::vector<std::u16string> sections = ini.ReadSections();
  // Only two names are listed, because [m\xFCller] is taken as a duplicate of the first section.
  ASSERT_EQ(sections.size(), 2u);
  // Whatever form the reader decoded the name into, it has to match the same section when passed
  // back to read, write and erase.
  const std::u16string& name = sections[0];
  EXPECT_TRUE(ini.SectionExists(name));
  EXPECT_EQ(ini.ReadString(name, u"USER", u""), u"m");
  ini.WriteString(name, u"LANG", u"DE");
  EXPECT_EQ(ini.ReadString(name, u"LANG", u""), u"DE");
  ini.EraseSection(name);
  EXPECT_FALSE(ini.SectionExists(name));
  // Both spellings of the section are gone, and the section between them is kept byte for byte.
  EXPECT_EQ(test::ReadFile(dir / "l.ini"), "[Other]\nx=1\n");
}

// Every case would either add a line to the file or write a name that the reader gives back
// differently. Each must throw before anything is written.
TEST(IniFile, RefusesTextThatWouldAddLinesAndLeavesFileAlone) {
  test::TempDir dir;
  WriteText(dir / "i.ini", "[S]\nk=v\n");
  IniFile ini(U(dir / "i.ini"));
  struct Case {
    std::u16string section, key, value;
  } cases[] = {
      {u"S", u"k", u"v\n[Evil]\nk=v"},
      {u"S", u"k", u"v\rw"},
      {u"S", u"k", std::u16string(u"a\0b", 3)},
      {u"S", u"k", u"a\x01" u"b"},  // a file the reader refuses
      {u"S", u"k", u"\x1b[31m"},
      {u"S", u"k\x01", u"v"},
      {u"S]\n[T", u"k", u"v"},
      // Section names the reader would not give back.
      {u"", u"k", u"v"},
      {u"  ", u"k", u"v"},
      {u" S", u"k", u"v"},
      {u"S ", u"k", u"v"},
      {u"S\x01", u"k", u"v"},
      {u"S", u"k=v\nx", u"v"},
      {u"S", u"a=b", u"v"},
      {u"S", u"", u"v"},
      {u"S", u"[T]", u"v"},
      {u"S", u";k", u"v"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EKavrelExceptionQM)
        << ToUtf8(c.section) << "/" << ToUtf8(c.key);
  }
  // After all the refused writes, the file is byte for byte what it was.
  EXPECT_EQ(test::ReadFile(dir / "i.ini"), "[S]\nk=v\n");
}

TEST(IniFile, RewriteIsAtomicAndKeepsMode) {
  test::TempDir dir;
  const auto file = dir / "m.ini";
  WriteText(file, "[S]\nk=v\n");
  ::chmod(file.c_str(), 0640);
  // The inode from before the write is kept, to tell a replaced file from one rewritten in place.
  struct stat before{};
  ::stat(file.c_str(), &before);
  IniFile ini(U(file));
  ini.WriteString(u"S", u"k", u"w");
  struct stat after{};
  ::stat(file.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "the file must be replaced, not rewritten in place";
  // The replacement file gets the mode the old file had.
  EXPECT_EQ(test::FileMode(file), 0640u);
  // FilesIn skips the .lock file, so a count of one means only the ini file itself is left.
  EXPECT_EQ(FilesIn(dir.path()), 1) << "no temporary file may stay behind";

  // After KeepPrivate, rewrites set the mode to 0600, whatever the mode was before.
  ini.KeepPrivate();
  ini.WriteString(u"S", u"p", u"secret");
  EXPECT_EQ(test::FileMode(file), 0600u);
}

// A rewrite that fails half way (the disk full: the write raises) or a
// process killed during it (by the signal of a full file size limit)
// leaves the old file whole; no copy of the new one, which may hold
// protected passwords, stays beside it after the next save.
TEST(IniFile, FailedOrKilledWriteLeavesOldFileWhole) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "failed");
    test::TempDir dir;
    const auto file = dir / "f.ini";
    const std::string old = "[S]\nk=" + std::string(100, 'o') + "\n";
    WriteText(file, old);
    IniFile ini(U(file));
    ASSERT_EQ(ini.ReadString(u"S", u"k", u""), std::u16string(100, u'o'));

    // Forking puts the size limit, and any kill, on the child alone. The parent goes on using ini
    // afterwards.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // With SIGXFSZ ignored, going over the limit becomes a write error that must raise. With the
      // default action, the child is killed during the write.
      std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      // The 4096-byte limit is far below the 20000-character value, so the rewrite cannot finish.
      rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // The child exits 0 only if the write raised, and 1 if the write went through.
      try {
        ini.WriteString(u"S", u"big", std::u16string(20000, u'n'));
      } catch (const EKavrelExceptionQM&) {
        ::_exit(0);
      }
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (killed) {
      // The killed child must have been ended by SIGXFSZ and not by some other cause.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must raise";
      // A write that raised removes its temporary file itself.
      EXPECT_EQ(FilesIn(dir.path()), 1);
    }
    EXPECT_EQ(test::ReadFile(file), old);
    // The parent reads the file from disk, which is whole, so the big key is absent.
    EXPECT_EQ(ini.ReadString(u"S", u"big", u"<none>"), u"<none>");
    ini.WriteString(u"S", u"next", u"saved");
    // After this save, no copy is left beside the file, even one from the killed child.
    EXPECT_EQ(FilesIn(dir.path()), 1) << "a copy stayed beside the file";
    EXPECT_EQ(ini.ReadString(u"S", u"next", u""), u"saved");
  }
}

TEST(IniFile, ObjectsShareOneFileAndSeeOutsideChanges) {
  test::TempDir dir;
  const auto file = dir / "s.ini";
  IniFile first(U(file));
  // This is a different spelling of the same path, so both objects must work on one file.
  IniFile second(U(dir.path() / "." / "s.ini"));
  first.WriteString(u"S", u"k", u"1");
  EXPECT_EQ(second.ReadString(u"S", u"k", u""), u"1");

  WriteText(dir / "other.ini", "[S]\nk=outside\n");
  // The rename replaces the file from outside, and the second object has to read the new contents.
  std::filesystem::rename(dir / "other.ini", file);
  EXPECT_EQ(second.ReadString(u"S", u"k", u""), u"outside");
}

TEST(IniFile, WritesFromSeveralThreadsAreAllKept) {
  test::TempDir dir;
  const std::u16string file = U(dir / "t.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&file, t] {
      // Each thread writes its own section. All 40 keys must survive, so no rewrite may lose
      // another thread's changes.
      IniFile ini(file);  // each thread its own object on the one file
      for (int i = 0; i < 10; ++i) ini.WriteString(u"T" + IntToStr(t), u"K" + IntToStr(i), u"v");
    });
  }
  for (auto& th : threads) th.join();
  IniFile ini(file);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(ini.ReadString(u"T" + IntToStr(t), u"K" + IntToStr(i), u""), u"v") << t << "/" << i;
    }
  }
}

TEST(IniFile, UpdateReachesTheFileOnlyAtItsEnd) {
  test::TempDir dir;
  const auto file = dir / "u.ini";
  WriteText(file, "[A]\nx=1\n");
  {
    IniFile ini(U(file));
    // Between BeginUpdate and EndUpdate, changes stay in memory. Reads see them, but the file does
    // not.
    ini.BeginUpdate();
    ini.EraseSection(u"A");
    ini.WriteString(u"B", u"x", u"2");
    EXPECT_EQ(ini.ReadString(u"B", u"x", u""), u"2");
    EXPECT_EQ(test::ReadFile(file), "[A]\nx=1\n");
    // EndUpdate writes every held change in one rewrite.
    ini.EndUpdate();
  }
  EXPECT_EQ(test::ReadFile(file), "[B]\nx=2\n");

  {
    IniFile ini(U(file));
    ini.BeginUpdate();
    ini.EraseSection(u"B");
    // CancelUpdate drops the held changes, so section B is back.
    ini.CancelUpdate();
    EXPECT_TRUE(ini.SectionExists(u"B"));
    ini.BeginUpdate();
    ini.EraseSection(u"B");
  }  // destroyed while updating: dropped
  // The object destroyed during an update wrote nothing, so the erase was dropped.
  EXPECT_EQ(test::ReadFile(file), "[B]\nx=2\n");
  EXPECT_TRUE(IniFile(U(file)).SectionExists(u"B"));
}

}  // namespace
}  // namespace kavrel
