// Datasets over engine tables for the dataset and model tests: a
// TKavrelvCustomTableQM that shows a table it is handed, and a suite
// fixture logged on to the stand-in's demo system that fills the ROWS
// table of Z_KV_PRODUCE_ROWS (ID, NAME "ROW<i>", AMOUNT, STAMP).
#ifndef KAVREL_TESTS_SUPPORT_QT_DEMO_DATASETS_H
#define KAVREL_TESTS_SUPPORT_QT_DEMO_DATASETS_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QStringList>
#include <memory>

#include "kavrel/client/client_connection.h"
#include "kavrel/components/custom_table.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel::test {

// Shows ATable (not owned); opens it when it is not active yet and leaves
// it active on close, as a function's table parameter stays.
class TableDataSet : public TKavrelvCustomTableQM {
 public:
  explicit TableDataSet(TKavrelTableQM* ATable, QObject* AOwner = nullptr)
      : TKavrelvCustomTableQM(AOwner), FShown(ATable) {}
  ~TableDataSet() override { Close(); }

  int Allocations = 0;
  int Frees = 0;

 protected:
  TKavrelTableQM* AllocateTable() override {
    ++Allocations;
    if (!FShown->Active()) FShown->Open();
    return FShown;
  }
  void FreeTable(TKavrelTableQM*) override { ++Frees; }

 private:
  TKavrelTableQM* FShown;
};

class DemoRowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempDir dir;
    ::setenv("KAVREL_REGISTRY_DIR", dir.path().c_str(), 1);
    UseLibraryPath(StandInDir());
    KavrelInitialize();
    Connection() = std::make_unique<TKavrelClientConnectionQM>();
    Connection()->Params()->SetConnectionString(std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") +
                                                RFCSIM_DEMO_CLIENT + u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" +
                                                RFCSIM_DEMO_PASSWORD);
    Connection()->SetActive(true);
  }
  static void TearDownTestSuite() {
    Connection().reset();
    KavrelFinalize();
  }
  static std::unique_ptr<TKavrelClientConnectionQM>& Connection() {
    static std::unique_ptr<TKavrelClientConnectionQM> connection;
    return connection;
  }

  // Z_KV_PRODUCE_ROWS called with COUNT = ACount; its ROWS table holds the
  // rows afterwards.
  static std::unique_ptr<TKavrelFunctionQM> ProduceRows(int ACount) {
    auto function = std::make_unique<TKavrelFunctionQM>();
    function->SetName(u"Z_KV_PRODUCE_ROWS");
    function->SetConnection(Connection().get());
    function->SetPrepared(true);
    function->InParameterByName(u"COUNT")->SetAsInteger(ACount);
    function->ExecFunction();
    return function;
  }
};

// NAME of every row, read without moving the dataset.
inline QStringList Names(data::DataSet& ADataSet) {
  QStringList names;
  auto buffer = ADataSet.NewRecordBuffer();
  data::Field* name = ADataSet.FieldByName(QStringLiteral("NAME"));
  for (int i = 1; ADataSet.ReadRecord(i, *buffer); ++i) names << ADataSet.FieldValueIn(*buffer, *name).toString();
  return names;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_QT_DEMO_DATASETS_H
