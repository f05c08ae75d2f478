// Connection components on other threads: busy events raised on a worker
// thread hand the cursor to the GUI thread and never wait for it; a
// connection opened on a worker thread gets a refused login instead of a
// dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <thread>

#include "component_fixture.h"
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/qmKavrelvClient.h"
#include "kavrel/qmfKavrelLogin.h"

namespace kavrel {
namespace {

using ClientConnectionThreaded = test::ComponentTest;

TEST_F(ClientConnectionThreaded, BusyOnAWorkerChangesTheCursorOnlyWhenTheGuiThreadRuns) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  TKavrelvClientConnectionQM c;
  c.SetWaitCursor(Qt::BusyCursor);
  std::thread::id raised_on;
  c.SetOnEnterBusy([&](QObject*) { raised_on = std::this_thread::get_id(); });

  // join() returning at all shows the worker did not wait for the GUI.
  std::thread worker([&] { c.RfcConnection()->EnterBusyState(); });
  worker.join();
  EXPECT_NE(raised_on, std::this_thread::get_id());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

  std::thread([&] { c.RfcConnection()->ExitBusyState(); }).join();
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ClientConnectionThreaded, TheLoginDialogRefusesAtOnceOffTheGuiThread) {
  ASSERT_EQ(FKavrelLoginCallBack.load(), &KavrelLoginDialog);
  const int windows = QApplication::topLevelWidgets().size();
  std::thread worker([&] {
    TKavrelClientConnectionQM c;
    c.Params()->SetConnectionString(u"TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 USER=DEMO LANG=EN");
    EXPECT_THROW(c.SetActive(true), EKavrelAbortQM);
    EXPECT_FALSE(c.Active());
  });
  worker.join();
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

}  // namespace
}  // namespace kavrel
