// The alias node and page against the stand-in's demo system: connecting
// through the login dialog, the Info report, disconnecting, and a
// connection that drops on its own while a call is still on the stack.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "../explorer_test_env.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/function_component.h"
#include "kavrel/qmfKavrelLogin.h"
#include "nodes/alias_node.h"
#include "nodes/alias_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "rfcsim/control.h"
#include "scripted_gui.h"
#include "shell/modal.h"

namespace kavrel {
namespace {

using test::ExplorerTestEnv;

class AliasNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseLibraryPath(test::StandInDir());
    RfcSimReset();
    // The stored client is wrong: only the page's unsaved edit reaches the
    // demo system.
    file_ = QString::fromStdString(
        env_.WriteFile("aliases.ini", "[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=999\nUSER=DEMO\nLANG=EN\n")
            .string());
    root_ = std::make_unique<TKavrelRootNodeQM>(&options_);
    root_->SetFileName(file_);
    root_->SetActive(true);
    node_ = static_cast<TKavrelAliasNodeQM*>(root_->GetNode(0));
    page_ = std::make_unique<TfrmKavrelAliasNodeQM>(node_);
    page_->LoadData();
  }
  void TearDown() override {
    page_.reset();
    root_.reset();
    RfcSimReset();
  }

  // Answers the next login dialog: the demo password, then OK or Cancel.
  void ScriptLogin(bool confirm) {
    QTimer::singleShot(0, [this, confirm] {
      auto* form = qobject_cast<TfrmKavrelLoginQM*>(QApplication::activeModalWidget());
      if (form == nullptr) {
        ADD_FAILURE() << "no login dialog";
        return;
      }
      ++logins_;
      form->edtPassword->setText(QString::fromUtf16(RFCSIM_DEMO_PASSWORD));
      (confirm ? form->btnOk : form->btnCancel)->click();
    });
  }
  void Connect() {
    page_->edtClient->setText(QString::fromUtf16(RFCSIM_DEMO_CLIENT));
    ScriptLogin(true);
    page_->UpdateActions();  // the main window does so when idle
    page_->actConnectionOpen->trigger();
    ASSERT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(node_->Active());
  }
  // A function over the node's connection, its interface read already.
  void PreparePing(TKavrelvFunctionQM& function) {
    function.SetConnection(node_->Connection());
    function.SetObjName(QStringLiteral("RFC_PING"));
    function.Prepare();
  }
  QString Report() {
    page_->pcMainPages->setCurrentWidget(page_->tsGeneral);
    page_->mmConnectionInfo->clear();
    page_->pcMainPages->setCurrentWidget(page_->tsConnectionInfo);
    return page_->mmConnectionInfo->toPlainText();
  }

  ExplorerTestEnv env_;
  test::ScopedGui gui_;
  TKavrelExplorerOptionsQM options_;
  QString file_;
  std::unique_ptr<TKavrelRootNodeQM> root_;
  TKavrelAliasNodeQM* node_ = nullptr;
  std::unique_ptr<TfrmKavrelAliasNodeQM> page_;
  int logins_ = 0;
};

TEST_F(AliasNodeTest, ConnectSavesThePageAsksForThePasswordAndShowsTheReport) {
  Connect();
  EXPECT_EQ(logins_, 1);
  // What the page showed was saved before the connection read the file.
  EXPECT_NE(ExplorerTestEnv::ReadOrEmpty(file_.toStdString()).find("CLIENT=001"), std::string::npos);
  EXPECT_FALSE(page_->Modified());
  EXPECT_FALSE(node_->Modified());

  ASSERT_EQ(node_->Count(), 1);
  TKavrelBaseNodeQM* list = node_->GetNode(0);
  EXPECT_EQ(list->Name(), QStringLiteral("RFC Function List"));
  EXPECT_EQ(list->Connection(), node_->Connection());
  EXPECT_EQ(node_->ImageIndex(), 1);
  EXPECT_FALSE(node_->Modified());  // children of an opening are no change

  // Connected: parameters read only, the name and Disconnect usable, no
  // hint icons, the Info tab there and rebuilt on every entry.
  EXPECT_FALSE(page_->edtClient->isEnabled());
  EXPECT_FALSE(page_->cbUseSAPGUI->isEnabled());
  EXPECT_FALSE(page_->cbDestination->isEnabled());
  EXPECT_TRUE(page_->edtName->isEnabled());
  EXPECT_TRUE(page_->btnConnectionClose->isEnabled());
  EXPECT_FALSE(page_->btnConnectionOpen->isEnabled());
  EXPECT_TRUE(page_->imgClient->isHidden());
  EXPECT_TRUE(page_->imgDestination->isHidden());
  EXPECT_TRUE(page_->pcMainPages->isTabVisible(page_->pcMainPages->indexOf(page_->tsConnectionInfo)));
  for (int entry = 0; entry < 2; ++entry) {
    const QString report = Report();
    EXPECT_TRUE(report.contains(QStringLiteral("System ID = KVD"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Client = 001"))) << report.toStdString();
  }

  page_->actConnectionClose->trigger();
  EXPECT_FALSE(node_->Active());
  EXPECT_EQ(node_->Count(), 0);
  EXPECT_EQ(node_->ImageIndex(), 2);
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
  EXPECT_TRUE(page_->edtClient->isEnabled());
  EXPECT_FALSE(page_->imgClient->isHidden());
  EXPECT_FALSE(page_->pcMainPages->isTabVisible(page_->pcMainPages->indexOf(page_->tsConnectionInfo)));
}

TEST_F(AliasNodeTest, ARefusedLoginLeavesTheNodeClosedWithoutMessage) {
  page_->edtClient->setText(QString::fromUtf16(RFCSIM_DEMO_CLIENT));
  ScriptLogin(false);
  page_->actConnectionOpen->trigger();
  EXPECT_EQ(logins_, 1);
  EXPECT_TRUE(gui_->errors.isEmpty());
  EXPECT_FALSE(node_->Active());
  EXPECT_EQ(node_->Count(), 0);
  EXPECT_TRUE(page_->edtClient->isEnabled());
}

TEST_F(AliasNodeTest, AWrongClientIsReportedAndTheNodeStaysClosed) {
  ScriptLogin(true);
  page_->actConnectionOpen->trigger();  // the stored client 999
  EXPECT_EQ(gui_->errors.size(), 1);
  EXPECT_FALSE(node_->Active());
  EXPECT_EQ(node_->Count(), 0);
}

TEST_F(AliasNodeTest, HintsOffStayHiddenAfterDisconnecting) {
  options_.SetShowHints(false);
  page_->UpdateControls();
  EXPECT_TRUE(page_->imgClient->isHidden());
  Connect();
  page_->actConnectionClose->trigger();
  EXPECT_TRUE(page_->imgClient->isHidden());
  EXPECT_TRUE(page_->imgDestination->isHidden());
}

// The execution dialog runs calls from inside a modal dialog: when such a
// call loses the connection, the node closes and frees what it opened only
// once the dialog is gone.
TEST_F(AliasNodeTest, ADroppedConnectionClosesTheNodeOnceTheCallerIsDone) {
  Connect();
  TKavrelvFunctionQM function;
  PreparePing(function);
  TKavrelBaseNodeQM* list = node_->GetNode(0);
  int changes = 0;
  node_->SetOnChangeActive([&](TKavrelBaseNodeQM*) { ++changes; });

  bool ran = false;
  {
    explorer::ScopedModalRunner runner([&](QDialog&) {
      RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"connection lost");
      EXPECT_ANY_THROW(function.ExecFunction());
      EXPECT_FALSE(node_->Connection()->Active());
      EXPECT_TRUE(node_->DropPending());
      QCoreApplication::processEvents();
      // Still there for the dialog that ran the call.
      EXPECT_EQ(changes, 0);
      EXPECT_EQ(node_->Count(), 1);
      EXPECT_EQ(node_->GetNode(0), list);
      EXPECT_EQ(list->Connection(), node_->Connection());
      ran = true;
      return int(QDialog::Accepted);
    });
    QDialog dialog;
    explorer::RunModal(dialog);
  }
  ASSERT_TRUE(ran);
  QElapsedTimer waited;
  waited.start();
  while (node_->DropPending() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_FALSE(node_->DropPending());
  EXPECT_FALSE(node_->Active());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(node_->Count(), 0);
  EXPECT_TRUE(gui_->errors.isEmpty());

  // The node connects again as usual.
  node_->SetOnChangeActive(nullptr);
  Connect();
  EXPECT_EQ(node_->Count(), 1);
}

// Disconnect while the drop still waits: the node closes once, at once.
TEST_F(AliasNodeTest, DisconnectingADroppedConnectionClosesTheNodeAtOnce) {
  Connect();
  TKavrelvFunctionQM function;
  PreparePing(function);
  RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"connection lost");
  EXPECT_ANY_THROW(function.ExecFunction());
  ASSERT_TRUE(node_->DropPending());
  page_->UpdateActions();
  page_->actConnectionClose->trigger();
  EXPECT_TRUE(gui_->errors.isEmpty());
  EXPECT_FALSE(node_->DropPending());
  EXPECT_FALSE(node_->Active());
  EXPECT_EQ(node_->Count(), 0);
}

}  // namespace
}  // namespace kavrel
