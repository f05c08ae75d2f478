// "Alias File...": the file dialog's answer becomes AliasFileName only for
// a file that exists; a cancelled dialog changes nothing; failures show in
// the error display and never leave the action.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerTaskMenuExtension>
#include <QFile>

#include "../designer_support.h"
#include "collection/custom_widgets.h"
#include "kavrel/designer/hosts.h"
#include "scripted_gui.h"
#include "test_env.h"

namespace kavrel {
namespace {

// The task menus are registered with the form editor core before the host exists, so Run can find
// "Alias File..." among the host's task actions. The host is made inside a design-time scope and
// parented to form_, which deletes it.
class AliasFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    designer::RegisterTaskMenus(&core_);
    designer::ComponentHost::DesignTimeScope designing;
    host_ = new designer::ClientConnectionHost(&form_);
    host_->setObjectName(QStringLiteral("Connection1"));
  }

  void Run(const QString& text) {
    test::RunTaskAction(core_, host_, text);
  }

  // The temporary folder holds the files that the dialog's scripted answers name.
  test::TempDir dir_;
  test::FormEditorCore core_;
  QWidget form_;
  designer::ClientConnectionHost* host_ = nullptr;
  test::ScopedGui gui_;
};

TEST_F(AliasFileTest, TakesAnExistingFile) {
  const QString file = QString::fromStdString((dir_.path() / "aliases.ini").string());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The scripted file dialog answers with this path, which exists because the file was just
  // created empty.
  gui_->file_names = {file};
  Run(QStringLiteral("Alias File..."));
  EXPECT_EQ(host_->AliasFileName(), file);
  EXPECT_EQ(gui_->dialogs, QStringList{QStringLiteral("Alias File")});
  EXPECT_TRUE(gui_->errors.isEmpty());
}

// The three runs use up the three scripted answers in turn: a missing file, a file in a missing
// folder, and an empty name for a cancelled dialog. Only the first two report an error, so there
// are two errors and AliasFileName keeps its earlier value.
TEST_F(AliasFileTest, RefusesMissingFilesAndKeepsTheValueOnCancel) {
  const QString before = host_->AliasFileName();
  const QString missing = QString::fromStdString((dir_.path() / "missing.ini").string());
  const QString no_folder = QString::fromStdString((dir_.path() / "nowhere" / "a.ini").string());
  gui_->file_names = {missing, no_folder, QString()};
  Run(QStringLiteral("Alias File..."));
  Run(QStringLiteral("Alias File..."));
  Run(QStringLiteral("Alias File..."));
  EXPECT_EQ(host_->AliasFileName(), before);
  ASSERT_EQ(gui_->errors.size(), 2);
  EXPECT_TRUE(gui_->errors[0].contains(QStringLiteral("does not exist")));
  EXPECT_TRUE(gui_->errors[1].contains(QStringLiteral("folder")));
}

}  // namespace
}  // namespace kavrel
