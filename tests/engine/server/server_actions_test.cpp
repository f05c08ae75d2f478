// The server application's actions over several connections, and
// transactional RFC: check, function, commit, a repeated transaction id,
// rollback on failure, confirmation.
#include <set>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "server_test_support.h"

namespace kavrel::test {
namespace {

const std::u16string kProgram = u"KAVACT";

struct AppState {
  bool terminated, suspended, can_start, can_pause, can_resume, can_stop;
  unsigned registrations;
  friend bool operator==(const AppState&, const AppState&) = default;
};

std::ostream& operator<<(std::ostream& os, const AppState& s) {
  return os << "terminated=" << s.terminated << " suspended=" << s.suspended << " start=" << s.can_start
            << " pause=" << s.can_pause << " resume=" << s.can_resume << " stop=" << s.can_stop
            << " registrations=" << s.registrations;
}

using ServerActions = ServerTest;

TEST_F(ServerActions, WithoutConnectionsNothingIsEligible) {
  EXPECT_TRUE(App().Terminated());
  EXPECT_TRUE(App().Suspended());
  EXPECT_FALSE(App().CanStart());
  App().Start();  // "Start: No proper connections"
  App().Stop();
}

TEST_F(ServerActions, SequencesOverSeveralConnections) {
  TestServer a(kProgram), b(kProgram), c(kProgram);
  auto state = [&] {
    return AppState{App().Terminated(), App().Suspended(), App().CanStart(), App().CanPause(),
                    App().CanResume(), App().CanStop(), RfcSimRegistrations(kProgram.c_str())};
  };
  const AppState stopped{true, false, true, false, false, false, 0};
  const AppState running{false, false, false, true, false, true, 3};
  const AppState paused{false, true, false, false, true, true, 3};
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
    s->connection->OnErrorEvent().Add(Key(), [&](void*, const std::exception& E, TKavrelErrorActionQM&) {
      std::lock_guard<std::mutex> g(lock);
      errors.push_back(detail::KavrelExceptionMessage(E));
    });
  }
  RfcSimSetDelay(u"RfcAccept", 300);
  App().Start();
  RfcSimSetDelay(u"RfcAccept", 0);
  EXPECT_EQ(a.connection->Active() + b.connection->Active(), 1);
  EXPECT_EQ(errors, (std::vector<std::u16string>{u"Connection cannot be opened."}));
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 1u);
}

TEST_F(ServerActions, UseTransactionControlCannotChangeWhileRunning) {
  TestServer server(kProgram);
  App().Start();
  EXPECT_THROW(App().SetUseTransactionControl(true), EKavrelExceptionQM);
  EXPECT_FALSE(App().UseTransactionControl());
  App().Stop();
  App().SetUseTransactionControl(true);
  EXPECT_TRUE(App().UseTransactionControl());
}

// What the transaction events of one server saw, in order.
struct TxLog {
  std::mutex lock;
  std::vector<std::u16string> events;
  std::set<std::u16string> committed;
  void Add(std::u16string e) {
    std::lock_guard<std::mutex> g(lock);
    events.push_back(std::move(e));
  }
  std::vector<std::u16string> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(events, {});
  }
};

void WireTransactions(TestServer& AServer, TxLog& ALog) {
  TKavrelServerConnectionQM& c = *AServer.connection;
  c.OnCheckTIDEvent().Add(Key(), [&ALog](void*, const std::u16string& tid, TKavrelCheckTIDResultQM& r) {
    ALog.Add(u"check");
    std::lock_guard<std::mutex> g(ALog.lock);
    if (ALog.committed.count(tid) != 0) r = crCancelQM;
  });
  c.OnCommitEvent().Add(Key(), [&ALog](void*, const std::u16string& tid) {
    ALog.Add(u"commit");
    std::lock_guard<std::mutex> g(ALog.lock);
    ALog.committed.insert(tid);
  });
  c.OnRollbackEvent().Add(Key(), [&ALog](void*, const std::u16string&) { ALog.Add(u"rollback"); });
  c.OnConfirmEvent().Add(Key(), [&ALog](void*, const std::u16string& tid) { ALog.Add(u"confirm " + tid); });
  auto previous = AServer.echo->OnExecute();
  AServer.echo->SetOnExecute([&ALog, previous](TKavrelServerFunctionQM* F) {
    ALog.Add(u"function " + F->InParameters().ParameterByName(u"TEXT")->AsString());
    previous(F);
  });
  AServer.fail->SetOnExecute([&ALog](TKavrelServerFunctionQM*) {
    ALog.Add(u"function fail");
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
  EXPECT_EQ(RfcSimServerConfirm(kProgram.c_str(), t1.c_str()), RFC_OK);
  EXPECT_EQ(log.Take(), (Events{u"confirm " + t1}));

  // The same road from an engine client's transaction.
  auto client = std::make_unique<TKavrelClientConnectionQM>();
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
  EXPECT_FALSE(App().HasTransactionControl());
}

TEST_F(ServerActions, TransactionalModeServesEachRequestWithItsOwnConnection) {
  App().SetUseTransactionControl(true);
  TestServer a(u"KAVTXA"), b(u"KAVTXB");
  TxLog logA, logB;
  WireTransactions(a, logA);
  WireTransactions(b, logB);
  App().Start();
  EXPECT_EQ(ControlCall(u"KAVTXA", u"Z_KV_SRV_ECHO", u"a", Tid(11)), RFC_OK);
  EXPECT_EQ(ControlCall(u"KAVTXB", u"Z_KV_SRV_ECHO", u"b", Tid(12)), RFC_OK);
  EXPECT_EQ(logA.Take(), (Events{u"check", u"function a", u"commit"}));
  EXPECT_EQ(logB.Take(), (Events{u"check", u"function b", u"commit"}));
}

TEST_F(ServerActions, TransactionCallbacksOutsideADispatchAreRefused) {
  App().SetUseTransactionControl(true);
  TestServer server(kProgram);
  App().Start();
  KavrelApiString tid = KavrelToApiText(Tid(5), u"Transaction ID");
  // No connection dispatches: nothing to act for, and nothing crashes.
  EXPECT_EQ(App().CheckTIDHandler(tid.data()), -1);
  EXPECT_EQ(App().CommitHandler(tid.data()), 1);
  App().RollbackHandler(tid.data());
  App().ConfirmHandler(tid.data());
}

}  // namespace
}  // namespace kavrel::test
