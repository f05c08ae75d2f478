// A client connection to the stand-in's demo system for the function and
// structure tests, plus a look at the stand-in's call log.
#ifndef KAVREL_TESTS_FUNC_TEST_SUPPORT_H
#define KAVREL_TESTS_FUNC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "demo_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

// Structures the demo dictionary lacks, added to the demo system (KVD).
inline const char* kExtraRepository = R"({"systems": [{"sysid": "KVD",
  "structures": [
    {"name": "ZKV_C1IC2", "fields": [{"name": "A", "type": "C", "length": 1},
                                     {"name": "B", "type": "I", "length": 4},
                                     {"name": "C", "type": "C", "length": 2}]},
    {"name": "ZKV_X3F", "fields": [{"name": "A", "type": "X", "length": 3},
                                   {"name": "B", "type": "F", "length": 8}]},
    {"name": "ZKV_CNI", "fields": [{"name": "A", "type": "C", "length": 4},
                                   {"name": "B", "type": "N", "length": 3},
                                   {"name": "C", "type": "I", "length": 4}]}],
  "table_types": [{"name": "ZKV_PERSONS2", "line": "ZKV_PERSON"}]}]})";

class FuncTest : public DemoConnectionTest {
 protected:
  static void SetUpTestSuite() {
    FSuite.emplace();
    const auto file = FSuite->dir / "extra.json";
    std::ofstream(file) << kExtraRepository;
    FSuite->repository.emplace("KAVREL_RFCSIM_REPOSITORY", file.string());
  }
  static void TearDownTestSuite() { FSuite.reset(); }

  void SetUp() override {
    DemoConnectionTest::SetUp();
    // A fresh environment per test: an empty structure cache.
    KavrelInitialize();
    FConnection = std::make_unique<TKavrelClientConnectionQM>();
    Logon(*FConnection);
  }
  void TearDown() override {
    FConnection.reset();
    KavrelFinalize();
    DemoConnectionTest::TearDown();
  }

  static void Logon(TKavrelClientConnectionQM& AConnection) {
    UseDemoLogon(AConnection);
    AConnection.SetActive(true);
  }

  std::unique_ptr<TKavrelFunctionQM> Function(const std::u16string& AName) {
    auto function = std::make_unique<TKavrelFunctionQM>();
    function->SetName(AName);
    function->SetConnection(FConnection.get());
    return function;
  }

  static TKavrelStructureCacheQM& Cache() { return *FKavrelEnvironment()->StructureCache(); }

  std::unique_ptr<TKavrelClientConnectionQM> FConnection;

 private:
  // The suite's folder with the extra repository and the variable pointing
  // at it, given back when the suite ends.
  struct Suite {
    TempDir dir;
    std::optional<ScopedEnv> repository;
  };
  static inline std::optional<Suite> FSuite;
};

// Calls of the function module AFunction (upper case) in the call log.
inline int LoggedCalls(const std::u16string& AFunction, RFC_HANDLE* AHandle = nullptr) {
  int count = 0;
  for (unsigned i = 0; i < RfcSimCallLogCount(); ++i) {
    RFCSIM_LOG_ENTRY entry{};
    if (RfcSimCallLogEntry(i, &entry) != 0) break;
    if (std::u16string(entry.function) == AFunction) {
      ++count;
      if (AHandle != nullptr) *AHandle = entry.handle;
    }
  }
  return count;
}

inline std::u16string MessageOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EKavrelExceptionQM& e) {
    return e.Message();
  }
  return u"(nothing raised)";
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_FUNC_TEST_SUPPORT_H
