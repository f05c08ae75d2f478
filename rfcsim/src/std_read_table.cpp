// RFC_READ_TABLE: rows of a database table as text rows of up to 512
// characters (or, for a caller that lays DATA out as the table's own
// structure, as binary rows in that layout).
#include <cstdio>
#include <cstring>
#include <memory>

#include "call_context.h"
#include "marshal.h"
#include "std_functions.h"
#include "text.h"
#include "where_clause.h"

namespace rfcsim {
namespace {

// The width of the WA field of TAB512; the selected fields plus their delimiters must fit in it.
constexpr std::size_t kRowChars = 512;

// Characters a field takes in a text row.
std::uint32_t OutputLength(const Type& t) {
  // Packed values take two characters per byte plus one when decimals is above zero, so length 5
  // with 2 decimals gives 11. A result of zero marks a kind with no text form, which ReadTable
  // rejects with DATA_BUFFER_EXCEEDED.
  switch (t.kind) {
    case Kind::kChar:
    case Kind::kNum:
    case Kind::kDate:
    case Kind::kTime: return t.length;
    case Kind::kPacked: return 2 * t.length + (t.decimals > 0 ? 1 : 0);
    case Kind::kBytes: return 2 * t.length;
    case Kind::kInt: return 11;
    case Kind::kInt2: return 6;
    case Kind::kInt1: return 3;
    case Kind::kFloat: return 24;
    default: return 0;
  }
}

// Renders one field as exactly OutputLength characters, counted in UTF-16 units: numeric kinds are
// padded with blanks on the left, others on the right, and longer text is cut. A float 1.5 prints
// as 1.5000000000000000E+00, 22 characters, so it gets two leading blanks.
std::string FieldText(const Type& t, const Value& v) {
  std::string text;
  if (t.kind == Kind::kFloat) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16E", v.f);
    text = buf;
  } else {
    text = ToText(t, v);
  }
  std::u16string wide = ToUtf16(text);
  std::uint32_t n = OutputLength(t);
  bool right = t.kind == Kind::kPacked || t.kind == Kind::kInt || t.kind == Kind::kInt2 ||
               t.kind == Kind::kInt1 || t.kind == Kind::kFloat;
  if (wide.size() < n) wide.insert(right ? wide.begin() : wide.end(), n - wide.size(), u' ');
  wide.resize(n);
  return ToUtf8(wide);
}

// Checks the table and the requested fields, rewrites FIELDS as the layout of the answer, parses
// OPTIONS, and then scans the table rows in order, counting skips and takes over matching rows
// only.
void ReadTable(FunctionCall& call) {
  System& system = call.system();
  std::string name = Upper(call.Param("QUERY_TABLE").Text());
  std::string delimiter = call.Param("DELIMITER").Text();  // blank: none
  bool no_data = !call.Param("NO_DATA").Text().empty();
  std::int64_t rowcount = call.Param("ROWCOUNT").Int();
  std::int64_t rowskips = call.Param("ROWSKIPS").Int();

  // Held for the rest of the call, so other holders of data_mutex cannot change the table while
  // its rows are read.
  std::lock_guard<std::mutex> lock(system.data_mutex);
  DbTable* table = system.FindTable(name);
  if (table == nullptr) call.Raise("TABLE_NOT_AVAILABLE", "table " + name + " is not available");
  const Type& line = *table->line;

  // The fields asked for, in the caller's order; none means all.
  Data fields = call.Param("FIELDS");
  std::vector<int> selected;
  for (std::size_t i = 0; i < fields.RowCount(); ++i) {
    std::string field = Trim(fields.Row(i)["FIELDNAME"].Text());
    if (field.empty()) continue;
    int index = FindComponent(line, field);
    if (index < 0) call.Raise("FIELD_NOT_VALID", "field " + field + " is not in table " + name);
    selected.push_back(index);
  }
  // When no field is named, every component of the line is used, in declaration order.
  if (selected.empty())
    for (std::size_t i = 0; i < line.components.size(); ++i) selected.push_back(static_cast<int>(i));

  // FIELDS is cleared and rebuilt as output, so the caller receives offsets, lengths and types
  // even with NO_DATA.
  fields.ClearRows();
  std::size_t offset = 0;
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const Component& c = line.components[selected[k]];
    std::uint32_t length = OutputLength(*c.type);
    if (length == 0) call.Raise("DATA_BUFFER_EXCEEDED", "field " + c.name + " has no text form");
    // Offsets count the delimiter between fields: lengths 10 and 8 with delimiter | give offsets 0
    // and 11 and a row of 19 characters.
    if (k > 0) offset += delimiter.size();
    Data row = fields.AppendRow();
    row["FIELDNAME"].Set(c.name);
    row["OFFSET"].SetInt(static_cast<std::int64_t>(offset));
    row["LENGTH"].SetInt(length);
    row["TYPE"].Set(std::string(1, static_cast<char>(c.type->kind)));
    row["FIELDTEXT"].Set(ToUtf8(ToUtf16(c.text).substr(0, 60)));
    offset += length;
  }
  // offset now holds the full width of a text row, delimiters included.
  if (offset > kRowChars)
    call.Raise("DATA_BUFFER_EXCEEDED", "the selected fields need " + std::to_string(offset) +
                                           " characters, more than " + std::to_string(kRowChars));

  std::string where;
  Data options = call.Param("OPTIONS");
  // Each option row is followed by a space, so words at the end of one row and the start of the
  // next stay apart.
  for (std::size_t i = 0; i < options.RowCount(); ++i) where += options.Row(i)["TEXT"].Text() + " ";
  std::unique_ptr<WhereClause> clause;
  try {
    clause = std::make_unique<WhereClause>(where, line);
  } catch (const WhereError& e) {
    call.Raise("OPTION_NOT_VALID", e.what());
  }

  Data data = call.Param("DATA");
  data.ClearRows();
  // NO_DATA returns only after FIELDS and OPTIONS have been checked, so invalid fields and
  // conditions are still reported.
  if (no_data) return;
  // A caller that laid DATA out as the table's structure gets binary rows.
  InstalledPtr binary = call.CallerRowType("DATA");
  // A caller row type made of the single element WA is the plain text layout, so such a caller
  // gets text rows just like one with no row type.
  if (binary != nullptr && binary->elements.size() == 1 && EqualNoCase(binary->elements[0].name, "WA"))
    binary = nullptr;
  std::vector<std::string> raw;
  std::int64_t skipped = 0, taken = 0;
  for (const Value& row : table->rows) {
    bool match;
    try {
      match = clause->Matches(row);
    } catch (const WhereError& e) {
      call.Raise("OPTION_NOT_VALID", e.what());
    }
    if (!match) continue;
    // ROWSKIPS and ROWCOUNT count matching rows only: with 2 and 3, the third to fifth matching
    // rows are returned. A ROWCOUNT of zero or below reads to the end of the table.
    if (skipped < rowskips) {
      ++skipped;
      continue;
    }
    if (rowcount > 0 && taken >= rowcount) break;
    ++taken;
    if (binary != nullptr) {
      // A binary row holds the whole line in the caller's number format, whatever fields were
      // selected.
      std::string bytes(binary->size, '\0');
      EncodeSlot(line, row, Slot{binary->handle, binary->size, 0},
                 reinterpret_cast<unsigned char*>(bytes.data()), call.caller().format);
      raw.push_back(std::move(bytes));
      continue;
    }
    std::string text;
    for (std::size_t k = 0; k < selected.size(); ++k) {
      if (k > 0) text += delimiter;
      text += FieldText(*line.components[selected[k]].type, row.items[selected[k]]);
    }
    data.AppendRow()["WA"].Set(text);
  }
  // Binary rows are handed over together after the loop, in place of rows appended to DATA.
  if (binary != nullptr) call.SetRawRows("DATA", std::move(raw));
}

}  // namespace

void AddReadTableFunction(System& system) {
  TypePtr tab512 = Struct("TAB512", {{"WA", Char(512)}});
  TypePtr db_fld = Struct("RFC_DB_FLD", {{"FIELDNAME", Char(30)},
                                         {"OFFSET", Num(6)},
                                         {"LENGTH", Num(6)},
                                         {"TYPE", Char(1)},
                                         {"FIELDTEXT", Char(60)}});
  TypePtr db_opt = Struct("RFC_DB_OPT", {{"TEXT", Char(72)}});
  system.AddType(tab512);
  system.AddType(db_fld);
  system.AddType(db_opt);
  system.AddFunction({"RFC_READ_TABLE", "SDTX", "Read rows of a table",
                      {Imp("QUERY_TABLE", Char(30), "Table name", {}, false),
                       Imp("DELIMITER", Char(1), "Field separator"),
                       Imp("NO_DATA", Char(1), "X: description only"),
                       Imp("ROWSKIPS", Int(), "Rows to skip"),
                       Imp("ROWCOUNT", Int(), "Rows to read (0: all)"),
                       Tab("OPTIONS", db_opt, "Row conditions"),
                       Tab("FIELDS", db_fld, "Fields to read, and their layout"),
                       Tab("DATA", tab512, "Rows"), Exc("TABLE_NOT_AVAILABLE"),
                       Exc("TABLE_WITHOUT_DATA"), Exc("OPTION_NOT_VALID"),
                       Exc("FIELD_NOT_VALID"), Exc("NOT_AUTHORIZED"),
                       Exc("DATA_BUFFER_EXCEEDED")},
                      ReadTable});
}

}  // namespace rfcsim
