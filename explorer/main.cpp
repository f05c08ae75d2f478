// KavrelExplorer: keeps a file of connection aliases, connects to SAP
// systems and browses their function modules.
#include <QApplication>

#include "kavrel/components/gui_services.h"
#include "shell/images.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KavrelExplorer"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ostrevia\u00ae Explorer"));
  QApplication::setOrganizationName(QStringLiteral("Quillmont"));
  QApplication::setWindowIcon(QIcon(kavrel::explorer::Logo(64)));

  kavrel::TfrmKavrelExplorerQM window;
  window.show();
  return QApplication::exec();
}
