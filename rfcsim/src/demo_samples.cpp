// Sample function modules of the demo system: echoes of every type,
// structures and tables, ABAP exceptions on request, slow calls, dropped
// connections, failures, a row producer and a transactional order post.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "call_context.h"
#include "demo.h"
#include "text.h"

namespace rfcsim {
namespace {

// Group key under which AddSampleFunctions files most of its modules; the shape samples use
// ZKV_SHAPES instead, and STFC_CONNECTION goes into SRFC.
const char* kGroup = "ZKV_SAMPLES";

// Copies each I_<name> value into E_<name>. The names array must hold the same suffixes as the
// types table in AddSampleFunctions, so that every I_/E_ pair built there is copied here.
void EchoAllTypes(FunctionCall& call) {
  static const char* names[] = {"CHAR10", "DATE", "TIME", "NUMC6", "PACKED", "RAW4", "INT4",
                                "INT2", "INT1", "FLOAT", "STRING", "XSTRING", "XML", "STRUCT"};
  for (const char* n : names) {
    Data in = call.Param(std::string("I_") + n);
    Data out = call.Param(std::string("E_") + n);
    // The whole Value is assigned, so the nested components of STRUCT are copied in the same
    // single step as a scalar.
    out.value() = in.value();
  }
  // C_COUNTER is a changing parameter. It arrives with the caller's value and goes back one
  // higher, so 41 returns as 42.
  Data counter = call.Param("C_COUNTER");
  counter.SetInt(counter.Int() + 1);
}

// Returns IMPORTSTRUCT unchanged as ECHOSTRUCT and appends one more copy of it to the rows the
// caller sent. RESPTEXT then reports the new count: with 3 rows sent, it reads "rows: 4".
void EchoStruct(FunctionCall& call) {
  Data in = call.Param("IMPORTSTRUCT");
  call.Param("ECHOSTRUCT").value() = in.value();
  Data rows = call.Param("ROWS");
  Value copy = in.value();
  rows.value().items.push_back(copy);
  call.Param("RESPTEXT").Set("rows: " + std::to_string(rows.RowCount()));
}

// PERSON is copied whole to PERSON_OUT, and the PERSONS table is reversed in place, so rows A, B,
// C come back as C, B, A.
void EchoNested(FunctionCall& call) {
  call.Param("PERSON_OUT").value() = call.Param("PERSON").value();
  Data persons = call.Param("PERSONS");
  std::reverse(persons.value().items.begin(), persons.value().items.end());
}

// The name is upper-cased, so "not_found" raises NOT_FOUND. An empty name returns normally with
// nothing raised. An empty MESSAGE makes the name itself the message text.
void Raise(FunctionCall& call) {
  std::string name = Upper(call.Param("EXCEPTION").Text());
  if (name.empty()) return;
  std::string message = call.Param("MESSAGE").Text();
  call.Raise(name, message.empty() ? name : message);
}

// The wait is timed with a steady clock, so ELAPSED reports the milliseconds actually spent in
// call.Sleep rather than echoing MILLISECONDS.
void Slow(FunctionCall& call) {
  auto start = std::chrono::steady_clock::now();
  call.Sleep(std::chrono::milliseconds(call.Param("MILLISECONDS").Int()));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  call.Param("ELAPSED").SetInt(elapsed.count());
}

// Clears whatever the caller sent in ROWS, then generates COUNT rows with IDs numbered from 1.
void ProduceRows(FunctionCall& call) {
  std::int64_t count = call.Param("COUNT").Int();
  // The accepted range is 0 to 10000000 inclusive; a COUNT of 0 yields an empty table.
  if (count < 0 || count > 10000000) call.Raise("INVALID_COUNT", "COUNT must be 0 to 10000000");
  Data rows = call.Param("ROWS");
  rows.ClearRows();
  // Reserving once up front avoids repeated reallocation when the count is large.
  rows.value().items.reserve(static_cast<std::size_t>(count));
  char amount[32];
  for (std::int64_t i = 1; i <= count; ++i) {
    Data row = rows.AppendRow();
    row["ID"].value().i = i;
    row["NAME"].value().s = "ROW" + std::to_string(i);
    // AMOUNT is i followed by i mod 100 as two decimals: row 7 gives "7.07", and row 250 gives
    // "250.50".
    std::snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(i),
                  static_cast<long long>(i % 100));
    row["AMOUNT"].value().s = amount;
    row["STAMP"].value().s = "20240101";
  }
}

// Counts the rows and sums their AMOUNT fields as floating point, then prints the total with two
// decimals. Rows of 1.01 and 2.02 give COUNT 2 and TOTAL "3.03"; an empty table gives 0 and
// "0.00".
void ConsumeRows(FunctionCall& call) {
  Data rows = call.Param("ROWS");
  double total = 0;
  for (std::size_t i = 0; i < rows.RowCount(); ++i) total += rows.Row(i)["AMOUNT"].Float();
  call.Param("COUNT").SetInt(static_cast<std::int64_t>(rows.RowCount()));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", total);
  call.Param("TOTAL").Set(buf);
}

// Builds one line of ZKV_ORDER from the three imports, fixes CURRENCY to EUR and STATUS to N, and
// appends the line. data_mutex is held from the table lookup to the append, so concurrent posts
// cannot interleave on the rows.
void PostOrder(FunctionCall& call) {
  System& s = call.system();
  std::lock_guard<std::mutex> lock(s.data_mutex);
  DbTable* orders = s.FindTable("ZKV_ORDER");
  Value row = Initial(*orders->line);
  // r is a view typed by the table's line over the local row. Writes through r land in row, which
  // is then moved into the table.
  Data r(orders->line.get(), &row);
  r["ORDERNO"].Set(call.Param("ORDERNO").Text());
  r["KUNNR"].Set(call.Param("KUNNR").Text());
  r["AMOUNT"].Set(call.Param("AMOUNT").Text());
  r["CURRENCY"].Set("EUR");
  r["STATUS"].Set("N");
  orders->rows.push_back(std::move(row));
}

// Scans ZKV_CUSTOMER under data_mutex and compares the first component, as trimmed text, with the
// trimmed KUNNR. The match is exact apart from padding, so letter case counts. The first hit is
// copied whole to CUSTOMER; if nothing matches, NOT_FOUND is raised with the untrimmed number in
// its text.
void GetCustomer(FunctionCall& call) {
  System& s = call.system();
  std::string kunnr = call.Param("KUNNR").Text();
  std::lock_guard<std::mutex> lock(s.data_mutex);
  DbTable* customers = s.FindTable("ZKV_CUSTOMER");
  for (const Value& row : customers->rows) {
    if (Trim(ToText(*customers->line->components[0].type, row.items[0])) == Trim(kunnr)) {
      call.Param("CUSTOMER").value() = row;
      return;
    }
  }
  call.Raise("NOT_FOUND", "customer " + kunnr + " does not exist");
}

// Interfaces of the shapes the explorer's pages and execution dialog must
// handle: tables only, exports only, nothing at all, a parameter typed by a
// dictionary field.
void AddPageSamples(System& s, const TypePtr& person, const TypePtr& row) {
  // Group of the shape samples, kept apart from kGroup.
  const char* group = "ZKV_SHAPES";
  s.groups[group] = "Interfaces of every shape";
  // Unlike the plain AddFunction calls in AddSampleFunctions, add also enters application "S" for
  // each module under its name.
  auto add = [&](FunctionDef def) {
    s.applications[def.name] = "S";
    s.AddFunction(std::move(def));
  };
  add({"Z_KV_TABLES_ONLY", group, "Reverses the rows of both tables",
       {Tab("ROWS", row, "Rows, reversed"), Tab("PERSONS", person, "Persons, reversed")},
       [](FunctionCall& call) {
         // Each table is reversed in place, independently of the other.
         for (const char* name : {"ROWS", "PERSONS"}) {
           auto& items = call.Param(name).value().items;
           std::reverse(items.begin(), items.end());
         }
       }});
  add({"Z_KV_EXPORTS_ONLY", group, "Names the system it runs on",
       {Exp("SYSID", Char(8), "System id"), Exp("RELEASE", Char(4), "Release"),
        Exp("MODULES", Int(), "Function modules of the system")},
       [](FunctionCall& call) {
         call.Param("SYSID").Set(call.system().sysid);
         call.Param("RELEASE").Set(call.system().release);
         // The count covers every function registered at the time of the call, including modules
         // added after these samples.
         call.Param("MODULES").SetInt(static_cast<std::int64_t>(call.system().functions.size()));
       }});
  add({"Z_KV_NO_PARAMETERS", group, "Takes and returns nothing", {}, [](FunctionCall&) {}});
  // KUNNR takes its type from the dictionary field ZKV_CUSTOMER-KUNNR, looked up in s. The
  // dictionary must therefore already be loaded when this registration runs.
  add({"Z_KV_FIELD_REFERENCE", group, "Name of a customer, typed by dictionary fields",
       {ImpField("KUNNR", s, "ZKV_CUSTOMER", "KUNNR", "Customer number"),
        Exp("NAME", Char(35), "Name of the customer"), Exc("NOT_FOUND")},
       [](FunctionCall& call) {
         System& sys = call.system();
         // KUNNR is trimmed once, before the lock, and the NOT_FOUND text shows the trimmed
         // number.
         std::string kunnr = Trim(call.Param("KUNNR").Text());
         std::lock_guard<std::mutex> lock(sys.data_mutex);
         DbTable* customers = sys.FindTable("ZKV_CUSTOMER");
         for (const Value& r : customers->rows) {
           if (Trim(ToText(*customers->line->components[0].type, r.items[0])) == kunnr) {
             // The second component of the customer line supplies the name.
             call.Param("NAME").Set(ToText(*customers->line->components[1].type, r.items[1]));
             return;
           }
         }
         call.Raise("NOT_FOUND", "customer " + kunnr + " does not exist");
       }});
}

}  // namespace

// Looks up the dictionary types ZKV_ALLTYPES, ZKV_PERSON and ZKV_ROW, so they must exist in s
// beforehand. It then files the group texts and registers each module with its interface and its
// handler.
void AddSampleFunctions(System& s) {
  TypePtr all = s.FindType("ZKV_ALLTYPES");
  TypePtr person = s.FindType("ZKV_PERSON");
  TypePtr row = s.FindType("ZKV_ROW");
  s.groups[kGroup] = "Kavrel sample function modules";
  s.groups["SRFC"] = "Connection tests";

  s.AddFunction({"STFC_CONNECTION", "SRFC", "Connection test: echoes a text",
                 {Imp("REQUTEXT", Char(255), "Text to echo"), Exp("ECHOTEXT", Char(255), "The text"),
                  Exp("RESPTEXT", Char(255), "Who answered")},
                 [](FunctionCall& call) {
                   // The answer names the caller's client and user from call.caller(), not the
                   // system's defaults.
                   call.Param("ECHOTEXT").Set(call.Param("REQUTEXT").Text());
                   const System& sys = call.system();
                   call.Param("RESPTEXT").Set("System " + sys.sysid + ", client " +
                                              call.caller().client + ", user " +
                                              call.caller().user + ", release " + sys.release);
                 }});
  s.AddFunction({"Z_KV_ECHO_TEXT", kGroup, "Echoes a text and its length",
                 {Imp("TEXT", Char(255)), Exp("ECHO", Char(255)), Exp("LENGTH", Int())},
                 [](FunctionCall& call) {
                   std::string t = call.Param("TEXT").Text();
                   call.Param("ECHO").Set(t);
                   // LENGTH counts UTF-16 code units, not bytes: "Grüße" gives 5, though its UTF-8
                   // form is 7 bytes.
                   call.Param("LENGTH").SetInt(static_cast<std::int64_t>(ToUtf16(t).size()));
                 }});
  std::vector<ParamDef> params;
  // The same list drives both the imports and the exports, so I_n and E_n always share a type.
  // Every import comes first, then every export, then C_COUNTER.
  std::vector<std::pair<std::string, TypePtr>> types = {
      {"CHAR10", Char(10)},        {"DATE", Date()},   {"TIME", Time()},
      {"NUMC6", Num(6)},           {"PACKED", Packed(8, 3)}, {"RAW4", Bytes(4)},
      {"INT4", Int()},             {"INT2", Int2()},   {"INT1", Int1()},
      {"FLOAT", Float()},          {"STRING", String()}, {"XSTRING", XString()},
      {"XML", Xml()},              {"STRUCT", all}};
  for (const auto& [n, t] : types) params.push_back(Imp("I_" + n, t, "Input of type " + n));
  for (const auto& [n, t] : types) params.push_back(Exp("E_" + n, t, "The input I_" + n));
  params.push_back(Chg("C_COUNTER", Int(), "Incremented by one"));
  s.AddFunction({"Z_KV_ECHO_ALL_TYPES", kGroup, "Echoes one parameter of every type", params,
                 EchoAllTypes});
  s.AddFunction({"Z_KV_ECHO_STRUCT", kGroup, "Echoes a structure and appends it to a table",
                 {Imp("IMPORTSTRUCT", all), Exp("ECHOSTRUCT", all), Exp("RESPTEXT", Char(255)),
                  Tab("ROWS", all, "Rows, echoed with the structure appended")},
                 EchoStruct});
  s.AddFunction({"Z_KV_ECHO_NESTED", kGroup, "Echoes a nested structure, reverses a table",
                 {Imp("PERSON", person), Exp("PERSON_OUT", person), Tab("PERSONS", person)},
                 EchoNested});
  s.AddFunction({"Z_KV_RAISE", kGroup, "Raises the ABAP exception it is given",
                 {Imp("EXCEPTION", Char(30), "Exception to raise; empty: none"),
                  Imp("MESSAGE", Char(120), "Message text"), Exc("NOT_FOUND"),
                  Exc("INVALID_INPUT"), Exc("ANY", "Any other name given")},
                 Raise});
  // "1000" is the default for MILLISECONDS.
  s.AddFunction({"Z_KV_SLOW", kGroup, "Waits before it answers (cancellable)",
                 {Imp("MILLISECONDS", Int(), "Time to wait", "1000"), Exp("ELAPSED", Int())},
                 Slow});
  s.AddFunction({"Z_KV_DROP_CONNECTION", kGroup, "The partner drops the connection",
                 {Imp("TEXT", Char(80))},
                 [](FunctionCall& call) { call.Drop("the partner closed the connection"); }});
  s.AddFunction({"Z_KV_SYSTEM_FAILURE", kGroup, "Ends with a system failure",
                 {Imp("MESSAGE", Char(120), "Text of the failure")},
                 [](FunctionCall& call) {
                   std::string m = call.Param("MESSAGE").Text();
                   // An empty MESSAGE falls back to a fixed runtime-error text.
                   call.Abort(m.empty() ? "runtime error in Z_KV_SYSTEM_FAILURE" : m);
                 }});
  s.AddFunction({"Z_KV_PRODUCE_ROWS", kGroup, "Returns COUNT rows",
                 {Imp("COUNT", Int(), "Rows to produce", "10"), Tab("ROWS", row),
                  Exc("INVALID_COUNT")},
                 ProduceRows});
  s.AddFunction({"Z_KV_CONSUME_ROWS", kGroup, "Counts and sums the rows it is sent",
                 {Tab("ROWS", row), Exp("COUNT", Int()), Exp("TOTAL", Packed(10, 2))},
                 ConsumeRows});
  s.AddFunction({"Z_KV_POST_ORDER", kGroup, "Appends an order to ZKV_ORDER (transactional)",
                 {Imp("ORDERNO", Num(10)), Imp("KUNNR", Char(10)), Imp("AMOUNT", Packed(7, 2))},
                 PostOrder});
  s.AddFunction({"Z_KV_GET_CUSTOMER", kGroup, "Reads one customer",
                 {Imp("KUNNR", Char(10), {}, {}, false), Exp("CUSTOMER", s.FindType("ZKV_CUSTOMER")),
                  Exc("NOT_FOUND")},
                 GetCustomer});
  AddPageSamples(s, person, row);
  s.AddFunction({"Z_KV_TABLE_TYPE_PARAM", kGroup, "Takes a table-typed parameter",
                 {Imp("PERSONS", s.FindType("ZKV_PERSONS"))}, [](FunctionCall&) {}});
}

}  // namespace rfcsim
