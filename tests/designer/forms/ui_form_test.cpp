// A form made in the designer, at run time: compiled by uic, or read by
// QUiLoader through the built plugin. The form's Active applies only once
// the application has connected its handlers and finished the form.
#include <gtest/gtest.h>

#include <QFile>
#include <QUiLoader>
#include <functional>
#include <memory>

#include "component_fixture.h"
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"
#include "../designer_support.h"
#include "ui_demo_form.h"
#include "ui_duplicate_key_form.h"
#include "ui_keys_form.h"
#include "ui_texts_form.h"
#include "ui_unclosed_quote_form.h"

namespace kavrel {
namespace {

class UiFormTest : public test::ComponentTest {
 protected:
  // The form holds no password: the application gives it at login.
  static void SupplyPassword(TKavrelvClientConnectionQM* connection, int* logins) {
    connection->SetOnLogin([logins](TKavrelCustomConnectionQM*, TKavrelAliasQM* params) {
      ++*logins;
      params->SetPASSWD(RFCSIM_DEMO_PASSWORD);
    });
  }

  test::ScopedGui gui_;
};

TEST_F(UiFormTest, ACompiledFormConnectsOnceFinished) {
  QWidget form;
  Ui::DemoForm ui;
  ui.setupUi(&form);
  form.show();
  EXPECT_FALSE(ui.Connection1->isVisible());
  auto* connection = qobject_cast<TKavrelvClientConnectionQM*>(ui.Connection1->Component());
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->objectName(), QStringLiteral("Connection1"));
  EXPECT_FALSE(connection->Active());  // only remembered while loading
  EXPECT_EQ(ui.Function1->Connection(), QStringLiteral("Connection1"));
  EXPECT_EQ(ui.Table1->Func(), QStringLiteral("Function1"));

  int logins = 0;
  SupplyPassword(connection, &logins);
  designer::FinishLoading(&form);
  EXPECT_TRUE(connection->Active());
  EXPECT_EQ(logins, 1);
  // The function is stored before its connection and still prepares, and
  // the table dataset opens on it.
  auto* function = qobject_cast<TKavrelvFunctionQM*>(ui.Function1->Component());
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->Connection(), connection);
  EXPECT_TRUE(function->Prepared());
  auto* table = qobject_cast<TKavrelvTableQM*>(ui.Table1->Component());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Func(), function);
  EXPECT_TRUE(table->Active());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

TEST_F(UiFormTest, AFormReadThroughThePluginConnectsOnceFinished) {
  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(QStringLiteral(KAVREL_DESIGNER_PLUGIN_DIR));
  QFile file(QStringLiteral(KAVREL_SOURCE_DIR "/tests/designer/forms/demo_form.ui"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::unique_ptr<QWidget> form(loader.load(&file));
  ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
  QWidget* host = form->findChild<QWidget*>(QStringLiteral("Connection1"));
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->isHidden());
  auto* connection = host->findChild<TKavrelvClientConnectionQM*>();
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->Active());

  int logins = 0;
  SupplyPassword(connection, &logins);
  designer::FinishLoading(form.get());
  EXPECT_TRUE(connection->Active());
  EXPECT_EQ(logins, 1);
}

// Enumerations and sets of a compiled form, kept as keys (what Qt Designer
// writes) or as texts (forms written before they had their types): the
// components get the same values.
TEST_F(UiFormTest, EnumerationsAndSetsOfACompiledFormReachTheComponents) {
  struct Case {
    const char* form;
    void (*setup)(QWidget* form);
  };
  const Case cases[] = {
      {"keys", [](QWidget* form) { Ui::KeysForm().setupUi(form); }},
      {"texts", [](QWidget* form) { Ui::TextsForm().setupUi(form); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    QWidget form;
    c.setup(&form);
    test::ExpectEnumerationFormValues(&form);
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
}

// Params that the connection string does not take, in a compiled form, are
// refused while the form is set up, with the connection string's message: a
// double quote that is never closed, a key given twice (the value given
// last would be lost).
TEST_F(UiFormTest, ACompiledFormWithParamsTheConnectionDoesNotTakeIsRefused) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> setup;
    const char* message;  // a part of it
  } cases[] = {
      {"unclosed quote", [](QWidget* form) { Ui::UnclosedQuoteForm().setupUi(form); },
       "double quote that is not closed"},
      {"key given twice", [](QWidget* form) { Ui::DuplicateKeyForm().setupUi(form); },
       "The connection string is not taken: the key ASHOST is given more than once. Each key is given once."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    try {
      c.setup(&form);
      ADD_FAILURE() << "set up";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(QString::fromStdU16String(e.Message()).indexOf(QString::fromUtf8(c.message)), -1)
          << QString::fromStdU16String(e.Message()).toStdString();
    }
  }
}

}  // namespace
}  // namespace kavrel
