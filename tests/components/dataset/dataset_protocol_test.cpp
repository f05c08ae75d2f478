// The dataset protocol over a table of the simulated system: navigation,
// editing and the resync after each change, as one scripted sequence of
// steps; events in order; bookmarks; the dataset's errors and silent abort.
#include <gtest/gtest.h>

#include <functional>

#include "demo_datasets.h"
#include "kavrel/components/gui_services.h"

namespace kavrel {
namespace {

using data::DataSet;
using data::DataSetState;
using test::Names;
using test::TableDataSet;

// Fixture over five demo rows; the dataset is named "Rows", and that name is the prefix every
// error message checked below starts with. TearDown drops the dataset before the function, because
// the dataset was built on a table taken from that function.
class DataSetProtocol : public test::DemoRowsTest {
 public:
  void SetUp() override {
    FFunction = ProduceRows(5);
    FDataSet = std::make_unique<TableDataSet>(FFunction->TableByName(u"ROWS"));
    FDataSet->setObjectName(QStringLiteral("Rows"));
  }
  void TearDown() override {
    FDataSet.reset();
    FFunction.reset();
  }
  // Gives an empty string when there is no record, so a closed dataset yields "" (what the close
  // step expects) and does not read a field.
  QString Current() const { return FDataSet->IsEmpty() ? QString() : FDataSet->FieldByName("NAME")->AsString(); }
  void SetName(const QString& AName) { FDataSet->FieldByName("NAME")->SetValue(AName); }
  // The step lambdas get only the dataset, not the fixture, so they need this static form.
  static void SetName(DataSet& ADataSet, const QString& AName) { ADataSet.FieldByName("NAME")->SetValue(AName); }

  std::unique_ptr<TKavrelFunctionQM> FFunction;
  std::unique_ptr<TableDataSet> FDataSet;
};

// The names ProduceRows(5) gives, in row order; the open step expects exactly these.
const QStringList kRows = {"ROW1", "ROW2", "ROW3", "ROW4", "ROW5"};

TEST_F(DataSetProtocol, ScriptedStepsKeepRecordCursorAndRowsInStep) {
  // A step's act runs first, then every other field is checked against the dataset. A recNo below
  // zero skips the record-number check, and rows is checked only while the dataset is active.
  struct Step {
    const char* what;
    std::function<void(TableDataSet&)> act;
    DataSetState state;
    int recNo;
    QString current;
    bool bof, eof;
    QStringList rows;
  };
  // Each list is the table after one of the changes below. lastGone equals inserted because the
  // row that was deleted is the appended LAST.
  const QStringList edited = {"ROW1", "EDITED", "ROW3", "ROW4", "ROW5"};
  const QStringList inserted = {"ROW1", "NEW", "EDITED", "ROW3", "ROW4", "ROW5"};
  const QStringList appended = {"ROW1", "NEW", "EDITED", "ROW3", "ROW4", "ROW5", "LAST"};
  const QStringList lastGone = {"ROW1", "NEW", "EDITED", "ROW3", "ROW4", "ROW5"};
  const QStringList firstGone = {"NEW", "EDITED", "ROW3", "ROW4", "ROW5"};
  // The steps share one dataset and each starts where the last one left the cursor. For example,
  // insert at record 2 puts NEW before EDITED, so after the post record 2 shows NEW. Append then
  // puts LAST at 7 of 7, and deleting it leaves the cursor on 6, ROW5.
  const std::vector<Step> steps = {
      {"open", [](auto& d) { d.Open(); }, data::dsBrowse, 1, "ROW1", true, false, kRows},
      {"next", [](auto& d) { d.Next(); }, data::dsBrowse, 2, "ROW2", false, false, kRows},
      {"last", [](auto& d) { d.Last(); }, data::dsBrowse, 5, "ROW5", false, true, kRows},
      {"next at the end", [](auto& d) { d.Next(); }, data::dsBrowse, 5, "ROW5", false, true, kRows},
      {"prior after the end", [](auto& d) { d.Prior(); }, data::dsBrowse, 4, "ROW4", false, false, kRows},
      {"RecNo = 2", [](auto& d) { d.SetRecNo(2); }, data::dsBrowse, 2, "ROW2", false, false, kRows},
      {"edit", [](auto& d) { d.Edit(); SetName(d, "EDITED"); }, data::dsEdit, 2, "EDITED", false, false,
       kRows},
      {"post", [](auto& d) { d.Post(); }, data::dsBrowse, 2, "EDITED", false, false, edited},
      {"edit and cancel",
       [](auto& d) {
         d.Edit();
         SetName(d, "DROPPED");
         // Cancel throws away DROPPED, so the rows stay as edited.
         d.Cancel();
       },
       data::dsBrowse, 2, "EDITED", false, false, edited},
      {"insert", [](auto& d) { d.Insert(); SetName(d, "NEW"); }, data::dsInsert, 0, "NEW", false, false,
       edited},
      {"post the insert", [](auto& d) { d.Post(); }, data::dsBrowse, 2, "NEW", false, false, inserted},
      {"append", [](auto& d) { d.Append(); SetName(d, "LAST"); }, data::dsInsert, 0, "LAST", false, false,
       inserted},
      {"post the append", [](auto& d) { d.Post(); }, data::dsBrowse, 7, "LAST", false, false, appended},
      {"delete the last row", [](auto& d) { d.Delete(); }, data::dsBrowse, 6, "ROW5", false, false,
       lastGone},
      {"refresh on the last row",
       [](auto& d) {
         d.Last();
         // Refresh keeps the cursor on the last row, record 6, and does not go back to the first.
         d.Refresh();
       },
       data::dsBrowse, 6, "ROW5", false, false, lastGone},
      {"a search that fails leaves the record",
       [](auto& d) { EXPECT_FALSE(d.Locate("NAME", "NONE", {})); d.SetRecNo(3); d.Locate("NAME", "NONE", {}); },
       data::dsBrowse, 3, "EDITED", false, false, lastGone},
      {"edit after the cursor moved acts on the record shown",
       [](auto& d) {
         // The failed Locate in the step before left record 3 current, so EDITED becomes EDITED2
         // and no other row changes.
         d.Edit();
         SetName(d, "EDITED2");
         d.Post();
       },
       data::dsBrowse, 3, "EDITED2", false, false, {"ROW1", "NEW", "EDITED2", "ROW3", "ROW4", "ROW5"}},
      {"delete after the cursor moved deletes the record shown",
       [](auto& d) {
         // After this failed search, Delete removes EDITED2 at record 3, and ROW3 moves up into
         // record 3.
         d.Locate("NAME", "NONE", {});
         d.Delete();
       },
       data::dsBrowse, 3, "ROW3", false, false, {"ROW1", "NEW", "ROW3", "ROW4", "ROW5"}},
      {"first and delete",
       [](auto& d) {
         d.First();
         // Deleting ROW1 makes NEW record 1 while Bof stays false.
         d.Delete();
       },
       data::dsBrowse, 1, "NEW", false, false, {"NEW", "ROW3", "ROW4", "ROW5"}},
      {"insert and cancel", [](auto& d) { d.Insert(); d.Cancel(); }, data::dsBrowse, 1, "NEW", false, false,
       {"NEW", "ROW3", "ROW4", "ROW5"}},
      {"append and cancel return to the record shown before", [](auto& d) { d.Append(); d.Cancel(); },
       data::dsBrowse, 1, "NEW", false, false, {"NEW", "ROW3", "ROW4", "ROW5"}},
      {"a posting search", [](auto& d) {
         d.Edit();
         SetName(d, "FOUND");
         // Locate while a change is pending posts FOUND into record 1 first, then moves to ROW4,
         // which is record 3 of FOUND, ROW3, ROW4, ROW5.
         EXPECT_TRUE(d.Locate("NAME", "ROW4", {}));
       },
       data::dsBrowse, 3, "ROW4", false, false, {"FOUND", "ROW3", "ROW4", "ROW5"}},
      {"close", [](auto& d) { d.Close(); }, data::dsInactive, -1, "", true, true, {}},
      {"reopen", [](auto& d) { d.Open(); }, data::dsBrowse, 1, "FOUND", true, false,
       {"FOUND", "ROW3", "ROW4", "ROW5"}},
  };
  // SCOPED_TRACE names the step in any failure, since the same checks repeat for every step.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*FDataSet);
    EXPECT_EQ(FDataSet->State(), step.state);
    if (step.recNo >= 0) {
      EXPECT_EQ(FDataSet->RecNo(), step.recNo);
    }
    EXPECT_EQ(Current(), step.current);
    EXPECT_EQ(FDataSet->Bof(), step.bof);
    EXPECT_EQ(FDataSet->Eof(), step.eof);
    if (FDataSet->Active()) {
      EXPECT_EQ(Names(*FDataSet), step.rows);
      EXPECT_EQ(FDataSet->RecordCount(), step.rows.size());
    }
  }
  // Over the sequence the dataset was opened twice and closed once, and these counts are expected
  // to match that.
  EXPECT_EQ(FDataSet->Allocations, 2);
  EXPECT_EQ(FDataSet->Frees, 1);
}

// An empty table, where Bof and Eof are both true and RecNo is 0, not 1.
TEST_F(DataSetProtocol, EmptyTable) {
  FFunction = ProduceRows(0);
  TableDataSet dataSet(FFunction->TableByName(u"ROWS"));
  dataSet.Open();
  EXPECT_TRUE(dataSet.IsEmpty());
  EXPECT_TRUE(dataSet.Bof());
  EXPECT_TRUE(dataSet.Eof());
  EXPECT_EQ(dataSet.RecNo(), 0);
  dataSet.First();
  EXPECT_TRUE(dataSet.IsEmpty());
  // Editing an empty dataset inserts.
  dataSet.Edit();
  // On an empty dataset Edit switches to insert, and posting that insert gives the only row.
  EXPECT_EQ(dataSet.State(), data::dsInsert);
  dataSet.FieldByName("NAME")->SetValue("ONLY");
  dataSet.Post();
  EXPECT_EQ(Names(dataSet), QStringList{"ONLY"});
  // Last and Prior on one row stay on it.
  dataSet.Last();
  dataSet.Prior();
  // With one row, Prior after Last sets Bof and keeps ONLY current.
  EXPECT_TRUE(dataSet.Bof());
  EXPECT_EQ(dataSet.FieldByName("NAME")->AsString(), "ONLY");
  dataSet.Delete();
  EXPECT_TRUE(dataSet.IsEmpty());
  EXPECT_EQ(dataSet.RecordCount(), 0);
}

TEST_F(DataSetProtocol, EventsFireInOrder) {
  QStringList log;
  // note returns a handler that appends the event name to log. The name is a string literal, so
  // the stored pointer stays valid.
  const auto note = [&log](const char* name) { return [&log, name](DataSet&) { log << name; }; };
  FDataSet->SetBeforeOpen(note("BeforeOpen"));
  FDataSet->SetAfterOpen(note("AfterOpen"));
  FDataSet->SetBeforeClose(note("BeforeClose"));
  FDataSet->SetAfterClose(note("AfterClose"));
  FDataSet->SetBeforeInsert(note("BeforeInsert"));
  FDataSet->SetAfterInsert(note("AfterInsert"));
  FDataSet->SetOnNewRecord(note("OnNewRecord"));
  FDataSet->SetBeforeEdit(note("BeforeEdit"));
  FDataSet->SetAfterEdit(note("AfterEdit"));
  FDataSet->SetBeforePost(note("BeforePost"));
  FDataSet->SetAfterPost(note("AfterPost"));
  FDataSet->SetBeforeCancel(note("BeforeCancel"));
  FDataSet->SetAfterCancel(note("AfterCancel"));
  FDataSet->SetBeforeDelete(note("BeforeDelete"));
  FDataSet->SetAfterDelete(note("AfterDelete"));
  FDataSet->SetBeforeScroll(note("BeforeScroll"));
  FDataSet->SetAfterScroll(note("AfterScroll"));
  FDataSet->SetBeforeRefresh(note("BeforeRefresh"));
  FDataSet->SetAfterRefresh(note("AfterRefresh"));
  // Compares and then clears the log, so each call checks only the events of the operation just
  // before it.
  const auto expect = [&log](const QStringList& events) {
    EXPECT_EQ(log, events);
    log.clear();
  };
  FDataSet->Open();
  expect({"BeforeOpen", "AfterOpen", "AfterScroll"});
  FDataSet->Next();
  expect({"BeforeScroll", "AfterScroll"});
  FDataSet->Insert();
  // Insert wraps OnNewRecord in the scroll pair: BeforeScroll comes before it, and AfterScroll
  // comes only after AfterInsert.
  expect({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"});
  SetName("X");
  FDataSet->Post();
  expect({"BeforePost", "AfterPost"});
  FDataSet->Edit();
  expect({"BeforeEdit", "AfterEdit"});
  FDataSet->Cancel();
  expect({"BeforeCancel", "AfterCancel"});
  FDataSet->Delete();
  // Delete scrolls as well: AfterDelete comes between BeforeScroll and AfterScroll.
  expect({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"});
  FDataSet->Refresh();
  expect({"BeforeRefresh", "AfterRefresh"});
  // A modified record is posted before the dataset moves.
  FDataSet->Edit();
  SetName("Y");
  FDataSet->Next();
  expect({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"});
  FDataSet->Close();
  expect({"BeforeClose", "AfterClose"});
}

TEST_F(DataSetProtocol, Bookmarks) {
  FFunction = ProduceRows(8);
  TableDataSet dataSet(FFunction->TableByName(u"ROWS"));
  dataSet.Open();
  dataSet.SetRecNo(3);
  const data::Bookmark third = dataSet.GetBookmark();
  dataSet.SetRecNo(7);
  const data::Bookmark seventh = dataSet.GetBookmark();
  // CompareBookmarks gives -1, 0 or 1 by row order. An empty bookmark sorts after any real one and
  // is equal to another empty one.
  EXPECT_EQ(dataSet.CompareBookmarks(third, seventh), -1);
  EXPECT_EQ(dataSet.CompareBookmarks(seventh, third), 1);
  EXPECT_EQ(dataSet.CompareBookmarks(third, third), 0);
  EXPECT_EQ(dataSet.CompareBookmarks({}, third), 1);
  EXPECT_EQ(dataSet.CompareBookmarks(third, {}), -1);
  EXPECT_EQ(dataSet.CompareBookmarks({}, {}), 0);
  dataSet.GotoBookmark(third);
  EXPECT_EQ(dataSet.FieldByName("NAME")->AsString(), "ROW3");
  dataSet.Last();
  const data::Bookmark last = dataSet.GetBookmark();
  EXPECT_TRUE(dataSet.BookmarkValid(last));
  // Deleting the last row makes its bookmark invalid, but the bookmark of the third row stays
  // valid.
  dataSet.Delete();
  EXPECT_FALSE(dataSet.BookmarkValid(last));
  EXPECT_TRUE(dataSet.BookmarkValid(third));
  dataSet.Insert();
  // A record being inserted has no bookmark yet and a RecNo of 0.
  EXPECT_TRUE(dataSet.GetBookmark().isEmpty());
  EXPECT_EQ(dataSet.RecNo(), 0);
  dataSet.Cancel();
}

// A bookmark follows its row through inserts and deletes; one of a deleted
// row, or bytes that are none, is refused and moves nothing.
TEST_F(DataSetProtocol, BookmarksFollowTheirRowsAndRefuseDeletedOnes) {
  FFunction = ProduceRows(5);
  TableDataSet dataSet(FFunction->TableByName(u"ROWS"));
  dataSet.setObjectName("Rows");
  dataSet.Open();
  dataSet.SetRecNo(4);
  const data::Bookmark fourth = dataSet.GetBookmark();
  dataSet.SetRecNo(3);
  const data::Bookmark third = dataSet.GetBookmark();
  dataSet.Delete();
  EXPECT_FALSE(dataSet.BookmarkValid(third));
  EXPECT_TRUE(dataSet.BookmarkValid(fourth));
  dataSet.SetRecNo(1);
  dataSet.Insert();
  dataSet.FieldByName("NAME")->SetValue("NEW");
  dataSet.Post();
  // The bookmark of ROW4 is taken at record 4. Deleting ROW3 moves that row to 3, and inserting
  // NEW at record 1 moves it back to 4, yet the bookmark still finds ROW4.
  dataSet.GotoBookmark(fourth);
  EXPECT_EQ(dataSet.FieldByName("NAME")->AsString(), "ROW4");
  const std::string refused = "Rows: The bookmark names no record of this dataset: its record was deleted, or it is no bookmark.";
  // A deleted row, bytes that are not a bookmark, and an empty bookmark are each refused with the
  // same message.
  for (const data::Bookmark& bookmark : {third, data::Bookmark("xyz"), data::Bookmark()}) {
    // Moving to the first row before each case lets the RecNo check show that the refused
    // GotoBookmark moved nothing.
    dataSet.First();
    EXPECT_FALSE(dataSet.BookmarkValid(bookmark));
    EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { dataSet.GotoBookmark(bookmark); }), refused);
    EXPECT_EQ(dataSet.RecNo(), 1);
  }
  dataSet.Last();
  const data::Bookmark last = dataSet.GetBookmark();
  dataSet.Delete();
  EXPECT_FALSE(dataSet.BookmarkValid(last));
  EXPECT_THROW(dataSet.GotoBookmark(last), data::EDatabaseError);
}

TEST_F(DataSetProtocol, ChecksRaiseWithTheDataSetsName) {
  FDataSet->Open();
  data::Field* name = FDataSet->FieldByName("NAME");
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { name->SetValue("X"); }), "Rows: Dataset is not in edit or insert mode.");
  // ReadOnly can be set only on a closed dataset, which is why it is set after the Close further
  // down.
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->SetReadOnly(true); }), "Rows: Cannot perform this operation on an open dataset.");
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->FieldByName("NOPE"); }), "Rows: Field 'NOPE' not found.");
  name->SetReadOnly(true);
  FDataSet->Edit();
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { name->SetValue("X"); }), "Rows: Field 'NAME' cannot be modified.");
  FDataSet->FieldByName("ID")->SetValue(77);
  // A text that is not a number is refused, and the 77 set before it is what gets posted.
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->FieldByName("ID")->SetValue("seven"); }),
            "Rows: Value 'seven' cannot be converted for field 'ID' (ftInteger): it takes a number written as 1234.");
  FDataSet->Post();
  EXPECT_EQ(FDataSet->FieldByName("ID")->Value(), 77);
  FDataSet->Close();
  FDataSet->SetReadOnly(true);
  FDataSet->Open();
  // On a read-only dataset both Edit and Delete raise; Open still works.
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->Edit(); }), "Rows: Cannot modify a read-only dataset.");
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->Delete(); }), "Rows: Cannot modify a read-only dataset.");
  FDataSet->Close();
  // Navigating a closed dataset raises instead of doing nothing.
  EXPECT_EQ(test::ErrorOf<data::EDatabaseError>([&] { FDataSet->Next(); }), "Rows: Cannot perform this operation on a closed dataset.");
}

TEST_F(DataSetProtocol, RefusedOperationsEndSilently) {
  FDataSet->Open();
  // An abort in BeforeInsert ends Append with a silent abort, before any record is made.
  FDataSet->SetBeforeInsert([](DataSet&) { gui::Abort(); });
  EXPECT_THROW(FDataSet->Append(), gui::ESilentAbort);
  EXPECT_EQ(FDataSet->State(), data::dsBrowse);
  EXPECT_EQ(Names(*FDataSet), kRows);
  // A new record refused by its own initialisation goes, and the record
  // shown before comes back.
  FDataSet->SetBeforeInsert(nullptr);
  FDataSet->SetRecNo(3);
  // An abort raised in OnNewRecord drops the new record and makes record 3 current again, with all
  // rows unchanged.
  FDataSet->SetOnNewRecord([](DataSet&) { gui::Abort(); });
  EXPECT_THROW(FDataSet->Append(), gui::ESilentAbort);
  EXPECT_EQ(FDataSet->State(), data::dsBrowse);
  EXPECT_EQ(FDataSet->RecNo(), 3);
  EXPECT_EQ(Names(*FDataSet), kRows);
}

TEST_F(DataSetProtocol, ClosedDataSetGivesItsFieldDefinitionsThroughATemporaryTable) {
  // The dataset reads its field definitions while it stays closed. The counts of one allocation
  // and one free show the temporary table was freed again.
  FDataSet->UpdateFieldDefs();
  EXPECT_FALSE(FDataSet->Active());
  ASSERT_EQ(FDataSet->FieldDefinitions().Count(), 4);
  EXPECT_EQ(FDataSet->FieldDefinitions().Items(0)->Name(), "ID");
  // Item 2 is the float field, defined with two decimals, which appear here as its precision.
  EXPECT_EQ(FDataSet->FieldDefinitions().Items(2)->DataType(), data::ftFloat);
  EXPECT_EQ(FDataSet->FieldDefinitions().Items(2)->Precision(), 2);
  EXPECT_EQ(FDataSet->Allocations, 1);
  EXPECT_EQ(FDataSet->Frees, 1);
}

}  // namespace
}  // namespace kavrel
