// The server components against the stand-in's gateway: a server function
// component serving calls sent through the control interface on the
// connection's worker thread, the transaction events with the component as
// Sender, a stored form with both kinds, and the refusal of changes while
// the server application runs the connection, lifted once its worker thread
// has ended by itself.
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

// Z_KV_SRV_ECHO: TEXT -> ECHO in upper case; the text "fail" raises.
void Echo(TKavrelServerFunctionQM* F) {
  std::u16string t = F->InParameters().ParameterByName(u"TEXT")->AsString();
  if (t == u"fail") KavrelRaiseException(u"NOT_ALLOWED");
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

// What a synchronous call of Z_KV_SRV_ECHO got back: ECHO, or the return
// code of a failed call.
std::u16string Echoed(const std::u16string& AText) {
  std::u16string echo;
  const RFC_RC rc = CallEcho(AText, &echo);
  if (rc == RFC_OK) return echo;
  const std::string code = std::to_string(rc);
  return u"return code " + std::u16string(code.begin(), code.end());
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

  static void AddEchoInterface(TKavrelvServerFunctionQM& AFunction) {
    AddChar(AFunction.InParameters(), u"TEXT");
    AddChar(AFunction.OutParameters(), u"ECHO");
  }
  // A connection component for kProgram and its echo function component.
  void Build(QObject* AOwner) {
    connection = new TKavrelvServerConnectionQM(AOwner);
    connection->CommandLineProperties()->SetGWHOST(QStringLiteral("gwhost"));
    connection->CommandLineProperties()->SetGWSERV(QStringLiteral("sapgw00"));
    connection->CommandLineProperties()->SetPROGID(QString::fromStdU16String(kProgram));
    function = new TKavrelvServerFunctionQM(AOwner);
    function->SetObjName(QStringLiteral("Z_KV_SRV_ECHO"));
    AddEchoInterface(*function);
    function->SetOnExecute(&Echo);
    function->SetConnection(connection);
  }
  void Start() { App().Start(std::vector<TKavrelServerConnectionQM*>{connection->RfcConnection()}); }
  void Stop() { App().Stop(std::vector<TKavrelServerConnectionQM*>{connection->RfcConnection()}); }

  struct Change {
    const char* property;
    std::function<void()> run;
  };
  // Every change of the echo function that reinstalls, renames or frees
  // what the library calls back into; ATwin, an unattached function with
  // the same interface, gives the lists and the format assigned.
  std::vector<Change> Changes(const TKavrelvServerFunctionQM& ATwin) {
    return {
        {"ObjName", [this] { function->SetObjName(QStringLiteral("Z_OTHER")); }},
        {"Prepared", [this] { function->SetPrepared(false); }},
        {"Connection", [this] { function->SetConnection(nullptr); }},
        {"OnExecute", [this] { function->SetOnExecute(nullptr); }},
        {"Docu", [this] { function->SetDocu({QStringLiteral("changed")}); }},
        {"DataFormat", [this, &ATwin] { function->SetDataFormat(ATwin.DataFormat()); }},
        {"InParameters", [this, &ATwin] { function->SetInParameters(ATwin.InParameters()); }},
        {"OutParameters", [this, &ATwin] { function->SetOutParameters(ATwin.OutParameters()); }},
        {"Tables", [this, &ATwin] { function->SetTables(ATwin.Tables()); }},
        // The published faces a form or a program reaches past the setters.
        {"DataFormat.IntType", [this] { function->DataFormatProperties()->setProperty("IntType", "itLittleEndian"); }},
        {"InParameters().AddParameter", [this] { function->InParameters().AddParameter(); }},
        {"OutParameters().Delete", [this] { function->OutParameters().Delete(0); }},
        {"Tables().AddObject", [this] { function->Tables().AddObject(); }},
    };
  }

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
  EXPECT_EQ(Echoed(u"hello"), u"HELLO");

  TKavrelvServerFunctionQM twin;
  AddEchoInterface(twin);
  for (const Change& tc : Changes(twin)) {
    SCOPED_TRACE(tc.property);
    try {
      tc.run();
      ADD_FAILURE() << "not refused";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_NE(std::string(e.what()).find("while its server connection runs"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Echoed(u"still"), u"STILL");

  Stop();
  function->SetObjName(QStringLiteral("Z_OTHER"));
  EXPECT_FALSE(function->Prepared());
}

// A worker thread ends by itself when the gateway drops the registration
// or the open fails (here: a function without OnExecute). The connection
// then no longer runs: its functions can be changed (setting Prepared true
// meets the engine's own refusal on an inactive connection), Stop frees
// the ended thread, and the connection starts and serves again.
TEST_F(ServerComponents, AConnectionWhoseWorkerEndedByItselfCanBeChangedAndStartedAgain) {
  const struct {
    const char* how;
    std::function<void()> end;
  } endings[] = {
      {"the gateway drops the registration",
       [this] {
         Start();
         ASSERT_TRUE(connection->Active());
         ASSERT_EQ(RfcSimDropRegistrations(kProgram.c_str()), 1u);
         ASSERT_TRUE(test::Eventually([] { return App().Terminated(); }));
         // The ended thread stays with the connection.
         EXPECT_NE(connection->Thread(), nullptr);
       }},
      {"the open fails",
       [this] {
         function->SetOnExecute(nullptr);
         Start();
       }},
  };
  TKavrelvServerFunctionQM twin;
  AddEchoInterface(twin);
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    QObject owner;
    Build(&owner);
    ending.end();
    EXPECT_FALSE(connection->Active());
    EXPECT_FALSE(function->Prepared());
    EXPECT_FALSE(connection->Running());

    for (const Change& tc : Changes(twin)) {
      SCOPED_TRACE(tc.property);
      EXPECT_NO_THROW(tc.run());
    }
    // Set to nil, Connection took the engine function off the engine
    // connection.
    EXPECT_EQ(function->RfcServerFunction()->Connection(), nullptr);
    EXPECT_EQ(connection->RfcConnection()->FindServerFunction(u"Z_OTHER"), nullptr);
    function->SetObjName(QStringLiteral("Z_KV_SRV_ECHO"));
    function->SetOnExecute(&Echo);
    // Assigning a list copies names and values, not the definitions.
    function->InParameters().Clear();
    function->OutParameters().Clear();
    function->Tables().Clear();
    AddEchoInterface(*function);
    function->SetConnection(connection);
    EXPECT_EQ(connection->RfcConnection()->FindServerFunction(u"Z_KV_SRV_ECHO"), function->RfcServerFunction());
    EXPECT_EQ(test::ErrorOf<EKavrelExceptionQM>([this] { function->SetPrepared(true); }),
              "To perform this operation the connection must be active.");
    // A connection component with a name is named in the message.
    connection->setObjectName(QStringLiteral("Server1"));
    EXPECT_EQ(test::ErrorOf<EKavrelExceptionQM>([this] { function->SetPrepared(true); }),
              "To perform this operation the connection 'Server1' must be active.");
    connection->setObjectName(QString());

    Stop();
    EXPECT_EQ(connection->Thread(), nullptr);
    Start();
    ASSERT_TRUE(connection->Running());
    EXPECT_EQ(Echoed(u"again"), u"AGAIN");
    Stop();
  }
}

// Freeing a function component under a running connection stops that
// connection first: the library never calls into a freed function.
// A function without OnExecute fails the open of its whole connection:
// OnError names the connection and the function, and says that none of the
// connection's functions is served, the good ones neither.
TEST_F(ServerComponents, AFunctionWithoutOnExecuteIsNamedWithItsConnection) {
  QObject owner;
  Build(&owner);
  connection->setObjectName(QStringLiteral("Server1"));
  auto* empty = new TKavrelvServerFunctionQM(&owner);
  empty->SetObjName(QStringLiteral("Z_KV_SRV_EMPTY"));
  empty->SetConnection(connection);
  Log errors;
  connection->SetOnError([&errors](QObject*, const std::exception& E, TKavrelErrorActionQM&) {
    errors.Add(detail::KavrelExceptionMessage(E));
  });
  Start();
  ASSERT_TRUE(test::Eventually([] { return App().Terminated(); }));
  EXPECT_FALSE(connection->Active());
  EXPECT_EQ(errors.Take(), std::vector<std::u16string>{
                               u"Server connection 'Server1': Server function 'Z_KV_SRV_EMPTY': Server function "
                               u"implementation cannot be empty. The server connection registers none of its functions."});
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 0u);
  Stop();
}

TEST_F(ServerComponents, AFunctionFreedWhileRunningStopsItsConnectionFirst) {
  QObject owner;
  Build(&owner);
  Start();
  ASSERT_EQ(CallEcho(u"x"), RFC_OK);
  delete function;
  EXPECT_FALSE(connection->Running());
}

// Each transactional call: the check, then commit or (the function failed)
// rollback; without an OnCheckTID handler the engine's answer, to go on,
// stands. The confirmation comes on its own.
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
  const TKavrelvTxCheckTIDEventQM check = [this, &log](QObject* sender, const QString& tid,
                                                        TKavrelCheckTIDResultQM& result) {
    EXPECT_EQ(sender, connection);
    log.Add(u"check " + tid.toStdU16String());
    result = crOkQM;
  };
  connection->SetOnCommit(note(u"commit"));
  connection->SetOnRollback(note(u"rollback"));
  connection->SetOnConfirm(note(u"confirm"));
  Start();
  const struct {
    const char* call;
    bool checkHandler;
    std::u16string text, tid;
    RFC_RC rc;
    std::vector<std::u16string> events;
  } calls[] = {
      {"committed", true, u"tx", u"0A1B2C3D4E5F60718293A4B5", RFC_OK,
       {u"check 0A1B2C3D4E5F60718293A4B5", u"commit 0A1B2C3D4E5F60718293A4B5"}},
      {"rolled back", true, u"fail", u"0A1B2C3D4E5F60718293A4B6", RFC_FAILURE,
       {u"check 0A1B2C3D4E5F60718293A4B6", u"rollback 0A1B2C3D4E5F60718293A4B6"}},
      {"without OnCheckTID", false, u"tx", u"0A1B2C3D4E5F60718293A4B7", RFC_OK,
       {u"commit 0A1B2C3D4E5F60718293A4B7"}},
  };
  for (const auto& tc : calls) {
    SCOPED_TRACE(tc.call);
    // Between calls: the worker reads the handler only inside a call.
    connection->SetOnCheckTID(tc.checkHandler ? check : nullptr);
    EXPECT_EQ(CallEcho(tc.text, nullptr, tc.tid), tc.rc);
    EXPECT_EQ(log.Take(), tc.events);
  }
  const std::u16string tid = calls[0].tid;
  ASSERT_EQ(RfcSimServerConfirm(kProgram.c_str(), tid.c_str()), RFC_OK);
  EXPECT_EQ(log.Take(), (std::vector<std::u16string>{u"confirm " + tid}));
}

// A stored form: the functions are prepared by their connection when the
// server application opens it, with the OnExecute handlers the application
// connected between the loading phases. A form written while the server
// runs stores Prepared true, and loads and serves all the same. The older
// "Connected" is read and ignored; Active is never written, Prepared always.
TEST_F(ServerComponents, AStoredFormLoadsAndServes) {
  QByteArray form = QByteArrayLiteral(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvServerFunctionQM", "name": "Echo",
       "properties": {"Connection": "Server", "Docu": ["Echoes", "in upper case"], "ObjName": "Z_KV_SRV_ECHO",
                      "Prepared": false}},
      {"class": "TKavrelvServerFunctionQM", "name": "Idle",
       "properties": {"Connection": "Server", "ObjName": "Z_KV_SRV_IDLE", "Prepared": true}},
      {"class": "TKavrelvServerConnectionQM", "name": "Server",
       "properties": {"Connected": true,
                      "CommandLine": {"PROGID": "KAVCOMP", "GWHOST": "gwhost", "GWSERV": "sapgw00"}}}]})");
  for (const char* round : {"stored", "written while running"}) {
    SCOPED_TRACE(round);
    QObject owner;
    forms::FormStore store(&owner);
    const QList<Component*> created = store.load(form);
    function = qobject_cast<TKavrelvServerFunctionQM*>(created.at(0));
    auto* idle = qobject_cast<TKavrelvServerFunctionQM*>(created.at(1));
    connection = qobject_cast<TKavrelvServerConnectionQM*>(created.at(2));
    ASSERT_TRUE(function && idle && connection);
    AddEchoInterface(*function);
    function->SetOnExecute(&Echo);
    idle->SetOnExecute(&Echo);
    ASSERT_NO_THROW(store.finishLoading());
    EXPECT_FALSE(function->Prepared());
    EXPECT_FALSE(idle->Prepared());
    EXPECT_FALSE(connection->Active());
    EXPECT_EQ(function->Docu(), (QStringList{QStringLiteral("Echoes"), QStringLiteral("in upper case")}));
    Start();
    EXPECT_TRUE(function->Prepared());
    EXPECT_TRUE(idle->Prepared());
    EXPECT_EQ(Echoed(u"form"), u"FORM");
    form = forms::FormStore::writeChildren(&owner);
    Stop();
    EXPECT_FALSE(function->Prepared());
    EXPECT_FALSE(idle->Prepared());
  }
  const QJsonDocument written = QJsonDocument::fromJson(form);
  const QJsonObject server = written[QStringLiteral("components")][2][QStringLiteral("properties")].toObject();
  EXPECT_EQ(written[QStringLiteral("components")][0][QStringLiteral("properties")][QStringLiteral("Prepared")],
            QJsonValue(true));
  EXPECT_FALSE(server.contains(QStringLiteral("Active")));
  EXPECT_FALSE(server.contains(QStringLiteral("Connected")));
  EXPECT_EQ(server[QStringLiteral("CommandLine")][QStringLiteral("PROGID")], QJsonValue(QStringLiteral("KAVCOMP")));
}

}  // namespace
}  // namespace kavrel
