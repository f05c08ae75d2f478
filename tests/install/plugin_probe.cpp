// Loads a Qt Designer plugin file through QPluginLoader, as Qt Designer
// does, and lists its widgets. Prints every file of the process that lies
// under the folder given as second argument and exits with 1 when there is
// one (a library found in the build folder instead of the install prefix).
//
// Usage: plugin_probe <plugin file> <forbidden folder>
#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QTextStream>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <cstdio>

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
  const QString forbidden = QString::fromLocal8Bit(argv[2]);
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return 1;
  QTextStream lines(&maps);
  QStringList seen;
  while (!lines.atEnd()) {
    const QString line = lines.readLine();
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    if (slash < 0) continue;
    const QString file = line.mid(slash);
    if (seen.contains(file)) continue;
    seen << file;
    if (file.contains(QStringLiteral("qmKavrel"))) std::printf("mapped: %s\n", qPrintable(file));
    if (file.startsWith(forbidden)) {
      std::fprintf(stderr, "loaded from the forbidden folder: %s\n", qPrintable(file));
      status = 1;
    }
  }
  return status;
}
