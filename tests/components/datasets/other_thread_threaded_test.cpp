// Components belong to the thread that made them: a call from another
// thread that edits, executes, opens or closes is refused before it touches
// anything, naming the component, the call and both threads.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <string>
#include <thread>

#include "datasets_fixture.h"
#include "kavrel/components/dataset_types.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {
namespace {

using test::DataSetsTest;

// The message of what ACall raised on a thread named "worker", or "" when
// it raised nothing.
std::string RaisedOnAWorker(const std::function<void()>& ACall) {
  std::string message;
  std::thread worker([&] {
    QThread::currentThread()->setObjectName(QStringLiteral("worker"));
    try {
      ACall();
    } catch (const std::exception& E) {
      message = E.what();
    }
  });
  worker.join();
  return message;
}

TEST_F(DataSetsTest, ACallFromAnotherThreadIsRefusedNamingTheComponentAndTheThreads) {
  function_->SetObjName("Z_KV_PRODUCE_ROWS");
  auto* rows = On<TKavrelvTableQM>(function_);
  rows->setObjectName("Rows");
  rows->SetTableName("ROWS");
  rows->Open();
  function_->InParams()->ParameterByName(u"COUNT")->SetAsInteger(3);
  ASSERT_TRUE(function_->ExecFunction());
  ASSERT_EQ(rows->RecordCount(), 3);

  const struct {
    const char* who;
    const char* call;
    std::function<void()> run;
  } cases[] = {
      {"Rows", "Edit", [&] { rows->Edit(); }},
      {"Rows", "Insert", [&] { rows->Insert(); }},
      {"Rows", "Delete", [&] { rows->Delete(); }},
      {"Rows", "Close", [&] { rows->Close(); }},
      {"Function1", "ExecFunction", [&] { function_->ExecFunction(); }},
      {"Connection1", "SetActive(false)", [&] { connection_->SetActive(false); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.call);
    const std::string message = RaisedOnAWorker(tc.run);
    const std::string head = std::string(tc.who) + ": " + tc.call + " cannot be called from thread 'worker' (QThread 0x";
    const std::string tail = "): the component belongs to the GUI thread, which made it.";
    EXPECT_EQ(message.substr(0, head.size()), head) << message;
    EXPECT_TRUE(message.size() > head.size() + tail.size() && message.substr(message.size() - tail.size()) == tail)
        << message;
  }
  // Nothing moved: the rows, the dataset and the connection are as they were.
  EXPECT_TRUE(connection_->Active());
  EXPECT_TRUE(rows->Active());
  EXPECT_EQ(rows->State(), data::dsBrowse);
  EXPECT_EQ(rows->RecordCount(), 3);

  // Post from a worker, after an edit begun on the GUI thread.
  rows->Edit();
  EXPECT_NE(RaisedOnAWorker([&] { rows->Post(); }).find("Rows: Post cannot be called from thread 'worker'"), std::string::npos);
  EXPECT_EQ(rows->State(), data::dsEdit);
  rows->Cancel();
}

}  // namespace
}  // namespace kavrel
