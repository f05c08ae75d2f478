// A suite of component tests against the stand-in's demo system: the
// stand-in of this build is the RFC library, the registry (and with it the
// default alias file) lives in a fresh folder, and the simulation starts
// clean for every test.
#ifndef KAVREL_TESTS_SUPPORT_QT_COMPONENT_FIXTURE_H
#define KAVREL_TESTS_SUPPORT_QT_COMPONENT_FIXTURE_H

#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

// Parameters that reach the demo system with its logon.
inline QString DemoParams() {
  return QStringLiteral("TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=%1 USER=%2 PASSWD=%3 LANG=EN")
      .arg(QString::fromUtf16(RFCSIM_DEMO_CLIENT), QString::fromUtf16(RFCSIM_DEMO_USER),
           QString::fromUtf16(RFCSIM_DEMO_PASSWORD));
}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.emplace("KAVREL_REGISTRY_DIR", dir_.path().string());
    UseLibraryPath(StandInDir());
    RfcSimReset();
  }
  void TearDown() override {
    RfcSimReset();
    registry_.reset();
  }

  TempDir dir_;

 private:
  std::optional<ScopedEnv> registry_;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_QT_COMPONENT_FIXTURE_H
