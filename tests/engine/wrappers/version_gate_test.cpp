// Entry points of newer libraries are refused by their wrappers, before any
// call, when the loaded stand-in is older.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <mutex>
#include <string>

#include "kavrel/core/exceptions.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/core/loader.h"
#include "wrappers_support.h"

namespace kavrel {
namespace {

using Calls = TKavrelLibraryCallsQM;

// Loads one build variant of the stand-in for the test, and the default
// one again afterwards.
class VersionGate : public ::testing::Test {
 protected:
  void Load(const std::string& variant) {
    // Keep the variant mapped after the loader lets it go: its simulation
    // holds heap memory that would otherwise show up as leaked.
    const auto file = test::StandInVariantDir(variant) / KAVREL_TEST_STANDIN;
    ASSERT_NE(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    KavrelUnLoadLib();
    test::UseLibraryPath(test::StandInVariantDir(variant));
    KavrelLoadLib();
  }
  void TearDown() override {
    std::lock_guard<std::recursive_mutex> lock(FKavrelLock());
    KavrelUnLoadLib();
    test::UseLibraryPath(test::StandInDir());
  }
};

// Empty when the call got past the gate (whatever the library answered).
std::u16string GateMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const EKavrelNativeExceptionQM&) {
    return u"";  // the library was reached
  } catch (const EKavrelExceptionQM& e) {
    return e.Message();
  }
  return u"";
}

std::u16string OldVersion(const char16_t* entryPoint) {
  return u"LibRfc32.so is of on old version and does not have [" + std::u16string(entryPoint) +
         u"] entry point.";
}

const std::u16string kNoExtendedControl =
    u"The library does not support extended transaction control.";

void Cancel() { Calls::RfcCancel(0, 0); }
void Statistic() {
  SAP_RFC_STATISTIC statistic{};
  Calls::RfcStatistic(0, statistic);
}
void TransactionControlEx() { Calls::RfcInstallTransactionControlEx(nullptr, nullptr, nullptr, nullptr); }

TEST_F(VersionGate, Version46RefusesEveryNewerEntryPoint) {
  Load("v46");
  ASSERT_EQ(FKavrelLibVersion, 46);
  EXPECT_EQ(GateMessage(Cancel), OldVersion(u"RfcCancel"));
  EXPECT_EQ(GateMessage([] { Calls::RfcAllocString(4); }), OldVersion(u"RfcAllocString"));
  EXPECT_EQ(GateMessage([] { Calls::RfcFreeString(nullptr); }), OldVersion(u"RfcFreeString"));
  RFC_XSTRING x{};
  EXPECT_EQ(GateMessage([&] { Calls::RfcResizeXString(x, 4); }), OldVersion(u"RfcResizeXString"));
  EXPECT_EQ(GateMessage(Statistic), OldVersion(u"RfcStatistic"));
  EXPECT_EQ(GateMessage(TransactionControlEx), kNoExtendedControl);
}

TEST_F(VersionGate, Version60PassesItsOwnEntryPointsOnly) {
  Load("v60");
  ASSERT_EQ(FKavrelLibVersion, 60);
  EXPECT_EQ(GateMessage(Cancel), u"");
  RFC_STRING text = nullptr;
  EXPECT_EQ(GateMessage([&] { text = Calls::RfcAllocString(4); }), u"");
  if (text) Calls::RfcFreeString(text);
  EXPECT_EQ(GateMessage(Statistic), OldVersion(u"RfcStatistic"));
  EXPECT_EQ(GateMessage(TransactionControlEx), kNoExtendedControl);
}

TEST_F(VersionGate, Version64PassesAll) {
  Load("v64");
  ASSERT_EQ(FKavrelLibVersion, 64);
  EXPECT_EQ(GateMessage(Cancel), u"");
  EXPECT_EQ(GateMessage(Statistic), u"");
  EXPECT_EQ(GateMessage(TransactionControlEx), u"");
}

}  // namespace
}  // namespace kavrel
