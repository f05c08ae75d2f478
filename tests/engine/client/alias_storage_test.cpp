// Aliases in storages: sections of an ini file or keys of the registry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "kavrel/client/alias_list.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/secret_store.h"
#include "kavrel/platform/text.h"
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
  void TearDown() override {
    registry_dir_.reset();
  }
  std::u16string File() const { return FromUtf8((dir_.path() / "aliases.ini").string()); }
  std::string FileText() const { return test::ReadFile(dir_.path() / "aliases.ini"); }
  void WriteFile(const std::string& text) const {
    std::ofstream(dir_.path() / "aliases.ini", std::ios::binary) << text;
  }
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
  alias.DataFormat()->SetMapBCDToType(bmString);
  alias.DataFormat()->SetIntType(itBigEndian);
  alias.DataFormat()->SetFloatType(ftIBM370);
  alias.DataFormat()->SetBytesPerChar(bcFour);
  {
    IniFile ini(File());
    alias.WriteTo(ini);
  }
  const std::string text = FileText();
  EXPECT_NE(text.find("IntType=2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("USE_SAPGUI=2\n"), std::string::npos);
  EXPECT_EQ(text.find("OTHER"), std::string::npos) << "only the alias keys are stored";

  TKavrelAliasQM back;
  back.SetName(u"full");
  IniFile ini(File());
  back.ReadFrom(ini);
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
  EXPECT_EQ(FileText(), "[Off]\nUSER=bob\n");

  // Reading sets all four options (0 when missing) and leaves other lines.
  TKavrelAliasQM back;
  back.SetName(u"Off");
  back.SetValue(u"OTHER", u"kept");
  back.SetValue(u"DEST", u"dropped");
  back.ReadFrom(ini);
  EXPECT_EQ(back.Lines(), (Lines{u"OTHER=kept", u"USER=bob"}));
  EXPECT_EQ(back.DataFormat()->AssignedValues().Bits(), 0x0F);
}

TEST_F(AliasStorage, OptionNumbersOutsideTheirRangeReadAsZero) {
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
      EXPECT_NE(text.find("PASSWD={KAVREL-AES256-GCM}"), std::string::npos);
      struct stat st{};
      ::stat((dir_.path() / "aliases.ini").c_str(), &st);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // Reading: only the saving modes read PASSWD; otherwise the alias's own
    // line stays.
    TKavrelAliasQM back;
    back.SetName(u"P");
    back.SetPasswordMode(c.mode);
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
  list->Cancel(old);
  EXPECT_EQ(old->PASSWD(), u"clear pw");

  // Rewriting another alias keeps the file private: it still holds a password.
  TKavrelAliasQM* other = list->AliasByName(u"Other");
  other->SetUSER(u"y");
  list->Modify(other);
  struct stat st{};
  ::stat((dir_.path() / "aliases.ini").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  list->Modify(old);
  EXPECT_EQ(FileText().find("clear pw"), std::string::npos);
  auto again = OpenList();
  TKavrelAliasQM* reread = again->AliasByName(u"Old");
  reread->SetPasswordMode(pmSaveQM);
  again->Cancel(reread);
  EXPECT_EQ(reread->PASSWD(), u"clear pw");
}

TEST_F(AliasStorage, ListOpensSortedAndFindsWithoutCase) {
  WriteFile("[beta]\nUSER=b\n[Alpha]\nUSER=a\n[gamma]\n");
  auto list = OpenList();
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Names(0), u"Alpha");
  EXPECT_EQ(list->Names(1), u"beta");
  EXPECT_EQ(list->FindAlias(u"BETA")->USER(), u"b");
  EXPECT_EQ(list->FindAlias(u"delta"), nullptr);
  try {
    list->AliasByName(u"delta");
    ADD_FAILURE();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"Alias name 'delta' was not found.");
  }
  list->SetActive(false);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(AliasStorage, ModifyRefusesNamesDifferingOnlyInCase) {
  WriteFile("[Prod]\nUSER=p\n[Test]\nUSER=t\n");
  const std::string before = FileText();
  auto list = OpenList();
  TKavrelAliasQM* added = list->Add();
  added->SetName(u"test");
  EXPECT_THROW(list->Modify(added), EKavrelExceptionQM) << "a line not loaded yet counts too";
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
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(test->OriginalName(), u"Test");
  // Both lines now answer to the name; the first in list order wins.
  EXPECT_EQ(list->FindAlias(u"pRoD")->USER(), u"p");
}

TEST_F(AliasStorage, ModifyRenamesInPlace) {
  WriteFile("[A]\nUSER=a\n[B]\nUSER=b\n");
  auto list = OpenList();
  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"C");
  EXPECT_EQ(list->OriginalNames(0), u"A");
  EXPECT_EQ(list->Names(0), u"C");
  list->Modify(a);
  EXPECT_EQ(FileText(), "[B]\nUSER=b\n\n[C]\nUSER=a\n");
  EXPECT_EQ(a->OriginalName(), u"C");
  EXPECT_EQ(list->OriginalNames(0), u"C") << "the line keeps its place";
}

TEST_F(AliasStorage, FailedModifyKeepsTheStoredAlias) {
  WriteFile("[A]\nUSER=a\n");
  auto list = OpenList();
  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"B]");  // cannot be a section name
  EXPECT_THROW(list->Modify(a), EKavrelExceptionQM);
  EXPECT_EQ(FileText(), "[A]\nUSER=a\n") << "the old section must not be lost";
  EXPECT_EQ(a->OriginalName(), u"A");
  EXPECT_EQ(list->OriginalNames(0), u"A");
}

TEST_F(AliasStorage, AddCancelAndDelete) {
  WriteFile("[A]\nUSER=a\n");
  auto list = OpenList();
  TKavrelAliasQM* fresh = list->Add();
  EXPECT_EQ(list->Count(), 2);
  list->Cancel(fresh);
  EXPECT_EQ(fresh, nullptr);
  EXPECT_EQ(list->Count(), 1);

  fresh = list->Add();
  list->Delete(fresh);
  EXPECT_EQ(fresh, nullptr);
  EXPECT_EQ(FileText(), "[A]\nUSER=a\n");

  TKavrelAliasQM* a = list->AliasByName(u"A");
  a->SetName(u"Z");
  a->SetUSER(u"edited");
  list->Cancel(a);
  EXPECT_EQ(a->Name(), u"A");
  EXPECT_EQ(a->USER(), u"a");

  TKavrelAliasQM outsider;
  TKavrelAliasQM* p = &outsider;
  list->Delete(p);
  list->Cancel(p);
  EXPECT_EQ(p, &outsider);

  list->Delete(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(FileText(), "");
  EXPECT_THROW(list->Aliases(0), std::exception);
}

TEST_F(AliasStorage, StorageNameDefaultsToRegisteredCfgFile) {
  {
    TKavrelRegistryQM reg(rrCurrentUserQM);
    ASSERT_TRUE(reg.OpenKey(u"Software\\Quillmont\\Kavrel", true));
    reg.WriteString(u"CfgFile", u"/x/aliases.ini");
  }
  TKavrelFileAliasListQM list;
  EXPECT_EQ(list.FileName(), u"/x/aliases.ini");
}

TEST_F(AliasStorage, RegistryStorageUsesSubkeysAndDwords) {
  const std::u16string key = u"Software\\Quillmont\\Kavrel\\Aliases";
  TKavrelRegistryAliasListQM list;
  list.SetFileName(key);
  list.Open();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(TKavrelRegistryQM(rrCurrentUserQM).KeyExists(u"\\" + key))
      << "a missing key is created by the first operation";

  TKavrelAliasQM* alias = list.Add();
  alias->SetName(u"Prod");
  alias->SetConnectionString(u"TYPE=A ASHOST=host SYSNR=00 USER=bob PASSWD=pw");
  alias->SetPasswordMode(pmSaveQM);
  alias->DataFormat()->SetIntType(itBigEndian);
  list.Modify(alias);

  TKavrelRegistryQM reg(rrCurrentUserQM);
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\" + key + u"\\Prod"));
  EXPECT_EQ(reg.ReadString(u"ASHOST"), u"host");
  EXPECT_EQ(reg.GetDataType(u"IntType"), rdIntegerQM);
  EXPECT_EQ(reg.ReadInteger(u"IntType"), 2u);
  EXPECT_TRUE(IsProtectedSecret(reg.ReadString(u"PASSWD")));

  // Data-format numbers written as strings are read too.
  {
    TKavrelRegistryQM w(rrCurrentUserQM);
    ASSERT_TRUE(w.OpenKey(u"\\" + key + u"\\Prod", false));
    w.WriteString(u"FloatType", u"2");
  }
  TKavrelRegistryAliasListQM again;
  again.SetFileName(key);
  again.Open();
  TKavrelAliasQM* back = again.AliasByName(u"prod");
  EXPECT_EQ(back->Lines(), (Lines{u"TYPE=A", u"USER=bob", u"ASHOST=host", u"SYSNR=00"}));
  EXPECT_EQ(back->DataFormat()->IntType(), itBigEndian);
  EXPECT_EQ(back->DataFormat()->FloatType(), ftIBM370);

  back->SetName(u"Renamed");
  again.Modify(back);
  EXPECT_FALSE(reg.KeyExists(u"\\" + key + u"\\Prod"));
  EXPECT_TRUE(reg.KeyExists(u"\\" + key + u"\\Renamed"));

  back->SetName(u"a\\b");
  EXPECT_THROW(again.Modify(back), EKavrelExceptionQM);
  again.Delete(back);
  EXPECT_FALSE(reg.KeyExists(u"\\" + key + u"\\Renamed"));
}

}  // namespace
}  // namespace kavrel
