// Helpers of the designer tests: a form-editor core with an extension
// manager (what Qt Designer hands a plugin), running a task-menu action by
// its text, and a scripted chooser for the value lists of the property
// editors.
#ifndef KAVREL_TESTS_DESIGNER_DESIGNER_SUPPORT_H
#define KAVREL_TESTS_DESIGNER_DESIGNER_SUPPORT_H

#include <gtest/gtest.h>

#include <QAction>
#include <QDesignerFormEditorInterface>
#include <QDesignerTaskMenuExtension>
#include <QExtensionManager>
#include <QWidget>
#include <deque>
#include <stdexcept>

#include "component_fixture.h"
#include "kavrel/components/persistents.h"
#include "kavrel/designer/component_host.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/qmKavrelvServer.h"
#include "taskmenu/editors.h"

namespace kavrel::test {

class FormEditorCore : public QDesignerFormEditorInterface {
 public:
  FormEditorCore() { setExtensionManager(new QExtensionManager(this)); }
};

// Triggers the task-menu action of `host` with that text; a test failure
// when the host has no task menu or no such action.
inline void RunTaskAction(QDesignerFormEditorInterface& core, QWidget* host, const QString& text) {
  auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), host);
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->taskActions())
    if (action->text() == text) return action->trigger();
  FAIL() << "no action " << text.toStdString();
}

// The form the task-menu tests of a function work on: Connection1 with the
// demo system's parameters, Function1 over it calling `function`, and
// Table1 over Function1; made at design time, loading finished.
struct FunctionForm {
  designer::ClientConnectionHost* connection;
  designer::FunctionHost* function;
  designer::TableHost* table;
};

inline FunctionForm AddFunctionForm(QWidget* form, const QString& function) {
  designer::ComponentHost::DesignTimeScope designing;
  FunctionForm made{};
  made.connection = new designer::ClientConnectionHost(form);
  made.connection->setObjectName(QStringLiteral("Connection1"));
  made.connection->setParams(DemoParams());
  made.function = new designer::FunctionHost(form);
  made.function->setObjectName(QStringLiteral("Function1"));
  made.function->setObjName(function);
  made.function->setConnection(QStringLiteral("Connection1"));
  made.table = new designer::TableHost(form);
  made.table->setObjectName(QStringLiteral("Table1"));
  made.table->setFunc(QStringLiteral("Function1"));
  designer::FinishLoading(form);
  return made;
}

// Answers the value lists from a script and records what they offered.
class ScriptedChooser : public designer::Chooser {
 public:
  std::deque<std::optional<QString>> answers;  // nullopt: cancel
  QList<QStringList> offered;

  std::optional<QString> Choose(QWidget*, const QString&, const QString&, const QStringList& items,
                                const QString&) override {
    offered << items;
    if (answers.empty()) throw std::logic_error("unscripted value list");
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class ScopedChooser {
 public:
  ScopedChooser() { designer::SetChooser(&chooser_); }
  ~ScopedChooser() { designer::SetChooser(nullptr); }
  ScopedChooser(const ScopedChooser&) = delete;
  ScopedChooser& operator=(const ScopedChooser&) = delete;
  ScriptedChooser* operator->() { return &chooser_; }

 private:
  ScriptedChooser chooser_;
};

// The forms with a value in every enumeration and set (Connection1,
// Function1, Params1, Server1; tests/designer/forms/keys_form.ui and
// texts_form.ui): their components under `form` hold those values.
inline void ExpectEnumerationFormValues(const QObject* form) {
  auto* connection = form->findChild<TKavrelvClientConnectionQM*>(QStringLiteral("Connection1"));
  auto* function = form->findChild<TKavrelvFunctionQM*>(QStringLiteral("Function1"));
  auto* params = form->findChild<TKavrelvParamsQM*>(QStringLiteral("Params1"));
  auto* server = form->findChild<TKavrelvServerConnectionQM*>(QStringLiteral("Server1"));
  ASSERT_TRUE(connection && function && params && server);
  EXPECT_EQ(connection->ParamsProperties()->GetPasswordMode(), AliasProperties::pmSaveQM);
  EXPECT_EQ(connection->WaitCursor(), Qt::BusyCursor);
  EXPECT_EQ(function->GetCallType(), TKavrelvFunctionQM::ftTransactionalQM);
  EXPECT_EQ(params->ParamKinds(), TKavrelvParamsQM::TKavrelvParamKindsQM(TKavrelvParamsQM::ipOut));
  EXPECT_EQ(server->WaitCursor(), Qt::CrossCursor);
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_DESIGNER_DESIGNER_SUPPORT_H
