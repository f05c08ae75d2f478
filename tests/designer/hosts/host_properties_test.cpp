// The hosts' published properties: what a .ui form keeps of a component.
#include <gtest/gtest.h>

#include <QMetaProperty>

#include "component_fixture.h"
#include "hostile_connection_strings.h"
#include "kavrel/client/alias.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/components/persistents.h"
#include "kavrel/designer/hosts.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

using designer::ClientConnectionHost;
using designer::ComponentHost;

// The hosts' components reach the stand-in; nothing may open a dialog.
class HostProperties : public test::ComponentTest {
 protected:
  test::ScopedGui gui_;
};

TEST_F(HostProperties, ParamsNeverCarryThePassword) {
  ComponentHost::DesignTimeScope designing;
  ClientConnectionHost host;
  host.setParams(QStringLiteral("ASHOST=sapdemo SYSNR=00 USER=DEMO PASSWD=secret LANG=EN"));
  const QString stored = host.Params();
  EXPECT_FALSE(stored.contains(QStringLiteral("PASSWD"), Qt::CaseInsensitive));
  EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
  EXPECT_TRUE(stored.contains(QStringLiteral("USER=DEMO")));
  // What Qt Designer reads to write the form.
  EXPECT_EQ(host.property("Params").toString(), stored);
  // The component has it all the same.
  auto* component = qobject_cast<TKavrelvClientConnectionQM*>(host.Component());
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Params()->PASSWD(), u"secret");

  // A password given twice is refused without either value.
  host.setParams(QStringLiteral("ASHOST=sapdemo PASSWD=first passwd=SECOND"));
  ASSERT_EQ(gui_->errors.size(), 1);
  EXPECT_FALSE(gui_->errors[0].contains(QStringLiteral("first"))) << gui_->errors[0].toStdString();
  EXPECT_FALSE(gui_->errors[0].contains(QStringLiteral("SECOND"))) << gui_->errors[0].toStdString();
  EXPECT_EQ(component->Params()->PASSWD(), u"secret");
}

// A quote never closed would hide the PASSWD pair in another value of the
// stored string, and so would quotes that put the key inside another item:
// such Params are refused (shown while designing) and the form keeps what
// was there before, without a password.
TEST_F(HostProperties, ParamsWithAnUnclosedQuoteAreRefused) {
  ComponentHost::DesignTimeScope designing;
  ClientConnectionHost host;
  host.setParams(QStringLiteral("ASHOST=sapdemo SYSNR=00 USER=DEMO LANG=EN"));
  const QString before = host.Params();
  const QString password = QString::fromUtf16(test::kHostilePassword.data(), test::kHostilePassword.size());
  int errors = 0;
  std::vector<std::u16string_view> texts(std::begin(test::kUnclosedQuoteConnectionStrings),
                                         std::end(test::kUnclosedQuoteConnectionStrings));
  texts.insert(texts.end(), std::begin(test::kPasswordInsideConnectionStrings),
               std::end(test::kPasswordInsideConnectionStrings));
  for (const std::u16string_view text : texts) {
    const QString params = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    SCOPED_TRACE(params.toStdString());
    host.setParams(params);
    ASSERT_EQ(gui_->errors.size(), ++errors);
    EXPECT_FALSE(gui_->errors.back().contains(password)) << gui_->errors.back().toStdString();
    EXPECT_EQ(host.Params(), before);
    EXPECT_EQ(host.property("Params").toString(), before);
  }
}

// Params set otherwise than typed (a form opened, an undo, a paste) are
// taken or refused at once; a refusal names every key the connection
// parameters do not take and quotes the text, its password masked.
TEST_F(HostProperties, ParamsTakeOnlyTheKeysOfTheConnectionParameters) {
  struct Case {
    const char* params;
    const char* message;  // after "Connection1.Params: "; "" when taken
  };
  const Case cases[] = {
      {"ashost=h Sysnr=00 RFC_TRACE=0 TRACE=0", ""},  // any letter case; TRACE as RFC_TRACE's copy
      {"ASHOST=h TRACE=1",
       "The connection string is not taken: the connection parameters do not take the key TRACE. A trace is asked "
       "for with RFC_TRACE=1, which also gives TRACE. The text that was not taken: 'ASHOST=h TRACE=1'"},
      {"ASHOST=h RFC_TRACE=1 TRACE=0 trace=1",
       "The connection string is not taken: the connection parameters do not take the key TRACE. A trace is asked "
       "for with RFC_TRACE=1, which also gives TRACE. The text that was not taken: 'ASHOST=h RFC_TRACE=1 TRACE=0 "
       "trace=1'"},
      // Keys after PASSWD may be the password split at a blank: not named.
      {"SAPROUTER=/H/r/S/3299 foo=1 USER=DEMO PASSWD=Secret-0815 Foo=2",
       "The connection string is not taken: the connection parameters do not take the keys SAPROUTER, foo, "
       "********. What follows the key PASSWD is shown as ********: it may be part of the password. The text that "
       "was not taken: 'SAPROUTER=/H/r/S/3299 foo=1 USER=DEMO PASSWD ********'"},
      {"USER=DEMO PASSWD=abc def=ghi CLIENT=001",
       "The connection string is not taken: the connection parameters do not take the key ********. What follows "
       "the key PASSWD is shown as ********: it may be part of the password. The text that was not taken: "
       "'USER=DEMO PASSWD ********'"},
      {"USER=DEMO PASSWD=\"abc def=ghi\" CLIENT=001", ""},
      // The key inside a quoted value, after a quote left open, or in
      // another key is refused, naming it; nothing after it is shown.
      {"ASHOST=\"h1 PASSWD=\"Sup3rSecret",
       "The connection string is not taken: the key PASSWD stands inside the value of ASHOST. The password is given "
       "as a pair of its own, PASSWD=\"value\"; nothing after the key is shown. The text that was not taken: "
       "'ASHOST=\"h1 PASSWD ********'"},
      {"TYPE=3 ASHOST=\"sap demo SYSNR=00 PASSWD=\"a b c",
       "The connection string is not taken: the key PASSWD stands inside the value of ASHOST. The password is given "
       "as a pair of its own, PASSWD=\"value\"; nothing after the key is shown. The text that was not taken: "
       "'TYPE=3 ASHOST=\"sap demo SYSNR=00 PASSWD ********'"},
      {"USER=\"DEMO PASSWD=\"Sup3r Secret\" CLIENT=001",
       "The connection string has a double quote that is not closed; it is not taken (a value with blanks is "
       "written KEY=\"value\"). The text that was not taken: 'USER=\"DEMO PASSWD ********'"},
      {"foo=1 Pass\"wD\"2=abc def",
       "The connection string is not taken: the key PASSWD stands inside another item; the connection parameters "
       "do not take the key foo. The password is given as a pair of its own, PASSWD=\"value\"; nothing after the "
       "key is shown. The text that was not taken: 'foo=1 Pass\"wD ********'"},
      {"ASHOST=sap demo",
       "The connection string is not taken: 1 item is no KEY=value pair: 'demo'. A value with blanks is written "
       "KEY=\"value\". The text that was not taken: 'ASHOST=sap demo'"},
      // Each item that is no pair is named; blanks around "=" make three.
      {"ASHOST = spaced SYSNR= 02",
       "The connection string is not taken: 4 items are no KEY=value pair: 'ASHOST', '=', 'spaced', '02'. A value "
       "with blanks is written KEY=\"value\". The text that was not taken: 'ASHOST = spaced SYSNR= 02'"},
      // Blanks around the "=" of PASSWD: the items after the key may be the
      // password, and are never shown.
      {"ASHOST=h PASSWD = Secret-0815",
       "The connection string is not taken: 3 items are no KEY=value pair: 'PASSWD', ********, ********. What "
       "follows the key PASSWD is shown as ********: it may be part of the password. A value with blanks is "
       "written KEY=\"value\". The text that was not taken: 'ASHOST=h PASSWD ********'"},
      {"ASHOST=h PASSWD=Secret 0815 LANG=EN",
       "The connection string is not taken: 1 item is no KEY=value pair: ********. What follows the key PASSWD is "
       "shown as ********: it may be part of the password. A value with blanks is written KEY=\"value\". The text "
       "that was not taken: 'ASHOST=h PASSWD ********'"},
      // The value typed last would be lost: a key given twice is refused, in
      // any letter case.
      {"ASHOST=a SYSNR=00 ashost=b",
       "The connection string is not taken: the key ASHOST is given more than once. Each key is given once. The "
       "text that was not taken: 'ASHOST=a SYSNR=00 ashost=b'"},
      {"ASHOST=a ASHOST=b SYSNR=00 SYSNR=01 foo=1",
       "The connection string is not taken: the connection parameters do not take the key foo; the keys ASHOST, "
       "SYSNR are given more than once. Each key is given once. The text that was not taken: 'ASHOST=a ASHOST=b "
       "SYSNR=00 SYSNR=01 foo=1'"},
  };
  ComponentHost::DesignTimeScope designing;
  ClientConnectionHost host;
  host.setObjectName(QStringLiteral("Connection1"));
  const QString before = QStringLiteral("ASHOST=sapdemo SYSNR=00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    host.setParams(before);
    gui_->errors.clear();
    host.setParams(QString::fromUtf8(c.params));
    if (*c.message == 0) {
      EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
      EXPECT_NE(host.Params(), before);
      continue;
    }
    EXPECT_EQ(gui_->errors, QStringList{QStringLiteral("Connection1.Params: ") + QString::fromUtf8(c.message)});
    EXPECT_EQ(host.Params(), before);
  }
}

// A logon that fails or is cancelled while designing shows in a message
// box, and the connection stays inactive (the property unticked).
TEST_F(HostProperties, AFailedLogonShowsAndLeavesActiveUnticked) {
  struct Case {
    const char* what;
    TKavrelLoginCallBackQM login;
    const char* message;  // the whole message, or "" for any
  };
  const Case cases[] = {
      {"cancelled", [](std::u16string&, std::u16string&, std::u16string&, std::u16string&) { return false; },
       "Connection1: the logon was cancelled; the connection stays inactive."},
      {"a wrong password",
       [](std::u16string&, std::u16string& user, std::u16string& password, std::u16string&) {
         user = u"DEMO";
         password = u"Wrong-Secret-42";
         return true;
       },
       ""},
  };
  const TKavrelLoginCallBackQM before = FKavrelLoginCallBack.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FKavrelLoginCallBack = c.login;
    ComponentHost::DesignTimeScope designing;
    ClientConnectionHost host;
    host.setObjectName(QStringLiteral("Connection1"));
    host.setParams(QStringLiteral("TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 LANG=EN"));
    host.setLoginPrompt(true);
    designer::FinishLoading(&host);  // as Designer does once the host is made
    gui_->errors.clear();
    host.setActive(true);
    EXPECT_FALSE(host.Active());
    ASSERT_EQ(gui_->errors.size(), 1);
    if (*c.message != 0) {
      EXPECT_EQ(gui_->errors[0], QString::fromUtf8(c.message));
    }
    EXPECT_FALSE(gui_->errors[0].contains(QStringLiteral("Wrong-Secret-42"))) << gui_->errors[0].toStdString();
  }
  FKavrelLoginCallBack = before;
}

TEST_F(HostProperties, ReferencesAreNamesOfHostsOnTheSameForm) {
  QWidget form, other_form;
  auto* connection = new ClientConnectionHost(&form);
  connection->setObjectName(QStringLiteral("Connection1"));
  auto* stranger = new ClientConnectionHost(&other_form);
  stranger->setObjectName(QStringLiteral("Connection2"));
  auto* function = new designer::FunctionHost(&form);
  function->setConnection(QStringLiteral(" Connection1 "));
  EXPECT_EQ(function->Connection(), QStringLiteral("Connection1"));
  EXPECT_EQ(ComponentHost::FindOnForm(function, QStringLiteral("Connection1")), connection);
  EXPECT_EQ(ComponentHost::FindOnForm(function, QStringLiteral("Connection2")), nullptr);
  function->setConnection(QString());
  EXPECT_TRUE(function->ReferenceName("Connection").isEmpty());
}

// A host renamed while designing: every reference of the form that named
// it follows the new name, so the form never keeps a link to a name gone.
TEST_F(HostProperties, ARenameIsFollowedByTheReferencesOfTheForm) {
  ComponentHost::DesignTimeScope designing;
  QWidget form;
  auto* connection = new ClientConnectionHost(&form);
  connection->setObjectName(QStringLiteral("Connection1"));
  auto* function = new designer::FunctionHost(&form);
  function->setObjectName(QStringLiteral("Function"));
  function->setConnection(QStringLiteral("Connection1"));
  auto* table = new designer::TableHost(&form);
  table->setObjectName(QStringLiteral("Table"));
  table->setFunc(QStringLiteral("Function"));
  auto* params = new designer::ParamsHost(&form);
  params->setObjectName(QStringLiteral("Params"));
  params->setFunc(QStringLiteral("Function"));
  designer::FinishLoading(&form);
  QCoreApplication::processEvents();
  gui_->errors.clear();

  function->setObjectName(QStringLiteral("OrderFunc"));
  connection->setObjectName(QStringLiteral("Sap"));
  QCoreApplication::processEvents();
  EXPECT_EQ(table->Func(), QStringLiteral("OrderFunc"));
  EXPECT_EQ(params->Func(), QStringLiteral("OrderFunc"));
  EXPECT_EQ(function->Connection(), QStringLiteral("Sap"));
  EXPECT_EQ(qobject_cast<TKavrelvTableQM*>(table->Component())->Func(), function->Component());
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  EXPECT_TRUE(gui_->questions.isEmpty()) << gui_->questions.join('\n').toStdString();
}

TEST_F(HostProperties, RunTimeHostsStayHiddenWhenTheFormShows) {
  QWidget form;
  auto* host = new designer::TableHost(&form);
  form.show();
  EXPECT_FALSE(host->isVisible());
  ComponentHost::DesignTimeScope designing;
  auto* designed = new designer::TableHost(&form);
  designed->show();
  EXPECT_TRUE(designed->isVisible());
}

// Every host publishes the stored properties of its component under their
// names; a .ui form holds nothing else of it.
TEST_F(HostProperties, PublishTheComponentsStoredProperties) {
  struct Case {
    const char* cls;
    ComponentHost* (*make)();
    QStringList names;
  };
  const Case cases[] = {
      {"TKavrelvClientConnectionQM", [] () -> ComponentHost* { return new ClientConnectionHost; },
       {"AliasFileName", "AliasName", "Params", "ParamsName", "ParamsPasswordMode", "ParamsDataFormat", "Active",
        "LoginPrompt", "WaitCursor"}},
      {"TKavrelvFunctionQM", [] () -> ComponentHost* { return new designer::FunctionHost; },
       {"ObjName", "Prepared", "Connection", "Async", "DataFormat", "CallType"}},
      {"TKavrelvTableQM", [] () -> ComponentHost* { return new designer::TableHost; },
       {"Func", "TableName", "ReadOnly", "Active", "AutoCalcFields"}},
      {"TKavrelvParamsQM", [] () -> ComponentHost* { return new designer::ParamsHost; },
       {"Func", "ParamKinds", "ReadOnly", "Active", "AutoCalcFields", "ObjectView"}},
      {"TKavrelvServerTableQM", [] () -> ComponentHost* { return new designer::ServerTableHost; },
       {"Connection", "TableName", "RowCount", "RowSkips", "Select", "Where", "DataFormat", "ReadOnly", "Active",
        "AutoCalcFields"}},
      {"TKavrelvServerConnectionQM", [] () -> ComponentHost* { return new designer::ServerConnectionHost; },
       {"CommandLine", "DataFormat", "WaitCursor"}},
      {"TKavrelvServerFunctionQM", [] () -> ComponentHost* { return new designer::ServerFunctionHost; },
       {"Connection", "DataFormat", "Docu", "ObjName", "Prepared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    std::unique_ptr<ComponentHost> host(c.make());
    EXPECT_EQ(host->ComponentClassName(), QLatin1String(c.cls));
    const QMetaObject* meta = host->metaObject();
    QStringList names;
    for (int i = ComponentHost::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
      names << QLatin1String(meta->property(i).name());
    EXPECT_EQ(names, c.names);
  }
}

// Values set on the host reach the component, and the host reads them back
// as the form keeps them; a value that cannot be set is shown while
// designing and changes nothing.
TEST_F(HostProperties, ClientValuesReachTheComponentAndComeBackAsTheFormKeepsThem) {
  ComponentHost::DesignTimeScope designing;
  ClientConnectionHost host;
  auto* component = qobject_cast<TKavrelvClientConnectionQM*>(host.Component());
  ASSERT_NE(component, nullptr);
  host.setAliasName(QStringLiteral("QAS"));
  host.setLoginPrompt(false);
  host.setWaitCursor(QStringLiteral("BusyCursor"));
  host.setParamsPasswordMode(QStringLiteral("pmSaveEncryptedQM"));
  host.setParamsDataFormat(QStringLiteral(R"({"IntType":"itBigEndian"})"));
  EXPECT_EQ(component->AliasName(), QStringLiteral("QAS"));
  EXPECT_FALSE(component->LoginPrompt());
  EXPECT_EQ(component->WaitCursor(), Qt::BusyCursor);
  EXPECT_EQ(host.WaitCursor(), Qt::BusyCursor);
  EXPECT_EQ(host.ParamsPasswordMode(), AliasProperties::pmSaveEncryptedQM);
  EXPECT_EQ(host.ParamsDataFormat(), QStringLiteral(R"({"IntType":"itBigEndian"})"));
  host.setParamsDataFormat(QString());
  EXPECT_TRUE(host.ParamsDataFormat().isEmpty());

  host.setWaitCursor(QStringLiteral("NoSuchCursor"));
  host.setParamsDataFormat(QStringLiteral("{not json"));
  host.setParamsDataFormat(QStringLiteral(R"({"NoSuchOption":1})"));
  host.setParamsDataFormat(QStringLiteral(R"({"IntType":"bogus"})"));
  ASSERT_EQ(gui_->errors.size(), 4);
  // Each refusal lists what is taken.
  EXPECT_TRUE(gui_->errors[0].contains(
      QStringLiteral(".WaitCursor: 'NoSuchCursor' is no value of CursorShape; it takes ArrowCursor, UpArrowCursor, ")))
      << gui_->errors[0].toStdString();
  EXPECT_TRUE(gui_->errors[2].contains(QStringLiteral(
      ".Params.DataFormat: there is no property 'NoSuchOption'; it has the properties MapBCDToType, IntType, FloatType, "
      "BytesPerChar, ReadTable.")))
      << gui_->errors[2].toStdString();
  EXPECT_TRUE(gui_->errors[3].contains(QStringLiteral(
      ".Params.DataFormat.IntType: 'bogus' is no value of IntType; it takes itAutoDetect, itLittleEndian or "
      "itBigEndian.")))
      << gui_->errors[3].toStdString();
  EXPECT_EQ(host.WaitCursor(), Qt::BusyCursor);
  EXPECT_TRUE(host.ParamsDataFormat().isEmpty());
}

}  // namespace
}  // namespace kavrel
