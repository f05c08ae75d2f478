// Failures of function calls: ABAP exceptions, system failures, the error
// actions of the handlers, silenced failures and what idle handlers of an
// asynchronous call may not do.
#include <string>

#include "func_test_support.h"

namespace kavrel::test {
namespace {

using FunctionErrors = FuncTest;

// Registers AHandler on AEvent under a key built from AKey. The wrapper drops the sender and the
// exception and passes on only the action, which the handler may overwrite. AHandler is copied
// into the lambda, so the caller's std::function need not outlive the registration.
void OnError(TKavoMulticastErrorEventQM& AEvent, void* AKey, std::function<void(TKavrelErrorActionQM&)> AHandler) {
  AEvent.Add(TKavrelMethodKeyQM::Of(AKey, nullptr),
             [AHandler](void*, const std::exception&, TKavrelErrorActionQM& action) { AHandler(action); });
}

// The module receives the exception name in lower case, and the caught exception reports it as
// NOT_FOUND with RFC_EXCEPTION. An ABAP exception is a result of the call, not a failure of the
// connection, so Active stays true and the same prepared function can run again.
TEST_F(FunctionErrors, AbapExceptionArrivesWithItsName) {
  auto f = Function(u"Z_KV_RAISE");
  f->SetPrepared(true);
  f->InParameterByName(u"EXCEPTION")->SetAsString(u"not_found");
  try {
    f->ExecFunction();
    // This is reached only if ExecFunction returned instead of throwing. It fails the test so that
    // a missing exception never passes silently.
    FAIL() << "no exception";
  } catch (const EKavrelCustomExceptionQM& e) {
    EXPECT_EQ(e.ID(), u"NOT_FOUND");
    EXPECT_EQ(e.RFCCode(), RFC_EXCEPTION);
  }
  EXPECT_TRUE(FConnection->Active());
  // The connection still serves the next call.
  f->InParameterByName(u"EXCEPTION")->SetAsString(u"");
  EXPECT_TRUE(f->ExecFunction());
}

// The tables of a prepared function start closed: rows go in only after
// Open, and the refusal says which table of which function and what to do.
TEST_F(FunctionErrors, AppendingToATableThatIsNotOpenNamesIt) {
  auto f = Function(u"Z_KV_ECHO_NESTED");
  f->SetPrepared(true);
  TKavrelTableQM* persons = f->TableByName(u"PERSONS");
  EXPECT_FALSE(persons->Active());
  // MessageOf runs the lambda and returns the text of what it raised. The whole sentence is
  // compared, so the table name, the function name and the hint to call Open are all checked.
  EXPECT_EQ(MessageOf([&] { persons->Append(); }),
            u"Table 'PERSONS' of function 'Z_KV_ECHO_NESTED' is not open: it must be opened (Open) before its rows "
            u"are read or changed.");
  persons->Open();
  persons->Append();
  persons->FieldByName(u"NAME")->SetAsString(u"first");
  persons->Post();
  EXPECT_EQ(persons->RecordCount(), 1);
}

// Message always stays the name-only form. Description adds the module's text after a colon when
// the module supplied one, and equals Message when the text was empty; PartnerMessage carries the
// raw text.
TEST_F(FunctionErrors, AnAbapExceptionKeepsTheModulesTextBesideItsName) {
  const struct {
    const char16_t* message;
    const char16_t* partnerMessage;  // empty: the module gave only the name
    const char16_t* description;
  } cases[] = {
      {u"Material 4711 is locked", u"Material 4711 is locked",
       u"RFC custom exception 'MY_ERROR': Material 4711 is locked"},
      {u"", u"", u"RFC custom exception 'MY_ERROR'."},
  };
  auto f = Function(u"Z_KV_RAISE");
  f->SetPrepared(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.message));
    f->InParameterByName(u"EXCEPTION")->SetAsString(u"MY_ERROR");
    f->InParameterByName(u"MESSAGE")->SetAsString(c.message);
    try {
      f->ExecFunction();
      FAIL() << "no exception";
    } catch (const EKavrelCustomExceptionQM& e) {
      EXPECT_EQ(e.Message(), u"RFC custom exception 'MY_ERROR'.");
      EXPECT_EQ(e.PartnerMessage(), c.partnerMessage);
      EXPECT_EQ(e.Description(), c.description);
    }
  }
}

// The connection is lost in each module and mode, even when a handler silences the error.
// Afterwards the function is unprepared, not busy, and the connection's busy count is back to
// zero.
TEST_F(FunctionErrors, SystemFailureOrAClosedConnectionDisconnectsWhateverTheHandlersSay) {
  // A partner that closed the connection leaves a handle the library no
  // longer serves: the connection goes as after a system failure.
  const struct {
    const char16_t* module;
    RFC_RC code;
  } cases[] = {{u"Z_KV_SYSTEM_FAILURE", RFC_SYS_EXCEPTION}, {u"Z_KV_DROP_CONNECTION", RFC_CLOSED}};
  for (const auto& c : cases) {
    for (bool silence : {false, true}) {
      SCOPED_TRACE(silence);
      SCOPED_TRACE(static_cast<int>(c.code));
      // The previous iteration ended with the connection inactive, so it must be reopened before
      // Function can prepare on it.
      if (!FConnection->Active()) FConnection->SetActive(true);
      auto f = Function(c.module);
      // Only the silenced run gets a handler. It sets eaSilence, which turns the throw into a
      // false return but does not keep the connection alive.
      if (silence) OnError(f->OnErrorEvent(), f.get(), [](TKavrelErrorActionQM& a) { a = eaSilence; });
      f->SetPrepared(true);
      if (silence) {
        EXPECT_FALSE(f->ExecFunction());
      } else {
        try {
          f->ExecFunction();
          FAIL() << "no exception";
        } catch (const EKavrelNativeExceptionQM& e) {
          EXPECT_EQ(e.RFCCode(), c.code);
        }
      }
      EXPECT_FALSE(FConnection->Active());
      EXPECT_FALSE(f->Prepared());
      EXPECT_FALSE(f->Busy());
      EXPECT_EQ(FConnection->BusyCount(), 0);
    }
  }
}

// The connection's handler is asked first. When it sets eaSilence or eaReRaise, the function's
// handler is never asked. When it leaves eaDefault, the function's handler decides; if neither
// sets anything, the exception is raised.
TEST_F(FunctionErrors, ErrorActionsDecideBetweenRaisingAndFalse) {
  struct Case {
    const char* name;
    TKavrelErrorActionQM connectionAction;  // eaDefault: leaves it
    TKavrelErrorActionQM functionAction;
    bool raises;
    bool functionHandlerRuns;
  } cases[] = {
      {"no handler sets anything", eaDefault, eaDefault, true, true},
      {"connection silences", eaSilence, eaReRaise, false, false},
      {"connection re-raises", eaReRaise, eaSilence, true, false},
      {"function silences", eaDefault, eaSilence, false, true},
      {"function re-raises", eaDefault, eaReRaise, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case keeps the handlers registered in earlier cases from piling up on
    // the connection and the function.
    TearDown();
    SetUp();
    bool functionRan = false;
    OnError(FConnection->OnErrorEvent(), FConnection.get(), [&c](TKavrelErrorActionQM& a) {
      // Leaving the action untouched for eaDefault lets the next handler, or the default, decide.
      if (c.connectionAction != eaDefault) a = c.connectionAction;
    });
    auto f = Function(u"Z_KV_RAISE");
    OnError(f->OnErrorEvent(), f.get(), [&](TKavrelErrorActionQM& a) {
      functionRan = true;
      if (c.functionAction != eaDefault) a = c.functionAction;
    });
    f->SetPrepared(true);
    f->InParameterByName(u"EXCEPTION")->SetAsString(u"INVALID_INPUT");
    bool raised = false;
    bool result = true;
    try {
      result = f->ExecFunction();
    } catch (const EKavrelCustomExceptionQM&) {
      raised = true;
    }
    EXPECT_EQ(raised, c.raises);
    if (!c.raises) {
      EXPECT_FALSE(result);
    }
    EXPECT_EQ(functionRan, c.functionHandlerRuns);
    EXPECT_TRUE(FConnection->Active());
  }
}

// The first call fills E_STRING with a long value. After a silenced failure, the exports must read
// empty rather than keep the first call's data.
TEST_F(FunctionErrors, SilencedFailureLeavesNoStaleExportValues) {
  auto f = Function(u"Z_KV_ECHO_ALL_TYPES");
  f->SetPrepared(true);
  f->InParameterByName(u"I_STRING")->SetAsString(u"a rather long string value from the first call");
  f->InParameterByName(u"I_CHAR10")->SetAsString(u"first");
  ASSERT_TRUE(f->ExecFunction());
  ASSERT_EQ(f->OutParameterByName(u"E_STRING")->AsString(), u"a rather long string value from the first call");

  OnError(FConnection->OnErrorEvent(), FConnection.get(), [](TKavrelErrorActionQM& a) { a = eaSilence; });
  // The next RfcCallReceive fails with RFC_FAILURE. That is not a system failure, so the
  // connection stays active, as checked at the end of the test.
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"the partner gave up");
  f->InParameterByName(u"I_STRING")->SetAsString(u"short");
  EXPECT_FALSE(f->ExecFunction());
  EXPECT_EQ(f->OutParameterByName(u"E_STRING")->AsString(), u"");
  EXPECT_EQ(f->OutParameterByName(u"E_CHAR10")->AsString(), u"");
  // Changing values are not copied back: the sent value stays.
  EXPECT_EQ(f->InParameterByName(u"I_STRING")->AsString(), u"short");
  EXPECT_TRUE(FConnection->Active());
}

// Preparing first describes the interface, and that description hits the injected system failure.
// Even silenced, it closes the connection. The call then either raises the "must be active" error
// or returns false, and the module itself is never called.
TEST_F(FunctionErrors, SilencedSystemFailureWhilePreparingNeverCallsOnADeadHandle) {
  OnError(FConnection->OnErrorEvent(), FConnection.get(), [](TKavrelErrorActionQM& a) { a = eaSilence; });
  // The first call is the interface description.
  RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"dump while describing");
  auto f = Function(u"Z_KV_ECHO_TEXT");
  bool result = true;
  try {
    result = f->ExecFunction();
  } catch (const EKavrelExceptionQM& e) {
    result = false;
    EXPECT_EQ(e.Message(), u"To perform this operation the connection must be active.");
  }
  EXPECT_FALSE(result);
  EXPECT_FALSE(FConnection->Active());
  EXPECT_EQ(LoggedCalls(u"Z_KV_ECHO_TEXT"), 0);
}

TEST_F(FunctionErrors, IdleHandlersCannotFreeOrReuseTheRunningCall) {
  auto f = Function(u"Z_KV_ECHO_TEXT");
  auto other = Function(u"Z_KV_ECHO_TEXT");
  other->SetPrepared(true);
  f->SetAsync(true);
  f->SetPrepared(true);
  f->InParameterByName(u"TEXT")->SetAsString(u"outer");
  std::vector<std::u16string> refusals;
  f->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(f.get(), nullptr), [&](void*) {
    // The idle handler may run more than once, so the refusals are collected only on its first
    // run.
    if (!refusals.empty()) return;  // the stand-in may ask to wait more than once
    refusals.push_back(MessageOf([&] { other->ExecFunction(); }));
    refusals.push_back(MessageOf([&] { f->ExecFunction(); }));
    refusals.push_back(MessageOf([&] { f->SetPrepared(false); }));
    refusals.push_back(MessageOf([&] { f->SetName(u"STFC_CONNECTION"); }));
  });
  // One listen retry makes the asynchronous call wait at least once, so the idle event fires while
  // the call is still running.
  RfcSimSetListenRetries(1);
  ASSERT_TRUE(f->ExecFunction());
  ASSERT_EQ(refusals.size(), 4u);
  EXPECT_EQ(refusals[0],
            u"A function cannot be executed on this connection while another call of the same thread is running on it.");
  EXPECT_EQ(refusals[1], u"Function 'Z_KV_ECHO_TEXT' cannot be executed: its previous call is still running.");
  EXPECT_EQ(refusals[2],
            u"Function 'Z_KV_ECHO_TEXT' cannot be unprepared, renamed or moved while its call is running.");
  // Renaming is refused with the same message as unpreparing.
  EXPECT_EQ(refusals[3], refusals[2]);
  // The refused actions changed nothing: the running call still echoed "outer" under the original
  // name and was sent once.
  EXPECT_EQ(f->OutParameterByName(u"ECHO")->AsString(), u"outer");
  EXPECT_EQ(f->Name(), u"Z_KV_ECHO_TEXT");
  EXPECT_EQ(LoggedCalls(u"Z_KV_ECHO_TEXT"), 1);
  // Afterwards both work again.
  EXPECT_TRUE(other->ExecFunction());
  EXPECT_TRUE(f->ExecFunction());
}

// An exception raised by an idle handler propagates out of ExecFunction. Afterwards the connection
// has no call left outstanding and serves a synchronous call normally.
TEST_F(FunctionErrors, FailingIdleHandlerLeavesNoCallOutstanding) {
  auto f = Function(u"Z_KV_ECHO_TEXT");
  f->SetAsync(true);
  f->SetPrepared(true);
  f->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(f.get(), nullptr),
                       [](void*) { KavrelRaiseException(u"idle handler failed"); });
  // Two retries make the idle handler run during the call; its first run throws.
  RfcSimSetListenRetries(2);
  EXPECT_EQ(MessageOf([&] { f->ExecFunction(); }), u"idle handler failed");
  // The connection serves the next call.
  f->SetAsync(false);
  f->InParameterByName(u"TEXT")->SetAsString(u"next");
  ASSERT_TRUE(f->ExecFunction());
  EXPECT_EQ(f->OutParameterByName(u"ECHO")->AsString(), u"next");
}

}  // namespace
}  // namespace kavrel::test
