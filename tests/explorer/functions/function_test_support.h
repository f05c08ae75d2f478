// The function nodes' tests: a connected client connection component on
// the stand-in's demo system and a node standing in for the alias node,
// which offers that connection and the explorer options to its children.
#ifndef KAVREL_TESTS_EXPLORER_FUNCTIONS_FUNCTION_TEST_SUPPORT_H
#define KAVREL_TESTS_EXPLORER_FUNCTIONS_FUNCTION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "../explorer_test_env.h"
#include "component_fixture.h"
#include "kavrel/components/client_connection_component.h"
#include "nodes/base_node.h"
#include "nodes/function_container_node.h"
#include "options/explorer_options.h"
#include "scripted_gui.h"

namespace kavrel::test {

// Stands in for a connected alias node.
class ConnectedNode : public TKavrelBaseNodeQM {
 public:
  ConnectedNode(TKavrelvClientConnectionQM* AConnection, TKavrelExplorerOptionsQM* AOptions)
      : TKavrelBaseNodeQM(QStringLiteral("Demo")), FConnection(AConnection), FOptions(AOptions) {}
  // As an alias node below a storage that was closed: the options are out
  // of reach.
  void LoseOptions() { FOptions = nullptr; }

 protected:
  TKavrelExplorerOptionsQM* GetExplorerOptions() const override { return FOptions; }
  TKavrelvClientConnectionQM* GetConnection() const override { return FConnection; }

 private:
  TKavrelvClientConnectionQM* FConnection;
  TKavrelExplorerOptionsQM* FOptions;
};

// The error display as a message box is to the editor: a window that takes
// the focus while it shows and gives it back to the window it came from.
class FocusTakingGui : public ScriptedGui {
 public:
  void ShowError(const QString& AMessage) override {
    ScriptedGui::ShowError(AMessage);
    const QPointer<QWidget> from = QApplication::activeWindow();
    {
      QWidget box;
      box.show();
      QApplication::setActiveWindow(&box);
      box.setFocus(Qt::ActiveWindowFocusReason);
      QCoreApplication::processEvents();
    }
    if (from) QApplication::setActiveWindow(from);
  }
};

class FunctionNodesTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    connection_ = std::make_unique<TKavrelvClientConnectionQM>();
    connection_->Params()->SetConnectionString(DemoParams().toStdU16String());
    connection_->SetActive(true);
    alias_ = std::make_unique<ConnectedNode>(connection_.get(), &options_);
  }
  void TearDown() override {
    alias_.reset();
    connection_.reset();
    ComponentTest::TearDown();
  }

  // A top list node, attached to the alias.
  TKavrelFunctionContainerNodeQM* AddList() {
    auto* list = new TKavrelFunctionContainerNodeQM();
    list->SetParent(alias_.get());
    return list;
  }
  static QStringList ChildNames(const TKavrelBaseNodeQM& ANode) {
    QStringList names;
    for (int i = 0; i < ANode.Count(); ++i) names << ANode.GetNode(i)->Name();
    return names;
  }

  ScopedGui gui_;
  TKavrelExplorerOptionsQM options_;
  std::unique_ptr<TKavrelvClientConnectionQM> connection_;
  std::unique_ptr<ConnectedNode> alias_;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_EXPLORER_FUNCTIONS_FUNCTION_TEST_SUPPORT_H
