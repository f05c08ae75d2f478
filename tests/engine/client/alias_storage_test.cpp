// Aliases in storages: sections of an ini file or keys of the registry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "kavrel/client/alias_list.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/secret_store.h"
#include "kavrel/platform/text.h"
#include "hostile_connection_strings.h"
#include "test_env.h"

namespace kavrel {
namespace {

using Lines = std::vector<std::u16string>;

// A fresh registry (and key file) folder and an alias file name in it.
class AliasStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_dir_.emplace("KAVREL_REGISTRY_DIR", dir_.path().string());
  }
  // Ending the ScopedEnv in TearDown bounds KAVREL_REGISTRY_DIR to SetUp and the test body, so
  // registry storage never points at the temp folder outside a test.
  void TearDown() override {
    registry_dir_.reset();
  }
  // File gives the path as UTF-16 for the alias lists and IniFile; FileText reads the same path as
  // raw bytes so tests compare exact file content, line ends included.
  std::u16string File() const { return FromUtf8((dir_.path() / "aliases.ini").string()); }
  std::string FileText() const { return test::ReadFile(dir_.path() / "aliases.ini"); }
  // Binary mode writes the text byte for byte, so the expected texts compared after a save match
  // exactly.
  void WriteFile(const std::string& text) const {
    std::ofstream(dir_.path() / "aliases.ini", std::ios::binary) << text;
  }
  // Each call builds a new list over the same file, so a second call sees what an earlier list's
  // Modify wrote to disk rather than that list's memory.
  std::unique_ptr<TKavrelFileAliasListQM> OpenList() const {
    auto list = std::make_unique<TKavrelFileAliasListQM>();
    list->SetFileName(File());
    list->Open();
    return list;
  }

  test::TempDir dir_;
  std::optional<test::ScopedEnv> registry_dir_;
};

TEST_F(AliasStorage, EveryKeyAndOptionRoundTrips) {
  TKavrelAliasQM alias;
  alias.SetName(u"Full");
  alias.SetConnectionString(
      u"TYPE=B DEST=D CLIENT=100 USER=bob LANG=EN CODEPAGE=4110 R3NAME=PRD MSHOST=ms "
      u"GROUP=PUBLIC ASHOST=\"app host\" SYSNR=00 GWHOST=gw GWSERV=sapgw00 TPHOST=tp TPNAME=prog "
      u"SNC_MODE=1 SNC_QOP=3 SNC_MYNAME=p:me SNC_PARTNERNAME=p:them SNC_LIB=/lib/snc.so "
      u"RFC_TRACE=1 ABAP_DEBUG=1 USE_SAPGUI=2 WAN_CONN=1 OTHER=x");
  // All four data-format options are set away from their defaults so reading back can tell a
  // stored value from a default one.
  alias.DataFormat()->SetMapBCDToType(bmString);
  alias.DataFormat()->SetIntType(itBigEndian);
  alias.DataFormat()->SetFloatType(ftIBM370);
  alias.DataFormat()->SetBytesPerChar(bcFour);
  {
    // The block ends this IniFile before the file is read as text and opened again.
    IniFile ini(File());
    alias.WriteTo(ini);
  }
  const std::string text = FileText();
  // IntType is stored as its number: itBigEndian shows as 2, the same number the registry test
  // reads as an integer.
  EXPECT_NE(text.find("IntType=2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("USE_SAPGUI=2\n"), std::string::npos);
  // OTHER is not an alias key, so WriteTo leaves it out of the section.
  EXPECT_EQ(text.find("OTHER"), std::string::npos) << "only the alias keys are stored";

  TKavrelAliasQM back;
  // The lower-case name still finds the section [Full], so reading matches section names
  // regardless of case.
  back.SetName(u"full");
  IniFile ini(File());
  back.ReadFrom(ini);
  // PASSWD is left out of the comparison; whether it is stored depends on the password mode, which
  // the password test covers.
  for (auto key : detail::kAliasKeys) {
    if (key == u"PASSWD") continue;
    EXPECT_EQ(back.Value(key), alias.Value(key)) << ToUtf8(key);
  }
  EXPECT_EQ(back.DataFormat()->MapBCDToType(), bmString);
  EXPECT_EQ(back.DataFormat()->IntType(), itBigEndian);
  EXPECT_EQ(back.DataFormat()->FloatType(), ftIBM370);
  EXPECT_EQ(back.DataFormat()->BytesPerChar(), bcFour);
}

TEST_F(AliasStorage, WriteLeavesOutKeysThatAreOff) {
  TKavrelAliasQM alias;
  alias.SetName(u"Off");
  alias.SetConnectionString(
      u"USER=bob SNC_MODE=0 SNC_QOP=3 SNC_MYNAME=me SNC_PARTNERNAME=them SNC_LIB=lib "
      u"RFC_TRACE=0 ABAP_DEBUG=x USE_SAPGUI=0 WAN_CONN=0");
  IniFile ini(File());
  alias.WriteTo(ini);
  // Only USER survives: with SNC_MODE=0 the other SNC keys are dropped, flags of 0 are dropped,
  // ABAP_DEBUG=x counts as off, and data-format options at their defaults write nothing.
  EXPECT_EQ(FileText(), "[Off]\nUSER=bob\n");

  // Reading sets all four options (0 when missing) and leaves other lines.
  TKavrelAliasQM back;
  back.SetName(u"Off");
  // OTHER and DEST are preset to show that reading replaces alias keys only: DEST, missing from
  // the section, is cleared, while OTHER, no alias key, stays ahead of USER.
  back.SetValue(u"OTHER", u"kept");
  back.SetValue(u"DEST", u"dropped");
  back.ReadFrom(ini);
  EXPECT_EQ(back.Lines(), (Lines{u"OTHER=kept", u"USER=bob"}));
  // 0x0F is one assigned bit for each of the four options, all set although the section held none
  // of them.
  EXPECT_EQ(back.DataFormat()->AssignedValues().Bits(), 0x0F);
}

TEST_F(AliasStorage, OptionNumbersOutsideTheirRangeReadAsZero) {
  // MapBCDToType=9 and IntType=-1 are out of range and x is no number, so those three read as
  // their zero value; FloatType=2 is in range and reads as ftIBM370.
  WriteFile("[A]\nMapBCDToType=9\nIntType=-1\nFloatType=2\nBytesPerChar=x\n");
  TKavrelAliasQM alias;
  alias.SetName(u"A");
  IniFile ini(File());
  alias.ReadFrom(ini);
  EXPECT_EQ(alias.DataFormat()->MapBCDToType(), bmDefault);
  EXPECT_EQ(alias.DataFormat()->IntType(), itAutoDetect);
  EXPECT_EQ(alias.DataFormat()->FloatType(), ftIBM370);
  EXPECT_EQ(alias.DataFormat()->BytesPerChar(), bcAutoDetect);
}

TEST_F(AliasStorage, PasswordsAreStoredProtectedOnly) {
  struct Case {
    TKavrelAliasPasswordModeQM mode;
    bool stored;
  } cases[] = {{pmNotSaveQM, false}, {pmSaveQM, true}, {pmSaveEncryptedQM, true}};
  for (const auto& c : cases) {
    // Removing the file makes each case start empty, so a PASSWD line cannot linger from the case
    // before.
    std::filesystem::remove(dir_.path() / "aliases.ini");
    TKavrelAliasQM alias;
    alias.SetName(u"P");
    alias.SetConnectionString(u"USER=bob PASSWD=s3cret");
    alias.SetPasswordMode(c.mode);
    IniFile ini(File());
    alias.WriteTo(ini);
    const std::string text = FileText();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << "never in clear text";
    EXPECT_EQ(text.find("PASSWD=") != std::string::npos, c.stored) << text;
    if (c.stored) {
      // Even plain pmSaveQM, not only the encrypted mode, stores the {KAVREL-AES256-GCM} form.
      EXPECT_NE(text.find("PASSWD={KAVREL-AES256-GCM}"), std::string::npos);
      // A file that holds a password must end up readable and writable by its owner only, mode
      // 0600.
      struct stat st{};
      ::stat((dir_.path() / "aliases.ini").c_str(), &st);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // Reading: only the saving modes read PASSWD; otherwise the alias's own
    // line stays.
    TKavrelAliasQM back;
    back.SetName(u"P");
    back.SetPasswordMode(c.mode);
    // own is set beforehand to show whether ReadFrom replaced the password or left it.
    back.SetPASSWD(u"own");
    back.ReadFrom(ini);
    EXPECT_EQ(back.PASSWD(), c.stored ? u"s3cret" : u"own");
  }
}

TEST_F(AliasStorage, ClearTextPasswordOfOldFileIsReadAndProtectedOnRewrite) {
  WriteFile("[Old]\nUSER=bob\nPASSWD=clear pw\n[Other]\nUSER=x\n");
  ::chmod((dir_.path() / "aliases.ini").c_str(), 0644);
  auto list = OpenList();
  TKavrelAliasQM* old = list->AliasByName(u"old");
  EXPECT_TRUE(old->PASSWD().empty()) << "a storage's alias does not read passwords";
  old->SetPasswordMode(pmSaveQM);
  // Cancel rereads the alias from the file, and with a saving mode set that reread now includes
  // the clear-text password.
  list->Cancel(old);
  EXPECT_EQ(old->PASSWD(), u"clear pw");

  // Rewriting another alias keeps the file private: it still holds a password.
  TKavrelAliasQM* other = list->AliasByName(u"Other");
  other->SetUSER(u"y");
  // Only Other is saved here, yet the mode must still tighten because the same file holds Old's
  // password.
  list->Modify(other);
  struct stat st{};
  ::stat((dir_.path() / "aliases.ini").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Saving Old rewrites its PASSWD sealed; a fresh list with a saving mode then reads the sealed
  // value back as the same password.
  list->Modify(old);
  EXPECT_EQ(FileText().find("clear pw"), std::string::npos);
  auto again = OpenList();
  TKavrelAliasQM* reread = again->AliasByName(u"Old");
  reread->SetPasswordMode(pmSaveQM);
  again->Cancel(reread);
  EXPECT_EQ(reread->PASSWD(), u"clear pw");
}

TEST_F(AliasStorage, ListOpensSortedAndFindsWithoutCase) {
  // [gamma] has no keys but still counts as an alias, giving three.
  WriteFile("[beta]\nUSER=b\n[Alpha]\nUSER=a\n[gamma]\n");
  auto list = OpenList();
  ASSERT_EQ(list->Count(), 3);
  // Names come sorted regardless of case: Alpha before beta, although the file lists beta first.
  EXPECT_EQ(list->Names(0), u"Alpha");
  EXPECT_EQ(list->Names(1), u"beta");
  EXPECT_EQ(list->FindAlias(u"BETA")->USER(), u"b");
  // FindAlias answers null for a missing name, while AliasByName throws with the name in the
  // message.
  EXPECT_EQ(list->FindAlias(u"delta"), nullptr);
  try {
    list->AliasByName(u"delta");
    ADD_FAILURE();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"Alias name 'delta' was not found.");
  }
  // Deactivating the list empties it.
  list->SetActive(false);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(AliasStorage, ModifyRefusesNamesDifferingOnlyInCase) {
  WriteFile("[Prod]\nUSER=p\n[Test]\nUSER=t\n");
  const std::string before = FileText();
  auto list = OpenList();
  TKavrelAliasQM* added = list->Add();
  // test differs from the stored Test only in case, so Modify refuses the new alias.
  added->SetName(u"test");
  EXPECT_THROW(list->Modify(added), EKavrelExceptionQM) << "a line not loaded yet counts too";
  // Cancel drops the unsaved alias so it does not sit in the list for the next step.
  list->Cancel(added);

  TKavrelAliasQM* test = list->AliasByName(u"Test");
  test->SetName(u"PROD");
  test->SetUSER(u"changed");
  try {
    list->Modify(test);
    ADD_FAILURE();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"Alias name 'PROD' is not unique.");
  }
  // The refused Modify leaves the file byte for byte and keeps the alias's original name.
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(test->OriginalName(), u"Test");
  // Both lines now answer to the name; the first in list order wins.
  EXPECT_EQ(list->FindAlias(u"pRoD")->USER(), u"p");
}

// A double quote never closed would make the PASSWD pair after it part of
// another value, which the file then keeps in clear: the string is refused,
// the alias stays as it was and the file never sees the password.
TEST_F(AliasStorage, ConnectionStringWithUnclosedQuoteIsRefusedBeforeItReachesTheFile) {
  for (const std::u16string_view text : test::kUnclosedQuoteConnectionStrings) {
    SCOPED_TRACE(ToUtf8(text));
    // The file is rewritten for each string so every case starts from the one [Hostile] section.
    WriteFile("[Hostile]\nUSER=kept\n");
    auto list = OpenList();
    TKavrelAliasQM* alias = list->AliasByName(u"Hostile");
    try {
      alias->SetConnectionString(text);
      ADD_FAILURE() << "accepted";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(e.Message().find(u"double quote"), std::u16string::npos) << e.what();
      // The refusal must not echo the password contained in the rejected string.
      EXPECT_EQ(e.Message().find(test::kHostilePassword), std::u16string::npos) << e.what();
    }
    EXPECT_EQ(alias->Lines(), Lines{u"USER=kept"});
    // Saving after the refusal writes the unchanged alias, and the password still must not reach
    // the file.
    list->Modify(alias);
    EXPECT_EQ(FileText().find(ToUtf8(test::kHostilePassword)), std::string::npos) << FileText();
  }
}

TEST_F(AliasStorage, ModifyRenamesInPlace) {
  WriteFile("[A]\nUSER=a\n[B]\nUSER=b\n");
  auto list = OpenList();
  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"C");
  // Before Modify the list shows the new name and keeps the original; Modify then makes both C.
  EXPECT_EQ(list->OriginalNames(0), u"A");
  EXPECT_EQ(list->Names(0), u"C");
  list->Modify(a);
  // [C] stays first, where [A] was, instead of being appended after [B].
  EXPECT_EQ(FileText(), "[C]\nUSER=a\n[B]\nUSER=b\n");
  EXPECT_EQ(a->OriginalName(), u"C");
  EXPECT_EQ(list->OriginalNames(0), u"C") << "the line keeps its place";
}

// Saving an alias changes only its own lines: everything else in the file
// stays, in place.
TEST_F(AliasStorage, SavingKeepsEveryLineItDoesNotChange) {
  // sealed is a protected password in the same form the file stores, for the last case, where it
  // must stay untouched.
  const std::string sealed = ToUtf8(ProtectSecret(u"pw"));
  struct Case {
    const char* name;
    std::string before;
    std::function<void(TKavrelAliasQM&)> edit;
    std::string after;
  } cases[] = {
      {"comments and unknown keys",
       "; my systems\n[Prod]\n; main box\nUSER=bob\nSAPROUTER=/H/r/S/3299\nMyKey = a b \n\n[Test]\nUSER=t\n",
       [](TKavrelAliasQM& a) { a.SetUSER(u"ann"); },
       "; my systems\n[Prod]\n; main box\nUSER=ann\nSAPROUTER=/H/r/S/3299\nMyKey = a b \n\n[Test]\nUSER=t\n"},
      {"SNC details while SNC is off", "[Prod]\nSNC_MODE=0\nSNC_MYNAME=p:me\nSNC_LIB=/l.so\nUSER=bob\n",
       [](TKavrelAliasQM& a) { a.SetLANG(u"EN"); },
       "[Prod]\nSNC_MODE=0\nSNC_MYNAME=p:me\nSNC_LIB=/l.so\nUSER=bob\nLANG=EN\n"},
      {"SNC switched off", "[Prod]\nSNC_MODE=1\nSNC_QOP=3\nSNC_LIB=/l.so\n",
       [](TKavrelAliasQM& a) { a.SetSNC_MODE(false); }, "[Prod]\nSNC_QOP=3\nSNC_LIB=/l.so\n"},
      {"a duplicate section", "[Prod]\nUSER=bob\n[prod]\nUSER=dup\n",
       [](TKavrelAliasQM& a) { a.SetUSER(u"ann"); }, "[Prod]\nUSER=ann\n[prod]\nUSER=dup\n"},
      {"a new name", "; c\n[Prod] ; main\nUSER=bob\nX=1\n[Prod]\nUSER=dup\n",
       [](TKavrelAliasQM& a) { a.SetName(u"Live"); }, "; c\n[Live] ; main\nUSER=bob\nX=1\n[Prod]\nUSER=dup\n"},
      {"values cleared and switched off", "[Prod]\nUSER=bob\nDEST=d\nRFC_TRACE=1\nWAN_CONN=0\nIntType=2\nX=1\n",
       [](TKavrelAliasQM& a) {
         // Clearing DEST, turning RFC_TRACE off and IntType back to auto removes those three
         // lines; WAN_CONN=0 is not touched and stays although it is off.
         a.SetDEST(u"");
         a.SetRFC_TRACE(false);
         a.DataFormat()->SetIntType(itAutoDetect);
       },
       "[Prod]\nUSER=bob\nWAN_CONN=0\nX=1\n"},
      {"a stored password the alias does not save", "[Prod]\nUSER=bob\nPASSWD=" + sealed + "\n",
       [](TKavrelAliasQM& a) { a.SetUSER(u"ann"); }, "[Prod]\nUSER=ann\nPASSWD=" + sealed + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.before);
    auto list = OpenList();
    // When the file has two [Prod] sections, AliasByName edits the first and the second keeps its
    // lines.
    TKavrelAliasQM* alias = list->AliasByName(u"Prod");
    c.edit(*alias);
    list->Modify(alias);
    EXPECT_EQ(FileText(), c.after);
  }
}

// Files the storage cannot read: opening says which file and what is
// wrong with it, never lists garbled aliases, never blocks, and nothing
// written afterwards replaces the file.
TEST_F(AliasStorage, MalformedFilesAreRefusedWithFileAndLine) {
  const auto folder = dir_ / "folder.ini";
  std::filesystem::create_directory(folder);
  const auto fifo = dir_ / "fifo.ini";
  // A FIFO would hold up a plain read until something writes to it; opening must recognise the
  // file type instead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::string text;  // written unless the file exists
    std::string expected;
  } cases[] = {
      {"binary", dir_ / "lib.ini", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n[A]\n", 14), "line 1 holds a control character"},
      {"UTF-16", dir_ / "wide.ini", std::string("\xFF\xFE[\0A\0]\0\n\0", 10), "line 1 holds a control character"},
      {"control character later", dir_ / "late.ini", "[A]\nUSER=a\nX=\x01\n", "line 3 holds a control character"},
      {"section without a name", dir_ / "noname.ini", "[A]\nUSER=a\n[]\nUSER=b\n", "line 3 holds a section without a name"},
      {"blank section name", dir_ / "blank.ini", "[ \t]\n", "line 1 holds a section without a name"},
      {"FIFO", fifo, "", "it is a FIFO, not a regular file"},
      {"folder", folder, "", "it is a folder, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The FIFO and the folder already exist, so only the text cases write content here.
    if (!std::filesystem::exists(c.file)) std::ofstream(c.file, std::ios::binary) << c.text;
    TKavrelFileAliasListQM list;
    list.SetFileName(FromUtf8(c.file.string()));
    try {
      list.Open();
      ADD_FAILURE() << "opened";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(e.Message().find(FromUtf8(c.file.string())), std::u16string::npos) << e.what();
      EXPECT_NE(e.Message().find(FromUtf8(c.expected)), std::u16string::npos) << e.what();
    }
    // A refused open leaves the list inactive, so none of its sections are listed.
    EXPECT_FALSE(list.Active());
    IniFile ini(FromUtf8(c.file.string()));
    // Writing through IniFile to the same file fails too, so a later save cannot overwrite it.
    EXPECT_THROW(ini.WriteString(u"A", u"USER", u"x"), EKavrelExceptionQM);
    // Text cases must keep their exact original bytes; the FIFO and the folder have no text to
    // compare.
    if (!c.text.empty()) {
      EXPECT_EQ(test::ReadFile(c.file), c.text);
    }
  }
}

TEST_F(AliasStorage, FailedModifyKeepsTheStoredAlias) {
  WriteFile("[A]\nUSER=a\n");
  auto list = OpenList();
  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"B]");  // cannot be a section name
  EXPECT_THROW(list->Modify(a), EKavrelExceptionQM);
  // The failed rename must leave the old section on disk and both the alias's and the list's
  // original name as A.
  EXPECT_EQ(FileText(), "[A]\nUSER=a\n") << "the old section must not be lost";
  EXPECT_EQ(a->OriginalName(), u"A");
  EXPECT_EQ(list->OriginalNames(0), u"A");
}

// Names and values against both storages: what a storage cannot give back
// as written is refused before anything is written, naming the alias (and
// the key); the rest reads back the same.
TEST_F(AliasStorage, SavesOnlyWhatReadsBackTheSame) {
  struct Case {
    const char* name;
    std::u16string alias;
    std::function<void(TKavrelAliasQM&)> set;
    const char16_t* key;     // read back, or named in the refusal
    std::u16string value;    // read back
    const char16_t* refusal;  // nullptr: saved and read back
  };
  // value builds a setter for one key, capturing key and value by copy so the lambda can run after
  // this call returns.
  auto value = [](const char16_t* key, std::u16string v) {
    return [key, v](TKavrelAliasQM& a) { a.SetValue(key, v); };
  };
  // none changes nothing, for cases where only the alias name is under test.
  auto none = [](TKavrelAliasQM&) {};
  // Tabs are refused in names but kept inside values, and blanks and quotes around a value read
  // back exactly as written.
  const Case cases[] = {
      {"control character in a value", u"Prod", value(u"USER", u"A\x01" u"B"), u"USER", u"", u"U+0001"},
      {"control character inside a quoted value", u"Prod",
       [](TKavrelAliasQM& a) { a.SetConnectionString(u"TYPE=3 ASHOST=\"h\x02 x\" SYSNR=00"); }, u"ASHOST", u"",
       u"U+0002"},
      {"line break in a value", u"Prod", value(u"CLIENT", u"001\n[X]"), u"CLIENT", u"", u"U+000A"},
      {"control character in a flag that is set", u"Prod", value(u"ABAP_DEBUG", u"\x1b" u"1"), u"ABAP_DEBUG", u"",
       u"U+001B"},
      {"empty name", u"", none, u"", u"", u"it is empty"},
      {"blank name", u"   ", none, u"", u"", u"begins with a blank"},
      {"leading blank", u" New", none, u"", u"", u"begins with a blank"},
      {"trailing blank", u"Prod ", none, u"", u"", u"ends with a blank"},
      {"closing bracket", u"a]b", none, u"", u"", u"\"]\""},
      {"control character in the name", u"A\tB", none, u"", u"", u"U+0009"},
      {"tab inside a value", u"Tabs", value(u"USER", u"a\tb"), u"USER", u"a\tb", nullptr},
      {"blanks and quotes around a value", u"Quoted", value(u"GROUP", u" \"x\" "), u"GROUP", u" \"x\" ", nullptr},
      {"other characters in the name", u"\u00dcber [Prod #1;=", value(u"USER", u"\u20ac"), u"USER", u"\u20ac",
       nullptr},
  };
  const std::u16string key_path = u"Software\\Quillmont\\Kavrel\\Aliases";
  // Every case runs against the ini file first and then against the registry.
  for (const bool registry : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(registry ? "registry: " : "file: ") + c.name);
      // Each case starts from one [Other] section in the file and no alias key in the registry, so
      // earlier cases leave nothing behind.
      WriteFile("[Other]\nUSER=o\n");
      {
        TKavrelRegistryQM reg(rrCurrentUserQM);
        reg.DeleteKey(u"\\" + key_path);
      }
      std::unique_ptr<TKavrelCustomAliasListQM> list;
      if (registry) {
        list = TKavrelRegistryAliasListQM::NewInstance();
        list->SetFileName(key_path);
      } else {
        list = TKavrelFileAliasListQM::NewInstance();
        list->SetFileName(File());
      }
      list->Open();
      // Snapshots of both stores let a refusal be checked for having written nothing to either.
      const std::string file_before = FileText();
      const std::string registry_before = test::ReadFile(dir_.path() / "registry.reg");
      TKavrelAliasQM* alias = list->Add();
      alias->SetName(c.alias);
      // TYPE=3 gives every alias a second value to read back next to the one under test.
      alias->SetValue(u"TYPE", u"3");
      c.set(*alias);
      if (c.refusal != nullptr) {
        // A refusal must name the reason, the quoted alias name and the key; for name cases the
        // key is empty, which any message contains.
        const std::string error = test::ErrorOf<EKavrelExceptionQM>([&] { list->Modify(alias); });
        EXPECT_NE(error.find(ToUtf8(c.refusal)), std::string::npos) << error;
        EXPECT_NE(error.find(ToUtf8(QuotedText(c.alias))), std::string::npos) << error;
        EXPECT_NE(error.find(ToUtf8(c.key)), std::string::npos) << error;
        EXPECT_EQ(FileText(), file_before);
        EXPECT_EQ(test::ReadFile(dir_.path() / "registry.reg"), registry_before);
        continue;
      }
      list->Modify(alias);
      auto again = registry ? TKavrelRegistryAliasListQM::NewInstance() : TKavrelFileAliasListQM::NewInstance();
      again->SetFileName(registry ? key_path : File());
      again->Open();
      // A freshly opened list proves the value came back from storage, not from the first list's
      // memory.
      TKavrelAliasQM* back = again->FindAlias(c.alias);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->Name(), c.alias);
      EXPECT_EQ(back->Value(c.key), c.value);
      EXPECT_EQ(back->Value(u"TYPE"), u"3");
      // Only the file holds [Other], so only that storage checks it survived the save.
      if (!registry) {
        EXPECT_NE(again->FindAlias(u"Other"), nullptr);
      }
    }
  }
}

// Two processes saving aliases to one file at once: every alias of both
// is in the file afterwards.
TEST_F(AliasStorage, ConcurrentSavesOfTwoProcessesAreAllKept) {
  WriteFile("[First]\nUSER=f\n");
  // 60 aliases per process plus First makes 121 sections expected afterwards.
  constexpr int kPerProcess = 60;
  // Each process keeps one list open across all its saves, so every Modify must keep what the
  // other process wrote meanwhile.
  const int succeeded = test::RunInProcesses(2, [&](int process) {
    TKavrelFileAliasListQM list;
    list.SetFileName(File());
    list.Open();
    for (int i = 0; i < kPerProcess; ++i) {
      TKavrelAliasQM* alias = list.Add();
      alias->SetName(u"P" + IntToStr(process) + u"_" + IntToStr(i));
      alias->SetUSER(u"user" + IntToStr(i));
      list.Modify(alias);
    }
    return true;
  });
  ASSERT_EQ(succeeded, 2);
  auto list = OpenList();
  EXPECT_EQ(list->Count(), 2 * kPerProcess + 1);
  // P1_59 is the last alias saved by the process numbered 1.
  EXPECT_EQ(list->AliasByName(u"P1_59")->USER(), u"user59");
  EXPECT_EQ(list->AliasByName(u"First")->USER(), u"f");
}

TEST_F(AliasStorage, AddCancelAndDelete) {
  WriteFile("[A]\nUSER=a\n");
  auto list = OpenList();
  TKavrelAliasQM* fresh = list->Add();
  // Add puts an unsaved alias into the list at once, so Count is already 2.
  EXPECT_EQ(list->Count(), 2);
  // Cancel on an unsaved alias removes it and sets the caller's pointer to null.
  list->Cancel(fresh);
  EXPECT_EQ(fresh, nullptr);
  EXPECT_EQ(list->Count(), 1);

  fresh = list->Add();
  // Deleting an unsaved alias also nulls the pointer and leaves the file as it was.
  list->Delete(fresh);
  EXPECT_EQ(fresh, nullptr);
  EXPECT_EQ(FileText(), "[A]\nUSER=a\n");

  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"Z");
  a->SetUSER(u"edited");
  // Cancel on a stored alias rereads it, undoing both the rename and the edit.
  list->Cancel(a);
  EXPECT_EQ(a->Name(), u"A");
  EXPECT_EQ(a->USER(), u"a");

  // An alias the list does not hold is ignored by Delete and Cancel, and the pointer is left as
  // given.
  TKavrelAliasQM outsider;
  TKavrelAliasQM* p = &outsider;
  list->Delete(p);
  list->Cancel(p);
  EXPECT_EQ(p, &outsider);

  // Deleting the last stored alias leaves the file empty, and indexing an empty list throws.
  list->Delete(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(FileText(), "");
  EXPECT_THROW(list->Aliases(0), std::exception);
}

TEST_F(AliasStorage, StorageNameDefaultsToRegisteredCfgFile) {
  {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    // CfgFile under this key names the default alias file, which a new list takes as its FileName.
    ASSERT_TRUE(reg.OpenKey(u"Software\\Quillmont\\Kavrel", true));
    reg.WriteString(u"CfgFile", u"/x/aliases.ini");
  }
  TKavrelFileAliasListQM list;
  EXPECT_EQ(list.FileName(), u"/x/aliases.ini");
}

// A FIFO or a folder in the registry file's place: reading the registered
// alias file neither blocks nor fails; it counts as no registered file.
TEST_F(AliasStorage, RegistryFileThatIsNoRegularFileIsNoCfgFile) {
  // registry.reg is the file in the temp folder that the tests read as the registry's storage.
  const auto file = dir_.path() / "registry.reg";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    // remove_all clears the FIFO of the first round before the folder takes its place.
    std::filesystem::remove_all(file);
    if (fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(file);
    }
    TKavrelFileAliasListQM list;
    EXPECT_EQ(list.FileName(), u"");
  }
}

TEST_F(AliasStorage, RegistryStorageUsesSubkeysAndDwords) {
  const std::u16string key = u"Software\\Quillmont\\Kavrel\\Aliases";
  TKavrelRegistryAliasListQM list;
  list.SetFileName(key);
  list.Open();
  // Opening a missing key gives an empty list and creates the key.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(TKavrelRegistryQM(rrCurrentUserQM).KeyExists(u"\\" + key))
      << "a missing key is created by the first operation";

  TKavrelAliasQM* alias = list.Add();
  alias->SetName(u"Prod");
  alias->SetConnectionString(u"TYPE=A ASHOST=host SYSNR=00 USER=bob PASSWD=pw");
  // pmSaveQM makes PASSWD stored, and IntType is set to check how a number is written.
  alias->SetPasswordMode(pmSaveQM);
  alias->DataFormat()->SetIntType(itBigEndian);
  list.Modify(alias);

  TKavrelRegistryQM reg(rrCurrentUserQM);
  // Each alias becomes a subkey under key, named after the alias.
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\" + key + u"\\Prod"));
  EXPECT_EQ(reg.ReadString(u"ASHOST"), u"host");
  EXPECT_EQ(reg.GetDataType(u"IntType"), rdIntegerQM);
  // In the registry IntType is an integer value, 2 for itBigEndian, not a string as in the ini
  // file.
  EXPECT_EQ(reg.ReadInteger(u"IntType"), 2u);
  EXPECT_TRUE(IsProtectedSecret(reg.ReadString(u"PASSWD")));

  // Data-format numbers written as strings are read too.
  {
    TKavrelRegistryQM w(rrCurrentUserQM);
    ASSERT_TRUE(w.OpenKey(u"\\" + key + u"\\Prod", false));
    // FloatType rewritten as the string 2 checks that reading accepts a number in either form.
    w.WriteString(u"FloatType", u"2");
  }
  TKavrelRegistryAliasListQM again;
  again.SetFileName(key);
  again.Open();
  TKavrelAliasQM* back = again.AliasByName(u"prod");
  // Lines leave out PASSWD, since the list's alias does not read passwords, and the data-format
  // options, which DataFormat holds.
  EXPECT_EQ(back->Lines(), (Lines{u"TYPE=A", u"USER=bob", u"ASHOST=host", u"SYSNR=00"}));
  EXPECT_EQ(back->DataFormat()->IntType(), itBigEndian);
  EXPECT_EQ(back->DataFormat()->FloatType(), ftIBM370);

  // A value of the user's own survives a rename.
  {
    TKavrelRegistryQM w(rrCurrentUserQM);
    ASSERT_TRUE(w.OpenKey(u"\\" + key + u"\\Prod", false));
    // SAPROUTER is no alias key; the rename below must carry it over.
    w.WriteString(u"SAPROUTER", u"/H/r/S/3299");
  }
  // Renaming moves the subkey: Prod goes, and Renamed holds every value, the user's own, the
  // integer IntType and the sealed password.
  back->SetName(u"Renamed");
  again.Modify(back);
  EXPECT_FALSE(reg.KeyExists(u"\\" + key + u"\\Prod"));
  EXPECT_TRUE(reg.KeyExists(u"\\" + key + u"\\Renamed"));
  {
    TKavrelRegistryQM r(rrCurrentUserQM);
    ASSERT_TRUE(r.OpenKeyReadOnly(u"\\" + key + u"\\Renamed"));
    EXPECT_EQ(r.ReadString(u"SAPROUTER"), u"/H/r/S/3299");
    EXPECT_EQ(r.GetDataType(u"IntType"), rdIntegerQM);
    EXPECT_TRUE(IsProtectedSecret(r.ReadString(u"PASSWD")));
  }

  // a\b is refused as a registry alias name.
  back->SetName(u"a\\b");
  EXPECT_THROW(again.Modify(back), EKavrelExceptionQM);
  // Delete after the failed rename still removes the stored subkey Renamed.
  again.Delete(back);
  EXPECT_FALSE(reg.KeyExists(u"\\" + key + u"\\Renamed"));
}

}  // namespace
}  // namespace kavrel
