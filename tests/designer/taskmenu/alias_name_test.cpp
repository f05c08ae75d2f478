// "Alias Name...": the aliases of the connection's alias file, or of the
// default alias file; also for a component whose engine connection could
// not be created.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerTaskMenuExtension>
#include <fstream>
#include <mutex>

#include "../designer_support.h"
#include "collection/custom_widgets.h"
#include "component_fixture.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"
#include "taskmenu/editors.h"

namespace kavrel {
namespace {

class AliasNameTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    designer::RegisterTaskMenus(&core_);
    own_file_ = WriteAliases("aliases.ini", {"QAS", "DEV"});
    default_file_ = WriteAliases("default.ini", {"PRD"});
    TKavrelEnvironmentQM::WriteCfgFileName(default_file_.toStdU16String());
  }

  QString WriteAliases(const char* name, std::initializer_list<const char*> sections) {
    const auto path = dir_.path() / name;
    std::ofstream out(path);
    for (const char* s : sections) out << "[" << s << "]\nASHOST=sapdemo\nSYSNR=00\n";
    return QString::fromStdString(path.string());
  }

  designer::ClientConnectionHost* NewHost() {
    designer::ComponentHost::DesignTimeScope designing;
    auto* host = new designer::ClientConnectionHost(&form_);
    host->setObjectName(QStringLiteral("Connection1"));
    designer::FinishLoading(&form_);
    return host;
  }

  void Run(QWidget* host, const QString& text) {
    test::RunTaskAction(core_, host, text);
  }

  test::FormEditorCore core_;
  QWidget form_;
  QString own_file_, default_file_;
  test::ScopedGui gui_;
  test::ScopedChooser chooser_;
};

TEST_F(AliasNameTest, ListsTheAliasesOfTheComponentsFileOrOfTheDefaultFile) {
  designer::ClientConnectionHost* host = NewHost();
  EXPECT_EQ(designer::AliasNames(host), QStringList{QStringLiteral("PRD")});
  host->setAliasFileName(own_file_);
  EXPECT_EQ(designer::AliasNames(host), (QStringList{QStringLiteral("DEV"), QStringLiteral("QAS")}));
}

TEST_F(AliasNameTest, TheChosenAliasBecomesAliasNameAndCancelKeepsIt) {
  designer::ClientConnectionHost* host = NewHost();
  host->setAliasFileName(own_file_);
  chooser_->answers = {QStringLiteral("QAS"), std::nullopt};
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(host->AliasName(), QStringLiteral("QAS"));
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(host->AliasName(), QStringLiteral("QAS"));
  EXPECT_TRUE(gui_->errors.isEmpty());
}

TEST_F(AliasNameTest, AnUnreadableFileShowsItsMessage) {
  designer::ClientConnectionHost* host = NewHost();
  host->setAliasFileName(QString::fromStdString((dir_.path()).string()));  // a folder
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(chooser_->offered.isEmpty());
}

// The RFC library cannot be loaded while the form is designed: the
// component stays without engine connection, and its aliases are still
// listed, from the storage class of the component class.
TEST_F(AliasNameTest, WorksWithoutEngineConnection) {
  const std::u16string library = FKavrelDllFileName;
  const bool unload = FKavrelEnableUnload;
  {
    std::lock_guard lock(FKavrelLock());
    KavrelUnLoadLib();
    FKavrelDllFileName = u"libkavrel-no-such-library.so";
    FKavrelEnableUnload = true;
  }
  designer::ClientConnectionHost* host = NewHost();
  {
    std::lock_guard lock(FKavrelLock());
    FKavrelDllFileName = library;
    FKavrelEnableUnload = unload;
  }
  auto* component = qobject_cast<TKavrelvClientConnectionQM*>(host->Component());
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->RfcConnection(), nullptr);
  EXPECT_EQ(gui_->errors.size(), 1);  // the failed creation, once
  chooser_->answers = {QStringLiteral("PRD")};
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(chooser_->offered, QList<QStringList>{QStringList{QStringLiteral("PRD")}});
  EXPECT_EQ(gui_->errors.size(), 1);
}

}  // namespace
}  // namespace kavrel
