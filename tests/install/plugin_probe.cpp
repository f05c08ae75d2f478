// Loads a Qt Designer plugin file through QPluginLoader, as Qt Designer
// does, and lists its widgets. Prints every file of the process that lies
// under the folder given as second argument and exits with 1 when there is
// one (a library found in the build folder instead of the install prefix).
//
// Usage: plugin_probe <plugin file> <forbidden folder>
#include <QApplication>
#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <plugin file> <forbidden folder>\n", argv[0]);
    return 2;
  }
  QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
  QObject* instance = loader.instance();
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
  if (collection == nullptr) {
    std::fprintf(stderr, "not loaded as a widget collection: %s\n", qPrintable(loader.errorString()));
    return 1;
  }
  std::printf("%lld widgets:", static_cast<long long>(collection->customWidgets().size()));
  for (QDesignerCustomWidgetInterface* widget : collection->customWidgets())
    std::printf(" %s", qPrintable(widget->name()));
  std::printf("\n");

  int status = collection->customWidgets().isEmpty() ? 1 : 0;
  const std::string forbidden = argv[2];
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> seen;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos || !seen.insert(line.substr(slash)).second) continue;
    const std::string file = line.substr(slash);
    if (file.find("qmKavrel") != std::string::npos) std::printf("mapped: %s\n", file.c_str());
    if (file.compare(0, forbidden.size(), forbidden) == 0) {
      std::fprintf(stderr, "loaded from the forbidden folder: %s\n", file.c_str());
      status = 1;
    }
  }
  if (seen.empty()) status = 1;
  return status;
}
