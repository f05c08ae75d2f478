// "Table Name..." and "Execute" over the real table dataset and function
// component on the demo system: the function's table parameters as the
// system describes them, the chosen name in the dataset, the stored
// Prepared left as it was; Execute reaches the system only once confirmed.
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

// How often the demo system was asked to run `function`.
int CallsOf(const std::u16string& function) {
  int calls = 0;
  RFCSIM_LOG_ENTRY entry{};
  for (unsigned i = 0; RfcSimCallLogEntry(i, &entry) == 0; ++i)
    if (std::u16string(entry.function) == function) ++calls;
  return calls;
}

class DemoSystemVerbsTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    designer::RegisterTaskMenus(&core_);
    const test::FunctionForm made = test::AddFunctionForm(&form_, QStringLiteral("Z_KV_ECHO_NESTED"));
    connection_ = made.connection;
    function_ = made.function;
    table_ = made.table;
    connection_->setActive(true);
  }

  void Run(QWidget* host, const QString& text) {
    test::RunTaskAction(core_, host, text);
  }

  test::FormEditorCore core_;
  QWidget form_;
  designer::ClientConnectionHost* connection_ = nullptr;
  designer::FunctionHost* function_ = nullptr;
  designer::TableHost* table_ = nullptr;
  test::ScopedGui gui_;
  test::ScopedChooser chooser_;
};

TEST_F(DemoSystemVerbsTest, OffersTheFunctionsTableParametersToTheRealDataset) {
  auto* dataset = qobject_cast<TKavrelvTableQM*>(table_->Component());
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->Func(), function_->Component());
  chooser_->answers = {QStringLiteral("PERSONS")};
  Run(table_, QStringLiteral("Table Name..."));
  EXPECT_EQ(chooser_->offered, QList<QStringList>{QStringList{QStringLiteral("PERSONS")}});
  EXPECT_EQ(dataset->TableName(), QStringLiteral("PERSONS"));
  EXPECT_FALSE(function_->Prepared());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

TEST_F(DemoSystemVerbsTest, AFunctionPreparedInTheFormStaysPrepared) {
  auto* function = qobject_cast<TKavrelvFunctionQM*>(function_->Component());
  ASSERT_NE(function, nullptr);
  function_->setPrepared(true);
  ASSERT_TRUE(function->Prepared());
  EXPECT_EQ(designer::TableNames(table_), QStringList{QStringLiteral("PERSONS")});
  EXPECT_TRUE(function->Prepared());
  EXPECT_TRUE(function_->Prepared());
}

TEST_F(DemoSystemVerbsTest, ExecuteAsksNamingFunctionAndConnectionThenCalls) {
  function_->setObjName(QStringLiteral("Z_KV_EXPORTS_ONLY"));
  RfcSimClearCallLog();
  gui_->answers = {gui::Answer::No};
  Run(function_, QStringLiteral("Execute"));
  EXPECT_EQ(CallsOf(u"Z_KV_EXPORTS_ONLY"), 0);
  gui_->answers = {gui::Answer::Yes, gui::Answer::Ok};
  Run(function_, QStringLiteral("Execute"));
  EXPECT_EQ(CallsOf(u"Z_KV_EXPORTS_ONLY"), 1);
  ASSERT_EQ(gui_->questions.size(), 3);
  EXPECT_TRUE(gui_->questions[0].contains(QStringLiteral("Z_KV_EXPORTS_ONLY")));
  EXPECT_TRUE(gui_->questions[0].contains(QStringLiteral("Connection1")));
  // Then what the call returned: the exports as the system sent them.
  const QString box = gui_->questions[2];
  EXPECT_TRUE(box.startsWith(QStringLiteral("Execute|The function module Z_KV_EXPORTS_ONLY ran.\nIt returned:\n")))
      << box.toStdString();
  auto* function = qobject_cast<TKavrelvFunctionQM*>(function_->Component());
  ASSERT_NE(function, nullptr);
  for (const char* name : {"SYSID", "RELEASE", "MODULES"}) {
    const std::u16string key = QString::fromLatin1(name).toStdU16String();
    const QString value = QString::fromStdU16String(function->OutParams()->ParameterByName(key)->AsString());
    EXPECT_TRUE(box.contains(QStringLiteral("\n%1 = %2").arg(QLatin1String(name), value)))
        << name << " in " << box.toStdString();
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();

  // A table of one row: "1 row", not "1 rows" (ROWS comes back with the
  // import structure appended).
  function_->setObjName(QStringLiteral("Z_KV_ECHO_STRUCT"));
  gui_->questions.clear();
  gui_->answers = {gui::Answer::Yes, gui::Answer::Ok};
  Run(function_, QStringLiteral("Execute"));
  ASSERT_EQ(gui_->questions.size(), 2);
  EXPECT_TRUE(gui_->questions[1].contains(QStringLiteral("\nROWS: 1 row"))) << gui_->questions[1].toStdString();
  EXPECT_FALSE(gui_->questions[1].contains(QStringLiteral("1 rows"))) << gui_->questions[1].toStdString();
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// A call that fails shows the engine's message, and no success box.
TEST_F(DemoSystemVerbsTest, AFailingExecuteShowsOnlyTheEnginesMessage) {
  function_->setObjName(QStringLiteral("Z_KV_NO_SUCH_MODULE"));
  gui_->answers = {gui::Answer::Yes};
  Run(function_, QStringLiteral("Execute"));
  EXPECT_EQ(gui_->questions.size(), 1);
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_EQ(gui_->errors[0],
            QStringLiteral("RFC custom exception 'FU_NOT_FOUND': function module Z_KV_NO_SUCH_MODULE not found"));
}

}  // namespace
}  // namespace kavrel
