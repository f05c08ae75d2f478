// The alias storage node: naming of new aliases, the default alias file,
// and what reaches the file when.
#include <gtest/gtest.h>

#include <QAction>

#include "../explorer_test_env.h"
#include "kavrel/client/alias.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/errors.h"
#include "nodes/alias_node.h"
#include "nodes/root_node.h"
#include "nodes/root_page.h"
#include "options/explorer_options.h"

namespace kavrel {
namespace {

using test::ExplorerTestEnv;

// The fixture gives each test temporary files through env_ and one options object shared by every
// root it opens.
class RootNodeTest : public ::testing::Test {
 protected:
  // Writes the text to a file inside the test environment and returns that file's path.
  QString File(const std::string& name, const std::string& text) {
    return QString::fromStdString(env_.WriteFile(name, text).string());
  }
  // The file name must be set before SetActive, because opening lists the aliases stored in that
  // file.
  std::unique_ptr<TKavrelRootNodeQM> OpenRoot(const QString& file) {
    auto root = std::make_unique<TKavrelRootNodeQM>(&options_);
    root->SetFileName(file);
    root->SetActive(true);
    return root;
  }

  // Declared before options_, so env_ is constructed first and destroyed last.
  ExplorerTestEnv env_;
  TKavrelExplorerOptionsQM options_;
};

// name becomes the test name suffix, file is the INI text to store, and expected is the name the
// new alias must get.
struct NamingCase {
  const char* name;
  const char* file;
  const char* expected;
};

class RootNodeNaming : public RootNodeTest, public ::testing::WithParamInterface<NamingCase> {};

// CreateAliasNode(-1) attaches a TYPE 3, LANG EN alias to the root and marks both it and the root
// modified.
TEST_P(RootNodeNaming, NewAliasGetsTheFirstFreeConnectionNumber) {
  auto root = OpenRoot(File("a.ini", GetParam().file));
  TKavrelAliasNodeQM* node = root->CreateAliasNode(-1);
  EXPECT_EQ(node->Name(), QString::fromLatin1(GetParam().expected));
  EXPECT_EQ(node->Parent(), root.get());
  ASSERT_NE(node->Alias(), nullptr);
  EXPECT_EQ(node->Alias()->Value(u"TYPE"), u"3");
  EXPECT_EQ(node->Alias()->LANG(), u"EN");
  EXPECT_TRUE(node->Modified());
  EXPECT_TRUE(root->Modified());
}

// With "Connection #3" and "Y" stored, the new alias is "Connection #4". A lower-case "connection
// #2" still blocks #2, so the result is #3.
const NamingCase kNamingCases[] = {
    {"EmptyFile", "", "Connection #1"},
    {"TwoAliases", "[Connection #3]\nTYPE=3\n[Y]\nTYPE=3\n", "Connection #4"},
    {"OtherLetterCaseBlocks", "[connection #2]\nTYPE=3\n", "Connection #3"},
};
INSTANTIATE_TEST_SUITE_P(Cases, RootNodeNaming, ::testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stored "b" then "A" are listed as A before b, and opening leaves the root unmodified. A child
// reaches the options through its parent.
TEST_F(RootNodeTest, OpeningListsTheStoredAliasesSortedAndSilently) {
  auto root = OpenRoot(File("a.ini", "[b]\nTYPE=3\n[A]\nTYPE=3\n"));
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->GetNode(0)->Name(), QStringLiteral("A"));
  EXPECT_EQ(root->GetNode(1)->Name(), QStringLiteral("b"));
  EXPECT_FALSE(root->Modified());
  EXPECT_EQ(root->ExplorerOptions(), &options_);
  EXPECT_EQ(root->GetNode(0)->ExplorerOptions(), &options_);  // through the parent
}

// The first root is dropped unsaved, so the file must not gain a Connection section. The second
// save writes the new section and keeps [Old].
TEST_F(RootNodeTest, ANewAliasReachesTheFileOnlyWhenSaved) {
  const QString file = File("a.ini", "[Old]\nTYPE=3\n");
  {
    auto root = OpenRoot(file);
    root->CreateAliasNode(-1);
  }  // closed without saving
  EXPECT_EQ(ExplorerTestEnv::ReadOrEmpty(file.toStdString()).find("Connection"), std::string::npos);

  auto root = OpenRoot(file);
  root->CreateAliasNode(-1)->SetName(QStringLiteral("Fresh"));
  root->Save();
  EXPECT_FALSE(root->Modified());
  const std::string text = ExplorerTestEnv::ReadOrEmpty(file.toStdString());
  EXPECT_NE(text.find("[Fresh]"), std::string::npos) << text;
  EXPECT_NE(text.find("[Old]"), std::string::npos) << text;
}

// "a" collides with "A" regardless of letter case, so the rename throws and B keeps its name. A
// valid rename, once saved, replaces the [B] section with [C].
TEST_F(RootNodeTest, RenamingAliasesChecksDuplicatesWithoutLetterCase) {
  auto root = OpenRoot(File("a.ini", "[A]\nTYPE=3\n[B]\nTYPE=3\n"));
  TKavrelBaseNodeQM* b = root->GetNode(1);
  EXPECT_THROW(b->SetName(QStringLiteral("a")), PlainError);
  EXPECT_EQ(b->Name(), QStringLiteral("B"));
  b->SetName(QStringLiteral("C"));
  EXPECT_TRUE(root->Modified());
  root->Save();
  const std::string text = ExplorerTestEnv::ReadOrEmpty(root->FileName().toStdString());
  EXPECT_NE(text.find("[C]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[B]"), std::string::npos) << text;
}

// Without a file, the storage takes its kind name as its own name. All three default actions are
// disabled.
TEST_F(RootNodeTest, WithoutFileNameTheStorageHasItsOwnNameAndCannotBeDefault) {
  TKavrelRootNodeQM root(&options_);
  EXPECT_EQ(root.FileName(), QString());
  EXPECT_EQ(root.Name(), QStringLiteral("Connection Storage"));
  EXPECT_EQ(root.KindName(), QStringLiteral("Connection Storage"));
  TfrmKavrelRootNodeQM page(&root);
  page.LoadData();
  EXPECT_FALSE(page.acFileSetDefault->isEnabled());
  EXPECT_FALSE(page.acFileOpenDefault->isEnabled());  // nothing registered
  EXPECT_FALSE(page.acFileResetDefault->isEnabled());
}

// Set default writes the path to the registry, marks the root modified, shows the hint, enables
// reset and disables open-default. Reset writes an empty name and hides the hint again.
TEST_F(RootNodeTest, SetAndResetDefaultFollowTheRegistryAndMarkTheStorage) {
  const QString file = File("a.ini", "");
  TKavrelRootNodeQM root(&options_);
  root.SetFileName(file);
  TfrmKavrelRootNodeQM page(&root);
  page.LoadData();
  EXPECT_TRUE(page.acFileSetDefault->isEnabled());
  EXPECT_TRUE(page.pnlDefaultHint->isHidden());

  page.acFileSetDefault->trigger();
  EXPECT_TRUE(root.IsDefaultFileName());
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), file.toStdU16String());
  EXPECT_TRUE(root.Modified());
  EXPECT_FALSE(page.pnlDefaultHint->isHidden());
  EXPECT_TRUE(page.acFileResetDefault->isEnabled());
  EXPECT_FALSE(page.acFileOpenDefault->isEnabled());  // it is the default

  page.acFileResetDefault->trigger();
  EXPECT_FALSE(root.IsDefaultFileName());
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"");
  EXPECT_TRUE(page.pnlDefaultHint->isHidden());
}

// A new storage starts at the registered file. Its upper-cased path no longer counts as the
// default, which enables open-default, and OpenDefaultFile switches back to the registered path.
TEST_F(RootNodeTest, DefaultComparisonIsCaseSensitiveAndTakenFromTheRegistry) {
  const QString file = File("a.ini", "");
  TKavrelEnvironmentQM::WriteCfgFileName(file.toStdU16String());
  TKavrelRootNodeQM root(&options_);
  EXPECT_EQ(root.FileName(), file);  // a new storage starts at the default
  EXPECT_TRUE(root.IsDefaultFileName());
  root.SetFileName(file.toUpper());
  EXPECT_FALSE(root.IsDefaultFileName());
  TfrmKavrelRootNodeQM page(&root);
  page.LoadData();
  EXPECT_TRUE(page.acFileOpenDefault->isEnabled());
  root.OpenDefaultFile();
  EXPECT_EQ(root.FileName(), file);
  EXPECT_TRUE(root.IsDefaultFileName());
}

TEST_F(RootNodeTest, MachineDefaultStaysVisibleAfterTheOptionsWereSaved) {
  const QString file = File("machine.ini", "");
  // The default file is registered only under the machine's key.
  env_.MachineKey(test::kKavrelKey, "\"CfgFile\"=\"" + file.toStdString() + "\"\n");
  // Saving creates a user key, yet the root must still see the machine's CfgFile value.
  options_.Save();  // creates the user's key below Kavrel
  TKavrelRootNodeQM root(&options_);
  EXPECT_EQ(root.FileName(), file);
  EXPECT_TRUE(root.IsDefaultFileName());
}

}  // namespace
}  // namespace kavrel
