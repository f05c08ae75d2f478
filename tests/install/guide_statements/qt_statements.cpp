// What the guide and components.md say of the Qt components, checked one
// statement a line: qt_statements <statement>; prints what it found. The
// error display is replaced by one that prints (the guide's Qt programs),
// so that nothing waits for a click offscreen.
#include <QApplication>
#include <QThread>
#include <cstdio>
#include <string>
#include <thread>

#include <kavrel/components/dataset_model.h>
#include <kavrel/components/form_store.h>
#include <kavrel/components/gui_services.h>
#include <kavrel/qmKavrelvClient.h>

namespace {

// Failures go to standard output; questions take their default.
struct PrintingGui : kavrel::gui::GuiServices {
  // Cursor and event hooks do nothing, so the components never touch the screen while the
  // statements run offscreen.
  void PushWaitCursor(Qt::CursorShape) override {}
  void PopWaitCursor() override {}
  void ProcessEvents() override {}
  // Each error display becomes one "display:" line on standard output, which is the line the
  // display statement prints.
  void ShowError(const QString& message) override { std::printf("display: %s\n", qPrintable(message)); }
  kavrel::gui::Answer Ask(kavrel::gui::Severity, const QString&, const QString&, kavrel::gui::Buttons,
                          kavrel::gui::Answer answer) override {
    // Returns the default answer the caller passed in, so a question never waits for a click.
    return answer;
  }
  // File and folder pickers return an empty string and OpenUrl reports failure, as if the user had
  // cancelled.
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
  bool OpenUrl(const QUrl&) override { return false; }
};

const QString kDemo = QStringLiteral("TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 USER=DEMO LANG=E PASSWD=kavrel-demo");

// A connection, Z_KV_PRODUCE_ROWS called with COUNT 5 and its ROWS.
struct Rows {
  // Declared before the three pointers, so it is built before their initializers run. As their
  // parent, it deletes them when it is destroyed.
  QObject owner;
  kavrel::TKavrelvClientConnectionQM* connection = new kavrel::TKavrelvClientConnectionQM(&owner);
  kavrel::TKavrelvFunctionQM* function = new kavrel::TKavrelvFunctionQM(&owner);
  kavrel::TKavrelvTableQM* rows = new kavrel::TKavrelvTableQM(&owner);
  // The connection is made active before the function is bound to it. The table is tied to that
  // function under the name ROWS and opened before ExecFunction runs with COUNT 5.
  Rows() {
    connection->setObjectName(QStringLiteral("Connection1"));
    function->setObjectName(QStringLiteral("Function1"));
    rows->setObjectName(QStringLiteral("Rows"));
    connection->ParamsProperties()->SetConnectionString(kDemo);
    connection->SetActive(true);
    function->SetObjName(QStringLiteral("Z_KV_PRODUCE_ROWS"));
    function->SetConnection(connection);
    rows->SetFunc(function);
    rows->SetTableName(QStringLiteral("ROWS"));
    rows->Open();
    function->InParams()->ParameterByName(u"COUNT")->SetAsInteger(5);
    function->ExecFunction();
  }
};

// Runs the action and prints "taken" if it returns, or "refused:" with the message if it throws a
// std::exception. Exceptions of other types are not caught here.
template <class F>
void Refused(F&& run) {
  try {
    run();
    std::printf("taken\n");
  } catch (const std::exception& E) {
    std::printf("refused: %s\n", E.what());
  }
}

// The store gets a local owner. Both load and finishLoading run inside Refused, so a failure at
// either step prints as refused.
void Load(const char* form) {
  QObject owner;
  kavrel::forms::FormStore store(&owner);
  Refused([&] {
    store.load(QByteArray(form));
    store.finishLoading();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Built first, before any model, table or form that a statement creates.
  QApplication app(argc, argv);
  PrintingGui gui;
  // Installed before any statement runs, so errors reach the printing display. It is cleared again
  // before gui goes out of scope.
  kavrel::gui::SetGui(&gui);
  // With no statement, the empty string matches no branch and main returns 2.
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "display") {
    kavrel::gui::ShowException(std::make_exception_ptr(kavrel::EKavrelExceptionQM(u"shown, not waited for")));
  } else if (what == "grid-range") {
    Rows r;
    kavrel::data::DataSetModel model;
    model.SetDataSet(r.rows);
    int id = 0;
    while (r.rows->Fields()[id]->FieldName() != QStringLiteral("ID")) ++id;
    // Writes a 23-digit text into the ID column of the first row, going through the model rather
    // than the table.
    model.setData(model.index(0, id), QStringLiteral("12345678901234567890123"));
  } else if (what == "form-loading") {
    Load(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvClientConnectionQM", "name": "C", "properties": {}},
      {"class": "TKavrelvFunctionQM", "name": "A",
       "properties": {"ObjName": "Z_KV_PRODUCE_ROWS", "Connection": "C", "Prepared": true}}]})");
  } else if (what == "form-no-function") {
    Load(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvTableQM", "name": "T", "properties": {"Active": true}}]})");
  } else if (what == "form-format") {
    Load(R"({"format": "Other form", "version": 1, "components": []})");
  } else if (what == "bookmark") {
    Rows r;
    // Takes a bookmark on the third record and deletes that record. It then prints whether the
    // bookmark still counts as valid and tries to go to it, and to a bookmark "xyz" that was never
    // handed out. RecNo shows where the cursor stayed.
    r.rows->SetRecNo(3);
    const kavrel::data::Bookmark third = r.rows->GetBookmark();
    r.rows->Delete();
    std::printf("valid %d\n", r.rows->BookmarkValid(third) ? 1 : 0);
    Refused([&] { r.rows->GotoBookmark(third); });
    Refused([&] { r.rows->GotoBookmark(kavrel::data::Bookmark("xyz")); });
    std::printf("RecNo %d\n", r.rows->RecNo());
  } else if (what == "locate") {
    Rows r;
    // Tries two field names with a single value, then a non-numeric value for ID. Each try runs in
    // Refused, so the second runs even if the first throws.
    Refused([&] { r.rows->Locate(QStringLiteral("ID;NAME"), 3, {}); });
    Refused([&] { r.rows->Locate(QStringLiteral("ID"), QStringLiteral("abc"), {}); });
  } else if (what == "thread") {
    Rows r;
    std::thread worker([&] {
      // Each action runs in its own Refused, so a refusal of one does not skip the next, and each
      // action prints its own line.
      QThread::currentThread()->setObjectName(QStringLiteral("worker"));
      Refused([&] { r.function->ExecFunction(); });
      Refused([&] { r.connection->SetActive(false); });
      Refused([&] { r.rows->Edit(); });
    });
    worker.join();
    // Read after join, so it shows whether SetActive(false) from the worker thread changed the
    // connection.
    std::printf("Active %d\n", r.connection->Active() ? 1 : 0);
  } else {
    return 2;
  }
  kavrel::gui::SetGui(nullptr);
  return 0;
}
