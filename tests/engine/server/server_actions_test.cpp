// The server application's actions over several connections, and
// transactional RFC: check, function, commit, a repeated transaction id,
// rollback on failure, confirmation.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "server_test_support.h"

namespace kavrel::test {
namespace {

// Program id shared by most servers here; RfcSimRegistrations counts the registrations made under
// it.
const std::u16string kProgram = u"KAVACT";

// A snapshot of the app's flags plus the registration count, compared whole through the defaulted
// operator== so one mismatch shows every field.
struct AppState {
  bool terminated, suspended, can_start, can_pause, can_resume, can_stop;
  unsigned registrations;
  friend bool operator==(const AppState&, const AppState&) = default;
};

// Lets gtest print an AppState in failure messages.
std::ostream& operator<<(std::ostream& os, const AppState& s) {
  return os << "terminated=" << s.terminated << " suspended=" << s.suspended << " start=" << s.can_start
            << " pause=" << s.can_pause << " resume=" << s.can_resume << " stop=" << s.can_stop
            << " registrations=" << s.registrations;
}

using ServerActions = ServerTest;

// With no TestServer alive the app reports terminated and suspended, and Start and Stop must still
// return without throwing.
TEST_F(ServerActions, WithoutConnectionsNothingIsEligible) {
  EXPECT_TRUE(App().Terminated());
  EXPECT_TRUE(App().Suspended());
  EXPECT_FALSE(App().CanStart());
  App().Start();  // "Start: No proper connections"
  App().Stop();
}

TEST_F(ServerActions, SequencesOverSeveralConnections) {
  TestServer a(kProgram), b(kProgram), c(kProgram);
  // Reads the live app each time it is called, so each step sees the state its action left.
  auto state = [&] {
    return AppState{App().Terminated(), App().Suspended(), App().CanStart(), App().CanPause(),
                    App().CanResume(), App().CanStop(), RfcSimRegistrations(kProgram.c_str())};
  };
  const AppState stopped{true, false, true, false, false, false, 0};
  // Three registrations, one for each of the connections a, b and c.
  const AppState running{false, false, false, true, false, true, 3};
  const AppState paused{false, true, false, false, true, true, 3};
  // The steps build on each other and run in order; each expected state holds only after the steps
  // before it.
  const struct {
    const char* name;
    std::function<void()> action;
    AppState after;
  } steps[] = {
      {"start", [&] { App().Start(); }, running},
      {"start again finds nothing", [&] { App().Start(); }, running},
      {"pause", [&] { App().Pause(); }, paused},
      {"pause again finds nothing", [&] { App().Pause(); }, paused},
      {"resume", [&] { App().Resume(); }, running},
      {"pause one, then all", [&] {
         // Stopping and restarting only a leaves all three running again, so the Pause that
         // follows finds all of them to pause.
         App().Stop(std::vector<TKavrelServerConnectionQM*>{a.connection.get()});
         App().Start(std::vector<TKavrelServerConnectionQM*>{a.connection.get()});
         App().Pause();
       }, paused},
      {"resume right after pause", [&] { App().Resume(); App().Pause(); App().Resume(); }, running},
      {"stop", [&] { App().Stop(); }, stopped},
      {"start after stop", [&] { App().Start(); }, running},
      {"stop while paused", [&] { App().Pause(); App().Stop(); }, stopped},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_EQ(state(), step.after);
  }
  // A paused server serves again once resumed.
  App().Start();
  App().Pause();
  App().Resume();
  std::u16string echo;
  // The reply "AFTER" for the input "after" shows the echo function served the call after the
  // resume.
  EXPECT_EQ(ControlCall(kProgram, u"Z_KV_SRV_ECHO", u"after", {}, &echo), RFC_OK);
  EXPECT_EQ(echo, u"AFTER");
}

TEST_F(ServerActions, OnlyOneConnectionOpensAtATime) {
  TestServer a(kProgram), b(kProgram);
  std::mutex lock;
  std::vector<std::u16string> errors;
  for (TestServer* s : {&a, &b}) {
    // A short wait for the listener: whichever opens second gives up.
    s->connection->SetTimeOut(20);
    // The lock guards the vector because handlers from both connections append to it.
    s->connection->OnErrorEvent().Add(Key(), [&](void*, const std::exception& E, TKavrelErrorActionQM&) {
      std::lock_guard<std::mutex> g(lock);
      errors.push_back(detail::KavrelExceptionMessage(E));
    });
  }
  RfcSimSetDelay(u"RfcAccept", 300);
  App().Start();
  // The delay is reset at once so later calls in the fixture are not slowed.
  RfcSimSetDelay(u"RfcAccept", 0);
  // Exactly one connection opened, one error was raised and one registration exists.
  EXPECT_EQ(a.connection->Active() + b.connection->Active(), 1);
  EXPECT_EQ(errors, (std::vector<std::u16string>{u"Connection cannot be opened."}));
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 1u);
}

TEST_F(ServerActions, UseTransactionControlCannotChangeWhileRunning) {
  TestServer server(kProgram);
  App().Start();
  // The throw must leave the flag unchanged; only after Stop does the setter take effect.
  EXPECT_THROW(App().SetUseTransactionControl(true), EKavrelExceptionQM);
  EXPECT_FALSE(App().UseTransactionControl());
  App().Stop();
  App().SetUseTransactionControl(true);
  EXPECT_TRUE(App().UseTransactionControl());
}

// How a transaction handler fails: a std::exception, or something else.
enum class Fault { None, Std, Other };

// What the transaction events of one server saw, in order; the handlers
// named in faults throw after they have logged themselves.
struct TxLog {
  // Guards every other member; the handlers and the test body both take it.
  std::mutex lock;
  std::vector<std::u16string> events;
  // Ids whose commit handler returned; the check handler cancels any id found here.
  std::set<std::u16string> committed;
  // Handler name to how it fails; the test replaces the whole map per case.
  std::map<std::u16string, Fault> faults;
  void Add(std::u16string e) {
    std::lock_guard<std::mutex> g(lock);
    events.push_back(std::move(e));
  }
  // Logs AEntry (else AName), then fails as faults say of AName.
  void Handler(const std::u16string& AName, const std::u16string& AEntry = {}) {
    // The event is logged before any throw, so a failing handler still shows in the log.
    Add(AEntry.empty() ? AName : AEntry);
    Fault fault = Fault::None;
    {
      std::lock_guard<std::mutex> g(lock);
      if (auto it = faults.find(AName); it != faults.end()) fault = it->second;
    }
    // The message "<name> broke" is what later appears as "error confirm broke" and in the trace
    // lines.
    if (fault == Fault::Std) throw std::runtime_error(ToUtf8(AName) + " broke");
    // A non-std throw; the expectations below show it reported as "Unknown failure."
    if (fault == Fault::Other) throw 42;
  }
  std::vector<std::u16string> Take() {
    std::lock_guard<std::mutex> g(lock);
    // Returns the events so far and empties the list, so each check sees only what happened since
    // the last Take.
    return std::exchange(events, {});
  }
};

// Hooks the check, commit, rollback and confirm events of the server's connection and wraps the
// echo and fail functions, so everything the server does for a transaction lands in ALog in order.
void WireTransactions(TestServer& AServer, TxLog& ALog) {
  TKavrelServerConnectionQM& c = *AServer.connection;
  c.OnCheckTIDEvent().Add(Key(), [&ALog](void*, const std::u16string& tid, TKavrelCheckTIDResultQM& r) {
    // Handler runs before the guard is taken because Handler locks the same non-recursive mutex
    // itself; taking it first would deadlock.
    ALog.Handler(u"check");
    std::lock_guard<std::mutex> g(ALog.lock);
    // An id already committed is cancelled, which skips the function and the commit, as the
    // repeated-id case expects.
    if (ALog.committed.count(tid) != 0) r = crCancelQM;
  });
  c.OnCommitEvent().Add(Key(), [&ALog](void*, const std::u16string& tid) {
    ALog.Handler(u"commit");
    std::lock_guard<std::mutex> g(ALog.lock);
    // Inserted only after Handler returns, so a commit that throws leaves the id uncommitted and a
    // retry runs it again.
    ALog.committed.insert(tid);
  });
  c.OnRollbackEvent().Add(Key(), [&ALog](void*, const std::u16string&) { ALog.Handler(u"rollback"); });
  c.OnConfirmEvent().Add(Key(), [&ALog](void*, const std::u16string& tid) {
    // Logged as "confirm <tid>" while faults are still looked up under the name "confirm".
    ALog.Handler(u"confirm", u"confirm " + tid);
  });
  // The previous handler is captured by value so the echo still answers after logging.
  auto previous = AServer.echo->OnExecute();
  AServer.echo->SetOnExecute([&ALog, previous](TKavrelServerFunctionQM* F) {
    ALog.Add(u"function " + F->InParameters().ParameterByName(u"TEXT")->AsString());
    previous(F);
  });
  AServer.fail->SetOnExecute([&ALog](TKavrelServerFunctionQM*) {
    ALog.Add(u"function fail");
    // Raising here fails the call, which leads the server to roll back.
    KavrelRaiseException(u"NOT_ALLOWED");
  });
}

using Events = std::vector<std::u16string>;

TEST_F(ServerActions, TransactionalCallsCheckRunCommitSkipRollBackAndConfirm) {
  App().SetUseTransactionControl(true);
  TestServer server(kProgram);
  TxLog log;
  WireTransactions(server, log);
  App().Start();
  ASSERT_TRUE(App().HasTransactionControl());
  const std::u16string t1 = Tid(1), t2 = Tid(2);
  // The rows run in order against one log: the second reuses t1 after it committed, and an empty
  // tid makes a plain call with no check or commit.
  const struct {
    const char* name;
    const char16_t* function;
    std::u16string tid;
    RFC_RC rc;
    Events events;
  } cases[] = {
      {"runs and commits", u"Z_KV_SRV_ECHO", t1, RFC_OK, {u"check", u"function a", u"commit"}},
      {"a repeated id is skipped", u"Z_KV_SRV_ECHO", t1, RFC_OK, {u"check"}},
      {"a failure rolls back", u"Z_KV_SRV_FAIL", t2, RFC_FAILURE, {u"check", u"function fail", u"rollback"}},
      {"a plain call needs no transaction", u"Z_KV_SRV_ECHO", u"", RFC_OK, {u"function a"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(ControlCall(kProgram, tc.function, u"a", tc.tid), tc.rc);
    EXPECT_EQ(log.Take(), tc.events);
  }
  // Only the confirm handler runs, logging the id it confirms.
  EXPECT_EQ(RfcSimServerConfirm(kProgram.c_str(), t1.c_str()), RFC_OK);
  EXPECT_EQ(log.Take(), (Events{u"confirm " + t1}));

  // The same road from an engine client's transaction.
  auto client = std::make_unique<TKavrelClientConnectionQM>();
  // The client reaches the same program through the same gateway, so its transaction is served by
  // the server above.
  client->Params()->SetConnectionString(u"TYPE=R GWHOST=" + kGwHost + u" TPNAME=" + kProgram);
  client->SetLoginPrompt(false);
  client->Open();
  TKavrelFunctionQM f;
  f.SetName(u"Z_KV_SRV_ECHO");
  TKavrelParameterQM* text = f.InParams().AddParameter();
  text->SetName(u"TEXT");
  text->SetDataType(dtCharQM);
  text->SetCharacterSize(20);
  f.SetConnection(client.get());
  // Transactional calls bracketed by StartTransaction and EndTransaction; the client chooses the
  // id, so only the prefix of the confirm entry is checked.
  f.SetCallType(ftTransactionalQM);
  text->SetAsString(u"tx");
  client->StartTransaction();
  ASSERT_TRUE(f.ExecFunction());
  client->EndTransaction();
  const Events seen = log.Take();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], u"check");
  EXPECT_EQ(seen[1], u"function tx");
  EXPECT_EQ(seen[2], u"commit");
  EXPECT_EQ(seen[3].substr(0, 8), u"confirm ");

  App().Stop();
  // Transaction control is reported only while the app runs.
  EXPECT_FALSE(App().HasTransactionControl());
}

// The text of a trace file: UTF-16 after a byte order mark, or code page
// 1252 in the 8-bit build (the lines looked for are ASCII).
std::u16string TraceFileText(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  // Reads the whole file as raw bytes.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
#if KAVREL_SAP_UC_SIZE == 1
  // 8-bit build: each byte becomes the code unit of the same value, enough for the ASCII lines
  // searched for.
  for (char c : bytes) text.push_back(char16_t(static_cast<unsigned char>(c)));
#else
  // Pairs are read little-endian; the byte order mark becomes the first unit, harmless to find,
  // and an odd trailing byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
#endif
  return text;
}

// A transaction handler that fails, whatever it throws, fails the request
// it serves, so that the sender keeps the transaction and sends it again:
// a failed check runs nothing, a failed commit rolls back, a failed
// confirmation also reaches the connection's error handlers. Every failure
// is traced. Without the fault the same transaction then goes through.
TEST_F(ServerActions, FailingTransactionHandlersFailTheRequestAndRollBack) {
  App().SetUseTransactionControl(true);
  TestServer server(kProgram);
  TxLog log;
  WireTransactions(server, log);
  server.connection->OnErrorEvent().Add(Key(), [&log](void*, const std::exception& E, TKavrelErrorActionQM&) {
    log.Add(u"error " + detail::KavrelExceptionMessage(E));
  });
  TempDir dir;
  const std::filesystem::path traceFile = dir.path() / "transactions.trc";
  // Traces go to a file in a temporary directory so the failure lines can be searched after the
  // run.
  KavrelSetTracing(true, FromUtf8(traceFile.string()));
  App().Start();
  const Events done{u"check", u"function a", u"commit"};
  const struct {
    const char* name;
    std::map<std::u16string, Fault> faults;
    RFC_RC call;
    Events callEvents;
    RFC_RC confirm;
    Events confirmEvents;  // after "confirm <id>"
  } cases[] = {
      {"no fault", {}, RFC_OK, done, RFC_OK, {}},
      {"commit throws a std::exception", {{u"commit", Fault::Std}}, RFC_FAILURE,
       {u"check", u"function a", u"commit", u"rollback"}, RFC_OK, {}},
      {"commit throws something else", {{u"commit", Fault::Other}}, RFC_FAILURE,
       {u"check", u"function a", u"commit", u"rollback"}, RFC_OK, {}},
      {"commit and its rollback throw", {{u"commit", Fault::Std}, {u"rollback", Fault::Other}}, RFC_FAILURE,
       {u"check", u"function a", u"commit", u"rollback", u"error Unknown failure."}, RFC_OK, {}},
      {"check throws a std::exception", {{u"check", Fault::Std}}, RFC_FAILURE, {u"check"}, RFC_OK, {}},
      {"check throws something else", {{u"check", Fault::Other}}, RFC_FAILURE, {u"check"}, RFC_OK, {}},
      {"confirm throws a std::exception", {{u"confirm", Fault::Std}}, RFC_OK, done, RFC_FAILURE,
       {u"error confirm broke"}},
      {"confirm throws something else", {{u"confirm", Fault::Other}}, RFC_OK, done, RFC_FAILURE,
       {u"error Unknown failure."}},
  };
  // Pre-incremented, giving each case its own id from 101 up, so no case is cancelled by an id an
  // earlier case committed.
  unsigned number = 100;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::u16string tid = Tid(++number);
    // Replaces the fault map under the log's lock, since the handlers read it from the server
    // side.
    auto withFaults = [&](bool AOn) {
      std::lock_guard<std::mutex> g(log.lock);
      log.faults = AOn ? tc.faults : std::map<std::u16string, Fault>{};
    };
    withFaults(true);
    EXPECT_EQ(ControlCall(kProgram, u"Z_KV_SRV_ECHO", u"a", tid), tc.call);
    EXPECT_EQ(log.Take(), tc.callEvents);
    // A failed call is resent with the same id and no faults; it must run in full, proving the
    // failure neither committed nor consumed the id.
    if (tc.call != RFC_OK) {
      withFaults(false);
      EXPECT_EQ(ControlCall(kProgram, u"Z_KV_SRV_ECHO", u"a", tid), RFC_OK);
      EXPECT_EQ(log.Take(), done);
      // Faults are restored so the confirmation below meets them.
      withFaults(true);
    }
    EXPECT_EQ(RfcSimServerConfirm(kProgram.c_str(), tid.c_str()), tc.confirm);
    Events confirmEvents{u"confirm " + tid};
    // The confirm entry is always logged first, followed by any error the failed confirmation
    // raised.
    confirmEvents.insert(confirmEvents.end(), tc.confirmEvents.begin(), tc.confirmEvents.end());
    EXPECT_EQ(log.Take(), confirmEvents);
    if (tc.confirm != RFC_OK) {
      withFaults(false);
      // A confirmation that failed is resent without faults and must now succeed.
      EXPECT_EQ(RfcSimServerConfirm(kProgram.c_str(), tid.c_str()), RFC_OK);
      EXPECT_EQ(log.Take(), (Events{u"confirm " + tid}));
    }
  }
  App().Stop();
  KavrelSetTracing(false);
  const std::u16string trace = TraceFileText(traceFile);
  // Each failure kind, including the rollback that failed after a failed commit, must have left
  // its line in the trace.
  for (const char16_t* line :
       {u"CheckTIDHandler: Failed: check broke", u"CheckTIDHandler: Failed: Unknown failure.",
        u"CommitHandler: Failed: commit broke", u"CommitHandler: Failed: Unknown failure.",
        u"CommitHandler: Rollback failed: Unknown failure.", u"ConfirmHandler: Failed: confirm broke",
        u"ConfirmHandler: Failed: Unknown failure."})
    EXPECT_NE(trace.find(line), std::u16string::npos) << ToUtf8(line);
}

TEST_F(ServerActions, TransactionalModeServesEachRequestWithItsOwnConnection) {
  App().SetUseTransactionControl(true);
  // Two servers under different programs, each with its own log.
  TestServer a(u"KAVTXA"), b(u"KAVTXB");
  TxLog logA, logB;
  WireTransactions(a, logA);
  WireTransactions(b, logB);
  App().Start();
  EXPECT_EQ(ControlCall(u"KAVTXA", u"Z_KV_SRV_ECHO", u"a", Tid(11)), RFC_OK);
  EXPECT_EQ(ControlCall(u"KAVTXB", u"Z_KV_SRV_ECHO", u"b", Tid(12)), RFC_OK);
  // Each call's events land only in the log of the server that owns that program.
  EXPECT_EQ(logA.Take(), (Events{u"check", u"function a", u"commit"}));
  EXPECT_EQ(logB.Take(), (Events{u"check", u"function b", u"commit"}));
}

TEST_F(ServerActions, TransactionCallbacksOutsideADispatchAreRefused) {
  App().SetUseTransactionControl(true);
  TestServer server(kProgram);
  App().Start();
  // The handlers take the id as API text, so it is converted first.
  KavrelApiString tid = KavrelToApiText(Tid(5), u"Transaction ID");
  // No connection dispatches: nothing to act for, and nothing crashes.
  EXPECT_EQ(App().CheckTIDHandler(tid.data()), -1);
  EXPECT_EQ(App().CommitHandler(tid.data()), 1);
  App().RollbackHandler(tid.data());
  App().ConfirmHandler(tid.data());
}

}  // namespace
}  // namespace kavrel::test
