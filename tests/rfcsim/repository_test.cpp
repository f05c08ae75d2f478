// The standard function modules over the demo system: table reading,
// interface and structure descriptions, searches; and JSON repositories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sim_test_util.h"

namespace {

using namespace rfcsim_test;

using RepositoryTest = DemoConnectionTest;

// Result of one RFC_READ_TABLE call: its return code, the exception name when it raised one, each
// DATA row as the text of its WA field, and each FIELDS row as the call filled it in.
struct ReadResult {
  RFC_RC rc;
  std::u16string exception;
  std::vector<std::u16string> rows;
  std::vector<std::u16string> fields;  // "NAME offset length type"
};

// Builds an RFC_READ_TABLE call from field names and condition lines, then reads DATA and FIELDS
// back. The Installed structures are locals, so they exist only for this one call. Default skips,
// count and delimiter are sent like any other value.
ReadResult ReadTable(RFC_HANDLE h, const std::u16string& table,
                     const std::vector<std::u16string>& fields,
                     const std::vector<std::u16string>& options, std::int32_t skips = 0,
                     std::int32_t count = 0, const std::u16string& delimiter = u"") {
  Installed wa(u"TAB512", {{u"WA", RFCTYPE_CHAR, 512}});
  Installed fld(u"RFC_DB_FLD", {{u"FIELDNAME", RFCTYPE_CHAR, 30},
                                {u"OFFSET", RFCTYPE_NUM, 6},
                                {u"LENGTH", RFCTYPE_NUM, 6},
                                {u"TYPE", RFCTYPE_CHAR, 1},
                                {u"FIELDTEXT", RFCTYPE_CHAR, 60}});
  Installed opt(u"RFC_DB_OPT", {{u"TEXT", RFCTYPE_CHAR, 72}});
  Params in, out;
  // Character parameters take two bytes a character, so QUERY_TABLE's 60 bytes hold 30 characters
  // and DELIMITER's 2 bytes hold one.
  PutChars(in.Add(u"QUERY_TABLE", RFCTYPE_CHAR, 60), table, 30);
  PutChars(in.Add(u"DELIMITER", RFCTYPE_CHAR, 2), delimiter, 1);
  std::memcpy(in.Add(u"ROWSKIPS", RFCTYPE_INT, 4), &skips, 4);
  std::memcpy(in.Add(u"ROWCOUNT", RFCTYPE_INT, 4), &count, 4);
  Tables tables;
  ITAB_H o = tables.Add(u"OPTIONS", opt.handle(), opt.size());
  for (const auto& line : options) PutChars(ItAppLineU(o), line, 72);
  ITAB_H f = tables.Add(u"FIELDS", fld.handle(), fld.size());
  for (const auto& name : fields)
    PutChars(static_cast<char*>(ItAppLineU(f)) + fld.Off(u"FIELDNAME"), name, 30);
  ITAB_H d = tables.Add(u"DATA", wa.handle(), wa.size());
  ReadResult r;
  r.rc = Call(h, u"RFC_READ_TABLE", in, out, tables, &r.exception);
  // Internal table rows run from 1 to ItFillU.
  for (std::uint32_t i = 1; i <= ItFillU(d); ++i) r.rows.push_back(wa.Text(ItGetLineU(d, i), u"WA"));
  for (std::uint32_t i = 1; i <= ItFillU(f); ++i) {
    void* row = ItGetLineU(f, i);
    r.fields.push_back(fld.Text(row, u"FIELDNAME") + u" " + fld.Text(row, u"OFFSET") + u" " +
                       fld.Text(row, u"LENGTH") + u" " + fld.Text(row, u"TYPE"));
  }
  return r;
}

TEST_F(RepositoryTest, ReadTableSelectsFiltersSkipsAndCounts) {
  ReadResult all = ReadTable(h_, u"ZKV_CUSTOMER", {u"KUNNR", u"CITY"}, {u"COUNTRY = 'DE'"});
  ASSERT_EQ(all.rc, RFC_OK) << N(ErrorMessage());
  ASSERT_EQ(all.fields.size(), 2u);
  // Offsets count from the start of the row: KUNNR takes characters 0 to 9, so CITY starts at 10.
  EXPECT_EQ(all.fields[0], u"KUNNR 000000 000010 C");
  EXPECT_EQ(all.fields[1], u"CITY 000010 000025 C");
  ASSERT_EQ(all.rows.size(), 5u);
  EXPECT_EQ(all.rows[0], u"0000001008Berlin");
  // Skipping 1 row and taking 2 gives rows 2 and 3 of the unpaged result, compared on KUNNR's ten
  // characters.
  ReadResult page = ReadTable(h_, u"ZKV_CUSTOMER", {u"KUNNR"}, {u"COUNTRY = 'DE'"}, 1, 2);
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0], all.rows[1].substr(0, 10));
  EXPECT_EQ(page.rows[1], all.rows[2].substr(0, 10));
  // Conditions over two lines, with AND / OR / parentheses and LIKE.
  ReadResult two = ReadTable(h_, u"ZKV_CUSTOMER", {u"KUNNR"},
                             {u"( CITY LIKE 'Ber%' OR CITY = 'Oslo' )", u"AND CREDIT > 20000"});
  ASSERT_EQ(two.rc, RFC_OK) << N(ErrorMessage());
  EXPECT_EQ(two.rows.size(), 6u);  // Berlin: 24, 32, 40; Oslo: 21, 29, 37
  ReadResult delimited = ReadTable(h_, u"ZKV_ORDER", {u"ORDERNO", u"AMOUNT", u"QUANTITY"},
                                   {u"ORDERNO EQ '0000500002'"}, 0, 0, u"|");
  ASSERT_EQ(delimited.rows.size(), 1u);
  // With a delimiter a separator sits between fields, so AMOUNT starts at 11 rather than 10; the
  // packed amount shows as text right-aligned in its 15 characters.
  EXPECT_EQ(delimited.rows[0], u"0000500002|          20.14|          6");
  EXPECT_EQ(delimited.fields[1], u"AMOUNT 000011 000015 P");
}

// A row of exactly 512 characters still fits: the 12 characters of TAIL-0000001 start at 500 and
// end at 512. Each failing case below returns RFC_EXCEPTION with the exception named beside it.
TEST_F(RepositoryTest, ReadTableRowsUpTo512Characters) {
  ReadResult wide = ReadTable(h_, u"ZKV_WIDE", {}, {});
  ASSERT_EQ(wide.rc, RFC_OK) << N(ErrorMessage());
  ASSERT_EQ(wide.rows.size(), 3u);
  EXPECT_EQ(wide.rows[0].size(), 512u);
  EXPECT_EQ(wide.rows[0].substr(500), u"TAIL-0000001");
  struct Case {
    std::u16string table;
    std::vector<std::u16string> fields;
    std::vector<std::u16string> options;
    const char16_t* exception;
  } cases[] = {
      {u"ZKV_WIDER", {}, {}, u"DATA_BUFFER_EXCEEDED"},
      {u"ZKV_NOPE", {}, {}, u"TABLE_NOT_AVAILABLE"},
      {u"ZKV_CUSTOMER", {u"NOFIELD"}, {}, u"FIELD_NOT_VALID"},
      {u"ZKV_CUSTOMER", {}, {u"CITY = 'unclosed"}, u"OPTION_NOT_VALID"},
      {u"ZKV_CUSTOMER", {}, {u"NOFIELD = 1"}, u"OPTION_NOT_VALID"},
      {u"ZKV_CUSTOMER", {}, {u"CREDIT > abc"}, u"OPTION_NOT_VALID"},
  };
  for (const auto& c : cases) {
    ReadResult r = ReadTable(h_, c.table, c.fields, c.options);
    EXPECT_EQ(r.rc, RFC_EXCEPTION) << N(c.table);
    EXPECT_EQ(r.exception, c.exception) << N(c.table);
  }
}

// DATA is described here in two ways other than TAB512. With no structure, 20 bytes of row hold
// ten two-byte characters, just ORDERNO; 25 rows come back because no condition is given.
TEST_F(RepositoryTest, ReadTableIntoUntypedAndBinaryRows) {
  Params in, out;
  PutChars(in.Add(u"QUERY_TABLE", RFCTYPE_CHAR, 60), u"ZKV_ORDER", 30);
  Installed fld(u"RFC_DB_FLD", {{u"FIELDNAME", RFCTYPE_CHAR, 30}, {u"OFFSET", RFCTYPE_NUM, 6},
                                {u"LENGTH", RFCTYPE_NUM, 6}, {u"TYPE", RFCTYPE_CHAR, 1},
                                {u"FIELDTEXT", RFCTYPE_CHAR, 60}});
  {
    // A text row of 20 bytes in an untyped table: the first ten characters.
    Tables tables;
    ITAB_H f = tables.Add(u"FIELDS", fld.handle(), fld.size());
    PutChars(ItAppLineU(f), u"ORDERNO", 30);
    ITAB_H d = tables.Add(u"DATA", RFCTYPE_NULL, 20);
    ASSERT_EQ(Call(h_, u"RFC_READ_TABLE", in, out, tables), RFC_OK) << N(ErrorMessage());
    ASSERT_EQ(ItFillU(d), 25u);
    EXPECT_EQ(GetChars(ItGetLineU(d, 1), 10), u"0000500001");
  }
  {
    // DATA laid out as the table's own fields: binary rows.
    Installed order(u"ZKV_ORDER", {{u"ORDERNO", RFCTYPE_NUM, 10}, {u"QUANTITY", RFCTYPE_INT, 4}});
    Tables tables;
    ITAB_H f = tables.Add(u"FIELDS", fld.handle(), fld.size());
    PutChars(ItAppLineU(f), u"ORDERNO", 30);
    PutChars(ItAppLineU(f), u"QUANTITY", 30);
    // Laid out as ORDERNO and QUANTITY, each row carries QUANTITY as a binary 4-byte integer, read
    // with Int rather than Text; row 2 matches the 6 seen in the delimited read.
    ITAB_H d = tables.Add(u"DATA", order.handle(), order.size());
    ASSERT_EQ(Call(h_, u"RFC_READ_TABLE", in, out, tables), RFC_OK) << N(ErrorMessage());
    ASSERT_EQ(ItFillU(d), 25u);
    EXPECT_EQ(order.Text(ItGetLineU(d, 2), u"ORDERNO"), u"0000500002");
    EXPECT_EQ(order.Int(ItGetLineU(d, 2), u"QUANTITY"), 6);
  }
}

TEST_F(RepositoryTest, InterfaceDescription) {
  Installed funint(u"RFC_FUNINT", {{u"PARAMCLASS", RFCTYPE_CHAR, 1}, {u"PARAMETER", RFCTYPE_CHAR, 30},
                                   {u"TABNAME", RFCTYPE_CHAR, 30}, {u"FIELDNAME", RFCTYPE_CHAR, 30},
                                   {u"EXID", RFCTYPE_CHAR, 1}, {u"POSITION", RFCTYPE_INT, 4},
                                   {u"OFFSET", RFCTYPE_INT, 4}, {u"INTLENGTH", RFCTYPE_INT, 4},
                                   {u"DECIMALS", RFCTYPE_INT, 4}, {u"DEFAULT", RFCTYPE_CHAR, 21},
                                   {u"PARAMTEXT", RFCTYPE_CHAR, 79}});
  // 192 characters of text fields at two bytes each make 384, plus four 4-byte integers make 400.
  EXPECT_EQ(funint.size(), 400u);
  // describe turns each PARAMS row into class, parameter, table name, type and internal length; a
  // parameter with no table shows two spaces in a row.
  auto describe = [&](const std::u16string& function, const std::u16string& flag,
                      std::vector<std::u16string>* rows, std::u16string* ex) {
    Params in, out;
    PutChars(in.Add(u"FUNCNAME", RFCTYPE_CHAR, 60), function, 30);
    // The NONE_UNICODE_LENGTH flag picks the length layout: with Y, RESPTEXT reports 255 and the
    // structure 64; left blank, lengths come in two-byte terms, as the 510 of TEXT below shows.
    PutChars(in.Add(u"NONE_UNICODE_LENGTH", RFCTYPE_CHAR, 2), flag, 1);
    Tables tables;
    ITAB_H p = tables.Add(u"PARAMS", funint.handle(), funint.size());
    RFC_RC rc = Call(h_, u"RFC_GET_FUNCTION_INTERFACE_US", in, out, tables, ex);
    for (std::uint32_t i = 1; i <= ItFillU(p); ++i) {
      void* r = ItGetLineU(p, i);
      std::string len = std::to_string(funint.Int(r, u"INTLENGTH"));
      rows->push_back(funint.Text(r, u"PARAMCLASS") + u" " + funint.Text(r, u"PARAMETER") + u" " +
                      funint.Text(r, u"TABNAME") + u" " + funint.Text(r, u"EXID") + u" " +
                      std::u16string(len.begin(), len.end()));
    }
    return rc;
  };
  std::vector<std::u16string> rows;
  std::u16string ex;
  ASSERT_EQ(describe(u"Z_KV_ECHO_STRUCT", u"Y", &rows, &ex), RFC_OK);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], u"I IMPORTSTRUCT ZKV_ALLTYPES u 64");  // one-byte layout
  EXPECT_EQ(rows[2], u"E RESPTEXT  C 255");
  EXPECT_EQ(rows[3], u"T ROWS ZKV_ALLTYPES u 64");
  rows.clear();
  ASSERT_EQ(describe(u"Z_KV_ECHO_TEXT", u"", &rows, &ex), RFC_OK);
  EXPECT_EQ(rows[0], u"I TEXT  C 510");  // the partner's two-byte lengths
  rows.clear();
  EXPECT_EQ(describe(u"Z_NOT_THERE", u"Y", &rows, &ex), RFC_EXCEPTION);
  EXPECT_EQ(ex, u"FU_NOT_FOUND");
}

TEST_F(RepositoryTest, StructureDescriptions) {
  Installed flds(u"RFC_FLDS_U", {{u"TABNAME", RFCTYPE_CHAR, 30}, {u"FIELDNAME", RFCTYPE_CHAR, 30},
                                 {u"POSITION", RFCTYPE_INT, 4}, {u"EXID", RFCTYPE_CHAR, 2},
                                 {u"DECIMALS", RFCTYPE_INT, 4}, {u"OFFSET_B1", RFCTYPE_INT, 4},
                                 {u"LENGTH_B1", RFCTYPE_INT, 4}, {u"OFFSET_B2", RFCTYPE_INT, 4},
                                 {u"LENGTH_B2", RFCTYPE_INT, 4}, {u"OFFSET_B4", RFCTYPE_INT, 4},
                                 {u"LENGTH_B4", RFCTYPE_INT, 4}});
  // 62 characters of text fields at two bytes make 124, plus eight 4-byte integers make 156.
  EXPECT_EQ(flds.size(), 156u);
  Params in, out;
  void* tabname = in.Add(u"TABNAME", RFCTYPE_CHAR, 60);
  void* b2 = out.Add(u"B2_TABLENGTH", RFCTYPE_INT, 4);
  Tables tables;
  ITAB_H f = tables.Add(u"FIELDS", flds.handle(), flds.size());
  PutChars(tabname, u"ZKV_PERSON", 30);
  ASSERT_EQ(Call(h_, u"RFC_GET_UNICODE_STRUCTURE", in, out, tables), RFC_OK);
  ASSERT_EQ(ItFillU(f), 4u);
  // Row 3 is the nested ZKV_ADDRESS structure, EXID u, taking bytes 76 to 201 of the two-byte
  // layout.
  void* address = ItGetLineU(f, 3);
  EXPECT_EQ(flds.Text(address, u"EXID"), u"u");
  EXPECT_EQ(flds.Text(address, u"TABNAME"), u"ZKV_ADDRESS");
  EXPECT_EQ(flds.Int(address, u"OFFSET_B2"), 76);
  EXPECT_EQ(flds.Int(address, u"LENGTH_B2"), 126);
  void* score = ItGetLineU(f, 4);
  EXPECT_EQ(flds.Int(score, u"OFFSET_B2"), 204);  // 202 rounded up to 4
  // B2_TABLENGTH is the length of the whole structure in the two-byte layout: 208, four bytes past
  // the last field's start at 204.
  std::int32_t length;
  std::memcpy(&length, b2, 4);
  EXPECT_EQ(length, 208);
  // A table type has no Unicode description; the one-byte one names its line.
  std::u16string ex;
  // The new name goes into the same TABNAME buffer, so the next call reads ZKV_PERSONS through the
  // unchanged in.
  PutChars(tabname, u"ZKV_PERSONS", 30);
  EXPECT_EQ(Call(h_, u"RFC_GET_UNICODE_STRUCTURE", in, out, tables, &ex), RFC_EXCEPTION);
  EXPECT_EQ(ex, u"TABLE_NOT_ACTIVE");
  Installed fields(u"RFC_FIELDS", {{u"TABNAME", RFCTYPE_CHAR, 30}, {u"FIELDNAME", RFCTYPE_CHAR, 30},
                                   {u"POSITION", RFCTYPE_INT, 4}, {u"OFFSET", RFCTYPE_INT, 4},
                                   {u"INTLENGTH", RFCTYPE_INT, 4}, {u"DECIMALS", RFCTYPE_INT, 4},
                                   {u"EXID", RFCTYPE_CHAR, 1}});
  // Separate parameters and tables for the one-byte description of the table type, whose single
  // FIELDS row carries EXID L and the line type's name.
  Params in2, out2;
  PutChars(in2.Add(u"TABNAME", RFCTYPE_CHAR, 60), u"ZKV_PERSONS", 30);
  Tables t2;
  ITAB_H f2 = t2.Add(u"FIELDS", fields.handle(), fields.size());
  ASSERT_EQ(Call(h_, u"RFC_GET_STRUCTURE_DEFINITION", in2, out2, t2), RFC_OK);
  ASSERT_EQ(ItFillU(f2), 1u);
  EXPECT_EQ(fields.Text(ItGetLineU(f2, 1), u"EXID"), u"L");
  EXPECT_EQ(fields.Text(ItGetLineU(f2, 1), u"FIELDNAME"), u"ZKV_PERSON");
}

TEST_F(RepositoryTest, FunctionAndGroupSearch) {
  Installed func(u"RFCFUNC", {{u"FUNCNAME", RFCTYPE_CHAR, 30}, {u"GROUPNAME", RFCTYPE_CHAR, 26},
                              {u"APPL", RFCTYPE_CHAR, 1}, {u"HOST", RFCTYPE_CHAR, 32},
                              {u"STEXT", RFCTYPE_CHAR, 74}});
  // search returns the number of FUNCTIONS rows, or -1 when the call does not return RFC_OK.
  // GROUPNAME's 52 bytes hold 26 characters.
  auto search = [&](const std::u16string& fmask, const std::u16string& gmask, std::u16string* ex) {
    Params in, out;
    PutChars(in.Add(u"FUNCNAME", RFCTYPE_CHAR, 60), fmask, 30);
    PutChars(in.Add(u"GROUPNAME", RFCTYPE_CHAR, 52), gmask, 26);
    Tables tables;
    ITAB_H t = tables.Add(u"FUNCTIONS", func.handle(), func.size());
    RFC_RC rc = Call(h_, u"RFC_FUNCTION_SEARCH", in, out, tables, ex);
    return rc == RFC_OK ? static_cast<int>(ItFillU(t)) : -1;
  };
  std::u16string ex;
  EXPECT_GE(search(u"Z*", u"", &ex), 200);
  EXPECT_EQ(search(u"*", u"ZKV_GEN_C", &ex), 20);
  // A lower-case name still finds RFC_READ_TABLE, so the match ignores case.
  EXPECT_EQ(search(u"rfc_read_table", u"", &ex), 1);
  EXPECT_EQ(search(u"Z_KV_GEN_*_01*", u"", &ex), 100);
  // A mask that matches nothing raises NO_FUNCTION_FOUND rather than returning an empty table.
  EXPECT_EQ(search(u"NOTHING*", u"", &ex), -1);
  EXPECT_EQ(ex, u"NO_FUNCTION_FOUND");
}

// Rows are taken from the file while it is parsed: fields in any order and
// of any JSON kind, each table of each system keeping its own rows, and rows
// that are no objects or name unknown fields refused.
TEST_F(RepositoryTest, JsonTableRowsKeepTheirTableAndFields) {
  // The file spreads system KVD over two blocks, and tables from both are read over one
  // connection. Values come as numbers or strings, and lower-case keys still match their fields.
  std::string path = ::testing::TempDir() + "rfcsim_repo_rows.json";
  std::ofstream(path) << R"({"systems":[{"sysid":"KVD",
      "structures":[{"name":"ZR_ROW","fields":[{"name":"ID","type":"N","length":3},
                                               {"name":"NAME","type":"C","length":5}]}],
      "tables":[{"name":"ZR_ONE","rows":[{"NAME":"a","ID":1},{"id":"2","name":"b"}],"structure":"ZR_ROW"},
                {"name":"ZR_TWO","structure":"ZR_ROW","rows":[{"ID":"9"}]}]},
    {"sysid":"KVD","tables":[{"name":"ZR_THREE","structure":"ZR_ROW","rows":[{"NAME":"c"}]}]}]})";
  // The variable is set before RfcSimReset and Open, so this open runs with this file.
  setenv("KAVREL_RFCSIM_REPOSITORY", path.c_str(), 1);
  RfcSimReset();
  RFC_HANDLE h = Open(u"ASHOST=anywhere " + DemoLogon());
  ASSERT_NE(h, 0u) << N(ErrorMessage());
  ReadResult one = ReadTable(h, u"ZR_ONE", {}, {});
  ASSERT_EQ(one.rows.size(), 2u);
  // ID is numeric of length 3 and NAME is text of length 5, so ID 1 with NAME a reads 001a.
  EXPECT_EQ(one.rows[0], u"001a");
  EXPECT_EQ(one.rows[1], u"002b");
  ReadResult two = ReadTable(h, u"ZR_TWO", {}, {});
  ASSERT_EQ(two.rows.size(), 1u);
  EXPECT_EQ(two.rows[0], u"009");
  ReadResult three = ReadTable(h, u"ZR_THREE", {}, {});
  ASSERT_EQ(three.rows.size(), 1u);
  // A row that gives no ID leaves it initial, 000.
  EXPECT_EQ(three.rows[0], u"000c");
  RfcCloseU(h);
  const struct {
    const char* file;
    const char16_t* reason;
  } broken[] = {
      {R"({"systems":[{"sysid":"X","structures":[{"name":"S","fields":[{"name":"F"}]}],
           "tables":[{"name":"T","structure":"S","rows":[{"G":"1"}]}]}]})", u"no field G"},
      {R"({"systems":[{"sysid":"X","structures":[{"name":"S","fields":[{"name":"F"}]}],
           "tables":[{"name":"T","structure":"S","rows":["F"]}]}]})", u"rows must be a list of objects"},
      {R"({"systems":[{"sysid":"X","structures":[{"name":"S","fields":[{"name":"F"}]}],
           "tables":[{"name":"T","structure":"S","rows":[{"F":[1]}]}]}]})", u"holds a list or an object"},
  };
  // Each broken file fails the open with handle 0, and its message holds the listed reason.
  for (const auto& c : broken) {
    std::ofstream(path) << c.file;
    RfcSimReset();
    RFC_ERROR_INFO_EX info{};
    EXPECT_EQ(Open(u"ASHOST=x " + DemoLogon(), &info), 0u);
    EXPECT_NE(std::u16string(info.message).find(c.reason), std::u16string::npos) << N(info.message);
  }
  // Unset so that later tests open without this file.
  unsetenv("KAVREL_RFCSIM_REPOSITORY");
}

TEST_F(RepositoryTest, JsonFileAddsUsersTablesAndFunctions) {
  kavrel::test::TempDir dir;
  const std::string path = (dir / "rfcsim_repo_functions.json").string();
  std::ofstream(path) << R"({"systems":[{"sysid":"KVD",
      "users":[{"client":"001","user":"BOB","password":"b0b"}],
      "structures":[{"name":"ZJ_ITEM","fields":[{"name":"ID","type":"N","length":4},
                                                {"name":"QTY","type":"I"}]}],
      "tables":[{"name":"ZJ_ITEMS","structure":"ZJ_ITEM","rows":[{"ID":"1","QTY":5},{"ID":"2","QTY":7}]}],
      "functions":[{"name":"Z_J_ECHO","group":"ZJ","params":[
          {"class":"I","name":"I_QTY","type":"I"},{"class":"E","name":"E_QTY","type":"N","length":6}]},
        {"name":"Z_J_FAIL","behavior":"raise:BROKEN","params":[]}]}]})";
  // ScopedEnv sets the variable for this test's scope; the user BOB from the file lets the open
  // log on in client 001.
  kavrel::test::ScopedEnv repository("KAVREL_RFCSIM_REPOSITORY", path);
  RfcSimReset();
  RFC_HANDLE h = Open(u"ASHOST=anywhere CLIENT=001 USER=BOB PASSWD=b0b");
  ASSERT_NE(h, 0u) << N(ErrorMessage());
  Params in, out;
  std::int32_t qty = 12;
  std::memcpy(in.Add(u"I_QTY", RFCTYPE_INT, 4), &qty, 4);
  // E_QTY is type N of length 6, so its buffer is 12 bytes, and the 12 passed in I_QTY reads back
  // as 000012.
  void* e = out.Add(u"E_QTY", RFCTYPE_NUM, 12);
  Tables tables;
  ASSERT_EQ(Call(h, u"Z_J_ECHO", in, out, tables), RFC_OK) << N(ErrorMessage());
  EXPECT_EQ(GetChars(e, 6), u"000012");
  std::u16string ex;
  EXPECT_EQ(Call(h, u"Z_J_FAIL", in, out, tables, &ex), RFC_EXCEPTION);
  EXPECT_EQ(ex, u"BROKEN");
  // Only the row with QTY 7 meets the condition; the integer shows right-aligned after the
  // four-digit ID.
  ReadResult r = ReadTable(h, u"ZJ_ITEMS", {}, {u"QTY >= 6"});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], u"0002          7");
  RfcCloseU(h);
  // A broken file: opens fail with its reason, nothing is half loaded.
  std::ofstream(path) << R"({"systems":[{"sysid":"X","tables":[{"name":"T","structure":"NONE"}]}]})";
  RfcSimReset();
  RFC_ERROR_INFO_EX info{};
  EXPECT_EQ(Open(u"ASHOST=x " + DemoLogon(), &info), 0u);
  EXPECT_NE(std::u16string(info.message).find(u"NONE"), std::u16string::npos);
}

// A DEFAULT of the interface is read as ABAP reads it: a quoted text,
// SPACE or a number is the value of an import the caller leaves out, a
// name of something the system holds (SY-DATUM) leaves it initial. A block
// with "names_as_given" keeps the case of its names; lookups ignore case.
TEST_F(RepositoryTest, JsonDefaultsAreReadAsAbapReadsThem) {
  // Z_J_Defaults is called as Z_J_DEFAULTS with no imports at all, so each export is checked
  // against what the DEFAULT of the matching import gives.
  kavrel::test::TempDir dir;
  const std::string path = (dir / "rfcsim_repo_defaults.json").string();
  std::ofstream(path) << R"({"systems":[{"sysid":"KVD","names_as_given":true,
      "functions":[{"name":"Z_J_Defaults","params":[
          {"class":"I","name":"I_Quote","type":"C","length":6,"default":"'it''s'"},
          {"class":"I","name":"I_SPACE","type":"C","length":3,"default":"SPACE"},
          {"class":"I","name":"I_NUM","type":"I","default":"-42"},
          {"class":"I","name":"I_DATE","type":"C","length":8,"default":"SY-DATUM"},
          {"class":"E","name":"E_QUOTE","type":"C","length":6},
          {"class":"E","name":"E_SPACE","type":"C","length":3},
          {"class":"E","name":"E_NUM","type":"I"},
          {"class":"E","name":"E_DATE","type":"C","length":8}]}]}]})";
  kavrel::test::ScopedEnv repository("KAVREL_RFCSIM_REPOSITORY", path);
  RfcSimReset();
  RFC_HANDLE h = OpenDemo();
  ASSERT_NE(h, 0u) << N(ErrorMessage());
  Params in, out;
  void* quote = out.Add(u"E_QUOTE", RFCTYPE_CHAR, 12);
  void* space = out.Add(u"E_SPACE", RFCTYPE_CHAR, 6);
  void* num = out.Add(u"E_NUM", RFCTYPE_INT, 4);
  void* date = out.Add(u"E_DATE", RFCTYPE_CHAR, 16);
  Tables tables;
  ASSERT_EQ(Call(h, u"Z_J_DEFAULTS", in, out, tables), RFC_OK) << N(ErrorMessage());
  // The doubled quote inside 'it''s' stands for a single quote.
  EXPECT_EQ(GetChars(quote, 6), u"it's");
  EXPECT_EQ(GetChars(space, 3), u"");
  std::int32_t value = 0;
  std::memcpy(&value, num, 4);
  EXPECT_EQ(value, -42);
  // SY-DATUM leaves the import initial, so the date reads blank just as SPACE does.
  EXPECT_EQ(GetChars(date, 8), u"");
  RfcCloseU(h);
}

}  // namespace
