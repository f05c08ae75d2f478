// Shared pieces of the code generator's tests: a suite fixture with the
// stand-in loaded and the generator's fixture functions added to the demo
// system, an open demo connection per test, generation settings in a line
// each, and golden units.
#ifndef KAVREL_TESTS_EXPLORER_CODEGEN_CODEGEN_TEST_SUPPORT_H
#define KAVREL_TESTS_EXPLORER_CODEGEN_CODEGEN_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <memory>
#include <regex>
#include <string>

#include "codegen/mem_ini_file.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/text.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

inline std::filesystem::path CodegenSourceDir() {
  return std::filesystem::path(KAVREL_SOURCE_DIR) / "tests/explorer/codegen";
}

class CodegenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempDir registry;
    ::setenv("KAVREL_REGISTRY_DIR", registry.path().c_str(), 1);
    ::setenv("KAVREL_RFCSIM_REPOSITORY", (CodegenSourceDir() / "fixtures/codegen_repository.json").c_str(), 1);
    UseLibraryPath(StandInDir());
  }
  static void TearDownTestSuite() { ::unsetenv("KAVREL_RFCSIM_REPOSITORY"); }
  // A fresh simulation and environment per test: the structures a test
  // installs do not outlive it.
  void SetUp() override {
    RfcSimReset();
    KavrelInitialize();
    FConnection = OpenDemoConnection();
  }
  void TearDown() override {
    FConnection.reset();
    KavrelFinalize();
    RfcSimReset();
  }
  // Starts again with the partner's attributes changed.
  void Reconnect(std::initializer_list<std::pair<const char16_t*, const char16_t*>> AAttributes) {
    TearDown();
    for (const auto& [field, value] : AAttributes) RfcSimSetPartnerAttribute(field, value);
    KavrelInitialize();
    FConnection = OpenDemoConnection();
  }

  static std::unique_ptr<TKavrelClientConnectionQM> OpenDemoConnection() {
    auto connection = std::make_unique<TKavrelClientConnectionQM>();
    connection->SetLoginPrompt(false);
    connection->Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=001 USER=DEMO PASSWD=" +
                                              std::u16string(RFCSIM_DEMO_PASSWORD));
    connection->Open();
    return connection;
  }

  std::unique_ptr<TKavrelClientConnectionQM> FConnection;
};

// One section of generation settings.
inline void AddSection(TKavrelMemIniFileQM& AIni, const std::u16string& AObject, const std::u16string& AType,
                       const std::u16string& AClass, const std::u16string& ABase, const std::u16string& AUnit,
                       const std::u16string& AGen = u"Y") {
  const std::u16string section = AObject + u"_" + LowerCase(AType);
  AIni.WriteString(section, u"Type", AType);
  AIni.WriteString(section, u"Class", AClass);
  AIni.WriteString(section, u"BaseClass", ABase);
  AIni.WriteString(section, u"Unit", AUnit);
  AIni.WriteString(section, u"Gen", AGen);
}

// The unit with its time line fixed, so that it can be compared. The line
// must hold a year of four digits: a unit's date keeps its century.
inline std::string StableUnit(const std::string& AText) {
  static const std::regex time(R"(/\* Time: \[[^\]]*\b[0-9]{4}\b[^\]]*\] *\*/)");
  return std::regex_replace(AText, time, "/* Time: [<now>]" + std::string(62, ' ') + "*/");
}

// Compares AText with golden/<AName>; KAVREL_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGolden(const std::string& AName, const std::string& AText) {
  const std::filesystem::path file = CodegenSourceDir() / "golden" / AName;
  const std::string actual = StableUnit(AText);
  if (const char* update = std::getenv("KAVREL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr) << file;
    std::fwrite(actual.data(), 1, actual.size(), f);
    std::fclose(f);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(file)) << "no golden unit " << file << "; actual:\n" << actual;
  EXPECT_EQ(actual, ReadFile(file)) << "golden " << AName << " differs; actual:\n" << actual;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_EXPLORER_CODEGEN_CODEGEN_TEST_SUPPORT_H
