// The table and parameter datasets over a function component of the demo
// system: rows and parameters edited, posted into a call and refreshed from
// its results; the field layout of each ParamKinds choice; the read-only
// state of an empty parameter dataset and of a table shared by two
// datasets; datasets that close when their function is unprepared; the
// messages of map lookups that find nothing.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <string>

#include "datasets_fixture.h"
#include "kavrel/components/form_store.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {
namespace {

using Kinds = TKavrelvParamsQM::TKavrelvParamKindsQM;
using test::DataSetsTest;

// Collects the names of the dataset's top-level fields in their order; with the object view on, a
// structure appears once under its own name and its components stay out, as the tests below
// expect.
QStringList TopLevelNames(const data::DataSet& ADataSet) {
  QStringList names;
  for (const data::Field* field : ADataSet.Fields()) names << field->FieldName();
  return names;
}

// Component names of the echoed structure in declaration order; the field-definition check matches
// child definitions to this list by position and count.
const QStringList kAllTypes = {"CHAR10", "DATE", "TIME", "NUMC6", "PACKED", "RAW4", "INT4", "INT2", "INT1", "FLOAT"};

TEST_F(DataSetsTest, RowsAndParametersGoIntoTheCallAndComeBackRefreshed) {
  function_->SetObjName("Z_KV_ECHO_STRUCT");
  auto* rows = On<TKavrelvTableQM>(function_);
  rows->SetTableName("ROWS");
  auto* imports = On<TKavrelvParamsQM>(function_);
  imports->SetParamKinds(TKavrelvParamsQM::ipIn);
  auto* exports = On<TKavrelvParamsQM>(function_);
  exports->SetParamKinds(TKavrelvParamsQM::ipOut);
  rows->Open();
  imports->Open();
  exports->Open();
  // Only the object name was set, so opening the datasets is what prepared the function.
  EXPECT_TRUE(function_->Prepared());
  EXPECT_EQ(rows->RecordCount(), 0);
  // The table starts empty, while the parameter dataset always holds a single record for the whole
  // parameter set.
  EXPECT_EQ(imports->RecordCount(), 1);

  // Values fill the row's fields by position; the two empty entries stand for the fields skipped
  // between CHAR10 and the fourth.
  rows->AppendRecord({QStringLiteral("FIRST"), {}, {}, QStringLiteral("7")});
  imports->Edit();
  imports->FieldByName("IMPORTSTRUCT.CHAR10")->SetAsString("ECHOED");
  imports->FieldByName("IMPORTSTRUCT.INT4")->SetValue(42);
  // Left in edit: the call posts it first.
  ASSERT_TRUE(function_->ExecFunction());

  // The import structure already carries the text typed into the dataset field, so the pending
  // edit was posted before the call went out, and the dataset is back in browse.
  TKavrelParameterQM* sent = function_->InParams()->ParameterByName(u"IMPORTSTRUCT");
  EXPECT_EQ(sent->SubFields().FieldByName(u"CHAR10")->AsString(), u"ECHOED");
  EXPECT_EQ(imports->State(), data::dsBrowse);
  // Two rows: the one appended here and one the call added, whose CHAR10 repeats the import;
  // RESPTEXT reports that count.
  EXPECT_EQ(rows->RecordCount(), 2);
  rows->Last();
  EXPECT_EQ(rows->FieldByName("CHAR10")->AsString(), "ECHOED");
  EXPECT_EQ(exports->FieldByName("ECHOSTRUCT.INT4")->Value().toInt(), 42);
  EXPECT_EQ(exports->FieldByName("RESPTEXT")->AsString(), "rows: 2");
}

// The engine field counts follow from the structure's 10 components: imports give 10, exports give
// 10 plus RESPTEXT for 11, and both together give 21.
TEST_F(DataSetsTest, ParamKindsChooseTheFieldsAndExportsAreReadOnly) {
  struct Case {
    const char* name;
    Kinds kinds;
    QStringList topLevel;
    int engineFields;
  };
  const QStringList in = {"IMPORTSTRUCT"};
  const QStringList out = {"ECHOSTRUCT", "RESPTEXT"};
  const Case cases[] = {
      {"in", TKavrelvParamsQM::ipIn, in, 10},
      {"out", TKavrelvParamsQM::ipOut, out, 11},
      {"in and out", TKavrelvParamsQM::ipIn | TKavrelvParamsQM::ipOut, in + out, 21},
      // As the execution dialog stores its export grid: ipNone changes nothing.
      {"none and out", TKavrelvParamsQM::ipNone | TKavrelvParamsQM::ipOut, out, 11},
  };
  // Each case builds its own dataset on the same function and deletes it at the end, so the cases
  // cannot see each other's fields.
  function_->SetObjName("Z_KV_ECHO_STRUCT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* params = On<TKavrelvParamsQM>(function_);
    params->SetParamKinds(c.kinds);
    params->Open();
    EXPECT_EQ(TopLevelNames(*params), c.topLevel);
    // The engine table has one field per leaf value and none for the structure itself.
    EXPECT_EQ(params->RFCTable()->Fields().Count(), c.engineFields);
    // A structure takes a number of its own; its components follow.
    data::FieldDef* first = params->FieldDefinitions().Items(0);
    // The first definition is IMPORTSTRUCT or ECHOSTRUCT, depending on the kinds; both hold the
    // same component types.
    EXPECT_EQ(first->DataType(), data::ftADT);
    EXPECT_EQ(first->FieldNo(), 1);
    ASSERT_EQ(first->ChildDefs().Count(), static_cast<int>(kAllTypes.size()));
    for (int i = 0; i < first->ChildDefs().Count(); ++i) {
      EXPECT_EQ(first->ChildDefs().Items(i)->Name(), kAllTypes[i]);
      // The structure takes number 1, so component i gets i + 2: CHAR10 is 2 and FLOAT, the tenth,
      // is 11.
      EXPECT_EQ(first->ChildDefs().Items(i)->FieldNo(), i + 2);
    }
    // FieldList also reaches nested fields under dotted full names, so every component is checked,
    // not just the top level.
    for (const data::Field* field : params->FieldList()) {
      const bool isExport = field->FullName().startsWith("ECHOSTRUCT") || field->FullName() == "RESPTEXT";
      EXPECT_EQ(field->ReadOnly(), isExport) << field->FullName().toStdString();
    }
    // Each write is wrapped in Edit and Cancel, so the dataset is back in browse before the next
    // check or the delete.
    if (c.kinds.testFlag(TKavrelvParamsQM::ipIn)) {
      params->Edit();
      EXPECT_NO_THROW(params->FieldByName("IMPORTSTRUCT.NUMC6")->SetAsString("123"));
      params->Cancel();
    }
    if (c.kinds.testFlag(TKavrelvParamsQM::ipOut)) {
      params->Edit();
      EXPECT_THROW(params->FieldByName("RESPTEXT")->SetAsString("x"), data::EDatabaseError);
      params->Cancel();
    }
    delete params;
  }
}

TEST_F(DataSetsTest, ObjectViewOffListsTheComponentsAmongTheTopLevelFields) {
  function_->SetObjName("Z_KV_ECHO_STRUCT");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->SetObjectView(false);
  params->Open();
  EXPECT_EQ(TopLevelNames(*params), QStringList{"IMPORTSTRUCT"} + kAllTypes);
  // Switching the object view while the dataset is open raises instead of rebuilding the fields.
  EXPECT_THROW(params->SetObjectView(true), data::EDatabaseError);
}

// Lookups the map of an import-only dataset cannot answer name what was
// asked for.
TEST_F(DataSetsTest, MapLookupsThatFindNothingNameWhatWasAsked) {
  function_->SetObjName("Z_KV_ECHO_STRUCT");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  // The map of an import-only dataset holds no export parameters, so the CHAR10 of ECHOSTRUCT and
  // ECHOSTRUCT itself both miss, and 99 is beyond any field number.
  const TKavrelvParamsMapQM& map = params->Map();
  TKavrelParameterQM* imported = function_->InParams()->ParameterByName(u"IMPORTSTRUCT");
  TKavrelParameterQM* exported = function_->OutParams()->ParameterByName(u"ECHOSTRUCT");
  TKavrelFieldQM* exportedChar = exported->SubFields().FieldByName(u"CHAR10");
  const struct {
    const char* lookup;
    std::function<void()> run;
    std::string message;
  } cases[] = {
      {"field number", [&] { map.FindByFieldNo(99); }, "FieldNo 99 was not found in map."},
      {"engine field of a number", [&] { params->FieldIdToField(99); }, "FieldNo 99 was not found in map."},
      {"field", [&] { map.FindByField(exportedChar); }, "Field 'CHAR10' was not found in map."},
      {"parameter", [&] { map.FindByParam(exported, nullptr); }, "Param 'ECHOSTRUCT' was not found in map."},
      {"parameter and sub-field", [&] { map.FindByParam(imported, exportedChar); },
       "Param 'IMPORTSTRUCT' with sub field 'CHAR10' was not found in map."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.lookup);
    // ErrorOf returns the message of the EKavrelExceptionQM the lambda raised, so each case
    // compares the exact text.
    EXPECT_EQ(test::ErrorOf<EKavrelExceptionQM>(tc.run), tc.message);
  }
}

TEST_F(DataSetsTest, ScalarParametersAreEditedPostedAndRefreshedAfterTheCall) {
  function_->SetObjName("Z_KV_ECHO_TEXT");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->Open();
  // With ParamKinds left at its default, TEXT, ECHO and LENGTH are listed together.
  EXPECT_EQ(TopLevelNames(*params), (QStringList{"TEXT", "ECHO", "LENGTH"}));
  params->Edit();
  params->FieldByName("TEXT")->SetAsString("hello");
  params->Post();
  EXPECT_EQ(function_->InParams()->ParameterByName(u"TEXT")->AsString(), u"hello");
  ASSERT_TRUE(function_->ExecFunction());
  EXPECT_EQ(params->FieldByName("ECHO")->AsString(), "hello");
  // LENGTH is the length of "hello", 5.
  EXPECT_EQ(params->FieldByName("LENGTH")->Value().toInt(), 5);
  // A value set on the parameter itself shows after a refresh.
  function_->InParams()->ParameterByName(u"TEXT")->SetAsString(u"direct");
  // Refresh reads the parameters again, so a value written around the dataset becomes visible.
  params->Refresh();
  EXPECT_EQ(params->FieldByName("TEXT")->AsString(), "direct");
}

TEST_F(DataSetsTest, RecordsOfTheParameterDatasetAreNeitherInsertedNorDeleted) {
  function_->SetObjName("Z_KV_ECHO_TEXT");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->Open();
  // Each refusal is a silent abort: it raises but leaves the state browse and the single record in
  // place.
  EXPECT_THROW(params->Insert(), gui::ESilentAbort);
  EXPECT_THROW(params->Append(), gui::ESilentAbort);
  EXPECT_THROW(params->Delete(), gui::ESilentAbort);
  EXPECT_EQ(params->State(), data::dsBrowse);
  EXPECT_EQ(params->RecordCount(), 1);
  // Through a view nothing is shown either.
  data::DataSetModel model;
  model.SetDataSet(params);
  // The model turns the silent abort into a plain false, and the check after it shows that no
  // error message reached the GUI.
  EXPECT_FALSE(model.insertRows(1, 1));
  EXPECT_FALSE(model.removeRows(0, 1));
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join('\n').toStdString();
  EXPECT_EQ(params->RecordCount(), 1);
}

TEST_F(DataSetsTest, AnEmptyParameterDatasetIsReadOnlyOnlyWhileOpen) {
  // Z_KV_PRODUCE_ROWS has no export parameters.
  function_->SetObjName("Z_KV_PRODUCE_ROWS");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->setObjectName("Params1");
  params->SetParamKinds(TKavrelvParamsQM::ipOut);
  params->Open();
  EXPECT_TRUE(params->Active());
  EXPECT_TRUE(params->IsEmpty());
  // An open, empty dataset cannot be modified, yet its ReadOnly property stays false and FormStore
  // does not write it, so reopening with other kinds is editable again.
  EXPECT_FALSE(params->CanModify());
  EXPECT_FALSE(params->ReadOnly());
  EXPECT_FALSE(forms::FormStore::write({params}).contains("ReadOnly"));
  params->Close();
  // Another choice of parameters is editable again.
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  EXPECT_TRUE(params->CanModify());
  EXPECT_EQ(TopLevelNames(*params), QStringList{"COUNT"});
}

TEST_F(DataSetsTest, DatasetsCloseBeforeTheirFunctionsParametersGo) {
  struct Case {
    const char* name;
    void (*drop)(TKavrelvFunctionQM& function, TKavrelvClientConnectionQM& connection);
  };
  const Case cases[] = {
      {"unprepared", [](TKavrelvFunctionQM& f, TKavrelvClientConnectionQM&) { f.Unprepare(); }},
      {"renamed", [](TKavrelvFunctionQM& f, TKavrelvClientConnectionQM&) { f.SetObjName("Z_KV_ECHO_TEXT"); }},
      {"connection closed", [](TKavrelvFunctionQM&, TKavrelvClientConnectionQM& c) { c.SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A previous case may have closed the connection or renamed the function, so both are restored
    // before each case.
    connection_->SetActive(true);
    function_->SetObjName("Z_KV_ECHO_STRUCT");
    auto* params = On<TKavrelvParamsQM>(function_);
    auto* rows = On<TKavrelvTableQM>(function_);
    rows->SetTableName("ROWS");
    params->Open();
    rows->Open();
    c.drop(*function_, *connection_);
    EXPECT_FALSE(params->Active());
    EXPECT_FALSE(rows->Active());
    // Besides closing, the map is emptied, so no entry points at parameters the function no longer
    // holds.
    EXPECT_EQ(params->Map().Count(), 0);
    delete params;
    delete rows;
  }
}

TEST_F(DataSetsTest, ADroppedConnectionDuringACallClosesTheParameterDataset) {
  function_->SetObjName("Z_KV_ECHO_TEXT");
  auto* params = On<TKavrelvParamsQM>(function_);
  params->Open();
  params->Edit();
  params->FieldByName("TEXT")->SetAsString("bye");
  // The next RfcCallReceive fails with a system exception; the call raises, the function is
  // unprepared and the dataset closes even while it is still in edit.
  RfcSimFailNext(u"RfcCallReceive", RFC_SYS_EXCEPTION, u"connection lost");
  EXPECT_THROW(function_->ExecFunction(), EKavrelExceptionQM);
  EXPECT_FALSE(params->Active());
  EXPECT_FALSE(function_->Prepared());
}

TEST_F(DataSetsTest, TableDatasetNeedsAFunctionAndOneOfItsTables) {
  function_->SetObjName("Z_KV_ECHO_STRUCT");
  auto* rows = new TKavrelvTableQM(owner_.get());
  rows->setObjectName("Rows");
  try {
    // With neither a function nor a table name, opening raises EDatabaseError carrying this exact
    // message, prefixed with the component's name.
    rows->Open();
    ADD_FAILURE() << "opened without function";
  } catch (const data::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Rows: RFC Function or TableName properties is not defined.");
  }
  rows->SetFunc(function_);
  EXPECT_THROW(rows->Open(), data::EDatabaseError);
  rows->SetTableName("NO_SUCH_TABLE");
  // An unknown table name gets past the property check and is refused by the function's lookup
  // instead, with a different exception type, and the dataset stays closed.
  EXPECT_THROW(rows->Open(), EKavrelExceptionQM);
  EXPECT_FALSE(rows->Active());
  rows->SetTableName("ROWS");
  rows->Open();
  EXPECT_TRUE(rows->Active());
  // Another name closes the dataset.
  rows->SetTableName("NO_SUCH_TABLE");
  // Setting a table name on an open dataset closes it.
  EXPECT_FALSE(rows->Active());

  auto* params = new TKavrelvParamsQM(owner_.get());
  // A parameter dataset without a function is refused with EDatabaseError as well.
  EXPECT_THROW(params->Open(), data::EDatabaseError);
}

TEST_F(DataSetsTest, ReadOnlyBelongsToEachDatasetNotToTheSharedTable) {
  function_->SetObjName("Z_KV_CONSUME_ROWS");
  auto* viewer = On<TKavrelvTableQM>(function_);
  viewer->SetTableName("ROWS");
  viewer->SetReadOnly(true);
  auto* editor = On<TKavrelvTableQM>(function_);
  editor->SetTableName("ROWS");
  viewer->Open();
  editor->Open();
  EXPECT_FALSE(viewer->CanModify());
  EXPECT_TRUE(editor->CanModify());
  editor->AppendRecord({1, QStringLiteral("A"), QStringLiteral("2.50")});
  editor->AppendRecord({2, QStringLiteral("B"), QStringLiteral("4.00")});
  // Both datasets share the function's ROWS table; the viewer's ReadOnly stays on the viewer and
  // never reaches that table.
  EXPECT_FALSE(function_->Tables()->TableByName(u"ROWS")->ReadOnly());
  EXPECT_THROW(viewer->Edit(), data::EDatabaseError);
  ASSERT_TRUE(function_->ExecFunction());
  EXPECT_EQ(function_->OutParams()->ParameterByName(u"COUNT")->AsInteger(), 2);
  // The viewer sees the rows the editor appended, and the call counts the same two.
  EXPECT_EQ(viewer->RecordCount(), 2);
}

}  // namespace
}  // namespace kavrel
