// The dataset as a component: attached to a remote object (a stand-in host
// here), detached when the host goes, and opened from a stored form only
// once loading has finished.
#include <gtest/gtest.h>

#include <QList>

#include "demo_datasets.h"

namespace kavrel {
namespace {

using test::TableDataSet;

// What a function component does for its datasets: keeps their list.
class Host : public Component, public IKavrelvTableHostQM {
 public:
  ~Host() override {
    BeginDestroy();
    SendFreeNotifications();
  }
  void AddTable(TKavrelvCustomTableQM* ATable) override { Tables << ATable; }
  void RemoveTable(TKavrelvCustomTableQM* ATable) override { Tables.removeAll(ATable); }
  Component* HostComponent() override { return this; }

  QList<TKavrelvCustomTableQM*> Tables;
};

class DataSetComponent : public test::DemoRowsTest {
 protected:
  void SetUp() override { FFunction = ProduceRows(3); }
  TKavrelTableQM* Rows() { return FFunction->TableByName(u"ROWS"); }
  std::unique_ptr<TKavrelFunctionQM> FFunction;
};

TEST_F(DataSetComponent, AttachingMovesTheDataSetBetweenHostsAndCloses) {
  Host first;
  Host second;
  TableDataSet dataSet(Rows());
  dataSet.SetRemoteObject(&first);
  EXPECT_EQ(first.Tables, QList<TKavrelvCustomTableQM*>{&dataSet});
  dataSet.Open();
  dataSet.SetRemoteObject(&second);
  EXPECT_FALSE(dataSet.Active());
  EXPECT_TRUE(first.Tables.isEmpty());
  EXPECT_EQ(second.Tables, QList<TKavrelvCustomTableQM*>{&dataSet});
  dataSet.SetRemoteObject(nullptr);
  EXPECT_TRUE(second.Tables.isEmpty());
  // A dataset that goes leaves its host's list.
  {
    TableDataSet gone(Rows());
    gone.SetRemoteObject(&first);
  }
  EXPECT_TRUE(first.Tables.isEmpty());
}

TEST_F(DataSetComponent, HostThatGoesIsForgottenAndTheDataSetCloses) {
  TableDataSet dataSet(Rows());
  {
    Host host;
    dataSet.SetRemoteObject(&host);
    dataSet.Open();
  }
  EXPECT_EQ(dataSet.RemoteObject(), nullptr);
  EXPECT_FALSE(dataSet.Active());
}

TEST_F(DataSetComponent, ActiveFromAFormWaitsForLoaded) {
  TableDataSet dataSet(Rows());
  dataSet.BeginLoading();
  dataSet.setProperty("Active", true);
  dataSet.setProperty("ReadOnly", true);
  // Attaching while the properties are read does not close anything.
  Host host;
  dataSet.SetRemoteObject(&host);
  dataSet.EndReading();
  EXPECT_FALSE(dataSet.Active());
  dataSet.loaded();
  EXPECT_TRUE(dataSet.Active());
  EXPECT_TRUE(dataSet.ReadOnly());
  EXPECT_EQ(dataSet.RecordCount(), 3);
  dataSet.SetRemoteObject(nullptr);
}

}  // namespace
}  // namespace kavrel
