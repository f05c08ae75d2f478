// The dataset and its table model over the demo system's ROWS table
// (Z_KV_PRODUCE_ROWS) of 1,000 and 1,000,000 rows: opening, going to the
// end and reading one screen of rows must cost the same at both sizes, and
// fetching a row through the dataset is compared with reading the same row
// through the engine table's fields.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>

#include "kavrel/client/client_connection.h"
#include "kavrel/components/custom_table.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "rfcsim/control.h"

namespace {

using namespace kavrel;

constexpr int kScreenRows = 40;

// Shows a table it does not own, as a function's table dataset does.
class TableDataSet : public TKavrelvCustomTableQM {
 public:
  explicit TableDataSet(TKavrelTableQM* ATable) : FShown(ATable) {}
  ~TableDataSet() override { Close(); }

 protected:
  TKavrelTableQM* AllocateTable() override { return FShown; }
  void FreeTable(TKavrelTableQM*) override {}

 private:
  TKavrelTableQM* FShown;
};

// One function per row count, called once: its ROWS table stays filled.
// Connection and functions live until the process ends and are never
// destroyed: at exit they would outlive the engine's own state.
TKavrelTableQM& Rows(int ACount) {
  static auto& connection = *new std::unique_ptr<TKavrelClientConnectionQM>;
  static auto& functions = *new std::map<int, std::unique_ptr<TKavrelFunctionQM>>;
  if (!connection) {
    ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
    KavrelInitialize();
    connection = std::make_unique<TKavrelClientConnectionQM>();
    connection->Params()->SetConnectionString(std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") +
                                              RFCSIM_DEMO_CLIENT + u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" +
                                              RFCSIM_DEMO_PASSWORD);
    connection->SetActive(true);
  }
  auto& function = functions[ACount];
  if (!function) {
    function = std::make_unique<TKavrelFunctionQM>();
    function->SetName(u"Z_KV_PRODUCE_ROWS");
    function->SetConnection(connection.get());
    function->SetPrepared(true);
    function->InParameterByName(u"COUNT")->SetAsInteger(ACount);
    function->ExecFunction();
  }
  return *function->TableByName(u"ROWS");
}

void BM_Open(benchmark::State& state) {
  TableDataSet dataSet(&Rows(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    dataSet.Open();
    dataSet.Close();
  }
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(1000000);

void BM_ScrollToEnd(benchmark::State& state) {
  TableDataSet dataSet(&Rows(static_cast<int>(state.range(0))));
  dataSet.Open();
  for (auto _ : state) {
    dataSet.First();
    dataSet.Last();
  }
  if (dataSet.RecNo() != state.range(0)) state.SkipWithError("not at the end");
}
BENCHMARK(BM_ScrollToEnd)->Arg(1000)->Arg(1000000);

// One screen of rows at the end of the table, every column, as a view
// paints them (display texts).
void BM_ModelScreen(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TableDataSet dataSet(&Rows(count));
  dataSet.Open();
  data::DataSetModel model;
  model.SetDataSet(&dataSet);
  const int columns = model.columnCount();
  for (auto _ : state) {
    for (int row = count - kScreenRows; row < count; ++row) {
      for (int column = 0; column < columns; ++column) benchmark::DoNotOptimize(model.index(row, column).data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kScreenRows);
}
BENCHMARK(BM_ModelScreen)->Arg(1000)->Arg(1000000);

// Every row in turn: the dataset moves to it and reads its four fields.
void BM_DataSetRow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TableDataSet dataSet(&Rows(count));
  dataSet.Open();
  std::vector<data::Field*> fields = dataSet.FieldList();
  int row = 0;
  for (auto _ : state) {
    row = row % count + 1;
    dataSet.SetRecNo(row);
    for (data::Field* field : fields) benchmark::DoNotOptimize(field->Value());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetRow)->Arg(1000000);

// The same rows through the engine table's cursor and typed accessors.
void BM_EngineRow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TKavrelTableQM& table = Rows(count);
  TKavrelFieldQM* id = table.FieldByName(u"ID");
  TKavrelFieldQM* name = table.FieldByName(u"NAME");
  TKavrelFieldQM* amount = table.FieldByName(u"AMOUNT");
  TKavrelFieldQM* stamp = table.FieldByName(u"STAMP");
  int row = 0;
  for (auto _ : state) {
    row = row % count + 1;
    table.SetRecNo(row);
    benchmark::DoNotOptimize(id->AsInteger());
    benchmark::DoNotOptimize(name->AsString());
    benchmark::DoNotOptimize(amount->AsBCD());
    benchmark::DoNotOptimize(stamp->AsDate());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineRow)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
