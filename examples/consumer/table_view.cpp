// The Qt data-access components, as a Qt Widgets program outside the Kavrel
// tree uses them: a client connection component opened from an alias, a
// function component for Z_KV_PRODUCE_ROWS and a dataset of its table
// parameter ROWS, shown in a QTableView.
//
// Usage: kavrel_consumer_table <alias file> [alias, default Demo] [--quit]
// Logon values the alias lacks (the password of the demo alias file) are
// asked for in the login dialog, or read one per line from standard input
// when that is no terminal. --quit closes the window as soon as it is shown
// (for scripted runs).
#include <QApplication>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include <kavrel/qmKavrelvClient.h>

#include "read_logon.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  const bool quit = args.removeAll(QStringLiteral("--quit")) > 0;
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: %s <alias file> [alias] [--quit]\n", argv[0]);
    return 2;
  }
  // The runtime library installed its login dialog as the callback.
  if (::isatty(STDIN_FILENO) == 0) kavrel::FKavrelLoginCallBack = &ReadLogonFromInput;

  QObject form;
  auto* connection = new kavrel::TKavrelvClientConnectionQM(&form);
  connection->SetAliasFileName(args[1]);
  connection->SetAliasName(args.value(2, QStringLiteral("Demo")));
  auto* function = new kavrel::TKavrelvFunctionQM(&form);
  function->SetConnection(connection);
  function->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
  auto* rows = new kavrel::TKavrelvTableQM(&form);
  rows->SetFunc(function);
  rows->SetTableName(QStringLiteral("ROWS"));

  kavrel::data::DataSetModel model;
  model.SetDataSet(rows);
  QTableView view;
  view.setModel(&model);
  view.setWindowTitle(QStringLiteral("Z_KV_PRODUCE_ROWS"));
  view.resize(640, 320);

  try {
    connection->SetActive(true);
    rows->SetActive(true);  // prepares the function: reads its interface
    function->RFCFunction()->FindInParameter(u"COUNT")->SetAsInteger(4);
    function->ExecFunction();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  view.show();
  std::printf("%d rows of %d columns\n", model.rowCount(), model.columnCount());
  for (int row = 0; row < model.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
      cells << model.headerData(column, Qt::Horizontal).toString() + "=" + model.index(row, column).data().toString();
    std::printf("  %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
  }
  if (quit) QTimer::singleShot(0, &app, &QApplication::quit);
  return QApplication::exec();
}
