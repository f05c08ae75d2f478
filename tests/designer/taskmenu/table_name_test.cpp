// "Table Name..." over the real table dataset and function component: the
// function's table parameters as the demo system describes them, and the
// chosen name in the dataset.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerTaskMenuExtension>

#include "../designer_support.h"
#include "collection/custom_widgets.h"
#include "component_fixture.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

// Builds the form by hand: Connection1 with the demo parameters, Function1 naming Z_KV_ECHO_NESTED
// on Connection1, and Table1 whose Func is Function1.
class TableNameTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    designer::RegisterTaskMenus(&core_);
    // Lives until SetUp returns, so every host below is made and configured inside this
    // design-time scope.
    designer::ComponentHost::DesignTimeScope designing;
    connection_ = new designer::ClientConnectionHost(&form_);
    connection_->setObjectName(QStringLiteral("Connection1"));
    connection_->setParams(test::DemoParams());
    function_ = new designer::FunctionHost(&form_);
    function_->setObjectName(QStringLiteral("Function1"));
    function_->setObjName(QStringLiteral("Z_KV_ECHO_NESTED"));
    function_->setConnection(QStringLiteral("Connection1"));
    table_ = new designer::TableHost(&form_);
    table_->setObjectName(QStringLiteral("Table1"));
    table_->setFunc(QStringLiteral("Function1"));
    // Called after all three hosts exist, so the names set above (Connection1, Function1) have
    // their targets on the form when loading ends.
    designer::FinishLoading(&form_);
    // Activated only after loading, so the demo system is reachable when the table names are
    // listed.
    connection_->setActive(true);
  }

  void Run(QWidget* host, const QString& text) {
    // Looks up the host's task-menu extension and triggers the first action whose text matches
    // exactly. If the extension is missing, the ASSERT returns from this void method. If no action
    // matches, the test fails.
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core_.extensionManager(), host);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->taskActions())
      if (action->text() == text) return action->trigger();
    FAIL() << "no action " << text.toStdString();
  }

  test::FormEditorCore core_;
  QWidget form_;
  designer::ClientConnectionHost* connection_ = nullptr;
  designer::FunctionHost* function_ = nullptr;
  designer::TableHost* table_ = nullptr;
  test::ScopedGui gui_;
  test::ScopedChooser chooser_;
};

TEST_F(TableNameTest, OffersTheFunctionsTableParametersToTheRealDataset) {
  auto* dataset = qobject_cast<TKavrelvTableQM*>(table_->Component());
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->Func(), function_->Component());
  chooser_->answers = {QStringLiteral("PERSONS")};
  Run(table_, QStringLiteral("Table Name..."));
  // Only PERSONS is offered, and the chosen name lands in the dataset. The function is not left
  // prepared afterwards.
  EXPECT_EQ(chooser_->offered, QList<QStringList>{QStringList{QStringLiteral("PERSONS")}});
  EXPECT_EQ(dataset->TableName(), QStringLiteral("PERSONS"));
  EXPECT_FALSE(function_->Prepared());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kavrel
