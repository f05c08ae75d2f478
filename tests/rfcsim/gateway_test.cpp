// A registered server driven through the library's own entry points: what
// a caller of a transactional call and of a confirmation sees when the
// server's transaction callbacks answer a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_util.h"

namespace {

using namespace rfcsim_test;

const std::u16string kProgram = u"KAVGWTEST";

// What the callbacks answer and what they saw; one server at a time.
std::atomic<int> commitAnswer{0};
std::atomic<bool> commitRaises{false};
std::atomic<bool> confirmRaises{false};
std::atomic<int> commits{0}, rollbacks{0}, confirms{0};
std::atomic<RFC_HANDLE> serverHandle{0};

void Raise(const char16_t* text) {
  std::u16string t(text);
  RfcRaiseU(serverHandle.load(), t.data());
}

RFC_RC Module(RFC_HANDLE) { return RFC_OK; }
int Check(SAP_UC*) { return 0; }
int Commit(SAP_UC*) {
  ++commits;
  if (commitRaises) Raise(u"COMMIT_REFUSED");
  return commitAnswer.load();
}
void Rollback(SAP_UC*) { ++rollbacks; }
void Confirm(SAP_UC*) {
  ++confirms;
  if (confirmRaises) Raise(u"CONFIRM_REFUSED");
}

// Registers kProgram and serves its requests on a thread of its own.
class Server {
 public:
  Server() {
    std::vector<std::u16string> args{u"server", u"-a" + kProgram, u"-ggwhost", u"-xsapgw00"};
    std::vector<rfc_char_t*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    handle_ = RfcAcceptU(argv.data());
    serverHandle = handle_;
    std::u16string name = u"Z_KV_GW_MODULE";
    RfcInstallFunctionU(name.data(), &Module, nullptr);
    RfcInstallTransactionControlU(&Check, &Commit, &Rollback, &Confirm);
    thread_ = std::thread([this] {
      while (!stop_) {
        if (RfcListenU(handle_) == RFC_OK) RfcDispatchU(handle_);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~Server() {
    stop_ = true;
    thread_.join();
    RfcInstallTransactionControlU(nullptr, nullptr, nullptr, nullptr);
    RfcCloseU(handle_);
  }
  RFC_HANDLE handle() const { return handle_; }

 private:
  RFC_HANDLE handle_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override { RfcSimReset(); }
  void TearDown() override { RfcSimReset(); }
};

// A commit that answers anything but 0, or raises, fails the call (the
// caller keeps the transaction); no rollback follows, the server undoes
// its work itself. A confirmation the server raised on fails too.
TEST_F(GatewayTest, FailedCommitOrConfirmationFailsTheCaller) {
  Server server;
  ASSERT_NE(server.handle(), 0u) << N(ErrorMessage());
  const struct {
    const char* name;
    int answer;
    bool commitRaise, confirmRaise;
    RFC_RC call, confirm;
  } cases[] = {
      {"committed", 0, false, false, RFC_OK, RFC_OK},
      {"commit answers 1", 1, false, false, RFC_FAILURE, RFC_OK},
      {"commit answers -1", -1, false, false, RFC_FAILURE, RFC_OK},
      {"commit raises", 0, true, false, RFC_FAILURE, RFC_OK},
      {"confirmation raises", 0, false, true, RFC_OK, RFC_FAILURE},
  };
  int number = 0;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    commitAnswer = tc.answer;
    commitRaises = tc.commitRaise;
    confirmRaises = tc.confirmRaise;
    commits = rollbacks = confirms = 0;
    const std::string digits = std::to_string(++number);
    const std::u16string tid = std::u16string(24 - digits.size(), u'0') + std::u16string(digits.begin(), digits.end());
    EXPECT_EQ(RfcSimServerCall(kProgram.c_str(), u"Z_KV_GW_MODULE", nullptr, nullptr, nullptr, tid.c_str(),
                               nullptr),
              tc.call);
    EXPECT_EQ(commits.load(), 1);
    EXPECT_EQ(rollbacks.load(), 0);
    EXPECT_EQ(RfcSimServerConfirm(kProgram.c_str(), tid.c_str()), tc.confirm);
    EXPECT_EQ(confirms.load(), 1);
  }
}

// Dropping a program's registrations counts those still open: one whose
// server closed its connection is gone already.
TEST_F(GatewayTest, DroppingRegistrationsCountsOnlyTheOpenOnes) {
  { Server closed; }
  Server open;
  ASSERT_NE(open.handle(), 0u) << N(ErrorMessage());
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 1u);
  EXPECT_EQ(RfcSimDropRegistrations(kProgram.c_str()), 1u);
  EXPECT_EQ(RfcSimRegistrations(kProgram.c_str()), 0u);
  EXPECT_EQ(RfcSimDropRegistrations(kProgram.c_str()), 0u);
}

}  // namespace
