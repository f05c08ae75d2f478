// The SAP-table dataset over the demo system's ZKV_CUSTOMER (40 customers,
// every eighth in Berlin): selected fields and WHERE lines, field
// definitions without reading rows, setters that close the dataset, a
// failed read that does not stick, and the wait cursor while reading.
#include <gtest/gtest.h>

#include <type_traits>

#include "datasets_fixture.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {
namespace {

// The reader component is a remote object, not a function: the function
// component's parameter lists would not apply to the engine reader.
static_assert(!std::is_base_of_v<TKavrelvFunctionQM, TKavrelvEasyDataMoveQM>);
static_assert(std::is_base_of_v<TKavrelvRemoteObjectQM, TKavrelvEasyDataMoveQM>);

class ServerTable : public test::DataSetsTest {
 protected:
  void SetUp() override {
    DataSetsTest::SetUp();
    table_ = new TKavrelvServerTableQM(owner_.get());
    table_->setObjectName("Customers");
    table_->SetConnection(connection_);
    table_->SetTableName("ZKV_CUSTOMER");
  }

  QStringList Column(const QString& AName) {
    QStringList values;
    auto buffer = table_->NewRecordBuffer();
    data::Field* field = table_->FieldByName(AName);
    for (int i = 1; table_->ReadRecord(i, *buffer); ++i) values << table_->FieldValueIn(*buffer, *field).toString();
    return values;
  }

  TKavrelvServerTableQM* table_ = nullptr;
};

TEST_F(ServerTable, ReadsTheSelectedFieldsOfTheRowsTheWhereLinesChoose) {
  table_->SetSelect({"KUNNR", "CITY"});
  table_->SetWhere({"CITY = 'Berlin'", "AND ACTIVE = 'X'"});
  table_->Open();
  ASSERT_EQ(table_->FieldList().size(), 2u);
  EXPECT_EQ(table_->FieldList()[0]->FieldName(), "KUNNR");
  EXPECT_EQ(table_->FieldList()[1]->FieldName(), "CITY");
  // Berlin: customers 8, 16, 24, 32 and 40; every fifth is inactive.
  EXPECT_EQ(Column("KUNNR"), (QStringList{"0000001008", "0000001016", "0000001024", "0000001032"}));
  EXPECT_EQ(Column("CITY"), QStringList(4, "Berlin"));
  EXPECT_EQ(table_->Select(), (QStringList{"KUNNR", "CITY"}));
}

TEST_F(ServerTable, FieldDefinitionsOfAClosedDatasetReadNoRows) {
  table_->UpdateFieldDefs();
  EXPECT_FALSE(table_->Active());
  ASSERT_EQ(table_->FieldDefinitions().Count(), 7);
  EXPECT_EQ(table_->FieldDefinitions().Items(0)->Name(), "KUNNR");
  EXPECT_EQ(table_->FieldDefinitions().Items(6)->Name(), "ACTIVE");
  TKavrelEasyDataMoveQM* reader = table_->RFCEasyDataMove();
  EXPECT_FALSE(reader->Active());
  EXPECT_TRUE(reader->Prepared());
  EXPECT_EQ(reader->Table().RecordCount(), 0);
  // Opening afterwards reads them.
  table_->Open();
  EXPECT_EQ(table_->RecordCount(), 40);
}

TEST_F(ServerTable, EverySetterClosesTheDataset) {
  struct Case {
    const char* name;
    void (*change)(TKavrelvServerTableQM& table, TKavrelvClientConnectionQM* connection);
    int rowsAfter;
  };
  const Case cases[] = {
      {"Where", [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) { t.SetWhere({"COUNTRY = 'FR'"}); }, 5},
      {"RowCount", [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) { t.SetRowCount(3); }, 3},
      {"RowSkips", [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) { t.SetRowSkips(38); }, 2},
      {"Select", [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) { t.SetSelect({"NAME"}); }, 40},
      {"TableName", [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) { t.SetTableName("ZKV_ORDER"); }, 25},
      {"Connection",
       [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM* c) {
         t.SetConnection(nullptr);
         t.SetConnection(c);
       },
       40},
      {"DataFormat",
       [](TKavrelvServerTableQM& t, TKavrelvClientConnectionQM*) {
         TKavrelDataFormatQM format;
         t.SetDataFormat(&format);
       },
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_->Open();
    c.change(*table_, connection_);
    EXPECT_FALSE(table_->Active());
    table_->Open();
    EXPECT_EQ(table_->RecordCount(), c.rowsAfter);
    table_->Close();
    table_->SetTableName("ZKV_CUSTOMER");
    table_->SetSelect({});
    table_->SetWhere({});
    table_->SetRowCount(0);
    table_->SetRowSkips(0);
  }
}

// A count below 0 is refused, naming the property, and the table keeps
// what it had.
TEST_F(ServerTable, NegativeCountsAreRefused) {
  table_->setObjectName(QStringLiteral("Customers"));
  table_->SetRowCount(3);
  table_->SetRowSkips(2);
  EXPECT_EQ(test::ErrorOf<EKavrelExceptionQM>([this] { table_->SetRowCount(-5); }),
            "Customers.RowCount: -5 is refused; it takes 0 (every row) or a number above it.");
  EXPECT_EQ(test::ErrorOf<EKavrelExceptionQM>([this] { table_->SetRowSkips(-1); }),
            "Customers.RowSkips: -1 is refused; it takes 0 (none skipped) or a number above it.");
  EXPECT_EQ(table_->RowCount(), 3);
  EXPECT_EQ(table_->RowSkips(), 2);
  table_->SetRowCount(0);
  table_->SetRowSkips(0);
}

TEST_F(ServerTable, AFailedReadLeavesTheReaderReadyForTheNext) {
  table_->SetWhere({"NO_SUCH_FIELD = 'X'"});
  EXPECT_THROW(table_->Open(), EKavrelExceptionQM);
  EXPECT_FALSE(table_->Active());
  EXPECT_FALSE(table_->RFCEasyDataMove()->Active());
  table_->SetWhere({"COUNTRY = 'DE'"});
  table_->Open();
  EXPECT_EQ(table_->RecordCount(), 5);
}

TEST_F(ServerTable, OpeningOpensTheConnectionAndShowsTheWaitCursorWhileReading) {
  connection_->SetActive(false);
  // The connection's own busy cursor is off: what shows is the dataset's.
  connection_->SetWaitCursor(Qt::ArrowCursor);
  table_->Open();
  EXPECT_TRUE(connection_->Active());
  EXPECT_EQ(table_->RecordCount(), 40);
  EXPECT_TRUE(table_->DataMoveFunc()->Async());
  EXPECT_GE(gui_->max_cursor_depth, 1);
  EXPECT_EQ(gui_->cursor_depth, 0);
  // Closing the connection closes the dataset before the rows go.
  connection_->SetActive(false);
  EXPECT_FALSE(table_->Active());
}

TEST_F(ServerTable, ReadOnlyKeepsTheRowsFromBeingEdited) {
  table_->SetReadOnly(true);
  table_->Open();
  EXPECT_FALSE(table_->CanModify());
  EXPECT_THROW(table_->Edit(), data::EDatabaseError);
}

}  // namespace
}  // namespace kavrel
