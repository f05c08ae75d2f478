// Opening the explorer's function list over the demo system's catalogue
// (50, 450 and 3,000 function modules: RFC_FUNCTION_SEARCH plus one node
// per row) and loading a function page (the interface read from the system
// and the grids filled), so that the cost of a large list is known and a
// page load can be compared with it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>

#include "kavrel/components/client_connection_component.h"
#include "nodes/function_container_node.h"
#include "nodes/function_node.h"
#include "nodes/function_page.h"
#include "options/explorer_options.h"
#include "rfcsim/control.h"
#include "shell/images.h"

namespace {

using namespace kavrel;

// Stands in for the connected alias node.
class ConnectedNode : public TKavrelBaseNodeQM {
 public:
  ConnectedNode(TKavrelvClientConnectionQM* AConnection, TKavrelExplorerOptionsQM* AOptions)
      : TKavrelBaseNodeQM(QStringLiteral("Demo")), FConnection(AConnection), FOptions(AOptions) {}

 protected:
  TKavrelExplorerOptionsQM* GetExplorerOptions() const override { return FOptions; }
  TKavrelvClientConnectionQM* GetConnection() const override { return FConnection; }

 private:
  TKavrelvClientConnectionQM* FConnection;
  TKavrelExplorerOptionsQM* FOptions;
};

struct Demo {
  TKavrelExplorerOptionsQM options;
  TKavrelvClientConnectionQM connection;
  std::unique_ptr<ConnectedNode> alias;

  Demo() {
    connection.SetLoginPrompt(false);
    connection.Params()->SetConnectionString(std::u16string(u"TYPE=3 ASHOST=sapdemo SYSNR=00 LANG=EN CLIENT=") +
                                             RFCSIM_DEMO_CLIENT + u" USER=" + RFCSIM_DEMO_USER + u" PASSWD=" +
                                             RFCSIM_DEMO_PASSWORD);
    connection.SetActive(true);
    alias = std::make_unique<ConnectedNode>(&connection, &options);
  }
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

void BM_OpenFunctionList(benchmark::State& state) {
  static const char* const kFilters[] = {"Z_KV_CAT_01*", "Z_KV_CAT_0*", "Z_KV_CAT*"};
  Demo& demo = TheDemo();
  demo.options.SetFunctionFilter(QString::fromLatin1(kFilters[state.range(0)]));
  auto* list = new TKavrelFunctionContainerNodeQM();
  list->SetParent(demo.alias.get());
  int children = 0;
  for (auto _ : state) {
    list->SetActive(true);
    children = list->Count();
    list->SetActive(false);  // frees the children
  }
  delete list;
  state.counters["functions"] = children;
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_OpenFunctionList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What the main window adds to its tree for an opened list: one item per
// child node with its name, its node, its picture, editable, added while
// the tree does not repaint; then the tree is repainted once.
void BM_FillTreeItems(benchmark::State& state) {
  Demo& demo = TheDemo();
  demo.options.SetFunctionFilter(QStringLiteral("Z_KV_CAT*"));
  auto* list = new TKavrelFunctionContainerNodeQM();
  list->SetParent(demo.alias.get());
  list->SetActive(true);
  QTreeWidget tree;
  tree.resize(300, 600);
  tree.show();
  auto* top = new QTreeWidgetItem(&tree);
  top->setExpanded(true);
  for (auto _ : state) {
    tree.setUpdatesEnabled(false);
    for (int i = 0; i < list->Count(); ++i) {
      TKavrelBaseNodeQM* node = list->GetNode(i);
      auto* item = new QTreeWidgetItem(top);
      item->setText(0, node->Name());
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
      item->setIcon(0, explorer::TreeIcon(node->ImageIndex()));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    tree.setUpdatesEnabled(true);
    tree.repaint();
    state.PauseTiming();
    qDeleteAll(top->takeChildren());
    state.ResumeTiming();
  }
  state.counters["items"] = list->Count();
  delete list;
}
BENCHMARK(BM_FillTreeItems)->Unit(benchmark::kMillisecond);

void BM_LoadFunctionPage(benchmark::State& state) {
  Demo& demo = TheDemo();
  auto* node = new TKavrelFunctionNodeQM(QStringLiteral("Z_KV_ECHO_ALL_TYPES"), QString(), QString(), QString(),
                                         QString());
  node->SetParent(demo.alias.get());
  TfrmKavrelFunctionNodeQM page(node);
  for (auto _ : state) page.LoadData();
  delete node;
}
BENCHMARK(BM_LoadFunctionPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
