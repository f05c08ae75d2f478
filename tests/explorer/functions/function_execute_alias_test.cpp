// The execution dialog under a real alias node: a connection that the
// partner drops during Execute clears the alias node once the dialog has
// returned, and the dialog's components have let go of it by then.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "../explorer_test_env.h"
#include "component_fixture.h"
#include "execute/function_execute_dialog.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/qmfKavrelLogin.h"
#include "nodes/alias_node.h"
#include "nodes/function_node.h"
#include "nodes/function_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "scripted_gui.h"
#include "shell/modal.h"

namespace kavrel::test {
namespace {

// Builds the full node chain a user would walk: a root node loaded from an alias file, its first
// alias activated with the login dialog answered by the demo password, the alias's function list,
// and the one function node in it. The function page's Execute action then opens the dialog
// through a modal runner that clicks Execute. Inside the runner the function must already be
// unprepared and its import dataset closed, while the alias still has its child. After the page's
// scope ends, the test waits for the alias's pending drop to run and expects the alias inactive
// and empty.
TEST(FunctionExecuteUnderAlias, ADroppedConnectionClearsTheAliasNodeAfterTheDialog) {
  ExplorerTestEnv env;
  UseLibraryPath(StandInDir());
  RfcSimReset();
  ScopedGui gui;
  TKavrelExplorerOptionsQM options;
  options.SetGroupFilter(QStringLiteral("ZKV_SAMPLES"));
  // With the group filter, this pattern leaves exactly one function in the list under the alias,
  // which the Count check below relies on.
  options.SetFunctionFilter(QStringLiteral("Z_KV_DROP*"));
  const QString file = QString::fromStdString(
      env.WriteFile("aliases.ini", "[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=001\nUSER=DEMO\nLANG=EN\n").string());
  auto root = std::make_unique<TKavrelRootNodeQM>(&options);
  root->SetFileName(file);
  root->SetActive(true);
  auto* alias = static_cast<TKavrelAliasNodeQM*>(root->GetNode(0));
  // The answer is queued before SetActive because activating the alias opens the login dialog
  // modally, and the zero-delay timer only fires inside that dialog's event loop.
  AnswerDemoLogin();
  alias->SetActive(true);
  ASSERT_TRUE(alias->Active());
  TKavrelBaseNodeQM* list = alias->GetNode(0);
  list->SetActive(true);
  ASSERT_EQ(list->Count(), 1);
  auto* node = static_cast<TKavrelFunctionNodeQM*>(list->GetNode(0));
  ASSERT_EQ(node->Name(), QStringLiteral("Z_KV_DROP_CONNECTION"));
  {
    // The page lives in its own scope, so it is destroyed before the error count and the alias's
    // drop are checked.
    TfrmKavrelFunctionNodeQM page(node);
    page.LoadData();
    bool ran = false;
    explorer::ScopedModalRunner runner([&](QDialog& d) {
      auto& dialog = static_cast<TfrmKavrelFunctionExecuteQM&>(d);
      dialog.btnExecute->click();
      EXPECT_FALSE(dialog.oRFCFunction->Prepared());
      EXPECT_FALSE(dialog.tabImportParams->Active());
      // The node stays for the dialog that ran the call.
      EXPECT_EQ(alias->Count(), 1);
      ran = true;
      return int(QDialog::Accepted);
    });
    page.acFunctionExecute->trigger();
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(gui->errors.size(), 1);
  QElapsedTimer waited;
  waited.start();
  // The drop completes from the event loop, so events are pumped until it has run or ten seconds
  // have passed, in waits of at most 50 ms each.
  while (alias->DropPending() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_FALSE(alias->Active());
  EXPECT_EQ(alias->Count(), 0);
  root.reset();
  RfcSimReset();
}

}  // namespace
}  // namespace kavrel::test
