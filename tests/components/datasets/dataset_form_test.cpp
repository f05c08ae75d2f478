// A form with a connection, a function and its three kinds of dataset,
// loaded through the form store and shown in table views: the stored
// ParamKinds with ipNone, the references resolved whatever their order,
// the datasets opened once the connection is, and written back as read.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

#include "component_fixture.h"
#include "kavrel/components/form_store.h"
#include "kavrel/qmKavrelvClient.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

// Each test gets a scoped GUI; its error list is read at the end of the table-view test and must
// then be empty.
class DataSetForm : public test::ComponentTest {
 protected:
  test::ScopedGui gui_;
};

// Components come before those they reference (Rows and the params datasets name Echo, Echo names
// Conn, which comes last), so the store must resolve references whatever their order. The demo
// parameters are put in as the connection string through %1.
QString Form() {
  return QStringLiteral(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvTableQM", "name": "Rows",
       "properties": {"Active": true, "Func": "Echo", "TableName": "ROWS"}},
      {"class": "TKavrelvParamsQM", "name": "Exports",
       "properties": {"Func": "Echo", "ParamKinds": ["ipNone", "ipOut"], "ObjectView": true, "Active": true}},
      {"class": "TKavrelvParamsQM", "name": "Imports",
       "properties": {"Func": "Echo", "ParamKinds": ["ipIn"], "ObjectView": false, "Active": true}},
      {"class": "TKavrelvServerTableQM", "name": "Customers",
       "properties": {"Connection": "Conn", "TableName": "ZKV_CUSTOMER", "Select": ["KUNNR", "NAME"],
                      "Where": ["COUNTRY = 'FR'"], "Active": true}},
      {"class": "TKavrelvFunctionQM", "name": "Echo",
       "properties": {"ObjName": "Z_KV_ECHO_STRUCT", "Prepared": true, "Connection": "Conn"}},
      {"class": "TKavrelvClientConnectionQM", "name": "Conn",
       "properties": {"Params": {"ConnectionString": "%1"}, "Active": true}}]})")
      .arg(test::DemoParams());
}

// Finds a created component by its object name. It returns nullptr when no name matches, or when
// the match is not a T, because qobject_cast gives null on a type mismatch.
template <class T>
T* Named(const QList<Component*>& AList, const char* AName) {
  for (Component* c : AList)
    if (c->objectName() == QLatin1String(AName)) return qobject_cast<T*>(c);
  return nullptr;
}

// A dataset's own message names it already: the form store does not name
// it a second time.
TEST_F(DataSetForm, ADatasetThatCannotOpenIsNamedOnce) {
  // The table T has Active set but neither Func nor TableName, so it cannot open.
  QObject owner;
  forms::FormStore store(&owner);
  store.load(R"({"format": "Kavrel form", "version": 1, "components": [
      {"class": "TKavrelvTableQM", "name": "T", "properties": {"Active": true}}]})");
  try {
    // Datasets open here and not in load(), so the failure has to come from this call.
    store.finishLoading();
    ADD_FAILURE() << "opened";
  } catch (const data::EDatabaseError& e) {
    // The form store leaves the dataset's own message as it is: "T: " appears once, added by the
    // dataset and not again by the store.
    EXPECT_EQ(e.Message(), u"T: RFC Function or TableName properties is not defined.");
  }
}

TEST_F(DataSetForm, ShowsTheFunctionsTablesInTableViews) {
  QObject owner;
  forms::FormStore store(&owner);
  // load() returns every component it created. finishLoading() then opens the active ones, after
  // all references have been resolved.
  const QList<Component*> created = store.load(Form().toUtf8());
  store.finishLoading();
  auto* rows = Named<TKavrelvTableQM>(created, "Rows");
  auto* exports = Named<TKavrelvParamsQM>(created, "Exports");
  auto* imports = Named<TKavrelvParamsQM>(created, "Imports");
  auto* customers = Named<TKavrelvServerTableQM>(created, "Customers");
  auto* echo = Named<TKavrelvFunctionQM>(created, "Echo");
  ASSERT_TRUE(rows && exports && imports && customers && echo);
  EXPECT_TRUE(rows->Active() && exports->Active() && imports->Active() && customers->Active());
  // The stored ParamKinds set keeps ipNone next to ipOut rather than dropping it.
  EXPECT_EQ(exports->ParamKinds(), TKavrelvParamsQM::ipNone | TKavrelvParamsQM::ipOut);
  EXPECT_FALSE(imports->ObjectView());

  data::DataSetModel rowsModel, exportsModel, customersModel;
  rowsModel.SetDataSet(rows);
  exportsModel.SetDataSet(exports);
  customersModel.SetDataSet(customers);
  QTableView rowsView, exportsView, customersView;
  rowsView.setModel(&rowsModel);
  exportsView.setModel(&exportsModel);
  customersView.setModel(&customersModel);
  for (QTableView* view : {&rowsView, &exportsView, &customersView}) view->show();

  // Customers holds the demo table's rows that match its Where clause (five), with one column for
  // each of the two Select fields.
  EXPECT_EQ(customersModel.rowCount(), 5);
  EXPECT_EQ(customersModel.columnCount(), 2);
  EXPECT_EQ(customersModel.headerData(1, Qt::Horizontal).toString(), "NAME");
  EXPECT_EQ(customersModel.index(0, 1).data().toString(), "Customer 01");
  // Rows shows the function's ROWS table, which is still empty before any call.
  EXPECT_EQ(rowsModel.rowCount(), 0);

  // The import record edited, the call made: the views show what came back.
  imports->Edit();
  // The import record is flattened: 11 fields, the structure together with its components, each
  // addressed as STRUCT.FIELD.
  EXPECT_EQ(imports->Fields().size(), 11u);  // flattened: the structure and its components
  imports->FieldByName("IMPORTSTRUCT.CHAR10")->SetAsString("FROM FORM");
  // The call sends the edited import record. Afterwards the function's table and its export record
  // hold the echoed value, which the views pick up.
  ASSERT_TRUE(echo->ExecFunction());
  EXPECT_EQ(rowsModel.rowCount(), 1);
  EXPECT_EQ(rowsModel.index(0, 0).data().toString(), "FROM FORM");
  EXPECT_EQ(exportsModel.rowCount(), 1);
  EXPECT_EQ(exportsModel.headerData(0, Qt::Horizontal).toString(), "ECHOSTRUCT.CHAR10");
  EXPECT_EQ(exportsModel.index(0, 0).data().toString(), "FROM FORM");
  // The export record comes back from the call and cannot be edited in its view.
  EXPECT_FALSE(exportsModel.flags(exportsModel.index(0, 0)).testFlag(Qt::ItemIsEditable));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();

  // Written back as it was read.
  const QJsonArray written = QJsonDocument::fromJson(forms::FormStore::writeChildren(&owner))["components"].toArray();
  QJsonObject exportsProps, customersProps;
  for (const QJsonValue& c : written) {
    if (c["name"] == QJsonValue("Exports")) exportsProps = c["properties"].toObject();
    if (c["name"] == QJsonValue("Customers")) customersProps = c["properties"].toObject();
  }
  EXPECT_EQ(exportsProps["ParamKinds"], QJsonValue(QJsonArray{"ipNone", "ipOut"}));
  EXPECT_EQ(exportsProps["ObjectView"], QJsonValue(true));
  // ReadOnly never appeared in the form, so it is not written.
  EXPECT_FALSE(exportsProps.contains("ReadOnly"));
  EXPECT_EQ(customersProps["Where"], QJsonValue(QJsonArray{"COUNTRY = 'FR'"}));
  EXPECT_EQ(customersProps["Connection"], QJsonValue("Conn"));
}

}  // namespace
}  // namespace kavrel
