// "Alias Name...": the aliases of the connection's alias file, or of the
// default alias file; also for a component whose engine connection could
// not be created.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerTaskMenuExtension>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>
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

// SetUp writes two alias files. One holds QAS and DEV, for the host's own AliasFileName. The other
// holds PRD and is set as the default alias file, so a listing shows by its names which file it
// came from.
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
    // Each alias is an INI section with a host and a system number, and the section names are what
    // the chooser offers.
    for (const char* s : sections) out << "[" << s << "]\nASHOST=sapdemo\nSYSNR=00\n";
    return QString::fromStdString(path.string());
  }

  // The host is made while designing, and the form is then finished loading as Designer does once
  // the form is opened.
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
  // AliasFileName is still empty, so the names come from the default file.
  EXPECT_EQ(designer::AliasNames(host), QStringList{QStringLiteral("PRD")});
  host->setAliasFileName(own_file_);
  // The own file's aliases come back sorted, DEV before QAS, although they were written QAS, DEV.
  EXPECT_EQ(designer::AliasNames(host), (QStringList{QStringLiteral("DEV"), QStringLiteral("QAS")}));
}

TEST_F(AliasNameTest, TheChosenAliasBecomesAliasNameAndCancelKeepsIt) {
  designer::ClientConnectionHost* host = NewHost();
  host->setAliasFileName(own_file_);
  // The scripted chooser answers QAS on the first run and cancels (nullopt) on the second, and the
  // cancel must leave QAS in place.
  chooser_->answers = {QStringLiteral("QAS"), std::nullopt};
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(host->AliasName(), QStringLiteral("QAS"));
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(host->AliasName(), QStringLiteral("QAS"));
  EXPECT_TRUE(gui_->errors.isEmpty());
}

TEST_F(AliasNameTest, AnUnreadableFileShowsItsMessage) {
  designer::ClientConnectionHost* host = NewHost();
  // A folder given as the alias file cannot be read: the one error is shown, and the chooser is
  // never offered anything.
  host->setAliasFileName(QString::fromStdString((dir_.path()).string()));  // a folder
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(gui_->errors.size(), 1);
  EXPECT_TRUE(chooser_->offered.isEmpty());
}

// With nothing to choose from, the box names the file it looked in and why
// it lists nothing.
TEST_F(AliasNameTest, NothingToChooseFromNamesTheFileAndWhy) {
  const QString empty = WriteAliases("empty.ini", {});
  const QString missing = QString::fromStdString((dir_.path() / "missing.ini").string());
  struct Case {
    const char* what;
    QString cfgFile, aliasFileName;
    QString named;  // the file the box names
    const char* why;
  };
  // Each case sets the default file and the host's own file. The box must name the file it looked
  // in, or no file when neither is set, and give the reason. In the last case a default file that
  // does hold aliases is set, yet the empty AliasFileName is the one reported, so a set
  // AliasFileName is the file consulted.
  const Case cases[] = {
      {"no file at all", QString(), QString(), QString(),
       "AliasFileName is empty and no default alias file is set (the registry value CfgFile under "
       "Software\\Quillmont\\Kavrel is empty or missing)"},
      {"a default file that is missing", missing, QString(), QStringLiteral("missing.ini"),
       "(the registry value CfgFile) does not exist."},
      {"a default file without aliases", empty, QString(), QStringLiteral("empty.ini"),
       "(the registry value CfgFile) holds no aliases."},
      {"an own file without aliases", default_file_, empty, QStringLiteral("empty.ini"),
       "(AliasFileName) holds no aliases."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKavrelEnvironmentQM::WriteCfgFileName(c.cfgFile.toStdU16String());
    designer::ClientConnectionHost* host = NewHost();
    host->setAliasFileName(c.aliasFileName);
    gui_->questions.clear();
    // The box is a question answered with Ok, so it counts among questions and not errors.
    gui_->answers = {gui::Answer::Ok};
    Run(host, QStringLiteral("Alias Name..."));
    ASSERT_EQ(gui_->questions.size(), 1);
    const QString box = gui_->questions[0];
    EXPECT_TRUE(box.startsWith(QStringLiteral("Alias Name|There is nothing to choose from: "))) << box.toStdString();
    EXPECT_TRUE(box.contains(QLatin1String(c.why))) << box.toStdString();
    EXPECT_TRUE(c.named.isEmpty() || box.contains(c.named)) << box.toStdString();
    EXPECT_TRUE(chooser_->offered.isEmpty());
    // Each case deletes its host, so the next case starts with a single Connection1 on form_.
    delete host;
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// A name of hundreds of characters leaves the dialog, and its OK and
// Cancel, on the screen; the name is chosen whole.
TEST_F(AliasNameTest, ALongAliasNameLeavesTheDialogOnTheScreen) {
  // The long name is the preselected item. The dialog must stay within the available screen width
  // with a size hint under 700 pixels, each push button must lie inside the dialog's rect, and
  // textValue must return the whole 304-character name.
  const QStringList items{QString(304, QLatin1Char('A')), QStringLiteral("DEV")};
  const std::unique_ptr<QInputDialog> dialog =
      designer::NewChooserDialog(nullptr, QStringLiteral("Alias Name"), QStringLiteral("AliasName"), items, items[0]);
  dialog->show();
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(dialog->frameGeometry().width(), screen.width());
  EXPECT_LT(dialog->sizeHint().width(), 700);
  for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
    EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog.get(), QPoint(0, 0)), button->size())))
        << button->text().toStdString();
  }
  EXPECT_EQ(dialog->textValue(), items[0]);
}

// The RFC library cannot be loaded while the form is designed: the
// component stays without engine connection, and its aliases are still
// listed, from the storage class of the component class.
TEST_F(AliasNameTest, WorksWithoutEngineConnection) {
  // The library name and the unload flag are saved, then changed under FKavrelLock after the
  // loaded library is unloaded. The host's component is therefore made against a library that
  // cannot load, and both values are restored as soon as the host exists.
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
  // The component has no RFC connection, and its failed creation is reported once. The alias
  // listing still offers PRD from the default file, and it adds no second error.
  EXPECT_EQ(component->RfcConnection(), nullptr);
  EXPECT_EQ(gui_->errors.size(), 1);  // the failed creation, once
  chooser_->answers = {QStringLiteral("PRD")};
  Run(host, QStringLiteral("Alias Name..."));
  EXPECT_EQ(chooser_->offered, QList<QStringList>{QStringList{QStringLiteral("PRD")}});
  EXPECT_EQ(gui_->errors.size(), 1);
}

}  // namespace
}  // namespace kavrel
