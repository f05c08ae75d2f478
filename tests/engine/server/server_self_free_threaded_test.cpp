// A server connection freed by a handler running on its own worker thread:
// the thread cannot wait for itself, must not touch the freed objects, must
// still give the acknowledgement an action waits for, and closes the RFC
// handle the connection left open once the dispatch has returned.
#include <atomic>
#include <thread>

#include "server_test_support.h"

namespace kavrel::test {
namespace {

using ServerFreedOnItsThread = ServerTest;

// The stand-in has no registration of the program left: the worker closes
// its handle as the last thing it does with the library.
bool RegistrationsEnd(const std::u16string& AProgram) {
  return Eventually([&AProgram] { return RfcSimRegistrations(AProgram.c_str()) == 0; });
}

TKavrelServerConnectionQM* NewConnection(const std::u16string& AProgram) {
  auto* connection = new TKavrelServerConnectionQM();
  connection->CommandLine().SetGWHOST(kGwHost);
  connection->CommandLine().SetGWSERV(kGwServ);
  connection->CommandLine().SetPROGID(AProgram);
  return connection;
}

TEST_F(ServerFreedOnItsThread, HandlerThatFreesItsConnectionStillAnswersAndTheHandleIsClosed) {
  const std::u16string program = u"KAVSELF1";
  TKavrelServerConnectionQM* connection = NewConnection(program);
  const int before = App().ConnectionCount();
  auto echo = EchoFunction(*connection);
  echo->SetOnExecute([connection](TKavrelServerFunctionQM* F) {
    F->OutParameters().ParameterByName(u"ECHO")->SetAsString(u"FREED");
    delete connection;
  });
  App().Start(std::vector<TKavrelServerConnectionQM*>{connection});
  ASSERT_EQ(RfcSimRegistrations(program.c_str()), 1u);

  std::u16string answer;
  EXPECT_EQ(ControlCall(program, u"Z_KV_SRV_ECHO", u"x", {}, &answer), RFC_OK);
  EXPECT_EQ(answer, u"FREED");
  EXPECT_TRUE(RegistrationsEnd(program));
  EXPECT_EQ(App().ConnectionCount(), before - 1);
  EXPECT_EQ(echo->Connection(), nullptr);
}

TEST_F(ServerFreedOnItsThread, ActionWaitingForTheThreadReturnsWhenItsHandlerFreesTheConnection) {
  const std::u16string program = u"KAVSELF2";
  TKavrelServerConnectionQM* connection = NewConnection(program);
  auto echo = EchoFunction(*connection);
  std::atomic<bool> inHandler{false};
  echo->SetOnExecute([connection, &inHandler](TKavrelServerFunctionQM*) {
    inHandler = true;
    // Handshake: the pause has asked this thread for its acknowledgement.
    while (connection->Thread()->State() != tsSuspendQM) std::this_thread::yield();
    delete connection;
  });
  App().Start(std::vector<TKavrelServerConnectionQM*>{connection});

  std::atomic<RFC_RC> rc{RFC_FAILURE};
  std::thread caller([&] { rc = ControlCall(program, u"Z_KV_SRV_ECHO", u"x"); });
  while (!inHandler) std::this_thread::yield();
  App().Pause();  // returns only when the freed thread has acknowledged
  caller.join();
  EXPECT_EQ(rc.load(), RFC_OK);
  EXPECT_TRUE(RegistrationsEnd(program));
}

TEST_F(ServerFreedOnItsThread, TransactionLockOfAConnectionFreedInItsDispatchIsGivenBack) {
  App().SetUseTransactionControl(true);
  const std::u16string program = u"KAVSELF3";
  TKavrelServerConnectionQM* doomed = NewConnection(program);
  auto freeing = EchoFunction(*doomed);
  freeing->SetOnExecute([doomed](TKavrelServerFunctionQM*) { delete doomed; });
  TestServer survivor(u"KAVSELF4");
  App().Start(std::vector<TKavrelServerConnectionQM*>{doomed, survivor.connection.get()});

  EXPECT_EQ(ControlCall(program, u"Z_KV_SRV_ECHO", u"x"), RFC_OK);
  EXPECT_TRUE(RegistrationsEnd(program));
  // Another connection dispatches: the lock was not left behind.
  std::u16string answer;
  EXPECT_EQ(ControlCall(u"KAVSELF4", u"Z_KV_SRV_ECHO", u"next", {}, &answer), RFC_OK);
  EXPECT_EQ(answer, u"NEXT");
}

}  // namespace
}  // namespace kavrel::test
