// Registered servers end to end through the stand-in's gateway: calls from
// an engine client and from the control interface, failures raised to the
// caller, the worker thread's handling of its own failures.
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "server_test_support.h"

namespace kavrel::test {
namespace {

// Program id under which most tests register their server and count its registrations.
const std::u16string kServerProgram = u"KAVSRV";

// Opens a client connection of type R through the test gateway host and service, with TPNAME set
// to the program id, so it reaches the server registered under that id. The login prompt is turned
// off before Open, and the connection is returned already opened.
std::unique_ptr<TKavrelClientConnectionQM> ClientOf(const std::u16string& AProgram) {
  auto c = std::make_unique<TKavrelClientConnectionQM>();
  c->Params()->SetConnectionString(u"TYPE=R GWHOST=" + kGwHost + u" GWSERV=" + kGwServ + u" TPNAME=" + AProgram);
  c->SetLoginPrompt(false);
  c->Open();
  return c;
}

// The client's side of Z_KV_SRV_ECHO, defined by the application.
std::unique_ptr<TKavrelFunctionQM> EchoCall(TKavrelClientConnectionQM& AConnection, const char16_t* AName) {
  // Builds the client's definition by hand: TEXT and ECHO as 20-character values, ROWS as an
  // integer, and the LINES table of ZKV_SRV_LINE with one 10-character field LINE. Z_KV_SRV_FAIL
  // reuses this layout under another name.
  auto f = std::make_unique<TKavrelFunctionQM>();
  f->SetName(AName);
  TKavrelParameterQM* text = f->InParams().AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(20);
  TKavrelParameterQM* echo = f->OutParams().AddParameter();
  echo->SetName(u"ECHO");
  echo->SetDataType(dtCharQM);
  echo->SetCharacterSize(20);
  TKavrelParameterQM* rows = f->OutParams().AddParameter();
  rows->SetName(u"ROWS");
  rows->SetDataType(dtIntQM);
  TKavrelTableQM* lines = f->Tables().AddTable();
  lines->SetName(u"LINES");
  lines->SetStructName(u"ZKV_SRV_LINE");
  TKavrelFieldQM* line = lines->Fields().AddField();
  line->SetName(u"LINE");
  line->SetDataType(dtCharQM);
  line->SetCharacterSize(10);
  f->SetConnection(&AConnection);
  return f;
}

using ServerCalls = ServerTest;

TEST_F(ServerCalls, EngineClientReachesTheRegisteredFunctionsWithValuesAndTables) {
  TestServer server(kServerProgram);
  App().Start();
  // Start has registered the connection before it returns, so the state is checked without
  // waiting.
  ASSERT_TRUE(server.connection->Active());
  EXPECT_EQ(RfcSimRegistrations(kServerProgram.c_str()), 1u);

  auto client = ClientOf(kServerProgram);
  auto f = EchoCall(*client, u"Z_KV_SRV_ECHO");
  f->SetPrepared(true);
  f->InParameterByName(u"TEXT")->SetAsString(u"hello server");
  TKavrelTableQM* lines = f->TableByName(u"LINES");
  lines->Open();
  for (const char16_t* row : {u"one", u"two"}) {
    lines->Append();
    lines->FieldByName(u"LINE")->SetAsString(row);
    lines->Post();
  }
  // The handler's work, traced: "hello server" comes back as HELLO SERVER, ROWS counts the two
  // posted lines, and the table returns with a third line, ADDED, at its end.
  ASSERT_TRUE(f->ExecFunction());
  EXPECT_EQ(f->OutParameterByName(u"ECHO")->AsString(), u"HELLO SERVER");
  EXPECT_EQ(f->OutParameterByName(u"ROWS")->AsInteger(), 2);
  ASSERT_EQ(lines->RecordCount(), 3);
  lines->Last();
  EXPECT_EQ(lines->FieldByName(u"LINE")->AsString(), u"ADDED");

  // An ABAP exception raised by the server reaches the engine client.
  auto failing = EchoCall(*client, u"Z_KV_SRV_FAIL");
  try {
    failing->ExecFunction();
    ADD_FAILURE() << "no exception";
  } catch (const EKavrelCustomExceptionQM& E) {
    EXPECT_EQ(E.ID(), u"NOT_ALLOWED");
  }
  // The failure was reported, not raised by the dispatch: the server still serves.
  ASSERT_TRUE(f->ExecFunction());
  // The connection stays active after the custom exception, as the repeated call above depends on.
  EXPECT_TRUE(server.connection->Active());
}

TEST_F(ServerCalls, ControlInterfaceCallsAnswerAsTheFunctionsDo) {
  TestServer server(kServerProgram);
  App().Start();
  // Echo is upper-cased and answered with RFC_OK. The failing function gives RFC_EXCEPTION with
  // the exception name and no echo. An unknown function gives RFC_FAILURE with both outputs left
  // empty.
  const struct {
    const char16_t* function;
    RFC_RC rc;
    const char16_t* echo;
    const char16_t* exception;
  } cases[] = {
      {u"Z_KV_SRV_ECHO", RFC_OK, u"ABC", u""},
      {u"Z_KV_SRV_FAIL", RFC_EXCEPTION, u"", u"NOT_ALLOWED"},
      {u"Z_KV_SRV_NONE", RFC_FAILURE, u"", u""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.function));
    std::u16string echo, exception;
    EXPECT_EQ(ControlCall(kServerProgram, tc.function, u"abc", {}, &echo, &exception), tc.rc);
    EXPECT_EQ(echo, tc.echo);
    EXPECT_EQ(exception, tc.exception);
  }
  // None of the three outcomes, the refusal of an unknown function included, deactivates the
  // connection.
  EXPECT_TRUE(server.connection->Active());
}

TEST_F(ServerCalls, RegistrationFromAnIniDestinationAndTheRequestsName) {
  TempDir dir;
  const auto ini = dir / "saprfc.ini";
  // The ini file names its own program id KAVINI, so the registration counts below are taken under
  // that id, not under the one the server was built with.
  std::ofstream(ini) << "DEST=KAVDEST\nTYPE=R\nPROGID=KAVINI\nGWHOST=gwhost\nGWSERV=sapgw00\n";
  // Held in an optional so the variable can be removed right after Start instead of at the end of
  // the test.
  std::optional<ScopedEnv> rfcIni(std::in_place, "RFC_INI", ini.string());
  TestServer server(u"unused");
  server.connection->CommandLine().SetIniDest(u"KAVDEST");
  // The handler asks the library which module was called.
  server.echo->SetOnExecute([](TKavrelServerFunctionQM* F) {
    std::u16string name;
    // Asks through the handle of the connection that is dispatching, while the request is still
    // being served.
    TKavrelEnvironmentQM::RfcGetName(F->Connection()->Handle(), name);
    F->OutParameters().ParameterByName(u"ECHO")->SetAsString(name);
  });
  App().Start();
  rfcIni.reset();  // read by the start only
  EXPECT_EQ(RfcSimRegistrations(u"KAVINI"), 1u);
  std::u16string echo;
  // Called in lower case. The echo shows the library reports the request's name in upper case.
  EXPECT_EQ(ControlCall(u"KAVINI", u"z_kv_srv_echo", u"", {}, &echo), RFC_OK);
  EXPECT_EQ(echo, u"Z_KV_SRV_ECHO");
}

// Without RFC_INI the library reads SAPRFC.INI in the current folder, by
// that name exactly. A destination it cannot find, or one without the
// program id or the gateway host, fails the registration without failing
// Start: the connection's error handlers get a message naming the file
// looked in, and the connection stays inactive. A command line names an
// ini destination or a gateway triple, never both: a program id set after
// the destination replaces it, and the message says what is missing.
TEST_F(ServerCalls, IniDestinationComesFromSapRfcIniInTheCurrentFolder) {
  const std::string full = "DEST=KAVDEST\nTYPE=R\nPROGID=KAVINI\nGWHOST=gwhost\nGWSERV=sapgw00\n";
  const struct {
    const char* name;
    const char* file;  // written in the current folder
    std::string content;
    const char16_t* dest;
    const char16_t* progid;  // set after the destination; null: not set
    const char16_t* error;   // part of the error reported; null: registers
  } cases[] = {
      {"the file by its name", "SAPRFC.INI", full, u"KAVDEST", nullptr, nullptr},
      {"another case is another file", "saprfc.ini", full, u"KAVDEST", nullptr, u"no ini file SAPRFC.INI"},
      {"a destination the file lacks", "SAPRFC.INI", full, u"OTHER", nullptr,
       u"destination OTHER is not defined in SAPRFC.INI"},
      {"a destination without a program id", "SAPRFC.INI", "DEST=KAVDEST\nTYPE=R\nGWHOST=gwhost\n", u"KAVDEST",
       nullptr, u"destination KAVDEST in the ini file SAPRFC.INI gives no PROGID"},
      {"a destination without a gateway host", "SAPRFC.INI", "DEST=KAVDEST\nTYPE=R\nPROGID=KAVINI\n", u"KAVDEST",
       nullptr, u"destination KAVDEST in the ini file SAPRFC.INI gives no GWHOST"},
      {"a program id set after the destination replaces it", "SAPRFC.INI", full, u"KAVDEST", u"KAVINI",
       u"the command line lacks a gateway host and names no ini destination (-D)"},
  };
  // Each case moves into its own temporary folder, so the folder the test started in is kept to
  // return to.
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  // RFC_INI is removed for the whole loop, so the library falls back to the file in the current
  // folder.
  ScopedEnv noRfcIni("RFC_INI", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::ofstream(dir / c.file) << c.content;
    std::filesystem::current_path(dir.path());
    TestServer server(u"unused");
    server.connection->CommandLine().SetIniDest(c.dest);
    if (c.progid != nullptr) server.connection->CommandLine().SetPROGID(c.progid);
    // The error is waited for with Eventually below, so the handler and the test can reach the
    // list from different threads. The lock guards both.
    std::mutex lock;
    std::vector<std::u16string> errors;
    server.connection->OnErrorEvent().Add(Key(), [&](void*, const std::exception& E, TKavrelErrorActionQM&) {
      std::lock_guard<std::mutex> g(lock);
      errors.push_back(detail::KavrelExceptionMessage(E));
    });
    EXPECT_NO_THROW(App().Start());
    // Restored before any ASSERT can leave the test, so a failing case does not leave the process
    // inside a folder its TempDir removes.
    std::filesystem::current_path(oldCwd);
    if (c.error == nullptr) {
      EXPECT_TRUE(server.connection->Active());
      EXPECT_EQ(RfcSimRegistrations(u"KAVINI"), 1u);
    } else {
      ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> g(lock);
        return !errors.empty();
      }));
      // Only a part of the first message is matched, the part naming the file or the missing
      // value.
      EXPECT_NE(errors.front().find(c.error), std::u16string::npos) << ToUtf8(errors.front());
      EXPECT_FALSE(server.connection->Active());
      EXPECT_EQ(RfcSimRegistrations(u"KAVINI"), 0u);
    }
    // Stopped after each case so the next case starts a stopped application with only its own
    // server.
    App().Stop();
  }
}

TEST_F(ServerCalls, FailingDataTransferInsideAHandlerIsReportedAndTheServerGoesOn) {
  TestServer server(kServerProgram);
  int handled = 0;
  server.echo->SetOnExecute([&handled](TKavrelServerFunctionQM* F) {
    ++handled;
    F->OutParameters().ParameterByName(u"ECHO")->SetAsString(F->InParameters().ParameterByName(u"TEXT")->AsString());
  });
  App().Start();
  struct Case {
    const char16_t* entryPoint;
    int handledAfter;  // the handler runs only once the imports arrived
  } cases[] = {{u"RfcGetData", 0}, {u"RfcSendData", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.entryPoint));
    handled = 0;
    // Only the next use of that entry point fails. The second call in the same case goes through
    // it normally.
    RfcSimFailNext(c.entryPoint, RFC_FAILURE, u"transfer broke");
    std::u16string echo, exception;
    EXPECT_NE(ControlCall(kServerProgram, u"Z_KV_SRV_ECHO", u"lost", {}, &echo, &exception), RFC_OK);
    // The text sent never comes back, whichever side of the handler the transfer broke on.
    EXPECT_NE(echo, u"lost");
    EXPECT_EQ(handled, c.handledAfter);
    // The failure was the call's, not the connection's: the next call is served.
    EXPECT_EQ(ControlCall(kServerProgram, u"Z_KV_SRV_ECHO", u"next", {}, &echo), RFC_OK);
    EXPECT_EQ(echo, u"next");
    EXPECT_TRUE(server.connection->Active());
  }
}

TEST_F(ServerCalls, SilencedFailureSendsTheResultsAsTheyStand) {
  TestServer server(kServerProgram);
  server.echo->SetOnExecute([](TKavrelServerFunctionQM* F) {
    F->OutParameters().ParameterByName(u"ECHO")->SetAsString(u"PARTIAL");
    KavrelRaiseException(u"IGNORED");
  });
  // Setting eaSilence turns the raised exception into a normal answer. The caller gets RFC_OK and
  // the ECHO value set before the raise.
  server.connection->OnErrorEvent().Add(Key(), [](void*, const std::exception&, TKavrelErrorActionQM& a) {
    a = eaSilence;
  });
  App().Start();
  std::u16string echo;
  EXPECT_EQ(ControlCall(kServerProgram, u"Z_KV_SRV_ECHO", u"x", {}, &echo), RFC_OK);
  EXPECT_EQ(echo, u"PARTIAL");
}

TEST_F(ServerCalls, ServerFunctionsNeedANameAndAnImplementation) {
  // Overriding DoExecute counts as an implementation, so a name alone passes the check without an
  // OnExecute handler.
  struct Derived : TKavrelServerFunctionQM {
    void DoExecute() override {}
  };
  const struct {
    const char* name;
    std::function<std::unique_ptr<TKavrelServerFunctionQM>()> make;
    const char16_t* message;
  } cases[] = {
      {"no name", [] { auto f = std::make_unique<TKavrelServerFunctionQM>(); f->SetOnExecute([](auto*) {}); return f; },
       u"Server function name cannot be empty."},
      {"no implementation", [] { auto f = std::make_unique<TKavrelServerFunctionQM>(); f->SetName(u"Z_A"); return f; },
       u"Server function implementation cannot be empty."},
      {"overridden DoExecute", [] { std::unique_ptr<TKavrelServerFunctionQM> f = std::make_unique<Derived>(); f->SetName(u"Z_A"); return f; },
       nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto f = tc.make();
    if (tc.message == nullptr) {
      EXPECT_NO_THROW(f->CheckDefinition());
      continue;
    }
    try {
      f->CheckDefinition();
      ADD_FAILURE() << "no exception";
    } catch (const EKavrelExceptionQM& E) {
      EXPECT_EQ(E.Message(), tc.message);
    }
  }
}

// An index outside a server function's lists raises the engine's exception
// naming the list, as a client function's lists do.
TEST_F(ServerCalls, IndexErrorsNameTheList) {
  TestServer server(kServerProgram);
  TKavrelServerFunctionQM& f = *server.echo;
  // Returns the engine exception's message. Any other exception gets an "other: " prefix, and no
  // exception gives a fixed marker, so a failed row shows which of the three happened.
  const auto raised = [](const std::function<void()>& access) -> std::u16string {
    try {
      access();
    } catch (const EKavrelExceptionQM& e) {
      return e.Message();
    } catch (const std::exception& e) {
      return u"other: " + FromUtf8(e.what());
    }
    return u"<no exception>";
  };
  // The item counts in the messages follow the test server's echo function: one import, two
  // exports, one table, and one field in LINES. Negative and too-large indexes give the same
  // message form.
  const struct {
    const char* what;
    std::function<void()> access;
    std::u16string message;
  } rows[] = {
      {"imports", [&] { f.InParameters().Parameters(99); },
       u"Cannot access InParameters (number of items = 1) due to error 'List index out of bounds (99)'.\r\n"
       u"Hint: try to set the function's property Prepared to True."},
      {"exports", [&] { f.OutParameters().Parameters(-1); },
       u"Cannot access OutParameters (number of items = 2) due to error 'List index out of bounds (-1)'.\r\n"
       u"Hint: try to set the function's property Prepared to True."},
      {"tables", [&] { f.Tables().Tables(5); },
       u"Cannot access Tables (number of items = 1) due to error 'List index out of bounds (5)'.\r\n"
       u"Hint: try to set the function's property Prepared to True."},
      {"a table's fields", [&] { f.Tables().TableByName(u"LINES")->Fields().Items(3); },
       u"Cannot access fields LINES table (number of items = 1) due to error 'List index out of bounds (3)'.\r\n"
       u"Hint: try to set the function's property Prepared to True."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ToUtf8(raised(row.access)), ToUtf8(row.message));
  }
}

TEST_F(ServerCalls, DocumentationLinesAreJoinedWithoutAFinalLineEnd) {
  TKavrelServerFunctionQM f;
  // Lines are joined with CRLF between them and none after the last. A single empty line and an
  // empty list both give empty text.
  const struct {
    std::vector<std::u16string> lines;
    std::u16string text;
  } cases[] = {
      {{u"first", u"second"}, u"first\r\nsecond"},
      {{u""}, u""},
      {{}, u""},
  };
  for (const auto& tc : cases) {
    // The same function is reused, so each SetDocu replaces the earlier lines; the empty list
    // after two lines still yields empty text.
    f.SetDocu(tc.lines);
    EXPECT_EQ(f.DocuText(), tc.text);
  }
}

TEST_F(ServerCalls, AFailingOpenEndsTheThreadAndStartReturns) {
  TestServer server(kServerProgram);
  // Only the first accept fails, so the second Start below registers normally.
  RfcSimFailNext(u"RfcAccept", RFC_FAILURE, u"gateway refuses");
  std::vector<std::u16string> errors;
  server.connection->OnErrorEvent().Add(Key(), [&](void*, const std::exception& E, TKavrelErrorActionQM&) {
    errors.push_back(detail::KavrelExceptionMessage(E));
  });
  App().Start();
  EXPECT_FALSE(server.connection->Active());
  // The error is counted right after Start without waiting: Start returns only once the thread has
  // failed its open.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(App().Terminated());
  EXPECT_TRUE(App().CanStart());
  App().Start();  // the ended thread is replaced
  EXPECT_TRUE(server.connection->Active());
}

TEST_F(ServerCalls, ALostRegistrationAbortsWithClassAndMessageAndEndsTheThread) {
  TestServer server(kServerProgram);
  App().Start();
  // The log is emptied after Start, so the search below sees only calls made while the failure is
  // handled.
  RfcSimClearCallLog();
  // The next listen fails: the thread's error handling aborts the connection.
  RfcSimFailNext(u"RfcListen", RFC_FAILURE, u"line lost");
  EXPECT_TRUE(Eventually([] { return App().Terminated(); }));
  EXPECT_FALSE(server.connection->Active());
  bool aborted = false;
  for (unsigned i = 0; i < RfcSimCallLogCount(); ++i) {
    RFCSIM_LOG_ENTRY e{};
    RfcSimCallLogEntry(i, &e);
    aborted = aborted || std::u16string(e.entry_point) == u"RfcAbort";
  }
  EXPECT_TRUE(aborted);
  // The ended thread stays until an action frees it: Stop does.
  EXPECT_NE(server.connection->Thread(), nullptr);
  App().Stop();
  EXPECT_EQ(server.connection->Thread(), nullptr);
}

TEST_F(ServerCalls, AbortTextCarriesTheClassAndMessageOnly) {
  // Class names come back unqualified, and the message helper returns the text alone.
  EXPECT_EQ(detail::KavrelExceptionClassName(EKavrelNativeExceptionQM(u"m", RFC_FAILURE)), u"EKavrelNativeExceptionQM");
  EXPECT_EQ(detail::KavrelExceptionClassName(PlainError(u"m")), u"PlainError");
  EXPECT_EQ(detail::KavrelExceptionMessage(EKavrelExceptionQM(u"text")), u"text");
}

TEST_F(ServerCalls, UnpreparingAFunctionTakesItOutOfTheLibrary) {
  TestServer server(kServerProgram);
  App().Start();
  // Unprepared while the connection serves: the caller is refused instead
  // of reaching a released callback.
  server.echo->SetPrepared(false);
  std::u16string exception;
  // Unpreparing answers the caller with FUNCTION_NOT_AVAILABLE instead of running the handler.
  EXPECT_EQ(ControlCall(kServerProgram, u"Z_KV_SRV_ECHO", u"x", {}, nullptr, &exception), RFC_EXCEPTION);
  EXPECT_EQ(exception, u"FUNCTION_NOT_AVAILABLE");
  // Destroying the function as well still gives an exception to the caller, and leaves the
  // connection serving.
  server.echo.reset();
  EXPECT_EQ(ControlCall(kServerProgram, u"Z_KV_SRV_ECHO", u"x", {}, nullptr, &exception), RFC_EXCEPTION);
  EXPECT_TRUE(server.connection->Active());
}

TEST_F(ServerCalls, DestroyingAStartedConnectionStopsItsThreadFirst) {
  auto server = std::make_unique<TestServer>(kServerProgram);
  App().Start();
  ASSERT_EQ(RfcSimRegistrations(kServerProgram.c_str()), 1u);
  server->connection.reset();  // functions still attached, thread running
  // The connection is no longer registered or counted by the application as soon as the reset
  // returns, with no waiting.
  EXPECT_EQ(RfcSimRegistrations(kServerProgram.c_str()), 0u);
  EXPECT_EQ(App().ConnectionCount(), 0);
  // The functions are destroyed last, after the connection they were attached to is gone.
  server.reset();
}

}  // namespace
}  // namespace kavrel::test
