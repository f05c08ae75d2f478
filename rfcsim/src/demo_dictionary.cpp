// Dictionary and database tables of the demo system.
#include <cstdio>

#include "demo.h"

namespace rfcsim {
namespace {

// Starts from the line type's initial value and converts each text with FromText into the
// component at the same position. Texts beyond the component count are ignored, and components
// without a text keep their initial value. For example, ZKV_WIDER with {"x", "y"} gets BODY "x"
// and TAIL "y".
Value Row(const Type& line, std::initializer_list<std::string> texts) {
  Value v = Initial(line);
  std::size_t i = 0;
  for (const auto& t : texts) {
    if (i >= line.components.size()) break;
    FromText(*line.components[i].type, t, &v.items[i]);
    ++i;
  }
  return v;
}

// Registers the line type, then creates an empty table under the name; assigning through
// operator[] replaces any table already stored under that name.
void AddTable(System& s, const std::string& name, const std::string& text, TypePtr line) {
  s.AddType(line);
  s.tables[name] = DbTable{name, text, std::move(line), {}};
}

}  // namespace

void AddDemoDictionary(System& s) {
  TypePtr address = Struct("ZKV_ADDRESS", {{"STREET", Char(30), "Street"},
                                           {"CITY", Char(25), "City"},
                                           {"ZIP", Num(5), "Postal code"},
                                           {"COUNTRY", Char(3), "Country key"}},
                           "Postal address");
  // ADDRESS holds the ZKV_ADDRESS type itself, so a person row carries a nested structure value.
  TypePtr person = Struct("ZKV_PERSON", {{"NAME", Char(30), "Name"},
                                         {"BIRTH", Date(), "Date of birth"},
                                         {"ADDRESS", address, "Address"},
                                         {"SCORE", Int(), "Score"}},
                          "Person with a nested address");
  TypePtr all = Struct("ZKV_ALLTYPES", {{"CHAR10", Char(10), "Character"},
                                        {"DATE", Date(), "Date"},
                                        {"TIME", Time(), "Time"},
                                        {"NUMC6", Num(6), "Numeric text"},
                                        {"PACKED", Packed(8, 3), "Packed number"},
                                        {"RAW4", Bytes(4), "Bytes"},
                                        {"INT4", Int(), "Integer"},
                                        {"INT2", Int2(), "Short integer"},
                                        {"INT1", Int1(), "Byte integer"},
                                        {"FLOAT", Float(), "Float"}},
                       "One component of every flat type");
  TypePtr row = Struct("ZKV_ROW", {{"ID", Int(), "Row number"},
                                   {"NAME", Char(20), "Name"},
                                   {"AMOUNT", Packed(8, 2), "Amount"},
                                   {"STAMP", Date(), "Date"}},
                       "Row of the row producer");
  s.AddType(address);
  s.AddType(person);
  s.AddType(all);
  s.AddType(row);
  // ZKV_PERSONS and ZKV_ROWS are table types whose lines are the person and row structures.
  s.AddType(TableOf(person, "ZKV_PERSONS"));
  s.AddType(TableOf(row, "ZKV_ROWS"));

  TypePtr customer = Struct("ZKV_CUSTOMER", {{"KUNNR", Char(10), "Customer number"},
                                             {"NAME", Char(35), "Name"},
                                             {"CITY", Char(25), "City"},
                                             {"COUNTRY", Char(3), "Country key"},
                                             {"CREDIT", Packed(8, 2), "Credit limit"},
                                             {"SINCE", Date(), "Customer since"},
                                             {"ACTIVE", Char(1), "Active"}},
                            "Customers");
  AddTable(s, "ZKV_CUSTOMER", "Customers", customer);
  const char* cities[] = {"Berlin", "Paris", "Madrid", "Rome", "Vienna", "Oslo", "Lisbon", "Prague"};
  const char* countries[] = {"DE", "FR", "ES", "IT", "AT", "NO", "PT", "CZ"};
  // Customer i is numbered 1000+i in ten digits; for example, i=7 gives 0000001007, "Customer 07",
  // Prague and CZ through cities[7 % 8], and credit "7000.07".
  for (int i = 1; i <= 40; ++i) {
    char kunnr[11], name[40], credit[20], since[9];
    std::snprintf(kunnr, sizeof kunnr, "%010d", 1000 + i);
    std::snprintf(name, sizeof name, "Customer %02d", i);
    std::snprintf(credit, sizeof credit, "%d.%02d", i * 1000, i % 100);
    // The year is 10 + i % 15, so two digits always fit the nine-byte buffer with its terminator.
    std::snprintf(since, sizeof since, "20%02d%02d%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28);
    // Every fifth customer (i = 5, 10, ...) gets a blank ACTIVE; all the others get "X".
    s.tables["ZKV_CUSTOMER"].rows.push_back(Row(*customer, {kunnr, name, cities[i % 8],
                                                            countries[i % 8], credit, since,
                                                            i % 5 == 0 ? "" : "X"}));
  }

  TypePtr order = Struct("ZKV_ORDER", {{"ORDERNO", Num(10), "Order number"},
                                       {"KUNNR", Char(10), "Customer number"},
                                       {"ODATE", Date(), "Order date"},
                                       {"OTIME", Time(), "Order time"},
                                       {"AMOUNT", Packed(7, 2), "Amount"},
                                       {"CURRENCY", Char(5), "Currency"},
                                       {"QUANTITY", Int(), "Quantity"},
                                       {"WEIGHT", Float(), "Weight"},
                                       {"STATUS", Char(1), "Status"}},
                         "Orders");
  AddTable(s, "ZKV_ORDER", "Orders", order);
  // Order i is numbered 500000+i. For example, i=3 gives 0000500003, customer 1000+1+3 =
  // 0000001004, amount "30.21" from 10*3 and (3*7)%100, quantity "9" and weight "3.750".
  for (int i = 1; i <= 25; ++i) {
    char no[11], kunnr[11], amount[20], qty[8], weight[20];
    std::snprintf(no, sizeof no, "%010d", 500000 + i);
    // With i at most 25, i % 40 equals i, so orders point to customers 1002 through 1026, all of
    // which exist above.
    std::snprintf(kunnr, sizeof kunnr, "%010d", 1000 + 1 + i % 40);
    std::snprintf(amount, sizeof amount, "%d.%02d", 10 * i, (i * 7) % 100);
    std::snprintf(qty, sizeof qty, "%d", i * 3);
    std::snprintf(weight, sizeof weight, "%.3f", i * 1.25);
    // Every third order (i = 3, 6, ...) gets status "C"; the rest get "O".
    s.tables["ZKV_ORDER"].rows.push_back(Row(
        *order, {no, kunnr, "20240315", "101500", amount, "EUR", qty, weight, i % 3 == 0 ? "C" : "O"}));
  }

  // Exactly 512 characters per text row.
  TypePtr wide = Struct("ZKV_WIDE", {{"PART1", Char(100)}, {"PART2", Char(100)},
                                     {"PART3", Char(100)}, {"PART4", Char(100)},
                                     {"PART5", Char(100)}, {"TAIL", Char(12)}},
                        "Rows of exactly 512 characters");
  AddTable(s, "ZKV_WIDE", "Wide rows", wide);
  // Rows 1 to 3 fill PART1 with 100 copies of 'B', 'C' and 'D'. TAIL becomes "TAIL-0000001" to
  // "TAIL-0000003", twelve characters, which fills Char(12) exactly.
  for (int i = 1; i <= 3; ++i)
    s.tables["ZKV_WIDE"].rows.push_back(Row(*wide, {std::string(100, static_cast<char>('A' + i)),
                                                    "p2", "p3", "p4", "p5", "TAIL-000000" + std::to_string(i)}));
  // BODY 500 plus TAIL 13 gives 513 characters, one more than ZKV_WIDE.
  TypePtr wider = Struct("ZKV_WIDER", {{"BODY", Char(500)}, {"TAIL", Char(13)}},
                         "Rows of 513 characters");
  AddTable(s, "ZKV_WIDER", "Too wide for one text row", wider);
  s.tables["ZKV_WIDER"].rows.push_back(Row(*wider, {"x", "y"}));

  // A larger table for reading benchmarks.
  TypePtr numbers = Struct("ZKV_NUMBERS", {{"ID", Int(), "Number"},
                                           {"SQUARE", Packed(10, 0), "Its square"},
                                           {"NAME", Char(20), "Name"}},
                           "Numbers 1 to 5000");
  AddTable(s, "ZKV_NUMBERS", "Numbers", numbers);
  // The reference into s.tables stays valid for the whole loop, because std::map does not move its
  // elements on insertion and nothing inserts here anyway.
  auto& rows = s.tables["ZKV_NUMBERS"].rows;
  // Reserving 5000 rows up front avoids reallocating during the loop.
  rows.reserve(5000);
  // SQUARE is computed in long long; i=5000 gives "25000000", and NAME "N5000".
  for (int i = 1; i <= 5000; ++i)
    rows.push_back(Row(*numbers, {std::to_string(i), std::to_string(static_cast<long long>(i) * i),
                                  "N" + std::to_string(i)}));
}

}  // namespace rfcsim
