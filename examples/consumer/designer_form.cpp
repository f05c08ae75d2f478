// A form made in Qt Designer with the Kavrel plugin (designer_form.ui: the
// seven components and a table view), compiled by uic: the program links
// the runtime library only. The form names the connection's alias, the
// function module Z_KV_PRODUCE_ROWS and a dataset of its table parameter
// ROWS; the program gives the alias file, connects its handlers and
// finishes the form, then opens the connection and calls the module
// through the form's function component.
//
// Usage: kavrel_consumer_form <alias file> [--quit]
// Logon values the alias lacks (the password of the demo alias file) are
// asked for in the login dialog, or read one per line from standard input
// when that is no terminal. --quit closes the window as soon as it is shown
// (for scripted runs).
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include <kavrel/designer/hosts.h>
#include <kavrel/qmKavrelvClient.h>

#include "read_logon.h"
#include "ui_designer_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  const bool quit = args.removeAll(QStringLiteral("--quit")) > 0;
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: %s <alias file> [--quit]\n", argv[0]);
    return 2;
  }
  if (::isatty(STDIN_FILENO) == 0) kavrel::FKavrelLoginCallBack = &ReadLogonFromInput;

  QWidget form;
  Ui::DesignerForm ui;
  kavrel::data::DataSetModel model;
  try {
    // The components exist now, in the loading state: what the form sets
    // is only remembered until FinishLoading.
    ui.setupUi(&form);
    auto* connection = qobject_cast<kavrel::TKavrelvClientConnectionQM*>(ui.Connection1->Component());
    auto* function = qobject_cast<kavrel::TKavrelvFunctionQM*>(ui.Function1->Component());
    auto* rows = qobject_cast<kavrel::TKavrelvTableQM*>(ui.Table1->Component());
    if (!connection || !function || !rows) {
      std::fprintf(stderr, "the form's components were not made\n");
      return 1;
    }
    connection->SetAliasFileName(args[1]);
    // Resolves the references by name (Function1 -> Connection1, ...) and
    // runs each component's loaded step.
    kavrel::designer::FinishLoading(&form);

    connection->SetActive(true);
    rows->SetActive(true);  // prepares the function: reads its interface
    function->RFCFunction()->FindInParameter(u"COUNT")->SetAsInteger(3);
    function->ExecFunction();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  model.SetDataSet(qobject_cast<kavrel::TKavrelvTableQM*>(ui.Table1->Component()));
  ui.RowsView->setModel(&model);
  form.show();
  std::printf("%d rows of %d columns\n", model.rowCount(), model.columnCount());
  if (quit) QTimer::singleShot(0, &app, &QApplication::quit);
  return QApplication::exec();
}
