// The explorer over a large alias file: the heap that opening it takes per
// alias (the storage with every alias read, the alias nodes and the tree
// items of the main window), and deleting one alias of such a file. Run
// with --benchmark_counters_tabular=true; the counter "heap/alias" is the
// heap in use after the window opened the file, less the heap before, per
// alias (malloc's own count, mmapped blocks included).
//
// A closed alias node holds no connection component and reads its alias
// only when needed, the nodes share the window's event handlers, the tree
// items share their pictures and the storage keeps the file's lines in one
// buffer: about 1 KB per alias at 20,000 aliases (a node with its
// component and an item with pictures of its own took about 25 KB).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/platform/text.h"
#include "nodes/alias_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "shell/explorer_tree.h"
#include "shell/main_window.h"

namespace {

using namespace kavrel;

// A private folder of the run (registry, configuration, alias files),
// removed at its end.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "kavrel-explorer-alias-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    std::filesystem::create_directories(std::filesystem::path(name) / "registry");
    ::setenv("KAVREL_REGISTRY_DIR", (std::filesystem::path(name) / "registry").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (std::filesystem::path(name) / "config").c_str(), 1);
    return std::filesystem::path(name);
  }();
  return folder;
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A file of n aliases with the keys of a typical alias, registered as the
// default alias file (the window opens it at start).
void RegisterAliasFile(std::int64_t n) {
  const auto file = Folder() / ("aliases-" + std::to_string(n) + ".ini");
  if (!std::filesystem::exists(file)) {
    std::ofstream out(file);
    for (std::int64_t i = 0; i < n; ++i) {
      out << "[ALIAS" << i << "]\nTYPE=3\nASHOST=host" << i << "\nSYSNR=00\nCLIENT=001\nUSER=user\nLANG=EN\n\n";
    }
  }
  TKavrelEnvironmentQM::WriteCfgFileName(FromUtf8(file.string()));
}

void BM_OpenAliasFileHeap(benchmark::State& state) {
  RegisterAliasFile(state.range(0));
  double perAlias = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto window = std::make_unique<TfrmKavrelExplorerQM>();
    QApplication::processEvents();
    perAlias = static_cast<double>(HeapInUse() - before) / static_cast<double>(state.range(0));
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["heap/alias"] = perAlias;
}
BENCHMARK(BM_OpenAliasFileHeap)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Deleting the alias in the middle of the file through the page's Delete
// (confirmations off): the file is rewritten, the node and its item go,
// the alias beside it is selected and its page shown.
void BM_DeleteOneAlias(benchmark::State& state) {
  RegisterAliasFile(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto copy = Folder() / "delete.ini";
    std::filesystem::copy_file(Folder() / ("aliases-" + std::to_string(state.range(0)) + ".ini"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    TKavrelEnvironmentQM::WriteCfgFileName(FromUtf8(copy.string()));
    auto window = std::make_unique<TfrmKavrelExplorerQM>();
    window->RootNode()->ExplorerOptions()->SetShowConfirmations(false);
    QTreeWidgetItem* root = window->Tree()->topLevelItem(0);
    window->Tree()->setCurrentItem(root->child(root->childCount() / 2));
    QApplication::processEvents();
    auto* page = qobject_cast<TfrmKavrelAliasNodeQM*>(window->Page());
    if (page == nullptr) std::abort();
    state.ResumeTiming();
    page->actConnectionDeleteExecute();
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteOneAlias)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Folder();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
