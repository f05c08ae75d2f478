// The table reader against the stand-in's demo tables: layouts built from
// the description, selections, row windows, SAP-side errors and the row
// length limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/datamove/easy_data_move.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "demo_connection.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace kavrel {
namespace {

using Names = std::vector<std::u16string>;

// Each test gets its own connection with the login prompt off and the demo logon filled in. Reader
// opens it only on first use, so a test can still change connection parameters before any call, as
// the binary-format test does.
class EasyDataMove : public test::DemoConnectionTest {
 protected:
  void SetUp() override {
    DemoConnectionTest::SetUp();
    connection_ = std::make_unique<TKavrelClientConnectionQM>();
    connection_->SetLoginPrompt(false);
    UseDemoLogon(*connection_);
  }
  // The reader was given the connection's raw pointer, so it is released first; the reverse order
  // would leave it pointing at a freed connection while it is destroyed.
  void TearDown() override {
    reader_.reset();
    connection_.reset();
    DemoConnectionTest::TearDown();
  }

  // The connection is opened only if it is not yet active. Any earlier reader is replaced by a
  // fresh one bound to the table name, so the returned reference stays valid only until the next
  // Reader call or TearDown.
  TKavrelEasyDataMoveQM& Reader(const std::u16string& table) {
    if (!connection_->Active()) connection_->Open();
    reader_ = std::make_unique<TKavrelEasyDataMoveQM>();
    reader_->SetConnection(connection_.get());
    reader_->SetName(table);
    return *reader_;
  }

  // Names are collected in list order, so comparisons also check the order of the selection or
  // description.
  static Names FieldNames(const TKavrelTableQM& t) {
    Names names;
    for (int i = 0; i < t.Fields().Count(); ++i) names.push_back(t.Fields().Fields(i)->GetName());
    return names;
  }

  // One field's values over all rows, trailing blanks dropped.
  static Names Column(TKavrelTableQM& t, const std::u16string& field) {
    Names values;
    // The loop leaves the cursor at Eof, so a caller that needs a particular row must reposition
    // afterwards.
    for (t.First(); !t.Eof(); t.Next()) {
      std::u16string v = t.FieldByName(field)->AsString();
      while (!v.empty() && v.back() == u' ') v.pop_back();
      values.push_back(v);
    }
    return values;
  }

  // Entries are read from index 0 until RfcSimCallLogEntry returns nonzero. Tests clear the log
  // first, so only their own reads are counted.
  static unsigned ReadTableCalls() {
    unsigned n = 0;
    RFCSIM_LOG_ENTRY e;
    for (unsigned i = 0; RfcSimCallLogEntry(i, &e) == 0; ++i)
      if (std::u16string(e.function) == u"RFC_READ_TABLE") ++n;
    return n;
  }

  std::unique_ptr<TKavrelClientConnectionQM> connection_;
  std::unique_ptr<TKavrelEasyDataMoveQM> reader_;
};

// SetActive(true) on an unprepared reader both describes the table and reads every row. Each
// column becomes a text field, yet AsBCD and AsDate still convert that text.
TEST_F(EasyDataMove, AllFieldsGiveOneTextFieldPerColumnAndEveryRow) {
  auto& r = Reader(u"ZKV_CUSTOMER");
  r.SetActive(true);
  TKavrelTableQM& data = r.Table();
  EXPECT_EQ(FieldNames(data), (Names{u"KUNNR", u"NAME", u"CITY", u"COUNTRY", u"CREDIT", u"SINCE", u"ACTIVE"}));
  EXPECT_EQ(data.StructName(), u"ZKV_CUSTOMER");
  EXPECT_EQ(data.TableFormat(), rtText);
  ASSERT_EQ(data.RecordCount(), 40);
  data.First();
  EXPECT_EQ(data.FieldByName(u"KUNNR")->AsString(), u"0000001001");
  EXPECT_EQ(data.FieldByName(u"CREDIT")->AsBCD(), 10000100);  // 1000.01
  EXPECT_EQ(data.FieldByName(u"SINCE")->AsDate(), EncodeDateTime(2011, 2, 2));
  // As text in the C locale's short date, its year in four digits.
  ResetCurrentFormatSettings();
  EXPECT_EQ(data.FieldByName(u"SINCE")->AsString(), u"02/02/2011");
  data.Last();
  // NAME is padded with blanks to its field length, so only the 11 characters of "Customer 40" are
  // compared.
  EXPECT_EQ(data.FieldByName(u"NAME")->AsString().substr(0, 11), u"Customer 40");
}

// The selection, not the dictionary, decides the field order, and each offset is the sum of the
// sizes before it.
TEST_F(EasyDataMove, SelectedFieldsKeepTheirOrderWithOffsetsAndSizesInBytes) {
  auto& r = Reader(u"ZKV_CUSTOMER");
  r.Select() = {u"CITY", u"KUNNR", u"CREDIT"};
  r.SetPrepared(true);
  TKavrelTableQM& data = r.Table();
  ASSERT_EQ(FieldNames(data), (Names{u"CITY", u"KUNNR", u"CREDIT"}));
  // CITY 25 characters, KUNNR 10, CREDIT 17 (P 8,2 as text), each
  // character in the library's width.
  constexpr std::uint32_t w = KAVREL_SAP_UC_SIZE;
  // Worked: CITY starts at 0, KUNNR at 25*w and CREDIT at (25+10)*w = 35*w; with w = 2 these are
  // byte offsets 0, 50 and 70.
  const std::uint32_t offsets[] = {0, 25 * w, 35 * w}, sizes[] = {25 * w, 10 * w, 17 * w};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(data.Fields().Fields(i)->Offset(), offsets[i]) << i;
    EXPECT_EQ(data.Fields().Fields(i)->DataSize(), sizes[i]) << i;
  }
  EXPECT_EQ(data.RecordCount(), 0);  // described, no rows yet
  // Open fetches the rows into the layout that SetPrepared already built.
  r.Open();
  data.First();
  EXPECT_EQ(data.FieldByName(u"CITY")->AsString().substr(0, 5), u"Paris");
  EXPECT_EQ(data.FieldByName(u"KUNNR")->AsString(), u"0000001001");
}

// Where, RowSkips and RowCount are read at every Open, without a new
// description.
TEST_F(EasyDataMove, WhereSkipsAndCountsApplyAtEveryOpen) {
  // WHERE lines join into one condition, as the second case shows with its AND line. A count of 0
  // sets no limit. Worked: the five FR rows with 1 skipped and 2 taken give 1009 and 1017, and
  // skipping 38 of 40 rows leaves 1039 and 1040.
  struct Case {
    Names where;
    std::int32_t skips, count;
    Names kunnr;
  } cases[] = {
      {{u"COUNTRY = 'FR'"}, 0, 0, {u"0000001001", u"0000001009", u"0000001017", u"0000001025", u"0000001033"}},
      {{u"COUNTRY = 'FR'", u"AND KUNNR > '0000001010'"}, 0, 0, {u"0000001017", u"0000001025", u"0000001033"}},
      {{u"COUNTRY = 'FR'"}, 1, 2, {u"0000001009", u"0000001017"}},
      {{}, 38, 0, {u"0000001039", u"0000001040"}},
      {{}, 0, 3, {u"0000001001", u"0000001002", u"0000001003"}},
      {{u"KUNNR = 'nobody'"}, 0, 0, {}},
  };
  auto& r = Reader(u"ZKV_CUSTOMER");
  r.Select() = {u"KUNNR"};
  r.SetPrepared(true);
  // The log is cleared after the description, so only the reads in the loop are counted.
  RfcSimClearCallLog();
  for (const Case& c : cases) {
    r.Where() = c.where;
    r.SetRowSkips(c.skips);
    r.SetRowCount(c.count);
    r.Open();
    EXPECT_EQ(Column(r.Table(), u"KUNNR"), c.kunnr) << (c.where.empty() ? "" : ToUtf8(c.where[0])) << " "
                                                     << c.skips << "/" << c.count;
    // Close must come before the next case, because Open on an active reader raises "must be
    // inactive".
    r.Close();
  }
  // Exactly one RFC_READ_TABLE per Open, six in all: new WHERE lines, skips or counts never add a
  // call.
  EXPECT_EQ(ReadTableCalls(), std::size(cases));
}

// SetActive(true) leaves the reader active, so each later Open raises, while the rows already read
// stay usable.
TEST_F(EasyDataMove, UnpreparingRestoresTheGenericLayout) {
  auto& r = Reader(u"ZKV_ORDER");
  r.SetActive(true);
  EXPECT_THROW(r.Open(), EKavrelExceptionQM);
  // Open is tried again only to read the message; the first refusal changed nothing, so it raises
  // the same way.
  try {
    r.Open();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"RFC object 'ZKV_ORDER' must be inactive.");
  }
  EXPECT_EQ(r.Table().FieldByName(u"QUANTITY")->AsInteger(), 3);
  // Unpreparing also deactivates the reader and swaps the described fields for the single WA field
  // of TAB512, sized KavrelMaxRowBytes.
  r.SetPrepared(false);
  EXPECT_FALSE(r.Active());
  ASSERT_EQ(FieldNames(r.Table()), (Names{u"WA"}));
  EXPECT_EQ(r.Table().StructName(), u"TAB512");
  EXPECT_EQ(r.Table().RecordSize(), TKavrelEasyDataMoveQM::KavrelMaxRowBytes);
}

// FAIL is reached only if Close returns normally on a reader that was never activated.
TEST_F(EasyDataMove, CloseOnAnInactiveReaderRaises) {
  auto& r = Reader(u"ZKV_ORDER");
  try {
    r.Close();
    FAIL();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_EQ(e.Message(), u"RFC object 'ZKV_ORDER' must be active.");
  }
}

// SAP-side refusals arrive as the ABAP exception; the reader is left
// unprepared with the generic layout, and active until Close ends the
// failed Open, ready for another try.
TEST_F(EasyDataMove, RefusedDescriptionsLeaveTheReaderUnprepared) {
  struct Case {
    std::u16string table;
    Names select;
    std::u16string id;
  } cases[] = {
      {u"ZKV_NOSUCH", {}, u"TABLE_NOT_AVAILABLE"},
      {u"ZKV_CUSTOMER", {u"KUNNR", u"NOSUCH"}, u"FIELD_NOT_VALID"},
      {u"ZKV_WIDER", {}, u"DATA_BUFFER_EXCEEDED"},  // 513 characters
  };
  for (const Case& c : cases) {
    // Every case gets a new reader, so it starts unprepared and no state carries over between
    // cases.
    auto& r = Reader(c.table);
    r.Select() = c.select;
    try {
      // SetActive(true) describes and opens in one step. ADD_FAILURE does not stop the test, so
      // the state checks below still run when nothing is raised.
      r.SetActive(true);
      ADD_FAILURE() << ToUtf8(c.id);
    } catch (const EKavrelCustomExceptionQM& e) {
      EXPECT_EQ(e.ID(), c.id);
    }
    EXPECT_FALSE(r.Prepared());
    EXPECT_EQ(r.DefinitionState(), dsUncheckedQM);
    EXPECT_EQ(FieldNames(r.Table()), (Names{u"WA"}));
    // The failed activation still counts as active, so Open is refused and only Close makes the
    // reader inactive again.
    EXPECT_TRUE(r.Active());
    EXPECT_THROW(r.Open(), EKavrelExceptionQM);  // "must be inactive"
    EXPECT_NO_THROW(r.Close());
    EXPECT_FALSE(r.Active());
  }
}

// The guide's example reads a row the demo system has.
TEST_F(EasyDataMove, TheGuidesExampleReadsARowOfTheDemoSystem) {
  // No SetActive or SetPrepared is called here; Open alone describes the table and reads the one
  // matching row, with RowCount capping the result at 100.
  auto& r = Reader(u"ZKV_ORDER");
  r.Select() = {u"ORDERNO", u"KUNNR", u"AMOUNT"};
  r.Where() = {u"ORDERNO = '0000500001'"};
  r.SetRowCount(100);
  r.Open();
  EXPECT_EQ(Column(r.Table(), u"KUNNR"), (Names{u"0000001002"}));
  r.Close();
}

// The full row of ZKV_WIDE equals KavrelMaxRowBytes and is accepted, while ZKV_WIDER, one
// character longer, is refused in the refusal test.
TEST_F(EasyDataMove, ARowOfExactlyTheLimitIsRead) {
  auto& r = Reader(u"ZKV_WIDE");
  r.SetActive(true);
  EXPECT_EQ(r.Table().Fields().FieldsRfcDataSize(), TKavrelEasyDataMoveQM::KavrelMaxRowBytes);
  EXPECT_EQ(Column(r.Table(), u"TAIL"), (Names{u"TAIL-0000001", u"TAIL-0000002", u"TAIL-0000003"}));
}

TEST_F(EasyDataMove, BinaryReadTableFormatIsRefusedForDescribedRows) {
  // The format is set on the connection before the reader exists; preparing then raises and leaves
  // the generic WA layout.
  connection_->Params()->DataFormat()->SetReadTable(rtBinary);
  auto& r = Reader(u"ZKV_ORDER");
  try {
    r.SetPrepared(true);
    FAIL();
  } catch (const EKavrelExceptionQM& e) {
    EXPECT_NE(e.Message().find(u"binary read-table format"), std::u16string::npos) << ToUtf8(e.Message());
  }
  EXPECT_FALSE(r.Prepared());
  EXPECT_EQ(FieldNames(r.Table()), (Names{u"WA"}));
}

// The read function's events reach the reader's own lists; the
// connection's handlers run once per idle pass and once per failure.
TEST_F(EasyDataMove, CallEventsReachTheReaderAndTheConnectionOnce) {
  // Each handler is registered under a key built from its own counter's address, so the six
  // registrations stay distinct, and every lambda captures its counter by reference.
  auto& r = Reader(u"ZKV_ORDER");
  int before = 0, after = 0, readerIdle = 0, connIdle = 0, readerErrors = 0, connErrors = 0;
  r.BeforeCallEvent().Add(TKavrelMethodKeyQM::Of(&before, nullptr), [&](void* s) {
    EXPECT_EQ(s, &r);
    ++before;
  });
  r.AfterCallEvent().Add(TKavrelMethodKeyQM::Of(&after, nullptr), [&](void*) { ++after; });
  r.OnIdleEvent().Add(TKavrelMethodKeyQM::Of(&readerIdle, nullptr), [&](void*) { ++readerIdle; });
  connection_->OnIdleEvent().Add(TKavrelMethodKeyQM::Of(&connIdle, nullptr), [&](void*) { ++connIdle; });
  r.OnErrorEvent().Add(TKavrelMethodKeyQM::Of(&readerErrors, nullptr), [&](void*, const std::exception&, TKavrelErrorActionQM&) { ++readerErrors; });
  connection_->OnErrorEvent().Add(TKavrelMethodKeyQM::Of(&connErrors, nullptr),
                                  [&](void*, const std::exception&, TKavrelErrorActionQM&) { ++connErrors; });
  // Preparing before SetAsync keeps the description call synchronous; only the read inside Open
  // waits asynchronously.
  r.SetPrepared(true);  // the description is read synchronously
  r.SetAsync(true);
  // Three scripted listen retries; each wait of the asynchronous read gives one idle pass.
  RfcSimSetListenRetries(3);
  r.Open();
  EXPECT_EQ(r.Table().RecordCount(), 25);
  // The before and after events fire for both calls, the description in SetPrepared and the read
  // in Open, so each is counted twice.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  EXPECT_FALSE(r.Busy());
  // At least the scripted retries; more while the partner is still busy.
  EXPECT_GE(readerIdle, 3);
  // The connection's idle handler runs on the same passes as the reader's, no more and no fewer.
  EXPECT_EQ(connIdle, readerIdle);
  r.Close();
  // An unknown table makes the next description fail; each error handler runs once before the
  // exception reaches the caller.
  r.SetName(u"ZKV_NOSUCH");
  EXPECT_THROW(r.Open(), EKavrelCustomExceptionQM);
  EXPECT_EQ(readerErrors, 1);
  EXPECT_EQ(connErrors, 1);
}

// A DATA the application laid out itself is neither described nor lost:
// Open connects the read function and the rows arrive in that layout.
TEST_F(EasyDataMove, ApplicationLayoutReachesTheReadFunction) {
  // The application replaces DATA's layout: it deactivates the table, clears the fields, zeroes
  // the record size and names its own structure before adding fields.
  auto& r = Reader(u"ZKV_CUSTOMER");
  TKavrelTableQM& data = r.Table();
  data.SetActive(false);
  data.Fields().Clear();
  data.SetRecordSize(0);
  data.SetStructName(u"ZKV_CUST_PICK");
  for (auto [name, size] : {std::pair{u"KUNNR", 20u}, std::pair{u"CITY", 50u}}) {
    TKavrelFieldQM* f = data.Fields().AddField();
    f->SetName(name);
    f->SetDataType(dtCharQM);
    f->SetDataSize(size);
  }
  r.SetRowCount(2);
  RfcSimClearCallLog();
  r.Open();
  // The layout is taken as given and marked static. The single logged read shows that Open made no
  // description call, only the read.
  EXPECT_EQ(r.DefinitionState(), dsCheckedStaticQM);
  EXPECT_EQ(ReadTableCalls(), 1u);
  EXPECT_EQ(Column(data, u"KUNNR"), (Names{u"0000001001", u"0000001002"}));
  EXPECT_EQ(Column(data, u"CITY"), (Names{u"Paris", u"Madrid"}));
  // Unpreparing keeps fields the application defined, unlike a described layout, which falls back
  // to WA.
  r.SetPrepared(false);
  EXPECT_EQ(FieldNames(data), (Names{u"KUNNR", u"CITY"}));
}

}  // namespace
}  // namespace kavrel
