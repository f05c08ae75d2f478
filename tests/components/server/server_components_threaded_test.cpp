// The server components against the stand-in's gateway: a server function
// component serving calls sent through the control interface on the
// connection's worker thread, the transaction events with the component as
// Sender, a stored form with both kinds, and the refusal of changes while
// the server application runs the connection.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component_fixture.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/qmKavrelvServer.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

const std::u16string kProgram = u"KAVCOMP";

// Events seen on the worker thread, read on the test's thread.
struct Log {
  void Add(std::u16string AText) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(AText));
  }
  std::vector<std::u16string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(events, {});
  }
  std::mutex mutex;
  std::vector<std::u16string> events;
};

void AddChar(TKavrelParametersListQM& AList, const char16_t* AName) {
  TKavrelParameterQM* p = AList.AddParameter();
  p->SetName(AName);
  p->SetDataType(dtCharQM);
  p->SetCharacterSize(20);
}

// Z_KV_SRV_ECHO: TEXT -> ECHO in upper case.
void Echo(TKavrelServerFunctionQM* F) {
  std::u16string t = F->InParameters().ParameterByName(u"TEXT")->AsString();
  for (auto& ch : t) ch = (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
  F->OutParameters().ParameterByName(u"ECHO")->SetAsString(t);
}

// A call of Z_KV_SRV_ECHO through the gateway; the ECHO it got back.
RFC_RC CallEcho(const std::u16string& AText, std::u16string* AEcho = nullptr, const std::u16string& ATid = u"") {
  std::u16string text(20, u' '), echo(20, u' ');
  std::copy_n(AText.begin(), std::min<std::size_t>(AText.size(), 20), text.begin());
  RFC_PARAMETER exporting[2]{}, importing[2]{};
  exporting[0].name = const_cast<char16_t*>(u"TEXT");
  exporting[0].nlen = 4;
  exporting[0].type = RFCTYPE_CHAR;
  exporting[0].leng = 40;
  exporting[0].addr = text.data();
  importing[0] = exporting[0];
  importing[0].name = const_cast<char16_t*>(u"ECHO");
  importing[0].addr = echo.data();
  RFCSIM_CHAR exception[129]{};
  const RFC_RC rc = RfcSimServerCall(kProgram.c_str(), u"Z_KV_SRV_ECHO", exporting, importing, nullptr,
                                     ATid.empty() ? nullptr : ATid.c_str(), exception);
  while (!echo.empty() && echo.back() == u' ') echo.pop_back();
  if (AEcho) *AEcho = echo;
  return rc;
}

class ServerComponents : public test::ComponentTest {
 protected:
  void SetUp() override {
    test::ComponentTest::SetUp();
    // Switches of the test program's own command line must not count.
    detail::KavrelSetProcessArguments(std::vector<std::u16string>{u"/usr/bin/kavrel-component-test"});
    KavrelInitialize();
  }
  void TearDown() override {
    App().Stop();
    App().SetUseTransactionControl(false);
    KavrelFinalize();
    detail::KavrelSetProcessArguments(std::nullopt);
    test::ComponentTest::TearDown();
  }
  static TKavrelServerApplicationQM& App() { return *KavrelServerApplication(); }

  // A connection component for kProgram and its echo function component.
  void Build(QObject* AOwner) {
    connection = new TKavrelvServerConnectionQM(AOwner);
    connection->CommandLineProperties()->SetGWHOST(QStringLiteral("gwhost"));
    connection->CommandLineProperties()->SetGWSERV(QStringLiteral("sapgw00"));
    connection->CommandLineProperties()->SetPROGID(QString::fromStdU16String(kProgram));
    function = new TKavrelvServerFunctionQM(AOwner);
    function->SetObjName(QStringLiteral("Z_KV_SRV_ECHO"));
    AddChar(function->InParameters(), u"TEXT");
    AddChar(function->OutParameters(), u"ECHO");
    function->SetOnExecute(&Echo);
    function->SetConnection(connection);
  }
  void Start() { App().Start(std::vector<TKavrelServerConnectionQM*>{connection->RfcConnection()}); }

  test::ScopedGui gui_;
  TKavrelvServerConnectionQM* connection = nullptr;
  TKavrelvServerFunctionQM* function = nullptr;
};

TEST_F(ServerComponents, ServesCallsAndRefusesChangesWhileRunning) {
  QObject owner;
  Build(&owner);
  // The connection prepares its functions when it opens.
  Start();
  ASSERT_TRUE(connection->Active());
  EXPECT_TRUE(function->Prepared());
  std::u16string echo;
  ASSERT_EQ(CallEcho(u"hello", &echo), RFC_OK);
  EXPECT_EQ(echo, u"HELLO");

  const struct {
    const char* change;
    std::function<void()> run;
  } refused[] = {
      {"ObjName", [this] { function->SetObjName(QStringLiteral("Z_OTHER")); }},
      {"Prepared", [this] { function->SetPrepared(false); }},
      {"Connection", [this] { function->SetConnection(nullptr); }},
      {"OnExecute", [this] { function->SetOnExecute(nullptr); }},
      {"Docu", [this] { function->SetDocu({QStringLiteral("changed")}); }},
  };
  for (const auto& tc : refused) {
    SCOPED_TRACE(tc.change);
    try {
      tc.run();
      ADD_FAILURE() << "not refused";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(std::string(e.what()).find("while its server connection runs"), std::string::npos) << e.what();
    }
  }
  ASSERT_EQ(CallEcho(u"still", &echo), RFC_OK);
  EXPECT_EQ(echo, u"STILL");

  App().Stop(std::vector<TKavrelServerConnectionQM*>{connection->RfcConnection()});
  function->SetObjName(QStringLiteral("Z_OTHER"));
  EXPECT_FALSE(function->Prepared());
}

// Freeing a function component under a running connection stops that
// connection first: the library never calls into a freed function.
TEST_F(ServerComponents, AFunctionFreedWhileRunningStopsItsConnectionFirst) {
  QObject owner;
  Build(&owner);
  Start();
  ASSERT_EQ(CallEcho(u"x"), RFC_OK);
  delete function;
  EXPECT_FALSE(connection->Running());
}

TEST_F(ServerComponents, TransactionEventsArriveWithTheComponentAndTheId) {
  App().SetUseTransactionControl(true);
  QObject owner;
  Build(&owner);
  Log log;
  auto note = [this, &log](const char16_t* what) {
    return [this, &log, what](QObject* sender, const QString& tid) {
      EXPECT_EQ(sender, connection);
      log.Add(std::u16string(what) + u" " + tid.toStdU16String());
    };
  };
  connection->SetOnCheckTID([this, &log](QObject* sender, const QString& tid, TKavrelCheckTIDResultQM& result) {
    EXPECT_EQ(sender, connection);
    log.Add(u"check " + tid.toStdU16String());
    result = crOkQM;
  });
  connection->SetOnCommit(note(u"commit"));
  connection->SetOnRollback(note(u"rollback"));
  connection->SetOnConfirm(note(u"confirm"));
  Start();
  const std::u16string tid = u"0A1B2C3D4E5F60718293A4B5";
  ASSERT_EQ(CallEcho(u"tx", nullptr, tid), RFC_OK);
  EXPECT_EQ(log.Take(), (std::vector<std::u16string>{u"check " + tid, u"commit " + tid}));
  ASSERT_EQ(RfcSimServerConfirm(kProgram.c_str(), tid.c_str()), RFC_OK);
  EXPECT_EQ(log.Take(), (std::vector<std::u16string>{u"confirm " + tid}));
}

// A stored form: the functions, unprepared, are prepared by their
// connection when the server application opens it, with the OnExecute
// handlers the application connected between the loading phases; the older
// "Connected" is read and ignored; Active is never written, Prepared always.
TEST_F(ServerComponents, AStoredFormLoadsAndServes) {
  QObject owner;
  const QByteArray form = QByteArrayLiteral(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvServerFunctionQM", "name": "Echo",
       "properties": {"Connection": "Server", "Docu": ["Echoes", "in upper case"], "ObjName": "Z_KV_SRV_ECHO",
                      "Prepared": false}},
      {"class": "TKavrelvServerFunctionQM", "name": "Idle",
       "properties": {"Connection": "Server", "ObjName": "Z_KV_SRV_IDLE", "Prepared": false}},
      {"class": "TKavrelvServerConnectionQM", "name": "Server",
       "properties": {"Connected": true,
                      "CommandLine": {"PROGID": "KAVCOMP", "GWHOST": "gwhost", "GWSERV": "sapgw00"}}}]})");
  forms::FormStore store(&owner);
  const QList<Component*> created = store.load(form);
  function = qobject_cast<TKavrelvServerFunctionQM*>(created.at(0));
  auto* idle = qobject_cast<TKavrelvServerFunctionQM*>(created.at(1));
  connection = qobject_cast<TKavrelvServerConnectionQM*>(created.at(2));
  ASSERT_TRUE(function && idle && connection);
  AddChar(function->InParameters(), u"TEXT");
  AddChar(function->OutParameters(), u"ECHO");
  function->SetOnExecute(&Echo);
  idle->SetOnExecute(&Echo);
  store.finishLoading();
  EXPECT_FALSE(function->Prepared());
  EXPECT_FALSE(connection->Active());
  EXPECT_EQ(function->Docu(), (QStringList{QStringLiteral("Echoes"), QStringLiteral("in upper case")}));
  Start();
  EXPECT_TRUE(function->Prepared());
  EXPECT_TRUE(idle->Prepared());
  std::u16string echo;
  ASSERT_EQ(CallEcho(u"form", &echo), RFC_OK);
  EXPECT_EQ(echo, u"FORM");
  App().Stop();
  const QJsonDocument written = QJsonDocument::fromJson(forms::FormStore::writeChildren(&owner));
  const QJsonObject server = written[QStringLiteral("components")][2][QStringLiteral("properties")].toObject();
  EXPECT_EQ(written[QStringLiteral("components")][0][QStringLiteral("properties")][QStringLiteral("Prepared")],
            QJsonValue(false));
  EXPECT_FALSE(server.contains(QStringLiteral("Active")));
  EXPECT_FALSE(server.contains(QStringLiteral("Connected")));
  EXPECT_EQ(server[QStringLiteral("CommandLine")][QStringLiteral("PROGID")], QJsonValue(QStringLiteral("KAVCOMP")));
}

}  // namespace
}  // namespace kavrel
