// KavrelExplorer: keeps a file of connection aliases, connects to SAP
// systems and browses their function modules.
#include <QApplication>

#include "kavrel/qmfKavrelLogin.h"  // loading qmKavrelRt installs the login dialog
#include "shell/images.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // KavrelExplorer, or KavrelExplorer8bit over the 8-bit-character runtime.
  QApplication::setApplicationName(QStringLiteral(KAVREL_EXPLORER_NAME));
  QApplication::setApplicationDisplayName(QStringLiteral("Ostrevia\u00ae Explorer"));
  QApplication::setOrganizationName(QStringLiteral("Quillmont"));
  QApplication::setWindowIcon(QIcon(kavrel::explorer::Logo(64)));

  kavrel::TfrmKavrelExplorerQM window;
  window.show();
  return QApplication::exec();
}
