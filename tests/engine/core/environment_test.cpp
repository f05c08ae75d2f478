#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/tracer.h"
#include "kavrel/platform/registry.h"
#include "kavrel/util/utils.h"
#include "test_env.h"
#include "trace_file_support.h"

namespace kavrel {
namespace detail {
void ShutdownEngine();  // the engine's step of the process's end
}  // namespace detail
namespace {

namespace fs = std::filesystem;
using test::ReadTraceText;

// Every test starts without uses, library unloaded, tracing off, in a fresh
// current folder and registry.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
    FKavrelEnableUnload = true;
    KavrelUnLoadLib();
    FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
    test::UseLibraryPath(test::StandInDir());
    KavrelSetTracing(false);
    oldCwd_ = fs::current_path();
    fs::current_path(dir_.path());
    registryDir_.emplace("KAVREL_REGISTRY_DIR", (dir_ / "registry").string());
    rfcIni_.emplace("RFC_INI", std::nullopt);
  }

  void TearDown() override {
    while (TKavrelEnvironmentQM::ObjectCount() > 0) KavrelFinalize();
    KavrelSetTracing(false);
    KavrelUnLoadLib();
    FKavrelEnableUnload = false;
    FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
    fs::current_path(oldCwd_);
    rfcIni_.reset();
    registryDir_.reset();
  }

  test::TempDir dir_;
  fs::path oldCwd_;
  std::optional<test::ScopedEnv> registryDir_, rfcIni_;
};

TEST_F(EnvironmentTest, TraceFileOfOneUseMatchesGolden) {
  const fs::path file = dir_ / "golden.trc";
  KavrelSetTracing(true, FromUtf8(file.string()));
  KavrelInitialize();
  try {
    KavrelRaiseNativeException(u"boom", RFC_FAILURE);
  } catch (const EKavrelNativeExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"boom");  // the prefix goes only to the trace
  }
  try {
    KavrelRaiseCustomException(u"NOT_FOUND");
  } catch (const EKavrelCustomExceptionQM&) {
  }
  KavrelFinalize();

  std::string actual = test::MaskTrace(ReadTraceText(file));
  actual = test::ReplaceAll(actual, test::StandInDir().string(), "<rfcsim>");
  actual = test::ReplaceAll(actual, ToUtf8(KavrelToolVer()), "<tool>");
  actual = std::regex_replace(actual, std::regex(R"(FKavrelhDll = \$[0-9A-F]+)"), "FKavrelhDll = $$<handle>");
  // The 8-bit-character build's file differs in its header and its library.
  const fs::path golden = fs::path(KAVREL_SOURCE_DIR) / (KAVREL_SAP_UC_SIZE == 2
                                                             ? "tests/engine/core/golden/environment_trace.txt"
                                                             : "tests/engine/core/golden/environment_trace_8bit.txt");
  EXPECT_EQ(actual, test::ReadFile(golden)) << "actual:\n" << actual;
  // UTF-16 with a byte order mark; code page 1252 without one in the 8-bit build.
  EXPECT_EQ(test::ReadFile(file).substr(0, 2), KAVREL_SAP_UC_SIZE == 2 ? "\xFF\xFE" : "Ka");
  EXPECT_EQ(test::FileMode(file), 0600u);
}

TEST_F(EnvironmentTest, UsesAreCountedAndTheLastFreesTheEnvironment) {
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  TKavrelEnvironmentQM::IncObjects();
  TKavrelEnvironmentQM* env = FKavrelEnvironment();
  ASSERT_NE(env, nullptr);
  TKavrelEnvironmentQM::IncObjects();
  EXPECT_EQ(FKavrelEnvironment(), env);
  TKavrelEnvironmentQM::DecObjects();
  EXPECT_EQ(FKavrelEnvironment(), env);
  TKavrelEnvironmentQM::DecObjects();
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  EXPECT_FALSE(FKavrelInitialized);  // unload is on in this fixture
}

TEST_F(EnvironmentTest, ReleaseWithoutUseNeverTakesAnotherOnesUse) {
  KavrelFinalize();  // nothing held: no effect, the count stays at zero
  TKavrelEnvironmentQM::DecObjects();
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
  KavrelInitialize();
  EXPECT_NE(FKavrelEnvironment(), nullptr);
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 1);
}

TEST_F(EnvironmentTest, WithoutUnloadTheLibraryStaysLoaded) {
  FKavrelEnableUnload = false;
  KavrelInitialize();
  KavrelFinalize();
  EXPECT_TRUE(FKavrelInitialized);
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  KavrelInitialize();  // a new environment, no new load
  EXPECT_NE(FKavrelEnvironment(), nullptr);
}

TEST_F(EnvironmentTest, FailedLoadLeavesNoEnvironmentAndIsTriedAgain) {
  FKavrelDllFileName = u"librfc32u_absent.so";
  test::UseLibraryPath(dir_.path());
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(KavrelInitialize(), EKavrelExceptionQM);
    EXPECT_EQ(FKavrelEnvironment(), nullptr);
    EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);
  }
  FKavrelDllFileName = u"" KAVREL_TEST_STANDIN;
  test::UseLibraryPath(test::StandInDir());
  KavrelInitialize();
  EXPECT_TRUE(FKavrelInitialized);
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 1);
}

TEST_F(EnvironmentTest, DefaultTraceNameIsCreatedButNotReported) {
  KavrelSetTracing(true);
  KavrelInitialize();
  bool active = false;
  std::u16string name = u"x";
  KavrelGetTracing(active, name);
  EXPECT_TRUE(active);
  EXPECT_EQ(name, u"");
  const std::u16string real = FKavrelEnvironment()->Tracer()->TraceWriter().TraceFileName();
  EXPECT_TRUE(std::regex_match(ToUtf8(real), std::regex(R"(\./Kavrel\d+)"))) << ToUtf8(real);
  KavrelFinalize();
  const std::string text = ReadTraceText(dir_.path() / ToUtf8(real).substr(2));
  EXPECT_NE(text.find("KavrelBase"), std::string::npos);
  EXPECT_NE(text.find("LoadKavrelDll - begin"), std::string::npos);
}

TEST_F(EnvironmentTest, TracingSwitchedDuringAUseLastsOnlyForThatEnvironment) {
  KavrelInitialize();
  const fs::path file = dir_ / "named";
  KavrelSetTracing(true, FromUtf8(file.string()));
  TKavrelEnvironmentQM::TraceEnv(u"first life");
  bool active = false;
  std::u16string name;
  KavrelGetTracing(active, name);
  EXPECT_TRUE(active);
  EXPECT_EQ(name, FromUtf8(file.string()));  // exactly that name, no ".trc"

  // Switching on again replaces the file: the earlier lines are gone.
  KavrelSetTracing(true, FromUtf8(file.string()));
  TKavrelEnvironmentQM::TraceEnv(u"second life");
  KavrelFinalize();
  const std::string text = ReadTraceText(file);
  EXPECT_EQ(text.find("first life"), std::string::npos);
  EXPECT_NE(text.find("second life"), std::string::npos);

  KavrelInitialize();  // back to the remembered setting: off
  KavrelGetTracing(active, name);
  EXPECT_FALSE(active);
  EXPECT_EQ(name, u"");
}

// Tracing set before any use: each connection that is the only use starts
// an environment and a tracer, and ends them. A restarted tracer appends to
// the file an earlier one of this process wrote; a file of before the
// process is replaced. (The connections stay closed: the stand-in, unloaded
// with the environment here, would leave the systems it loads behind.)
TEST_F(EnvironmentTest, RestartedTracerKeepsWhatEarlierUsesTraced) {
  const fs::path file = dir_ / "restarted.trc";
  std::ofstream(file) << "from an earlier run";
  KavrelSetTracing(true, FromUtf8(file.string()));
  for (const char* which : {"first", "second"}) {
    TKavrelClientConnectionQM connection;
    EXPECT_NE(FKavrelEnvironment(), nullptr);
    TKavrelEnvironmentQM::TraceEnv(FromUtf8(std::string(which) + " connection"));
  }
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  const std::string text = ReadTraceText(file);
  EXPECT_EQ(text.find("from an earlier run"), std::string::npos);
  const std::size_t first = text.find("first connection");
  const std::size_t restart = text.find("--- new start ---");
  const std::size_t second = text.find("second connection");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(restart, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, restart);
  EXPECT_LT(restart, second);
  EXPECT_EQ(text.find("Kavo version"), text.rfind("Kavo version")) << "the header is written once";
}

TEST_F(EnvironmentTest, TraceFileThatCannotBeCreated) {
  const std::u16string bad = FromUtf8((dir_ / "missing-folder" / "t.trc").string());
  // Remembered: the first use fails and leaves nothing behind.
  KavrelSetTracing(true, bad);
  EXPECT_ANY_THROW(KavrelInitialize());
  EXPECT_EQ(FKavrelEnvironment(), nullptr);
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), 0);

  // During a use: tracing ends up off, with that file name.
  KavrelSetTracing(false);
  KavrelInitialize();
  EXPECT_ANY_THROW(KavrelSetTracing(true, bad));
  bool active = true;
  std::u16string name;
  KavrelGetTracing(active, name);
  EXPECT_FALSE(active);
  EXPECT_EQ(name, bad);
  TKavrelEnvironmentQM::TraceEnv(u"dropped");  // safe with an inactive tracer
}

// The process's end gives back the application's own use only: a component
// that is freed later still finds its environment, counts out and traces.
TEST_F(EnvironmentTest, ShutdownReleasesOnlyTheApplicationsUse) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's folder
  const fs::path file = dir_ / "shutdown.trc";
  EXPECT_EXIT(
      {
        KavrelSetTracing(true, FromUtf8(file.string()));
        KavrelInitialize();                  // never given back by the application
        TKavrelEnvironmentQM::IncObjects();  // a component still alive
        detail::ShutdownEngine();
        if (FKavrelEnvironment() == nullptr || TKavrelEnvironmentQM::ObjectCount() != 1) std::_Exit(2);
        TKavrelEnvironmentQM::TraceEnv(u"after shutdown");
        TKavrelEnvironmentQM::DecObjects();  // the component goes after the engine's end
        TKavrelEnvironmentQM::DecObjects();  // a stray extra release changes nothing
        std::_Exit(FKavrelEnvironment() == nullptr && TKavrelEnvironmentQM::ObjectCount() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string text = ReadTraceText(file);
  EXPECT_NE(text.find("after shutdown"), std::string::npos);
  EXPECT_NE(text.find("terminated"), std::string::npos);
}

TEST_F(EnvironmentTest, CfgFileComesFromTheUserValueWhenItExists) {
  fs::create_directories(dir_ / "registry");
  std::ofstream(dir_ / "registry" / "machine.reg")
      << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Quillmont\\Kavrel]\n\"CfgFile\"=\"/etc/aliases.ini\"\n";
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"/etc/aliases.ini");

  // A user key without the value (the explorer saved its options below it)
  // does not hide the machine's default.
  TKavrelRegistryQM user;
  ASSERT_TRUE(user.OpenKey(u"Software\\Quillmont\\Kavrel\\Explorer", true));
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"/etc/aliases.ini");

  // A reset default (empty value) is the user's choice and wins.
  TKavrelEnvironmentQM::WriteCfgFileName(u"");
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"");

  TKavrelEnvironmentQM::WriteCfgFileName(u"/home/me/aliases.ini");
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"/home/me/aliases.ini");
  EXPECT_EQ(test::FileMode(dir_ / "registry" / "registry.reg"), 0600u);
  EXPECT_NE(test::ReadFile(dir_ / "registry" / "machine.reg").find("/etc/aliases.ini"), std::string::npos);
}

TEST_F(EnvironmentTest, CfgFileThatCannotBeSaved) {
  std::ofstream(dir_ / "not-a-folder") << "x";
  registryDir_->Set((dir_ / "not-a-folder").string());
  try {
    TKavrelEnvironmentQM::WriteCfgFileName(u"/x.ini");
    FAIL() << "saved";
  } catch (const EKavrelExceptionQM& e) {
    // The registry's reason names the file and what is wrong, on one line.
    EXPECT_EQ(e.Message(), u"Cannot save the config file name into the registry: Cannot read the file '" +
                               FromUtf8((dir_ / "not-a-folder" / "registry.reg").string()) + u"': Not a directory.");
  }
  EXPECT_EQ(TKavrelEnvironmentQM::ReadCfgFileName(), u"");
}

// A registry file that is no file names itself and what it is, on one line.
TEST_F(EnvironmentTest, CfgFileOverARegistryFileThatIsNoFile) {
  for (const std::u16string kind : {u"a FIFO", u"a folder"}) {
    SCOPED_TRACE(ToUtf8(kind));
    const fs::path folder = dir_ / ToUtf8(kind.substr(2));
    fs::create_directories(folder);
    const fs::path file = folder / "registry.reg";
    if (kind == u"a FIFO") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directory(file);
    }
    registryDir_->Set(folder.string());
    try {
      TKavrelEnvironmentQM::WriteCfgFileName(u"/x.ini");
      ADD_FAILURE() << "saved";
    } catch (const EKavrelExceptionQM& e) {
      EXPECT_EQ(e.Message(), u"Cannot save the config file name into the registry: Cannot read the file '" +
                                 FromUtf8(file.string()) + u"': it is " + kind + u", not a regular file.");
    }
  }
}

TEST_F(EnvironmentTest, RfcIniLocation) {
  rfcIni_->Set("");
  EXPECT_EQ(KavrelGetSAPRFCINIFileName(), u"");
  std::ofstream("SAPRFC.INI") << "DEST=X\n";
  EXPECT_EQ(KavrelGetSAPRFCINIFileName(), u"SAPRFC.INI");
  const std::string longName = "/" + std::string(300, 'a') + "/saprfc.ini";
  rfcIni_->Set(longName);
  EXPECT_EQ(KavrelGetSAPRFCINIFileName(), FromUtf8(longName));  // never cut off
}

}  // namespace
}  // namespace kavrel
