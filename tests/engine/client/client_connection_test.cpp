// Client connections against the stand-in's demo system: opening from an
// alias and from a connection string, asking for logon data, failures,
// transaction ids and the information report.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/model/parameter.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/text.h"
#include "demo_connection.h"
#include "library_fixture.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel {
namespace {

using Lines = std::vector<std::u16string>;
using test::MessageOf;

// A distinct handler key for every handler a test adds.
TKavrelMethodKeyQM Key() {
  // Keys differ only by the address of a slot in a static array of 64, so after 64 calls a key
  // repeats, as the index wraps by modulo.
  static char tags[64];
  static int next = 0;
  return TKavrelMethodKeyQM::Of(nullptr, &tags[next++ % 64]);
}

// The trailing blank lets the logon pairs be appended directly.
const std::u16string kDemoHost = u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN ";

// Replaces the global login callback for one test.
struct CallbackScope {
  // The old callback is restored in the destructor, so a test that leaves early through a failed
  // ASSERT still resets the global.
  explicit CallbackScope(TKavrelLoginCallBackQM cb) : old(FKavrelLoginCallBack) { FKavrelLoginCallBack = cb; }
  ~CallbackScope() { FKavrelLoginCallBack = old; }
  TKavrelLoginCallBackQM old;
};

// What the callback saw and answers.
struct CallbackState {
  int calls = 0;
  Lines seen;  // AMandant, AUser, APwd, ALang
  bool answer = true;
} gCallback;

// All four strings are in-out. It records what it got and, unless answer is false, overwrites
// client, user and password with the demo logon. It sets the language to EN only when that is
// empty, and returning false refuses the logon.
bool RecordingCallback(std::u16string& AMandant, std::u16string& AUser, std::u16string& APwd,
                       std::u16string& ALang) {
  ++gCallback.calls;
  gCallback.seen = {AMandant, AUser, APwd, ALang};
  if (!gCallback.answer) return false;
  AMandant = RFCSIM_DEMO_CLIENT;
  AUser = RFCSIM_DEMO_USER;
  APwd = RFCSIM_DEMO_PASSWORD;
  if (ALang.empty()) ALang = u"EN";
  return true;
}

class ClientConnection : public test::DemoConnectionTest {
 protected:
  void SetUp() override {
    DemoConnectionTest::SetUp();
    // This resets the recorded calls so a count from an earlier test cannot leak into this one.
    gCallback = CallbackState{};
  }

  // An alias file with the section [Demo] holding the given lines.
  std::u16string WriteAliasFile(const std::string& lines) const {
    const auto file = Dir().path() / "aliases.ini";
    std::ofstream(file, std::ios::binary) << "[Demo]\n" << lines;
    return FromUtf8(file.string());
  }

  static void FullLogon(TKavrelClientConnectionQM& c) {
    // This is a logon complete enough to open with no handler or callback being asked.
    c.Params()->SetConnectionString(kDemoHost + u"CLIENT=001 USER=DEMO PASSWD=" + RFCSIM_DEMO_PASSWORD);
  }
};

TEST_F(ClientConnection, AliasValuesAreOverriddenByNonEmptyParams) {
  const struct {
    const char* stored_client;
    std::u16string param_client;
  } cases[] = {
      {"999", u"001"},  // the parameter wins (999 would not log on)
      {"001", u""},     // an empty parameter keeps the stored value
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.stored_client);
    TKavrelClientConnectionQM c;
    c.SetAliasFileName(WriteAliasFile(std::string("TYPE=3\nASHOST=sapdemo\nSYSNR=00\nLANG=EN\nUSER=DEMO\nCLIENT=") +
                                      tc.stored_client + "\n"));
    c.SetAliasName(u"demo");
    // An empty CLIENT parameter must not overwrite the stored value.
    c.Params()->SetCLIENT(tc.param_client);
    c.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
    c.SetActive(true);
    EXPECT_TRUE(c.Active());
    // Client 001 in both cases traces the merge: the stored 999 is replaced by the parameter 001,
    // while the empty parameter keeps the stored 001.
    EXPECT_EQ(c.Attributes().Client(), u"001");
    EXPECT_EQ(c.Attributes().User(), u"DEMO");
    // ResultAlias holds the merged values, here ASHOST from the file.
    EXPECT_EQ(c.ResultAlias()->ASHOST(), u"sapdemo");
  }
}

// A named alias with no alias file to look it up in: Params that say where
// to connect make the connection alone; without them the open is refused at
// once, before the logon is asked for (the message: lookup_wording_test).
TEST_F(ClientConnection, AliasNameWithoutAnyStorageUsesParamsAloneOrIsRefused) {
  {
    TKavrelClientConnectionQM c;
    EXPECT_TRUE(c.AliasFileName().empty());  // no "CfgFile" in the fresh registry
    c.SetAliasName(u"Nowhere");
    FullLogon(c);
    c.Open();
    EXPECT_TRUE(c.Active());
  }
  TKavrelClientConnectionQM c;
  c.SetAliasName(u"Nowhere");
  c.Params()->SetConnectionString(u"CLIENT=001 USER=DEMO");
  int asked = 0;
  c.SetOnLogin([&](void*, TKavrelAliasQM*) { ++asked; });
  // CLIENT and USER alone give no place to connect, so the open is refused, and asked staying 0
  // shows this happens before OnLogin.
  EXPECT_THROW(c.Open(), EKavrelExceptionQM);
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(asked, 0);
}

// An alias that is not in its file, and a file that is not there: each
// refusal says which, and the connection stays closed.
TEST_F(ClientConnection, MissingAliasRaisesAndLeavesTheConnectionInactive) {
  // The file holds only [Demo], so "Other" is missing from an existing file, while "Demo" is
  // looked up in a file that does not exist.
  const std::u16string file = WriteAliasFile("ASHOST=sapdemo\n");
  const std::u16string missing = FromUtf8((Dir().path() / "missing.ini").string());
  const struct {
    std::u16string file, alias, message;
  } cases[] = {
      {file, u"Other", u"Alias name 'Other' was not found."},
      {missing, u"Demo", u"Alias name 'Demo' was not found: the alias file '" + missing + u"' does not exist."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(ToUtf8(k.file));
    TKavrelClientConnectionQM c;
    c.SetAliasFileName(k.file);
    c.SetAliasName(k.alias);
    FullLogon(c);
    int after = 0;
    c.AfterConnectEvent().Add(Key(), [&](void*) { ++after; });
    // The message tells the two cases apart and quotes the full path of the missing file.
    EXPECT_EQ(MessageOf([&] { c.Open(); }), k.message);
    EXPECT_FALSE(c.Active());
    EXPECT_EQ(after, 0);
    // No AfterConnect ran and the busy count is back at zero after the refusal.
    EXPECT_EQ(c.BusyCount(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(missing))) << "looking an alias up makes no file";
}

TEST_F(ClientConnection, OpensFromAConnectionStringAndClosesAgain) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  Lines events;
  c.BeforeConnectEvent().Add(Key(), [&](void*) { events.push_back(u"before"); });
  c.AfterConnectEvent().Add(Key(), [&](void*) { events.push_back(u"after"); });
  c.Open();
  ASSERT_TRUE(c.Active());
  EXPECT_NE(c.Handle(), 0u);
  EXPECT_EQ(RfcSimOpenConnections(), 1u);
  // Each event ran once, with BeforeConnect ahead of AfterConnect.
  EXPECT_EQ(events, (Lines{u"before", u"after"}));
  EXPECT_EQ(c.BusyCount(), 0);
  // Opening an open connection throws rather than reopening it.
  EXPECT_THROW(c.Open(), EKavrelExceptionQM);  // already active
  c.SetActive(false);
  EXPECT_FALSE(c.Active());
  // SetActive(false) closes the handle, and the library's count of open connections drops back to
  // 0.
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
}

TEST_F(ClientConnection, ClosingForgetsThePasswordButKeepsTheOtherValues) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  c.Open();
  // While open, the ResultAlias carries the password used for the logon.
  EXPECT_EQ(c.ResultAlias()->PASSWD(), RFCSIM_DEMO_PASSWORD);
  c.Close();
  EXPECT_TRUE(c.ResultAlias()->PASSWD().empty());
  EXPECT_EQ(c.ResultAlias()->USER(), u"DEMO");
  EXPECT_EQ(c.Params()->PASSWD(), RFCSIM_DEMO_PASSWORD);  // the caller's own value stays

  c.Open();  // the merge brings it back for the next open
  c.ForceDisconnect();
  // ForceDisconnect also forgets the password, as Close did.
  EXPECT_TRUE(c.ResultAlias()->PASSWD().empty());
}

TEST_F(ClientConnection, ClosingForgetsEveryPasswordLine) {
  TKavrelClientConnectionQM c;
  c.Params()->SetConnectionString(kDemoHost + u"CLIENT=001 USER=DEMO");
  // A login handler that fills the logon from one typed string with the
  // password given twice.
  c.SetOnLogin([](TKavrelCustomConnectionQM*, TKavrelAliasQM* alias) {
    // Appending keeps the host and user already there. The second, lower-case passwd line checks
    // that Close clears every line of the key, not only the first.
    alias->SetConnectionString(alias->GetConnectionString() + u" PASSWD=" + RFCSIM_DEMO_PASSWORD +
                               u" passwd=SECOND LANG=EN");
  });
  c.Open();
  c.Close();
  for (const auto& line : c.ResultAlias()->Lines())
    EXPECT_NE(UpperCase(line).rfind(u"PASSWD=", 0), 0u) << ToUtf8(line);
}

TEST_F(ClientConnection, MissingLogonDataIsAskedForOnlyWhenNeeded) {
  const struct {
    const char* name;
    bool with_password;
    bool login_prompt;
    bool with_handler;
    int handler_calls;
    int callback_calls;
    // When a login handler is set, the global callback is never asked. With LoginPrompt off nobody
    // is asked, and the logon without a password fails in the library with a native exception.
    bool opens;
  } cases[] = {
      {"complete logon asks nobody", true, true, true, 0, 0, true},
      {"handler fills the password", false, true, true, 1, 0, true},
      {"callback fills the password", false, true, false, 0, 1, true},
      {"prompt off asks nobody", false, false, true, 0, 0, false},
  };
  CallbackScope scope(&RecordingCallback);
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    gCallback = CallbackState{};
    TKavrelClientConnectionQM c;
    c.Params()->SetConnectionString(kDemoHost + u"CLIENT=001 USER=DEMO");
    if (tc.with_password) c.Params()->SetPASSWD(RFCSIM_DEMO_PASSWORD);
    c.SetLoginPrompt(tc.login_prompt);
    int handler_calls = 0;
    if (tc.with_handler) {
      // The handler gets this connection and its ResultAlias, so the password set here is among
      // the merged values used for the open.
      c.SetOnLogin([&](TKavrelCustomConnectionQM* conn, TKavrelAliasQM* params) {
        ++handler_calls;
        EXPECT_EQ(conn, &c);
        EXPECT_EQ(params, c.ResultAlias());
        params->SetPASSWD(RFCSIM_DEMO_PASSWORD);
      });
    }
    if (tc.opens) {
      c.Open();
      EXPECT_TRUE(c.Active());
    } else {
      EXPECT_THROW(c.Open(), EKavrelNativeExceptionQM);
    }
    EXPECT_EQ(handler_calls, tc.handler_calls);
    EXPECT_EQ(gCallback.calls, tc.callback_calls);
  }
}

TEST_F(ClientConnection, CallbackGetsClientUserPasswordLanguageAndItsAnswersAreUsed) {
  CallbackScope scope(&RecordingCallback);
  TKavrelClientConnectionQM c;
  c.Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=002 USER=someone");
  c.Open();
  // The callback sees client 002 and user someone from the params, and empty password and language
  // since none were given.
  EXPECT_EQ(gCallback.seen, (Lines{u"002", u"someone", u"", u""}));
  // Its answers are used: the partner reports client 001, and the merged alias holds user DEMO and
  // language EN.
  EXPECT_EQ(c.Attributes().Client(), u"001");
  EXPECT_EQ(c.ResultAlias()->USER(), u"DEMO");
  EXPECT_EQ(c.ResultAlias()->LANG(), u"EN");
}

TEST_F(ClientConnection, RefusedLoginAbortsSilentlyBeforeAnythingIsOpened) {
  CallbackScope scope(&RecordingCallback);
  gCallback.answer = false;
  TKavrelClientConnectionQM c;
  c.Params()->SetConnectionString(kDemoHost + u"CLIENT=001 USER=DEMO");
  int before = 0, after = 0, busy = 0;
  c.BeforeConnectEvent().Add(Key(), [&](void*) { ++before; });
  c.AfterConnectEvent().Add(Key(), [&](void*) { ++after; });
  c.OnEnterBusyEvent().Add(Key(), [&](void*) { ++busy; });
  RfcSimClearCallLog();
  // A refusal throws EKavrelAbortQM. Since before is 1 but busy is 0, the logon is asked after
  // BeforeConnect but before the busy state and before any library call.
  EXPECT_THROW(c.Open(), EKavrelAbortQM);
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(RfcSimCallLogCount(), 0u);  // the library was never asked
}

// The password reaches the partner as given: blanks around the right one,
// or blanks only, are a wrong password, never trimmed into the right one
// or dropped; one with a control character is refused before anything is
// sent, as "A\x01" must never go out as "A", and the refusal never shows it.
TEST_F(ClientConnection, WrongPasswordSurfacesTheLogonErrorAndKeepsNoPassword) {
  const struct {
    const char* name;
    std::u16string passwd;  // as written in the connection string
    bool refused;           // before anything is sent
  } rows[] = {
      {"wrong", u"wrong", false},
      {"blanks around the right one", u"\" " + std::u16string(RFCSIM_DEMO_PASSWORD) + u" \"", false},
      {"blanks only", u"\"   \"", false},
      {"a control character after the right one", u"\"" + std::u16string(RFCSIM_DEMO_PASSWORD) + u"\x01\"", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TKavrelClientConnectionQM c;
    // The rows quote their own passwords, so the blanks survive parsing.
    c.Params()->SetConnectionString(kDemoHost + u"CLIENT=001 USER=DEMO PASSWD=" + row.passwd);
    try {
      c.Open();
      ADD_FAILURE() << "open succeeded";
    } catch (const EKavrelNativeExceptionQM& e) {
      EXPECT_FALSE(row.refused) << e.what();
      EXPECT_NE(e.Message().find(u"name or password is incorrect"), std::u16string::npos) << e.what();
      EXPECT_EQ(c.ErrorInfo().Key(), u"LOGON_FAILURE");
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_TRUE(row.refused) << e.what();
      EXPECT_NE(e.Message().find(u"PASSWD"), std::u16string::npos) << e.what();
      EXPECT_EQ(e.Message().find(RFCSIM_DEMO_PASSWORD), std::u16string::npos) << e.what();
    }
    EXPECT_FALSE(c.Active());
    EXPECT_EQ(c.Handle(), 0u);
    EXPECT_EQ(c.BusyCount(), 0);
    // Either way no handle stays, the busy count is zero and the merged password is forgotten.
    EXPECT_TRUE(c.ResultAlias()->PASSWD().empty());
  }
}

TEST_F(ClientConnection, FailingAttributeReadClosesTheNewHandle) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  // RfcSimFailNext makes the next call to that entry point fail with the given code and text.
  RfcSimFailNext(u"RfcGetAttributes", RFC_FAILURE, u"no attributes today");
  EXPECT_THROW(c.Open(), EKavrelExceptionQM);
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(c.Handle(), 0u);
  EXPECT_EQ(RfcSimOpenConnections(), 0u);
  c.Open();  // nothing left over stands in the way
  EXPECT_TRUE(c.Active());
}

TEST_F(ClientConnection, ChangingParamsOrAliasClosesTheOpenConnectionFirst) {
  // Declared first: the connection's destructor disconnects and runs the
  // handler, which must find the string alive.
  std::u16string lang_at_disconnect;
  TKavrelClientConnectionQM c;
  FullLogon(c);
  // The handler reads LANG at the time of disconnect.
  c.BeforeDisconnectEvent().Add(Key(), [&](void*) { lang_at_disconnect = c.Params()->LANG(); });
  c.Open();
  c.Params()->SetLANG(u"DE");
  EXPECT_FALSE(c.Active());
  // The handler saw EN, so the connection was closed before the new LANG was stored.
  EXPECT_EQ(lang_at_disconnect, u"EN");
  EXPECT_EQ(c.Params()->LANG(), u"DE");

  c.Params()->SetLANG(u"EN");
  c.Open();
  // Changing the alias name also closes the connection, while setting the same empty name again
  // keeps it open.
  c.SetAliasName(u"Demo");
  EXPECT_FALSE(c.Active());
  c.SetAliasName(u"");
  c.Open();
  c.SetAliasName(u"");  // unchanged: stays open
  EXPECT_TRUE(c.Active());
}

TEST_F(ClientConnection, DataFormatIsTheResultAliasWhileActive) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  // While closed, the data format is that of Params. Once open it is the ResultAlias's own, which
  // has no parent format.
  EXPECT_EQ(c.GetDataFormat(), c.Params()->DataFormat());
  c.Open();
  EXPECT_EQ(c.GetDataFormat(), c.ResultAlias()->DataFormat());
  EXPECT_EQ(c.GetDataFormat()->GetParentFormat(), nullptr);
}

TEST_F(ClientConnection, TransactionIdsFollowTheirStates) {
  TKavrelClientConnectionQM c;
  // Both starting and restoring need an active connection.
  EXPECT_THROW(c.StartTransaction(), EKavrelExceptionQM);  // inactive
  EXPECT_THROW(c.RestoreTransaction(u"X"), EKavrelExceptionQM);
  FullLogon(c);
  c.Open();
  EXPECT_FALSE(c.TransActive());
  try {
    c.EndTransaction();
    FAIL();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"To perform this operation the connection must have started a transaction.");
  }
  c.StartTransaction();
  EXPECT_TRUE(c.TransActive());
  // The id has 24 characters.
  EXPECT_EQ(c.TID().size(), 24u);
  try {
    c.StartTransaction();
    FAIL();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"To perform this operation the connection must not have started a transaction.");
  }
  const std::u16string saved = c.TID();
  c.EndTransaction();
  EXPECT_FALSE(c.TransActive());

  // A saved id can be restored after EndTransaction and becomes the current id again.
  c.RestoreTransaction(saved);
  EXPECT_EQ(c.TID(), saved);
  c.Close();
  EXPECT_FALSE(c.TransActive());  // closing clears it
}

// Only the form RfcCreateTransID gives is restored: the library reads 24
// characters, so a longer id would share its transaction with others.
TEST_F(ClientConnection, RestoreTransactionRefusesWhatIsNoTransactionId) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  c.Open();
  c.StartTransaction();
  const std::u16string saved = c.TID();
  c.EndTransaction();
  // The refused ids are one too long, one too short, empty, all blanks, with a 'G', lower-case hex
  // and with a leading blank. Only 24 upper-case hex digits pass, and TransActive stays false
  // after each refusal.
  for (const std::u16string& bad : std::vector<std::u16string>{
           saved + u"7", saved.substr(0, 23), std::u16string(), std::u16string(24, u' '),
        u"0123456789ABCDEF0123456G", u"0123456789abcdef01234567", u" 123456789ABCDEF01234567"}) {
    SCOPED_TRACE(ToUtf8(bad));
    try {
      c.RestoreTransaction(bad);
      ADD_FAILURE() << "restored";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message(), u"'" + bad +
                                 u"' is not a transaction ID: a transaction ID has 24 hexadecimal characters "
                                 u"(0-9, A-F).");
    }
    EXPECT_FALSE(c.TransActive());
  }
  // A long text is quoted by its first 40 characters, never whole; a
  // surrogate pair at the cut stays whole.
  const std::u16string head40 = u"0123456789ABCDEF0123456789ABCDEF01234567";
  // 39 characters plus a surrogate pair fill units 39 and 40, so a cut at 40 would split the pair.
  // Only the first 39 are quoted, and the length is 39 + 2 + 1 = 42.
  const std::u16string pairAtCut = head40.substr(0, 39) + u"\U0001F600";
  for (const auto& [bad, quoted, length] : std::vector<std::tuple<std::u16string, std::u16string, int>>{
           {head40 + std::u16string(1000000 - 40, u'7'), head40, 1000000},
           {pairAtCut + u"x", head40.substr(0, 39), 42},
       }) {
    try {
      c.RestoreTransaction(bad);
      ADD_FAILURE() << "restored";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message(), u"'" + quoted + u"...' (" + IntToStr(length) +
                                 u" characters) is not a transaction ID: a transaction ID has 24 hexadecimal "
                                 u"characters (0-9, A-F).");
    }
  }
  // After all the refusals the saved id still restores, so they left nothing changed.
  c.RestoreTransaction(saved);
  EXPECT_EQ(c.TID(), saved);
}

TEST_F(ClientConnection, TransactionalCallRunsUnderTheTransactionId) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  c.Open();
  TKavrelFunctionQM f;
  f.SetName(u"STFC_CONNECTION");
  f.SetConnection(&c);
  f.SetCallType(ftTransactionalQM);
  f.SetPrepared(true);
  f.InParameterByName(u"REQUTEXT")->SetAsString(u"queued");
  // A transactional call outside a transaction throws rather than being sent.
  EXPECT_THROW(f.ExecFunction(true), EKavrelExceptionQM);  // no transaction yet

  c.StartTransaction();
  RfcSimClearCallLog();
  EXPECT_TRUE(f.ExecFunction(true));
  c.EndTransaction();
  EXPECT_FALSE(c.TransActive());
  Lines calls;
  for (unsigned i = 0; i < RfcSimCallLogCount(); ++i) {
    RFCSIM_LOG_ENTRY entry{};
    ASSERT_EQ(RfcSimCallLogEntry(i, &entry), 0);
    calls.push_back(std::u16string(entry.entry_point) + u" " + entry.function);
  }
  // The indirect call carries the function name; the confirmation that follows carries none.
  EXPECT_EQ(calls, (Lines{u"RfcIndirectCallEx STFC_CONNECTION", u"RfcConfirmTransID "}));
}

TEST_F(ClientConnection, FailedTransactionStartFollowsTheErrorHandlers) {
  const struct {
    const char* name;
    RFC_RC code;
    bool silence;
    bool raises;
    bool stays_active;
  } cases[] = {
      {"raised", RFC_FAILURE, false, true, true},
      {"silenced", RFC_FAILURE, true, false, true},
      {"system failure disconnects even when silenced", RFC_SYS_EXCEPTION, true, false, false},
  };
  // Each failure goes once to the error handler with eaDefault. eaSilence stops the throw,
  // RFC_SYS_EXCEPTION closes the connection even when silenced, and RFC_FAILURE keeps it open; no
  // transaction is left active in any case.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TKavrelClientConnectionQM c;
    FullLogon(c);
    c.Open();
    int handler_calls = 0;
    c.OnErrorEvent().Add(Key(), [&](void* sender, const std::exception&, TKavrelErrorActionQM& action) {
      ++handler_calls;
      EXPECT_EQ(sender, &c);
      EXPECT_EQ(action, eaDefault);
      if (tc.silence) action = eaSilence;
    });
    RfcSimFailNext(u"RfcCreateTransID", tc.code, u"no id");
    if (tc.raises) {
      EXPECT_THROW(c.StartTransaction(), EKavrelNativeExceptionQM);
    } else {
      EXPECT_NO_THROW(c.StartTransaction());
    }
    EXPECT_EQ(handler_calls, 1);
    EXPECT_FALSE(c.TransActive());
    EXPECT_EQ(c.Active(), tc.stays_active);
  }
}

TEST_F(ClientConnection, FailedConfirmationKeepsTheIdForARetry) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  c.Open();
  c.StartTransaction();
  const std::u16string tid = c.TID();
  RfcSimFailNext(u"RfcConfirmTransID", RFC_FAILURE, u"later");
  EXPECT_THROW(c.EndTransaction(), EKavrelNativeExceptionQM);
  // A failed confirmation keeps the id, so calling EndTransaction again retries it.
  EXPECT_EQ(c.TID(), tid);
  c.EndTransaction();
  EXPECT_FALSE(c.TransActive());
}

TEST_F(ClientConnection, InformationReportOfInactiveAndActiveConnections) {
  TKavrelClientConnectionQM c;
  Lines info;
  c.GetInfo(info);
  // The library is loaded by now, since the report gives its file name.
  ASSERT_TRUE(FKavrelInitialized);
  ASSERT_EQ(info.size(), 14u);
  EXPECT_EQ(info[0], u"=======================");
  EXPECT_EQ(info[1], u"OSTREVIA(r) INFO");
  EXPECT_EQ(info[3], u"Library version = 3.0.29");
  EXPECT_EQ(info[5], KAVREL_SAP_UC_SIZE == 2 ? u"Tool Unicode = Yes" : u"Tool Unicode = No");
  EXPECT_EQ(info[7], u"RFC LIBRARY INFO");
  EXPECT_EQ(info[9], u"File name = " + FKavrelDllFileName);
  EXPECT_EQ(info[10].rfind(u"Product name = ", 0), 0u);
  EXPECT_EQ(info[13].rfind(u"Other info = ", 0), 0u);

  FullLogon(c);
  c.Open();
  c.GetInfo(info);
  // The attribute block has 24 lines above library version 70 and 19 otherwise. The report is 14
  // lines, 3 header lines, the block, 3 more header lines and 3 format lines. With 19 the report
  // has 42 lines: "CONNECTION OTHER INFO" at index 37 and the formats at 39 to 41.
  const std::size_t attribute_lines = FKavrelLibVersion > 70 ? 24 : 19;
  ASSERT_EQ(info.size(), 14u + 3 + attribute_lines + 3 + 3);
  EXPECT_EQ(info[15], u"CONNECTION ATTRIBUTES");
  EXPECT_EQ(info[17].rfind(u"Destination = ", 0), 0u);
  EXPECT_EQ(info[22], u"Client = 001");
  EXPECT_EQ(info[23], u"User = DEMO");
  EXPECT_EQ(info[17 + attribute_lines + 1], u"CONNECTION OTHER INFO");
  const std::size_t other = 17 + attribute_lines + 3;
  EXPECT_EQ(info[other].rfind(u"Integer representation = ", 0), 0u);
  EXPECT_EQ(info[other + 1].rfind(u"Float representation = ", 0), 0u);
  EXPECT_EQ(info[other + 2].rfind(u"Bytes per char = ", 0), 0u);
  // No line of the report may contain the password.
  for (const auto& line : info) EXPECT_EQ(line.find(RFCSIM_DEMO_PASSWORD), std::u16string::npos);
}

TEST_F(ClientConnection, DetectsThePartnersFormatsFromSystemInformation) {
  // Null: the field is left as the partner reports it.
  const struct {
    const char* name;
    bool big_ints, ibm_floats;
    const char16_t* chartyp;
    const char16_t* inttyp;
    const char16_t* flotyp;
    TKavrelIntTypeQM ints;
    TKavrelFloatTypeQM floats;
    TKavrelBytesPerCharQM chars;
  } cases[] = {
      {"little-endian IEEE, 4103", false, false, u"4103", nullptr, nullptr, itLittleEndian, ftIEEE, bcTwo},
      {"4102 is two bytes too", false, false, u"4102", nullptr, nullptr, itLittleEndian, ftIEEE, bcTwo},
      {"4101 is one byte", false, false, u"4101", nullptr, nullptr, itLittleEndian, ftIEEE, bcOne},
      {"big-endian IBM370", true, true, u"4101", nullptr, nullptr, itBigEndian, ftIBM370, bcOne},
      {"letter case of LIT and IE3 is ignored", true, false, u"4101", u"lit", u"ie3", itLittleEndian, ftIEEE, bcOne},
      {"BIG with plausible little-endian resources is little-endian", false, false, u"4101", u"BIG", nullptr,
       itLittleEndian, ftIEEE, bcOne},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Reset each case so partner attributes set in an earlier case do not carry over.
    RfcSimReset();
    RfcSimSetNumberFormat(tc.big_ints, tc.ibm_floats);
    // RFCCHARTYP 4103 or 4102 means two bytes per char and 4101 one. RFCINTTYP and RFCFLOTYP are
    // read without regard to case. "BIG" alongside little-endian number formats still gives
    // little-endian.
    ASSERT_EQ(RfcSimSetPartnerAttribute(u"RFCCHARTYP", tc.chartyp), 0);
    if (tc.inttyp) {
      ASSERT_EQ(RfcSimSetPartnerAttribute(u"RFCINTTYP", tc.inttyp), 0);
    }
    if (tc.flotyp) {
      ASSERT_EQ(RfcSimSetPartnerAttribute(u"RFCFLOTYP", tc.flotyp), 0);
    }
    TKavrelClientConnectionQM c;
    FullLogon(c);
    c.Open();
    EXPECT_EQ(c.DetectedIntType(), tc.ints);
    EXPECT_EQ(c.DetectedFloatType(), tc.floats);
    EXPECT_EQ(c.DetectedBytesPerChar(), tc.chars);
    Lines info;
    c.GetInfo(info);
    ASSERT_GE(info.size(), 3u);
    // The last three report lines show the detected formats.
    EXPECT_EQ(info[info.size() - 3],
              tc.ints == itBigEndian ? u"Integer representation = Big-endian" : u"Integer representation = Little-endian");
    EXPECT_EQ(info[info.size() - 2],
              tc.floats == ftIBM370 ? u"Float representation = IBM370" : u"Float representation = IEEE");
    EXPECT_EQ(info.back(), tc.chars == bcTwo ? u"Bytes per char = Two" : u"Bytes per char = One");
  }
}

TEST_F(ClientConnection, SilencedSystemInformationFailureYieldsTheFallbackFormats) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  c.OnErrorEvent().Add(Key(), [](void*, const std::exception&, TKavrelErrorActionQM& action) { action = eaSilence; });
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"no information");
  c.Open();
  EXPECT_TRUE(c.Active());
  // With the system information silenced, the formats fall back to big-endian, IBM370 and one byte
  // per char.
  EXPECT_EQ(c.DetectedIntType(), itBigEndian);
  EXPECT_EQ(c.DetectedFloatType(), ftIBM370);
  EXPECT_EQ(c.DetectedBytesPerChar(), bcOne);
}

TEST_F(ClientConnection, UnsilencedDetectionFailureLeavesTheConnectionOpenWithoutAfterConnect) {
  TKavrelClientConnectionQM c;
  FullLogon(c);
  int after = 0;
  c.AfterConnectEvent().Add(Key(), [&](void*) { ++after; });
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"no information");
  // The open throws but the handle stays open: AfterConnect is skipped and the busy count is back
  // at zero, so Close is still needed.
  EXPECT_THROW(c.Open(), EKavrelNativeExceptionQM);
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(after, 0);
  EXPECT_EQ(c.BusyCount(), 0);
  c.Close();
}

// The attribute block grows by five lines with libraries above version 70.
TEST_F(ClientConnection, ReportAttributeBlockFollowsTheLibraryVersion) {
  const struct {
    const char* variant;
    int version;
    std::size_t attribute_lines;
  } cases[] = {{"v60", 60, 19}, {"v72", 72, 24}};
  // No environment object may be alive, so that the loaded library can be unloaded and replaced.
  ASSERT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.variant);
    // Kept mapped after the engine lets it go: the simulation the library
    // builds lives as long as the process, not only until an unload.
    const auto file = test::StandInVariantDir(tc.variant) / (KAVREL_SAP_UC_SIZE == 1 ? "librfc32.so" : "librfc32u.so");
    ASSERT_NE(::dlopen(file.c_str(), RTLD_NOW | RTLD_NODELETE), nullptr) << ::dlerror();
    {
      std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
      // Unloading happens under the global recursive lock.
      KavrelUnLoadLib();
    }
    test::UseLibraryPath(test::StandInVariantDir(tc.variant));
    {
      // Creating the connection loads the library from the path set just before, as the version
      // check on the next line shows.
      TKavrelClientConnectionQM c;
      ASSERT_EQ(FKavrelLibVersion, tc.version);
      FullLogon(c);
      c.Open();
      Lines info;
      c.GetInfo(info);
      EXPECT_EQ(info.size(), 14u + 3 + tc.attribute_lines + 3 + 3);
      EXPECT_EQ(info[17 + tc.attribute_lines + 1], u"CONNECTION OTHER INFO");
    }
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    // Unload again so the next case loads its own library; the default directory is restored after
    // the loop.
    KavrelUnLoadLib();
  }
  test::UseLibraryPath(test::StandInDir());
}

}  // namespace
}  // namespace kavrel
