// The function component against the demo system: prepared from the
// interface the system describes, called synchronously, asynchronously and
// transactionally, its datasets posted before and refreshed after a call
// (also a failed one whose failure was silenced),
// loaded from a form that stores it before its connection, and a dropped
// connection that closes the datasets before the tables they show go.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

#include "component_fixture.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

// A dataset over one table parameter of a function component that counts
// its posts and refreshes.
class RecordingTable : public TKavrelvCustomTableQM {
 public:
  RecordingTable(TKavrelvFunctionQM* AFunction, std::u16string AName) : FFunction(AFunction), FName(std::move(AName)) {
    SetRemoteObject(AFunction);
  }
  ~RecordingTable() override { Close(); }

  int Posts = 0;
  int Refreshes = 0;

 protected:
  TKavrelTableQM* AllocateTable() override {
    TKavrelTableQM* table = FFunction->RFCFunction()->TableByName(FName);
    if (!table->Active()) table->Open();
    return table;
  }
  void FreeTable(TKavrelTableQM*) override {}
  void InternalPost() override {
    ++Posts;
    TKavrelvCustomTableQM::InternalPost();
  }
  void InternalRefresh() override {
    ++Refreshes;
    TKavrelvCustomTableQM::InternalRefresh();
  }

 private:
  TKavrelvFunctionQM* FFunction;
  std::u16string FName;
};

class FunctionComponent : public test::ComponentTest {
 protected:
  void SetUp() override {
    test::ComponentTest::SetUp();
    connection_ = std::make_unique<TKavrelvClientConnectionQM>();
    connection_->ParamsProperties()->SetConnectionString(test::DemoParams());
    connection_->SetActive(true);
    function_ = std::make_unique<TKavrelvFunctionQM>();
    function_->SetConnection(connection_.get());
  }
  void TearDown() override {
    function_.reset();
    connection_.reset();
    test::ComponentTest::TearDown();
  }

  test::ScopedGui gui_;
  std::unique_ptr<TKavrelvClientConnectionQM> connection_;
  std::unique_ptr<TKavrelvFunctionQM> function_;
};

TEST_F(FunctionComponent, PreparesFromTheInterfaceAndCallsSyncAndAsync) {
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "sync");
    std::vector<std::string> events;
    auto note = [&](const char* what) {
      return [&events, what, this](QObject* sender) {
        EXPECT_EQ(sender, function_.get());
        events.push_back(what);
      };
    };
    function_->SetBeforePrepare(note("before prepare"));
    function_->SetAfterPrepare(note("after prepare"));
    function_->SetBeforeCall(note("before call"));
    function_->SetAfterCall(note("after call"));
    function_->SetObjName(QStringLiteral("Z_KV_ECHO_TEXT"));
    function_->SetAsync(async);
    function_->Prepare();
    ASSERT_TRUE(function_->Prepared());
    function_->InParams()->ParameterByName(u"TEXT")->SetAsString(u"hello");
    EXPECT_TRUE(function_->ExecFunction());
    EXPECT_EQ(function_->OutParams()->ParameterByName(u"ECHO")->AsString(), u"hello");
    EXPECT_EQ(events, (std::vector<std::string>{"before prepare", "after prepare", "before call", "after call"}));
    // A renamed function is unprepared.
    function_->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
    EXPECT_FALSE(function_->Prepared());
  }
}

TEST_F(FunctionComponent, TransactionalCallRunsInsideTheConnectionsTransaction) {
  function_->SetObjName(QStringLiteral("Z_KV_POST_ORDER"));
  function_->SetCallType(TKavrelvFunctionQM::ftTransactionalQM);
  function_->Prepare();
  function_->InParams()->ParameterByName(u"ORDERNO")->SetAsString(u"4711");
  function_->InParams()->ParameterByName(u"KUNNR")->SetAsString(u"C1");
  // Without a transaction the engine refuses the call.
  EXPECT_THROW(function_->ExecFunction(), EKavrelExceptionQM);
  connection_->StartTransaction();
  EXPECT_TRUE(function_->ExecFunction());
  connection_->EndTransaction();
}

TEST_F(FunctionComponent, SettingPreparedDoesNotOpenTheConnectionButPrepareDoes) {
  connection_->SetActive(false);
  function_->SetObjName(QStringLiteral("Z_KV_ECHO_TEXT"));
  EXPECT_THROW(function_->SetPrepared(true), EKavrelExceptionQM);
  EXPECT_FALSE(connection_->Active());
  function_->Prepare();
  EXPECT_TRUE(connection_->Active());
  EXPECT_TRUE(function_->Prepared());
  EXPECT_THROW(function_->Prepare(), EKavrelExceptionQM);  // already prepared
  // Without connection the engine object is detached as well.
  function_->SetConnection(nullptr);
  EXPECT_THROW(function_->Prepare(), EKavrelExceptionQM);
}

// A pending edit reaches the system with the call; the rows the call
// returns are shown afterwards.
TEST_F(FunctionComponent, AttachedDataSetsArePostedBeforeAndRefreshedAfterTheCall) {
  function_->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
  function_->Prepare();
  RecordingTable rows(function_.get(), u"ROWS");
  ASSERT_EQ(function_->AttachedTables(), QList<TKavrelvCustomTableQM*>{&rows});
  rows.Open();
  function_->InParams()->ParameterByName(u"COUNT")->SetAsInteger(3);
  EXPECT_TRUE(function_->ExecFunction());
  EXPECT_EQ(rows.Refreshes, 1);
  EXPECT_EQ(rows.RecordCount(), 3);

  function_->SetObjName(QStringLiteral("Z_KV_CONSUME_ROWS"));  // closes the dataset: unprepared
  EXPECT_FALSE(rows.Active());
  function_->Prepare();
  rows.Open();
  rows.AppendRecord({1, QStringLiteral("A"), 2.5});
  rows.Append();
  rows.FieldByName(QStringLiteral("ID"))->SetValue(2);
  rows.FieldByName(QStringLiteral("AMOUNT"))->SetValue(4.0);
  EXPECT_TRUE(function_->ExecFunction());
  EXPECT_EQ(rows.Posts, 2);
  EXPECT_EQ(function_->OutParams()->ParameterByName(u"COUNT")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(function_->OutParams()->ParameterByName(u"TOTAL")->AsDouble(), 6.5);
  EXPECT_EQ(rows.State(), data::dsBrowse);
}

// The engine drops the connection on a system failure and frees the
// tables of the functions it unprepares; the datasets over them are closed
// first and not refreshed, whatever the error action made of the failure.
TEST_F(FunctionComponent, ADroppedConnectionClosesTheDataSetsUnderEveryErrorAction) {
  for (bool silenced : {false, true}) {
    SCOPED_TRACE(silenced ? "eaSilence" : "raised");
    connection_->SetActive(true);
    connection_->SetOnError([silenced](QObject*, const std::exception&, TKavrelErrorActionQM& action) {
      if (silenced) action = eaSilence;
    });
    TKavrelvFunctionQM other;
    other.SetConnection(connection_.get());
    other.SetObjName(QStringLiteral("Z_KV_ECHO_TEXT"));
    other.Prepare();
    function_->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
    function_->Prepare();
    RecordingTable rows(function_.get(), u"ROWS");
    rows.Open();
    rows.Edit();
    RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"connection lost");
    if (silenced) {
      EXPECT_FALSE(function_->ExecFunction());
    } else {
      EXPECT_THROW(function_->ExecFunction(), EKavrelNativeExceptionQM);
    }
    EXPECT_FALSE(connection_->Active());
    EXPECT_FALSE(rows.Active());
    EXPECT_EQ(rows.Refreshes, 0);
    EXPECT_FALSE(function_->Prepared());
    EXPECT_FALSE(other.Prepared());
  }
}

// A failure of any other kind leaves the connection and the tables alone:
// silenced, the call returns false and the datasets show what the tables
// hold now; raised, nothing is refreshed.
TEST_F(FunctionComponent, AFailedCallRefreshesTheDataSetsOnlyWhenSilenced) {
  function_->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
  function_->Prepare();
  RecordingTable rows(function_.get(), u"ROWS");
  rows.Open();
  for (bool silenced : {true, false}) {
    SCOPED_TRACE(silenced ? "eaSilence" : "raised");
    connection_->SetOnError([silenced](QObject*, const std::exception&, TKavrelErrorActionQM& action) {
      if (silenced) action = eaSilence;
    });
    rows.Refreshes = 0;
    RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"refused");
    if (silenced) {
      EXPECT_FALSE(function_->ExecFunction());
    } else {
      EXPECT_THROW(function_->ExecFunction(), EKavrelNativeExceptionQM);
    }
    EXPECT_EQ(rows.Refreshes, silenced ? 1 : 0);
    EXPECT_TRUE(rows.Active());
    EXPECT_TRUE(connection_->Active());
    EXPECT_TRUE(function_->Prepared());
  }
}

TEST_F(FunctionComponent, AFormWithTheFunctionBeforeItsConnectionPreparesOnceLoaded) {
  QObject owner;
  const QString form = QStringLiteral(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvFunctionQM", "name": "Func",
       "properties": {"ObjName": "Z_KV_ECHO_TEXT", "Prepared": true, "Connection": "Conn"}},
      {"class": "TKavrelvClientConnectionQM", "name": "Conn",
       "properties": {"Params": {"ConnectionString": "%1"}, "Active": true}}]})")
                           .arg(test::DemoParams());
  forms::FormStore store(&owner);
  const QList<Component*> created = store.load(form.toUtf8());
  auto* function = qobject_cast<TKavrelvFunctionQM*>(created.at(0));
  ASSERT_NE(function, nullptr);
  EXPECT_FALSE(function->RFCFunction()->Prepared());  // not while the properties are read
  store.finishLoading();
  ASSERT_TRUE(function->Prepared());
  function->InParams()->ParameterByName(u"TEXT")->SetAsString(u"form");
  EXPECT_TRUE(function->ExecFunction());
  EXPECT_EQ(function->OutParams()->ParameterByName(u"ECHO")->AsString(), u"form");
  // Written back: the function's properties, Prepared among them.
  const QJsonObject written =
      QJsonDocument::fromJson(forms::FormStore::write({function}))[QStringLiteral("components")][0]
                                                                   [QStringLiteral("properties")]
                                                                       .toObject();
  EXPECT_EQ(written[QStringLiteral("Prepared")], QJsonValue(true));
  EXPECT_EQ(written[QStringLiteral("Connection")], QJsonValue(QStringLiteral("Conn")));
}

TEST_F(FunctionComponent, FreeingEitherSideLeavesNothingBehind) {
  function_->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
  function_->Prepare();
  {
    RecordingTable rows(function_.get(), u"ROWS");
    rows.Open();
    // The function goes first: the dataset closes and forgets it.
    function_.reset();
    EXPECT_FALSE(rows.Active());
    EXPECT_EQ(rows.RemoteObject(), nullptr);
  }
  function_ = std::make_unique<TKavrelvFunctionQM>();
  function_->SetConnection(connection_.get());
  connection_.reset();
  EXPECT_EQ(function_->Connection(), nullptr);
  EXPECT_FALSE(function_->Prepared());
}

}  // namespace
}  // namespace kavrel
