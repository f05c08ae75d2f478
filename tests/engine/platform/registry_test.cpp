#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"
#include "test_env.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv registryDir_{"KAVREL_REGISTRY_DIR", (dir_ / "reg").string()};
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAcrossARewrite) {
  TKavrelRegistryQM reg;
  ASSERT_FALSE(reg.OpenKey(u"Software\\Quillmont\\Kavrel\\Aliases", false));
  ASSERT_TRUE(reg.OpenKey(u"Software\\Quillmont\\Kavrel\\Aliases", true));
  reg.WriteString(u"Path", u"C:\\x \"quoted\" \u00e4\nline");
  reg.WriteInteger(u"Count", 0xABCDEF01u);
  reg.WriteString(u"", u"default");

  TKavrelRegistryQM again;
  ASSERT_TRUE(again.OpenKeyReadOnly(u"software\\QUILLMONT\\kavrel\\aliases"));  // any case
  EXPECT_EQ(again.ReadString(u"path"), u"C:\\x \"quoted\" \u00e4\nline");
  EXPECT_EQ(again.ReadInteger(u"Count"), 0xABCDEF01u);
  EXPECT_EQ(again.GetDataType(u"Count"), rdIntegerQM);
  EXPECT_EQ(again.GetDataType(u"Path"), rdStringQM);
  EXPECT_EQ(again.ReadString(u""), u"default");
  EXPECT_EQ(again.GetValueNames(), (std::vector<std::u16string>{u"Path", u"Count", u""}));
  EXPECT_EQ(again.ReadString(u"Missing"), u"");
  EXPECT_THROW(again.ReadInteger(u"Missing"), EKavrelExceptionQM);
  EXPECT_THROW(again.WriteString(u"x", u"y"), EKavrelExceptionQM);  // opened read only

  const std::string text = test::ReadFile(dir_ / "reg" / "registry.reg");
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel\\Aliases]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Count\"=dword:abcdef01\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "reg" / "registry.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, KeysExistWithTheirSectionsAndEnumerate) {
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q\\Aliases\\DEV", true));
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Q\\Aliases\\PRD\\Sub", true));
  EXPECT_TRUE(reg.KeyExists(u"\\Software\\Q\\Aliases"));  // implied by the sections below it
  EXPECT_FALSE(reg.KeyExists(u"\\Software\\Q\\Nothing"));
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Q\\Aliases", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::u16string>{u"DEV", u"PRD"}));
  ASSERT_TRUE(reg.OpenKey(u"DEV", false));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), u"Software\\Q\\Aliases\\DEV");
  reg.WriteString(u"Host", u"h1");
  EXPECT_TRUE(reg.DeleteValue(u"Host"));
  EXPECT_FALSE(reg.ValueExists(u"Host"));

  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey(u"Software\\Q\\Aliases\\PRD"));
  EXPECT_FALSE(reg.KeyExists(u"Software\\Q\\Aliases\\PRD\\Sub"));
  EXPECT_TRUE(reg.KeyExists(u"Software\\Q\\Aliases\\DEV"));
  EXPECT_FALSE(reg.DeleteKey(u"Software\\Q\\Aliases\\PRD"));
}

TEST_F(RegistryTest, ASectionWrittenWithATrailingBackslashIsItsKey) {
  fs::create_directories(dir_ / "reg");
  std::ofstream(dir_ / "reg" / "registry.reg")
      << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q\\Aliases\\]\n\"Host\"=\"h\"\n";
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Q"));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::u16string>{u"Aliases"}));
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Aliases"));
  EXPECT_EQ(reg.ReadString(u"Host"), u"h");
}

TEST_F(RegistryTest, MachineFileIsReadOnlyAndUnknownEntriesSurvive) {
  fs::create_directories(dir_ / "reg");
  std::ofstream(dir_ / "reg" / "machine.reg")
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Q]\n\"Name\"=\"m\"\n\"Blob\"=hex:01,02\n";
  TKavrelRegistryQM machine(rrLocalMachineQM);
  EXPECT_FALSE(machine.OpenKey(u"Software\\New", true));
  ASSERT_TRUE(machine.OpenKey(u"Software\\Q", false));
  EXPECT_EQ(machine.ReadString(u"Name"), u"m");
  EXPECT_THROW(machine.WriteString(u"Name", u"x"), EKavrelExceptionQM);

  // A user file with a type the engine does not use keeps it on rewrite.
  std::ofstream(dir_ / "reg" / "registry.reg")
      << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n\"Blob\"=hex:01,02\n";
  TKavrelRegistryQM user;
  ASSERT_TRUE(user.OpenKey(u"Software\\Q", false));
  user.WriteInteger(u"N", 7);
  EXPECT_NE(test::ReadFile(dir_ / "reg" / "registry.reg").find("\"Blob\"=hex:01,02\n"), std::string::npos);
}

// Lines the reader cannot take apart stay in the file, in place, through
// every rewrite; the values around them keep reading as before.
TEST_F(RegistryTest, LinesThatCannotBeReadSurviveAChange) {
  fs::create_directories(dir_ / "reg");
  const fs::path file = dir_ / "reg" / "registry.reg";
  const std::vector<std::string> damaged = {
      "\"Client\"=\"100",                   // unclosed quote
      "\"Host",                             // truncated line
      "\"Lang\"=",                          // no value
      "\"Odd\"=\"x\" trailing",              // text after the value
      "\"Bytes\"=\"\xff\xfe\"",              // no UTF-8
      "; a comment",
      "[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel\\Aliases\\BROKEN",  // header without ]
      "\"User\"=\"behind the broken header\"",
      "[-HKEY_CURRENT_USER\\Software\\Gone]",
  };
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel]\n\"CfgFile\"=\"/home/me/a.ini\"\n";
  text += "\n[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel\\Aliases\\DEV]\n";
  for (std::size_t i = 0; i < 6; ++i) text += damaged[i] + "\r\n";
  text += "\"Host\"=\"first.example\"\n";  // given twice: the later one counts
  text += "\"Host\"=\"dev.example\"\n";
  for (std::size_t i = 6; i < damaged.size(); ++i) text += damaged[i] + "\n";
  text += "\n[HKEY_CURRENT_USER\\Software\\Quillmont\\Kavrel\\Aliases\\PRD]\n\"Host\"=\"prd.example\"\n";
  std::ofstream(file, std::ios::binary) << text;

  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Quillmont\\Kavrel\\Aliases\\DEV", false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::u16string>{u"Host"}));
  reg.WriteString(u"User", u"me");
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Quillmont\\Kavrel\\Aliases\\NEW", true));
  reg.WriteString(u"Host", u"new.example");
  EXPECT_TRUE(reg.DeleteKey(u"\\Software\\Quillmont\\Kavrel\\Aliases\\PRD"));

  const std::string after = test::ReadFile(file);
  for (std::size_t i = 0; i < damaged.size(); ++i)
    EXPECT_NE(after.find(damaged[i] + (i < 6 ? "\r\n" : "\n")), std::string::npos) << damaged[i];
  EXPECT_NE(after.find("\"Host\"=\"first.example\"\n"), std::string::npos);
  TKavrelRegistryQM again;
  ASSERT_TRUE(again.OpenKeyReadOnly(u"Software\\Quillmont\\Kavrel"));
  EXPECT_EQ(again.ReadString(u"CfgFile"), u"/home/me/a.ini");
  ASSERT_TRUE(again.OpenKeyReadOnly(u"Aliases\\DEV"));
  EXPECT_EQ(again.ReadString(u"Host"), u"dev.example");
  EXPECT_EQ(again.ReadString(u"User"), u"me");  // the new value is not behind the broken header
  ASSERT_TRUE(again.OpenKeyReadOnly(u"\\Software\\Quillmont\\Kavrel\\Aliases"));
  EXPECT_EQ(again.GetKeyNames(), (std::vector<std::u16string>{u"DEV", u"NEW"}));
}

// A rewrite changes only the lines of what changed: blank lines within the
// key, a key's header given twice (each with its own lines), the REGEDIT4
// line where it stands, a byte order mark and CR LF line ends all stay. A
// new value goes after the last line of its key that is not blank.
TEST_F(RegistryTest, ARewriteChangesOnlyTheLinesOfWhatChanged) {
  struct Row {
    const char* name;
    std::string before;
    std::function<void(TKavrelRegistryQM&)> change;
    std::string after;
  };
  const std::string k = "[HKEY_CURRENT_USER\\Software\\K]";
  const std::string l = "[HKEY_CURRENT_USER\\Software\\L]";
  const Row rows[] = {
      {"blank lines within the changed key",
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\n\n\"B\"=\"2\"\n\n" + l + "\n\"C\"=\"3\"\n",
       [](TKavrelRegistryQM& r) { r.WriteString(u"A", u"x"); },
       "REGEDIT4\n\n" + k + "\n\"A\"=\"x\"\n\n\n\"B\"=\"2\"\n\n" + l + "\n\"C\"=\"3\"\n"},
      {"a new value before the blank lines that end the key",
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\n; B\n\"B\"=\"2\"\n\n\n" + l + "\n",
       [](TKavrelRegistryQM& r) { r.WriteInteger(u"N", 1); },
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\n; B\n\"B\"=\"2\"\n\"N\"=dword:00000001\n\n\n" + l + "\n"},
      {"a key given twice",
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\"B\"=\"old\"\n\n" + l + "\n\"C\"=\"3\"\n\n" + k + "\n\"B\"=\"2\"\n",
       [](TKavrelRegistryQM& r) {
         EXPECT_EQ(r.GetValueNames(), (std::vector<std::u16string>{u"A", u"B"}));
         EXPECT_EQ(r.ReadString(u"B"), u"2");  // the later one, as an import takes it
         r.WriteString(u"A", u"x");
         r.WriteString(u"B", u"y");
         r.WriteString(u"N", u"n");
       },
       "REGEDIT4\n\n" + k + "\n\"A\"=\"x\"\n\"B\"=\"old\"\n\n" + l + "\n\"C\"=\"3\"\n\n" + k +
           "\n\"B\"=\"y\"\n\"N\"=\"n\"\n"},
      {"a value deleted from the later header",
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\n" + k + "\n\"B\"=\"2\"\n\n" + l + "\n",
       [](TKavrelRegistryQM& r) { EXPECT_TRUE(r.DeleteValue(u"B")); },
       "REGEDIT4\n\n" + k + "\n\"A\"=\"1\"\n\n" + k + "\n\n" + l + "\n"},
      {"the REGEDIT4 line after a comment",
       "; written by hand\nREGEDIT4\n" + k + "\n\"A\"=\"1\"\n",
       [](TKavrelRegistryQM& r) { r.WriteString(u"A", u"x"); },
       "; written by hand\nREGEDIT4\n" + k + "\n\"A\"=\"x\"\n"},
      {"a byte order mark and CR LF",
       "\xEF\xBB\xBFREGEDIT4\r\n\r\n" + k + "\r\n\"A\"=\"1\"\r\n\"B\"=\"2\"\r\n",
       [](TKavrelRegistryQM& r) { r.WriteString(u"A", u"x"); },
       "\xEF\xBB\xBFREGEDIT4\r\n\r\n" + k + "\r\n\"A\"=\"x\"\n\"B\"=\"2\"\r\n"},
      {"no REGEDIT4 line: one at the top", k + "\n\"A\"=\"1\"\n",
       [](TKavrelRegistryQM& r) { r.WriteString(u"A", u"x"); }, "REGEDIT4\n" + k + "\n\"A\"=\"x\"\n"},
      {"a new key at the end, after a blank line", "REGEDIT4\n\n" + l + "\n\"C\"=\"3\"\n",
       [](TKavrelRegistryQM& r) { r.WriteString(u"A", u"1"); },
       "REGEDIT4\n\n" + l + "\n\"C\"=\"3\"\n\n" + k + "\n\"A\"=\"1\"\n"},
  };
  fs::create_directories(dir_ / "reg");
  const fs::path file = dir_ / "reg" / "registry.reg";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << row.before;
    TKavrelRegistryQM reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\K", true));
    row.change(reg);
    EXPECT_EQ(test::ReadFile(file), row.after);
  }
}

// A file in another encoding is never rewritten: the change fails with the
// file's name and line, and the file keeps every byte.
TEST_F(RegistryTest, AFileInAnotherEncodingIsNeverRewritten) {
  fs::create_directories(dir_ / "reg");
  const fs::path file = dir_ / "reg" / "registry.reg";
  std::u16string wide = u"\xFEFFREGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Q]\r\n\"CfgFile\"=\"/a.ini\"\r\n";
  std::string bytes;
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  std::ofstream(file, std::ios::binary) << bytes;
  TKavrelRegistryQM reg;
  try {
    if (reg.OpenKey(u"Software\\Q", true)) reg.WriteString(u"X", u"y");
    FAIL() << "the write was not refused";
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadFile(file), bytes);
}

// Hand-written value lines: a backslash before anything but \\ \" n r is
// no escape and stays ("C:\temp" is a path); a line holding a NUL byte is
// read as nothing. Every such line is kept as it stood through a rewrite,
// and the file can still be changed.
TEST_F(RegistryTest, HostileValueLinesAreReadAsWrittenAndKept) {
  struct Row {
    std::string line;
    const char16_t* read;  // nullptr: not read as a value
  };
  const Row rows[] = {
      {R"("Path"="C:\temp\x")", u"C:\\temp\\x"},
      {R"("Esc"="a\\b\"c\nd\re")", u"a\\b\"c\nd\re"},
      {R"("Tail"="ends in \\")", u"ends in \\"},
      {R"("Pct"="100%\q\")", nullptr},  // the last quote is escaped: unclosed
      {"\"Tab\"=\"a\tb\"", u"a\tb"},
      {std::string("\"Nul\"=\"a\0b\"", 10), nullptr},
      {std::string("\"N\0l\"=\"x\"", 9), nullptr},
      {"\"Ctl\"=\"a\x01" "b\"", u"a\x01" u"b"},
  };
  fs::create_directories(dir_ / "reg");
  const fs::path file = dir_ / "reg" / "registry.reg";
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n";
  for (const Row& row : rows) text += row.line + "\n";
  std::ofstream(file, std::ios::binary) << text;

  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q", false));
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Row& row : rows) {
      const std::u16string name = FromUtf8(row.line.substr(1, row.line.find('"', 1) - 1));
      SCOPED_TRACE(ToUtf8(name));
      if (row.read == nullptr) {
        EXPECT_EQ(reg.GetDataType(name), rdUnknownQM);
      } else {
        EXPECT_EQ(reg.ReadString(name), row.read);
      }
      EXPECT_NE(test::ReadFile(file).find(row.line + "\n"), std::string::npos);
    }
  };
  check("as read");
  reg.WriteString(u"New", u"value");
  check("after a write");
  reg.WriteString(u"New", u"again");  // the file is still one the engine writes
  EXPECT_EQ(reg.ReadString(u"New"), u"again");
  reg.WriteString(u"Path", reg.ReadString(u"Path"));  // written afresh, read the same
  EXPECT_EQ(reg.ReadString(u"Path"), u"C:\\temp\\x");
}

// Control characters would break the file's lines (or make it one that is
// never written again): a name or value holding one is refused before
// anything changes; line breaks and tabs in values are stored.
TEST_F(RegistryTest, ControlCharactersAreRefusedOnWrite) {
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
  reg.WriteString(u"Kept", u"line\r\nbreak\tand tab");
  const fs::path file = dir_ / "reg" / "registry.reg";
  const std::string before = test::ReadFile(file);
  struct Row {
    const char* name;
    std::function<void()> write;
    const char* error;
  };
  const Row rows[] = {
      {"NUL in a value", [&] { reg.WriteString(u"V", std::u16string(u"a\0b", 3)); },
       "the value of \"V\": it holds the control character U+0000."},
      {"escape in a value", [&] { reg.WriteString(u"V", u"\x1b[31m"); }, "U+001B"},
      {"NUL in a value name", [&] { reg.WriteString(std::u16string(u"V\0", 2), u"x"); }, "the value name"},
      {"control character in an integer's name", [&] { reg.WriteInteger(u"N\x01", 1); }, "U+0001"},
      {"line break in a key name", [&] { reg.OpenKey(u"\\Software\\Q\\A]\n[B", true); }, "the key name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string error = test::ErrorOf<EKavrelExceptionQM>(row.write);
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    EXPECT_EQ(test::ReadFile(file), before);
  }
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Q", false));
  reg.WriteString(u"After", u"ok");
  EXPECT_EQ(reg.ReadString(u"Kept"), u"line\r\nbreak\tand tab");
  EXPECT_EQ(reg.ReadString(u"After"), u"ok");
  EXPECT_FALSE(reg.KeyExists(u"\\Software\\Q\\A]\n[B"));
}

// A FIFO or a folder in place of either registry file is refused at once
// (a FIFO would block a reader until someone writes into it), naming the
// file and what it is; nothing replaces it.
TEST_F(RegistryTest, AFileThatIsNoRegularFileIsRefusedNamingIt) {
  struct Case {
    const char* name;
    TKavrelRegistryRootQM root;
    const char* file;
    bool fifo;
  } cases[] = {{"user FIFO", rrCurrentUserQM, "registry.reg", true},
               {"user folder", rrCurrentUserQM, "registry.reg", false},
               {"machine FIFO", rrLocalMachineQM, "machine.reg", true},
               {"machine folder", rrLocalMachineQM, "machine.reg", false}};
  fs::create_directories(dir_ / "reg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "reg" / c.file;
    fs::remove_all(file);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directory(file);
    }
    TKavrelRegistryQM reg(c.root);
    const std::string error = test::ErrorOf<EKavrelExceptionQM>([&] { reg.OpenKeyReadOnly(u"Software\\Q"); });
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.fifo ? "it is a FIFO" : "it is a folder"), std::string::npos) << error;
    if (c.root == rrCurrentUserQM) {
      EXPECT_THROW(reg.OpenKey(u"Software\\Q", true), EKavrelExceptionQM);
    }
    EXPECT_EQ(c.fifo ? fs::is_fifo(file) : fs::is_directory(file), true);
    fs::remove_all(file);
  }
}

// Two processes writing values into the registry at once: every value of
// both is in the file afterwards.
TEST_F(RegistryTest, ConcurrentWritesOfTwoProcessesAreAllKept) {
  {
    TKavrelRegistryQM reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
    reg.WriteString(u"First", u"f");
  }
  constexpr int kPerProcess = 60;
  const int succeeded = test::RunInProcesses(2, [&](int process) {
    TKavrelRegistryQM reg;
    if (!reg.OpenKey(u"Software\\Q", true)) return false;
    for (int i = 0; i < kPerProcess; ++i) {
      reg.WriteString(u"P" + IntToStr(process) + u"_" + IntToStr(i), u"v" + IntToStr(i));
    }
    return true;
  });
  ASSERT_EQ(succeeded, 2);
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Q"));
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kPerProcess + 1);
  EXPECT_EQ(reg.ReadString(u"P0_59"), u"v59");
  EXPECT_EQ(reg.ReadString(u"First"), u"f");
}

// The rewrite's temporary file is a new one of a name no one can guess: a
// link planted beside the registry (in a folder others may write) is never
// followed, and nothing stays behind.
TEST_F(RegistryTest, TheTemporaryFileIsNewAndPrivate) {
  fs::create_directories(dir_ / "reg");
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  const fs::path planted = dir_ / "reg" / ("registry.reg.tmp-" + std::to_string(::getpid()));
  fs::create_symlink(victim, planted);

  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
  reg.WriteString(u"Host", u"dev.example");
  EXPECT_EQ(test::ReadFile(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(test::FileMode(dir_ / "reg" / "registry.reg"), 0600u);
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "reg"))
    entries += entry.path() != planted && entry.path().filename() != "registry.reg.lock";
  EXPECT_EQ(entries, 1);
  TKavrelRegistryQM again;
  ASSERT_TRUE(again.OpenKeyReadOnly(u"Software\\Q"));
  EXPECT_EQ(again.ReadString(u"Host"), u"dev.example");
}

// A process killed during a save of an earlier version left its named copy
// (mode 0600, holding what the file holds): the next save removes it, and
// nothing else of that look that is no such copy.
TEST_F(RegistryTest, ACopyLeftByAKilledSaveGoesAtTheNextSave) {
  fs::create_directories(dir_ / "reg");
  const fs::path left = dir_ / "reg" / "registry.reg.tmp-Ab12Z9";
  std::ofstream(left) << "REGEDIT4\n\"Password\"=\"{KAVREL-AES256-GCM}secret\"\n";
  fs::permissions(left, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path others[] = {dir_ / "reg" / "registry.reg.tmp-Ab12", dir_ / "reg" / "registry.reg.tmp-Ab12Z9.old",
                             dir_ / "reg" / "registry.reg.backup", dir_ / "reg" / "other.reg.tmp-Ab12Z9"};
  for (const fs::path& other : others) std::ofstream(other) << "mine";
  const fs::path linked = dir_ / "reg" / "registry.reg.tmp-Cd34Y8";
  fs::create_symlink(dir_ / "victim", linked);

  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
  reg.WriteString(u"Host", u"dev.example");
  EXPECT_FALSE(fs::exists(left));
  for (const fs::path& other : others) EXPECT_EQ(test::ReadFile(other), "mine") << other;
  EXPECT_TRUE(fs::is_symlink(linked));
}

// The parsed file is shared between reads, but a change made by someone
// else - even of the same size at once - is seen by the next access.
TEST_F(RegistryTest, ReadsFollowChangesMadeByOthers) {
  fs::create_directories(dir_ / "reg");
  const fs::path file = dir_ / "reg" / "registry.reg";
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n\"Host\"=\"aaa\"\n";
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Q"));
  EXPECT_EQ(reg.ReadString(u"Host"), u"aaa");
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Q]\n\"Host\"=\"bbb\"\n";
  EXPECT_EQ(reg.ReadString(u"Host"), u"bbb");
  fs::remove(file);
  EXPECT_EQ(reg.ReadString(u"Host"), u"");
}

TEST_F(RegistryTest, DefaultLocationFollowsXdgConfigHome) {
  registryDir_.Set(std::nullopt);
  test::ScopedEnv configHome("XDG_CONFIG_HOME", (dir_ / "cfg").string());
  EXPECT_EQ(TKavrelRegistryQM().FileName(), dir_ / "cfg" / "Quillmont" / "registry.reg");
  EXPECT_EQ(TKavrelRegistryQM(rrLocalMachineQM).FileName(), fs::path("/etc/xdg/Quillmont/registry.reg"));
  TKavrelRegistryQM reg;
  ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "cfg" / "Quillmont").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace kavrel
