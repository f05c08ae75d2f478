// Systems from JSON repository files. Layout of one file:
//
// {
//   "systems": [{
//     "sysid": "QAS", "sysnr": "01", "host": "qas-host",
//     "hosts": ["qas-host"],            // application server hosts, "*" = any
//     "mshost": "qas-ms", "groups": ["PUBLIC"],
//     "release": "750", "kernel_release": "753", "default_client": "100",
//     "int_format": "little" | "big", "float_format": "ieee" | "ibm370",
//     "users": [{"client": "100", "user": "ALICE", "password": "...", "locked": false}],
//     "function_groups": {"ZQAS": "Text"},
//     "structures": [{"name": "ZS", "text": "...", "fields": [
//         {"name": "F", "type": "C", "length": 10, "decimals": 0, "text": "..."},
//         {"name": "SUB", "structure": "ZOTHER"}]}],
//     "table_types": [{"name": "ZTT", "line": "ZS"}],
//     "tables": [{"name": "ZTAB", "text": "...", "structure": "ZS",
//                 "rows": [{"F": "value"}]}],
//     "functions": [{"name": "Z_F", "group": "ZQAS", "text": "...",
//         "behavior": "echo" | "raise:NAME" | "none",
//         "params": [{"class": "I", "name": "P", "type": "C", "length": 10,
//                     "structure": "ZS", "default": "", "text": ""}]}]
//   }]
// }
//
// Names of structures, fields, functions and parameters are made upper
// case, as SAP's dictionary holds them, unless the system's block says
// "names_as_given": true (a partner that reports names of mixed case; the
// simulation still looks them up without regard to case).
//
// A system whose sysid equals an earlier one (the demo system KVD
// included) extends it: its users, structures, tables and functions are
// added to that system. "echo" copies every import to the export of the
// same name (or of the name with I_ replaced by E_) and returns tables
// unchanged.
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

#include "call_context.h"
#include "repository.h"
#include "text.h"

namespace rfcsim {
namespace {

using nlohmann::json;

std::string Str(const json& j, const char* key, const std::string& def = {}) {
  auto it = j.find(key);
  return it == j.end() || !it->is_string() ? def : it->get<std::string>();
}

TypePtr FieldType(const System& s, const json& f, const std::string& where) {
  std::string structure = Str(f, "structure");
  if (!structure.empty()) {
    TypePtr t = s.FindType(structure);
    if (t == nullptr) throw std::runtime_error(where + ": unknown structure " + structure);
    return t;
  }
  std::string type = Str(f, "type", "C");
  if (type.size() != 1) throw std::runtime_error(where + ": type must be one letter");
  std::uint32_t length = f.value("length", 1u);
  std::uint32_t decimals = f.value("decimals", 0u);
  try {
    return Elementary(type[0], length, decimals);
  } catch (const ConversionError& e) {
    throw std::runtime_error(where + ": " + e.what());
  }
}

void Echo(FunctionCall& call) {
  const FunctionDef& def = call.def();
  for (std::size_t i = 0; i < def.params.size(); ++i) {
    const ParamDef& p = def.params[i];
    if (p.cls != 'I') continue;
    std::string target = p.name.rfind("I_", 0) == 0 ? "E_" + p.name.substr(2) : p.name;
    for (std::size_t k = 0; k < def.params.size(); ++k) {
      const ParamDef& q = def.params[k];
      if (q.cls == 'E' && EqualNoCase(q.name, target)) Convert(*p.type, call.ValueAt(i), *q.type, &call.ValueAt(k));
    }
  }
}

// The rows of one table as the parser met them, packed as their texts: a
// row of a large table kept as a JSON object costs several times its text
// (a node, a key and a value per field), so rows never stay in the document.
class PackedRows {
 public:
  // One field of the row being read: its text, or the JSON text of a
  // number or Boolean.
  void AddCell(const std::string& field, const json& value) {
    auto [it, added] = name_ids_.try_emplace(field, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(field);
    Put(it->second);
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      Put(static_cast<std::uint32_t>(text.size()));
      cells_ += text;
    } else {
      const std::string text = value.dump();
      Put(static_cast<std::uint32_t>(text.size()));
      cells_ += text;
    }
  }
  void EndRow() { row_ends_.push_back(cells_.size()); }
  std::size_t RowCount() const { return row_ends_.size(); }
  const std::vector<std::string>& Names() const { return names_; }
  // Calls cell(name id, text) for each field of the row, in file order.
  template <class F>
  void ForEachCell(std::size_t row, F&& cell) const {
    std::size_t pos = row == 0 ? 0 : row_ends_[row - 1];
    while (pos < row_ends_[row]) {
      const std::uint32_t id = Get(&pos);
      const std::uint32_t length = Get(&pos);
      cell(id, std::string_view(cells_).substr(pos, length));
      pos += length;
    }
  }

 private:
  void Put(std::uint32_t n) { cells_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  std::uint32_t Get(std::size_t* pos) const {
    std::uint32_t n;
    std::memcpy(&n, cells_.data() + *pos, sizeof n);
    *pos += sizeof n;
    return n;
  }

  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> name_ids_;
  std::string cells_;
  std::vector<std::size_t> row_ends_;
};

// Packed rows by system and table, in the order of the file.
using PendingRows = std::vector<std::vector<PackedRows>>;

void LoadRows(const PackedRows& packed, const Type& line, const std::string& name,
              const std::string& where, DbTable* table) {
  // Field names are looked up once per table, not once per cell.
  std::vector<int> index_of(packed.Names().size());
  for (std::size_t i = 0; i < index_of.size(); ++i) {
    index_of[i] = FindComponent(line, packed.Names()[i]);
    if (index_of[i] < 0)
      throw std::runtime_error(where + ": table " + name + " has no field " + packed.Names()[i]);
  }
  const Value initial = Initial(line);
  table->rows.reserve(table->rows.size() + packed.RowCount());
  for (std::size_t r = 0; r < packed.RowCount(); ++r) {
    Value row = initial;
    packed.ForEachCell(r, [&](std::uint32_t id, std::string_view text) {
      const int index = index_of[id];
      try {
        FromText(*line.components[index].type, text, &row.items[index]);
      } catch (const ConversionError& e) {
        throw std::runtime_error(where + ": table " + name + ", field " + packed.Names()[id] +
                                 ": " + e.what());
      }
    });
    table->rows.push_back(std::move(row));
  }
}

void LoadSystem(const json& js, std::vector<SystemPtr>* systems, const std::string& file,
                const std::vector<PackedRows>* rows) {
  std::string sysid = Upper(Str(js, "sysid"));
  if (sysid.empty()) throw std::runtime_error(file + ": a system without sysid");
  SystemPtr s;
  for (auto& known : *systems)
    if (known->sysid == sysid) s = known;
  if (s == nullptr) {
    s = std::make_shared<System>();
    s->sysid = sysid;
    s->host = Str(js, "host", Upper(sysid) + "-host");
    s->hosts = {s->host};
    s->mshost = s->host;
    s->logon_groups = {"PUBLIC"};
    systems->push_back(s);
  }
  std::string where = file + ", system " + sysid;
  const bool as_given = js.value("names_as_given", false);
  auto name_of = [as_given](const json& j) { return as_given ? Str(j, "name") : Upper(Str(j, "name")); };
  if (js.contains("sysnr")) s->sysnr = Str(js, "sysnr");
  if (js.contains("host")) s->host = Str(js, "host");
  if (js.contains("hosts")) s->hosts = js["hosts"].get<std::vector<std::string>>();
  if (js.contains("mshost")) s->mshost = Str(js, "mshost");
  if (js.contains("groups")) {
    s->logon_groups.clear();
    for (const auto& g : js["groups"]) s->logon_groups.insert(Upper(g.get<std::string>()));
  }
  if (js.contains("release")) s->release = Str(js, "release");
  if (js.contains("kernel_release")) s->kernel_release = Str(js, "kernel_release");
  if (js.contains("default_client")) s->default_client = Str(js, "default_client");
  if (js.contains("int_format")) s->format.big_endian_ints = Str(js, "int_format") == "big";
  if (js.contains("float_format")) s->format.ibm370_floats = Str(js, "float_format") == "ibm370";
  for (const auto& u : js.value("users", json::array()))
    s->users.push_back({Str(u, "client", s->default_client), Upper(Str(u, "user")),
                        Str(u, "password"), u.value("locked", false)});
  const json groups = js.value("function_groups", json::object());
  for (const auto& [g, text] : groups.items()) s->groups[Upper(g)] = text.get<std::string>();
  for (const auto& st : js.value("structures", json::array())) {
    std::vector<Component> components;
    std::string name = name_of(st);
    for (const auto& f : st.value("fields", json::array()))
      components.emplace_back(name_of(f), FieldType(*s, f, where + ", " + name),
                              Str(f, "text"));
    if (name.empty() || components.empty())
      throw std::runtime_error(where + ": a structure needs a name and fields");
    s->AddType(Struct(name, std::move(components), Str(st, "text")));
  }
  for (const auto& tt : js.value("table_types", json::array())) {
    TypePtr line = s->FindType(Str(tt, "line"));
    if (line == nullptr) throw std::runtime_error(where + ": table type without a known line");
    s->AddType(TableOf(line, Upper(Str(tt, "name"))));
  }
  const auto tables = js.find("tables");
  const std::size_t table_count = tables != js.end() && tables->is_array() ? tables->size() : 0;
  for (std::size_t t = 0; t < table_count; ++t) {
    const json& tb = (*tables)[t];
    std::string name = Upper(Str(tb, "name"));
    std::string structure = Str(tb, "structure", name);
    TypePtr line = s->FindType(structure);
    if (line == nullptr || line->kind != Kind::kStruct)
      throw std::runtime_error(where + ": table " + name + " refers to the unknown structure " +
                               structure);
    DbTable table{name, Str(tb, "text"), line, {}};
    // Row objects were taken out while parsing; anything left is no row.
    const auto left = tb.find("rows");
    if (left != tb.end() && !(left->is_array() && left->empty()))
      throw std::runtime_error(where + ": table " + name + ": rows must be a list of objects");
    if (rows != nullptr && t < rows->size()) LoadRows((*rows)[t], *line, name, where, &table);
    s->tables[name] = std::move(table);
  }
  for (const auto& fn : js.value("functions", json::array())) {
    FunctionDef def;
    def.name = name_of(fn);
    def.group = Upper(Str(fn, "group"));
    def.text = Str(fn, "text");
    for (const auto& p : fn.value("params", json::array())) {
      ParamDef pd;
      std::string cls = Upper(Str(p, "class", "I"));
      pd.cls = cls.empty() ? 'I' : cls[0];
      if (std::string("IECTX").find(pd.cls) == std::string::npos)
        throw std::runtime_error(where + ", " + def.name + ": parameter class " + cls);
      pd.name = name_of(p);
      pd.text = Str(p, "text");
      pd.default_value = Str(p, "default");
      pd.optional = p.value("optional", true);
      if (pd.cls != 'X') pd.type = FieldType(*s, p, where + ", " + def.name);
      def.params.push_back(std::move(pd));
    }
    std::string behavior = Str(fn, "behavior", "echo");
    if (behavior == "echo") {
      def.run = Echo;
    } else if (behavior.rfind("raise:", 0) == 0) {
      std::string name = Upper(behavior.substr(6));
      def.run = [name](FunctionCall& call) { call.Raise(name); };
    } else if (behavior != "none") {
      throw std::runtime_error(where + ", " + def.name + ": unknown behavior " + behavior);
    }
    if (def.name.empty()) throw std::runtime_error(where + ": a function without a name");
    s->AddFunction(std::move(def));
  }
}

}  // namespace

void LoadJsonRepository(const std::string& path, std::vector<SystemPtr>* systems) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("repository file " + path + " cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("repository file " + path + " cannot be read");
  // The fields of table rows (systems[s].tables[t].rows[r], the row object
  // at depth 6) are packed as the parser meets them and never enter the
  // document: their keys are refused, and the row objects, left empty, are
  // dropped at their end.
  PendingRows pending;
  std::vector<std::string> keys;
  bool in_row = false;
  std::string field;
  auto on_event = [&](int depth, json::parse_event_t event, json& parsed) {
    const auto d = static_cast<std::size_t>(depth);
    auto key_is = [&](std::size_t at, const char* name) { return keys.size() > at && keys[at] == name; };
    switch (event) {
      case json::parse_event_t::key:
        if (in_row) {
          field = parsed.get<std::string>();
          return false;  // the value arrives next, for its row only
        }
        keys.resize(d + 1);
        keys[d] = parsed.get<std::string>();
        break;
      case json::parse_event_t::value:
        if (in_row && d == 7) pending.back().back().AddCell(field, parsed);
        break;
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (in_row) throw std::runtime_error(path + ": a field of a table row holds a list or an object");
        if (event == json::parse_event_t::array_start) break;
        if (d == 2 && key_is(1, "systems")) pending.emplace_back();
        if (d == 4 && key_is(1, "systems") && key_is(3, "tables")) pending.back().emplace_back();
        if (d == 6 && key_is(1, "systems") && key_is(3, "tables") && key_is(5, "rows")) in_row = true;
        break;
      case json::parse_event_t::object_end:
        if (in_row) {
          in_row = false;
          pending.back().back().EndRow();
          return false;
        }
        break;
      default:
        break;
    }
    return true;
  };
  try {
    const json doc = json::parse(text, on_event);
    const auto list = doc.find("systems");
    const std::size_t count = list != doc.end() && list->is_array() ? list->size() : 0;
    for (std::size_t i = 0; i < count; ++i)
      LoadSystem((*list)[i], systems, path, i < pending.size() ? &pending[i] : nullptr);
  } catch (const json::exception& e) {
    throw std::runtime_error("repository file " + path + ": " + e.what());
  }
}

}  // namespace rfcsim
