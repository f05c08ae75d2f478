// The one fixture of the engine's tests that talk to the stand-in's demo
// system over client connections.
//
// Per test: the library search points at the stand-in of this build, the
// registry lives in a fresh temporary folder (never the registry of whoever
// runs the tests), and the stand-in starts and ends reset; the library path
// and the registry folder are put back afterwards. Subclasses that override
// SetUp or TearDown call these first / last.
#ifndef KAVREL_TESTS_DEMO_CONNECTION_H
#define KAVREL_TESTS_DEMO_CONNECTION_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kavrel/client/client_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

class DemoConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseLibraryPath(StandInDir());
    RfcSimReset();
  }
  void TearDown() override { RfcSimReset(); }

  // Gives the connection the demo system's address and logon.
  static void UseDemoLogon(TKavrelClientConnectionQM& AConnection) {
    AConnection.Params()->SetConnectionString(DemoConnectionString());
  }

  // The test's own folder (the registry lives here too).
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv registryDir_{"KAVREL_REGISTRY_DIR", dir_.path().string()};
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_DEMO_CONNECTION_H
