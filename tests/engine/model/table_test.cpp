// Internal tables: the cursor, editing that keeps row contents, and fields
// that never read a row that moved or went away.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavrel/core/environment.h"
#include "kavrel/core/loader.h"
#include "kavrel/model/table.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"

namespace kavrel {
namespace {

using test::MessageOf;

// CHAR fields read back padded, and a cleared record may hold zeros. Stripping both makes a blank
// or empty row compare as "".
std::u16string Trimmed(std::u16string s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\0')) s.pop_back();
  return s;
}

class Tables : public test::LibraryTest {
 protected:
  // Two character fields of 10 and 4 bytes: rows of 14 bytes.
  static void Define(TKavrelTableQM& table) {
    table.SetName(u"ROWS");
    TKavrelFieldQM* a = table.Fields().AddField();
    a->SetName(u"A");
    a->SetDataSize(10);
    TKavrelFieldQM* b = table.Fields().AddField();
    b->SetName(u"B");
    b->SetDataSize(4);
  }
  // One complete row: Append, both fields, then Post; B defaults to empty.
  static void AddRow(TKavrelTableQM& table, const std::u16string& a, const std::u16string& b = u"") {
    table.Append();
    table.FieldByName(u"A")->SetAsString(a);
    table.FieldByName(u"B")->SetAsString(b);
    table.Post();
  }
  // An open table with rows "R1" .. "Rn".
  std::unique_ptr<TKavrelTableQM> OpenTable(int rows) {
    auto table = std::make_unique<TKavrelTableQM>();
    Define(*table);
    table->Open();
    // The name is built from the digit u'0' + i, so it reads "R1".."R9" for up to nine rows.
    for (int i = 1; i <= rows; ++i) AddRow(*table, u"R" + std::u16string(1, char16_t(u'0' + i)));
    return table;
  }
  // Field A at the cursor, without padding.
  static std::u16string A(const TKavrelTableQM& table) { return Trimmed(table.FieldByName(u"A")->AsString()); }
  // Every row's "A/B", read through the cursor.
  static std::vector<std::u16string> Rows(TKavrelTableQM& table) {
    std::vector<std::u16string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      rows.push_back(A(table) + u"/" + Trimmed(table.FieldByName(u"B")->AsString()));
      // Next on the last row only sets Eof.
      if (table.RecNo() == table.RecordCount()) break;
    }
    return rows;
  }
};

// The table's record size and the library table's line length must both be 14, the sum of the two
// fields. An empty open table is at Bof and Eof at once.
TEST_F(Tables, OpenCreatesAnEmptyInternalTableWithTheFieldsRowLength) {
  auto table = OpenTable(0);
  EXPECT_EQ(table->RecordSize(), 14u);
  EXPECT_EQ(kavrel::itLeng(table->TableHandle()), 14u);
  EXPECT_EQ(table->State(), rsBrowseQM);
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_TRUE(table->Eof());
  EXPECT_TRUE(table->Bof());
  EXPECT_TRUE(table->Fields().ReadOnly());
}

TEST_F(Tables, CursorStateTable) {
  // One row per operation: the table is filled, the cursor placed, the operation run, then state,
  // cursor and field A compared with what is expected.
  struct Case {
    const char* what;
    int rows;
    int at;  // RecNo before the operation (0: leave it where filling left it)
    std::function<void(TKavrelTableQM&)> op;
    TKavrelTableStateQM state;
    int recNo;
    bool bof, eof;
    std::u16string message;  // empty: no failure
    std::u16string current;  // field A after the operation ("" = initial)
  };
  // Worked cases: SetRecNo(-5) clamps to 0 with Bof, and SetRecNo(99) on 3 rows stops at 4 (count
  // + 1) with Eof. Deleting the last of 3 rows leaves RecNo 2 with Eof set. A refused operation
  // leaves state and cursor as they were.
  const std::vector<Case> cases = {
      {"First", 3, 2, [](auto& t) { t.First(); }, rsBrowseQM, 1, true, false, u"", u"R1"},
      {"First on empty", 0, 0, [](auto& t) { t.First(); }, rsBrowseQM, 1, true, true, u"", u""},
      {"Prior at 1", 3, 1, [](auto& t) { t.Prior(); }, rsBrowseQM, 1, true, false, u"", u"R1"},
      {"Prior at 3", 3, 3, [](auto& t) { t.Prior(); }, rsBrowseQM, 2, false, false, u"", u"R2"},
      {"Next at 1", 3, 1, [](auto& t) { t.Next(); }, rsBrowseQM, 2, false, false, u"", u"R2"},
      {"Next at last", 3, 3, [](auto& t) { t.Next(); }, rsBrowseQM, 3, false, true, u"", u"R3"},
      {"Last", 3, 1, [](auto& t) { t.Last(); }, rsBrowseQM, 3, false, true, u"", u"R3"},
      {"RecNo below 0", 3, 2, [](auto& t) { t.SetRecNo(-5); }, rsBrowseQM, 0, true, false, u"", u""},
      {"RecNo past end", 3, 2, [](auto& t) { t.SetRecNo(99); }, rsBrowseQM, 4, false, true, u"", u""},
      {"Edit", 3, 2, [](auto& t) { t.Edit(); }, rsEditQM, 2, false, false, u"", u"R2"},
      {"Edit on empty appends", 0, 0, [](auto& t) { t.Edit(); }, rsInsertQM, 1, true, true, u"", u""},
      {"Append", 2, 2, [](auto& t) { t.Append(); }, rsInsertQM, 3, false, false, u"", u""},
      {"Insert", 2, 2, [](auto& t) { t.Insert(); }, rsInsertQM, 2, false, false, u"", u""},
      {"Cancel an edit", 3, 2,
       [](auto& t) {
         // Cancel throws the edit away, so A still reads R2.
         t.Edit();
         t.FieldByName(u"A")->SetAsString(u"XX");
         t.Cancel();
       },
       rsBrowseQM, 2, false, false, u"", u"R2"},
      {"Close discards an edit", 2, 2,
       [](auto& t) {
         // Closing during an edit discards it and resets the cursor to 1, with Bof and Eof.
         t.Edit();
         t.Close();
       },
       rsInactiveQM, 1, true, true, u"", u""},
      {"Delete the only row", 1, 1, [](auto& t) { t.Delete(); }, rsBrowseQM, 0, true, true, u"", u""},
      {"Delete row 2 of 5", 5, 2, [](auto& t) { t.Delete(); }, rsBrowseQM, 2, false, false, u"", u"R3"},
      {"Delete the last row", 3, 3, [](auto& t) { t.Delete(); }, rsBrowseQM, 2, false, true, u"", u"R2"},
      {"Close twice", 0, 0,
       [](auto& t) {
         // The second Close fails because the table is no longer open.
         t.Close();
         t.Close();
       },
       rsInactiveQM, 1, true, true,
       u"Table 'ROWS' is not open: it must be opened (Open) before its rows are read or changed.", u""},
      {"Append when closed", 2, 2,
       [](auto& t) {
         t.Close();
         t.Append();
       },
       rsInactiveQM, 1, true, true,
       u"Table 'ROWS' is not open: it must be opened (Open) before its rows are read or changed.", u""},
      {"Open twice", 0, 0, [](auto& t) { t.Open(); }, rsBrowseQM, 1, true, true,
       u"Table must be inactive to perform operation.", u""},
      {"Edit while editing", 2, 2,
       [](auto& t) {
         // Edit is allowed only while browsing, so the second one fails and the table stays in
         // rsEditQM.
         t.Edit();
         t.Edit();
       },
       rsEditQM, 2, false, false, u"Table must be in browsing state to perform operation.", u"R2"},
      {"Post while browsing", 2, 2, [](auto& t) { t.Post(); }, rsBrowseQM, 2, false, false,
       u"Table must be in editing/inserting state to perform operation.", u"R2"},
      {"ReadOnly while editing", 2, 2,
       [](auto& t) {
         // The read-only flag cannot change during an edit.
         t.Edit();
         t.SetReadOnly(true);
       },
       rsEditQM, 2, false, false, u"Table must not be in editing state to perform operation.", u"R2"},
      {"Edit read only", 2, 2,
       [](auto& t) {
         // A read-only table refuses Edit, Append, Insert and Delete alike, and stays browsing on
         // row 2.
         t.SetReadOnly(true);
         t.Edit();
       },
       rsBrowseQM, 2, false, false, u"Table is read only.", u"R2"},
      {"Append read only", 2, 2,
       [](auto& t) {
         t.SetReadOnly(true);
         t.Append();
       },
       rsBrowseQM, 2, false, false, u"Table is read only.", u"R2"},
      {"Insert read only", 2, 2,
       [](auto& t) {
         t.SetReadOnly(true);
         t.Insert();
       },
       rsBrowseQM, 2, false, false, u"Table is read only.", u"R2"},
      {"Delete read only", 2, 2,
       [](auto& t) {
         t.SetReadOnly(true);
         t.Delete();
       },
       rsBrowseQM, 2, false, false, u"Table is read only.", u"R2"},
      {"Field size of an open table", 0, 0, [](auto& t) { t.FieldByName(u"A")->SetDataSize(12); }, rsBrowseQM,
       1, true, true, u"Table must be inactive to perform operation.", u""},
      {"RecordSize of an open table", 0, 0, [](auto& t) { t.SetRecordSize(20); }, rsBrowseQM, 1, true, true,
       u"Table must be inactive to perform operation.", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = OpenTable(c.rows);
    // Each case starts from the first row; an "at" of 0 keeps it there.
    table->First();
    if (c.at != 0) table->SetRecNo(c.at);
    // MessageOf returns "<no exception>" when nothing is thrown, which is what an empty expected
    // message stands for.
    EXPECT_EQ(MessageOf([&] { c.op(*table); }), c.message.empty() ? u"<no exception>" : c.message);
    EXPECT_EQ(table->State(), c.state);
    EXPECT_EQ(table->RecNo(), c.recNo);
    EXPECT_EQ(table->Bof(), c.bof);
    EXPECT_EQ(table->Eof(), c.eof);
    EXPECT_EQ(A(*table), c.current);
  }
}

// Insert puts the new row before the current one and takes over its number. At row 1, ZERO becomes
// row 1; at row 3 (THREE), TWO becomes row 3.
TEST_F(Tables, AppendInsertEditAndDeleteKeepEveryRowsContents) {
  auto table = OpenTable(0);
  AddRow(*table, u"ONE", u"1");
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->RecNo(), 1);
  AddRow(*table, u"THREE", u"3");
  table->First();
  table->Insert();
  table->FieldByName(u"A")->SetAsString(u"ZERO");
  table->FieldByName(u"B")->SetAsString(u"0");
  table->Post();
  EXPECT_EQ(table->RecNo(), 1);
  table->SetRecNo(3);
  table->Insert();
  table->FieldByName(u"A")->SetAsString(u"TWO");
  table->FieldByName(u"B")->SetAsString(u"2");
  table->Post();
  EXPECT_EQ(Rows(*table), (std::vector<std::u16string>{u"ZERO/0", u"ONE/1", u"TWO/2", u"THREE/3"}));

  // Editing row 2 (ONE) and then deleting row 1 (ZERO) must leave every other row's contents in
  // place.
  table->SetRecNo(2);
  table->Edit();
  table->FieldByName(u"B")->SetAsString(u"9");
  table->Post();
  table->SetRecNo(1);
  table->Delete();
  EXPECT_EQ(Rows(*table), (std::vector<std::u16string>{u"ONE/9", u"TWO/2", u"THREE/3"}));

  // A dataset's record buffer is what Post writes.
  KavrelApiString external(14 / KAVREL_SAP_UC_SIZE, ' ');
  external.replace(0, 5, KavrelToApiText(u"EXTRN", u"Row"));
  table->Append();
  table->Fields().SetExternalRecordBuffer(external.data());
  // Post takes the row from the external buffer, so the appended row reads EXTRN even though no
  // field was set.
  table->Post();
  // Cleared before the local string goes out of scope.
  table->Fields().SetExternalRecordBuffer(nullptr);
  table->Last();
  EXPECT_EQ(A(*table), u"EXTRN");

  // Erase empties both the table's count and the library table behind it.
  table->Erase();
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_EQ(kavrel::itFill(table->TableHandle()), 0u);
}

// With fetching disabled the fields do not follow the cursor. Deleting the row they show must
// still move them off its memory onto their own empty, read-only record. Enabling fetching then
// shows R3, which is now row 2.
TEST_F(Tables, FieldsLeaveADeletedRowAlsoWhileFetchingIsDisabled) {
  auto table = OpenTable(3);
  table->SetRecNo(2);
  ASSERT_EQ(A(*table), u"R2");
  table->FetchRowDisable();
  table->Delete();
  // The deleted row's memory is gone; the fields show their own record.
  EXPECT_EQ(A(*table), u"");
  EXPECT_TRUE(table->Fields().ReadOnly());
  table->FetchRowEnable();
  EXPECT_EQ(A(*table), u"R3");
}

TEST_F(Tables, FieldsLeaveTheRowsWhenTheTablesGoToTheLibrary) {
  // A call that fails skips the refresh; whatever the library did to the
  // rows meanwhile must not leave the fields reading freed memory.
  TKavrelTablesListQM list(nullptr);
  TKavrelTableQM* table = list.AddTable();
  Define(*table);
  table->Open();
  AddRow(*table, u"R1");
  AddRow(*table, u"R2");
  table->Last();  // onto the library's row
  ASSERT_EQ(A(*table), u"R2");
  // One record for the table plus the terminating record with a null name.
  auto* records = static_cast<RFC_TABLE*>(list.RfcData());
  EXPECT_EQ(records[0].ithandle, table->TableHandle());
  EXPECT_EQ(records[1].name, nullptr);
  // The row under the cursor is deleted in the library directly; the field must read "" rather
  // than the freed line.
  kavrel::itDelLine(table->TableHandle(), 2);  // what the library may do in a call
  EXPECT_EQ(A(*table), u"");
  // Refresh reconciles with the library: one row left, and the cursor moves to it.
  table->Refresh();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->RecNo(), 1);
  EXPECT_EQ(A(*table), u"R1");
}

TEST_F(Tables, SuppliedHandleIsUsedButNeverDeletedAndMustMatchTheRowLength) {
  // Copies the table's RFC_TABLE record, swaps in the given handle and reads it back, so the table
  // adopts that handle as if the library had supplied it.
  const auto supply = [](TKavrelTableQM& table, ITAB_H handle) {
    RFC_TABLE record = *static_cast<RFC_TABLE*>(table.RfcData());
    record.ithandle = handle;
    table.ReadFromBuffer(&record);
  };
  {
    // A 20-byte line against fields needing 14 bytes: Open must refuse and leave the table
    // inactive.
    ITAB_H wrong = TKavrelEnvironmentQM::itCreate(KavrelToApiText(u"WRONG", u"Table name").c_str(), 20, 0, 0);
    TKavrelTableQM table;
    Define(table);
    supply(table, wrong);
    EXPECT_EQ(MessageOf([&] { table.Open(); }),
              u"Table 'ROWS' cannot be opened: its rows are 20 bytes long, but its fields need 14 bytes.");
    EXPECT_EQ(table.State(), rsInactiveQM);
    // The handle is detached before it is deleted, so the table no longer refers to it.
    supply(table, nullptr);
    TKavrelEnvironmentQM::itDelete(wrong);
  }
  ITAB_H supplied = TKavrelEnvironmentQM::itCreate(KavrelToApiText(u"ROWS", u"Table name").c_str(), 14, 0, 0);
  // A: "SERVE", B: "XY", each in the bytes of its field.
  KavrelApiString row = KavrelToApiText(u"SERVE", u"Row");
  row.resize(10 / KAVREL_SAP_UC_SIZE, ' ');
  row += KavrelToApiText(u"XY", u"Row");
  row.resize(14 / KAVREL_SAP_UC_SIZE, ' ');
  std::memcpy(TKavrelEnvironmentQM::itAppLine(supplied), row.data(), 14);
  {
    TKavrelTableQM table;
    Define(table);
    supply(table, supplied);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(A(table), u"SERVE");
    EXPECT_EQ(table.FieldByName(u"B")->AsString(), u"XY");
    table.Close();
    // Close lets go of a supplied handle without deleting it, as itFill on it shows afterwards.
    EXPECT_EQ(table.TableHandle(), nullptr);
  }
  EXPECT_EQ(TKavrelEnvironmentQM::itFill(supplied), 1);  // still there
  TKavrelEnvironmentQM::itDelete(supplied);

  auto own = OpenTable(1);
  ITAB_H created = own->TableHandle();
  own->Close();
  // A table that created its own handle deletes it on Close, so deleting it a second time raises.
  EXPECT_THROW(TKavrelEnvironmentQM::itDelete(created), EKavrelExceptionQM);
}

// Disables are counted: two disables need two enables before the fields follow the cursor again.
TEST_F(Tables, FetchingResumesOnlyWhenEveryDisableIsUndone) {
  auto table = OpenTable(3);
  table->First();
  table->FetchRowDisable();
  table->FetchRowDisable();
  table->SetRecNo(2);
  // The cursor moved to row 2, but the fields still show R1.
  EXPECT_EQ(A(*table), u"R1");
  table->FetchRowEnable();
  EXPECT_FALSE(table->FetchRowEnabled());
  EXPECT_EQ(A(*table), u"R1");
  table->FetchRowEnable();
  EXPECT_EQ(A(*table), u"R2");
  table->FetchRowEnable();  // not below zero
  EXPECT_TRUE(table->FetchRowEnabled());
}

// CopyRecord hands over the library's row at the cursor, whatever moved the
// cursor or changed the rows; the library's own line is the reference.
TEST_F(Tables, CopyRecordCopiesTheLibrarysRowAtTheCursor) {
  auto table = OpenTable(3);
  const auto copiesCursorRow = [&] {
    // Filled with 0xAA so that any byte CopyRecord fails to write shows up as a difference.
    std::vector<unsigned char> copy(table->RecordSize(), 0xAA);
    table->CopyRecord(copy.data());
    // The library's own line at RecNo is the reference, not anything read through the fields.
    const void* line = kavrel::itGetLine(table->TableHandle(), static_cast<std::uint32_t>(table->RecNo()));
    return line != nullptr && std::memcmp(copy.data(), line, copy.size()) == 0;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"moved", [&] { table->SetRecNo(2); }},
      {"moved while fetching is off", [&] {
         table->FetchRowDisable();
         table->SetRecNo(3);
       }},
      {"fetching on again", [&] { table->FetchRowEnable(); }},
      {"edited and posted", [&] {
         table->SetRecNo(2);
         table->Edit();
         table->FieldByName(u"A")->SetAsString(u"ED");
         table->Post();
       }},
      {"row before deleted", [&] {
         table->SetRecNo(1);
         table->Delete();
       }},
      {"row inserted", [&] {
         table->First();
         table->Insert();
         table->FieldByName(u"A")->SetAsString(u"NEW");
         table->Post();
       }},
      {"last", [&] { table->Last(); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    EXPECT_TRUE(copiesCursorRow());
  }
  // After the steps the rows are NEW, ED, R3, so Last ends on R3.
  EXPECT_EQ(A(*table), u"R3");
}

// An empty field list and a field of size 0 are both refused at Open. The unnamed field shows as
// '' in the message, and no library table is created.
TEST_F(Tables, OpeningAnIncompleteDefinitionFailsAndCreatesNothing) {
  TKavrelTableQM table;
  EXPECT_EQ(MessageOf([&] { table.Open(); }), u"Field list is empty.");
  table.Fields().AddField()->SetDataSize(0);
  EXPECT_EQ(MessageOf([&] { table.Open(); }), u"Field '' is not completely defined.");
  EXPECT_EQ(table.State(), rsInactiveQM);
  EXPECT_EQ(table.TableHandle(), nullptr);
}

// FindTable ignores case and gives nullptr when nothing matches, where TableByName raises. Two
// tables give three records, the last one ending the array.
TEST_F(Tables, TablesListFindsByNameAndBuildsTheRecordArray) {
  TKavrelTablesListQM list(nullptr);
  list.AddTable()->SetName(u"ITEMS");
  list.AddTable()->SetName(u"TEXTS");
  EXPECT_EQ(list.FindTable(u"texts"), list.Tables(1));
  EXPECT_EQ(list.FindTable(u"NONE"), nullptr);
  EXPECT_EQ(MessageOf([&] { list.TableByName(u"NONE"); }), u"Table with name 'NONE' was not found.");
  EXPECT_EQ(list.RfcDataSize(), 3 * sizeof(RFC_TABLE));
  auto* records = static_cast<RFC_TABLE*>(list.RfcData());
  EXPECT_EQ(KavrelFromApiText(static_cast<const SAP_UC*>(records[1].name)), u"TEXTS");
  EXPECT_EQ(records[1].nlen, 5u);
  EXPECT_EQ(records[1].type, RFCTYPE_CHAR);
  // A structure name resets the table's type to dtNullQM, and the rebuilt record carries
  // RFCTYPE_NULL.
  list.Tables(1)->SetStructName(u"TLINE");
  EXPECT_EQ(list.Tables(1)->TableType(), dtNullQM);
  records = static_cast<RFC_TABLE*>(list.RfcData());
  EXPECT_EQ(records[1].type, RFCTYPE_NULL);
}

TEST_F(Tables, ConversionErrorsNameTableRowAndField) {
  auto table = OpenTable(3);
  table->SetRecNo(2);
  table->Edit();
  // The value length counts bytes: 8 characters are 16 bytes with 2-byte characters and 8 with
  // 1-byte characters, against the field's 4.
  EXPECT_EQ(MessageOf([&] { table->FieldByName(u"B")->SetAsString(u"TOO LONG"); }),
            KAVREL_SAP_UC_SIZE == 2 ? u"Character string is too long. Value length = 16. Maximum allowed = 4."
                                      u" [table ROWS, row 2, field B, type dtCharQM]"
                                    : u"Character string is too long. Value length = 8. Maximum allowed = 4."
                                      u" [table ROWS, row 2, field B, type dtCharQM]");
}

// The place and the type come as fields too, for a program that words the
// failure for people; a table without a name says so instead of "table ,".
TEST_F(Tables, AFailedValueCarriesItsPlaceAndType) {
  auto table = OpenTable(2);
  // Run once named and once unnamed, to see both the name and the "table without name" wording.
  for (const std::u16string name : {u"ROWS", u""}) {
    SCOPED_TRACE(ToUtf8(name));
    table->SetName(name);
    table->SetRecNo(2);
    table->Edit();
    try {
      table->FieldByName(u"B")->SetAsString(u"TOO LONG");
      ADD_FAILURE() << "no exception";
    } catch (const TKavrelValueFailureQM& f) {
      EXPECT_EQ(f.Place().Table, name);
      EXPECT_EQ(f.Place().Row, 2);
      EXPECT_EQ(f.Place().Field, u"B");
      EXPECT_FALSE(f.Place().Parameter);
      EXPECT_EQ(f.DataType(), dtCharQM);
      EXPECT_EQ(f.DataSize(), 4u);
      EXPECT_EQ(f.Reason().rfind(u"Character string is too long.", 0), 0u);
      // The failure must also be an EKavrelExceptionQM; a reference dynamic_cast throws if it is
      // not. Its message is the reason plus the place suffix.
      const auto& e = dynamic_cast<const EKavrelExceptionQM&>(f);
      EXPECT_EQ(e.Message(), f.Reason() + (name.empty() ? u" [table without name, row 2, field B, type dtCharQM]"
                                                        : u" [table ROWS, row 2, field B, type dtCharQM]"));
    }
    // Returns to browsing, since the next round's Edit would be refused during an edit.
    table->Cancel();
  }
}

}  // namespace
}  // namespace kavrel
