/*
 * Keeps a simulated system's functions, types and tables in maps keyed by upper-case names, and
 * looks them up after trimming and upper-casing, so lookups ignore case and surrounding blanks.
 * LoadSystems starts with the built-in demo system, appends systems from the files listed in the
 * environment, narrows the demo's hosts when other systems exist, and then adds the standard
 * function modules to every system. The parameter builders fix each class letter and its optional
 * flag, so definitions only give a name, a type and a text.
 */
#include "repository.h"

#include <cstdlib>
#include <stdexcept>

#include "text.h"

namespace rfcsim {

// The stored name is upper-cased too, and a second definition with the same name replaces the
// first.
void System::AddFunction(FunctionDef def) {
  std::string key = Upper(def.name);
  def.name = key;
  functions[key] = std::move(def);
}

// Only the key is upper-cased here; type->name keeps its own spelling. A duplicate name replaces
// the earlier type.
void System::AddType(TypePtr type) { dictionary[Upper(type->name)] = std::move(type); }

const FunctionDef* System::FindFunction(const std::string& name) const {
  auto it = functions.find(Upper(Trim(name)));
  return it == functions.end() ? nullptr : &it->second;
}

TypePtr System::FindType(const std::string& name) const {
  auto it = dictionary.find(Upper(Trim(name)));
  return it == dictionary.end() ? nullptr : it->second;
}

// The pointer refers into the map and stays valid as long as that entry is not erased.
DbTable* System::FindTable(const std::string& name) {
  auto it = tables.find(Upper(Trim(name)));
  return it == tables.end() ? nullptr : &it->second;
}

// A "*" entry matches any argument, which is why callers test for a wildcard system with
// ReachedBy("*").
bool System::ReachedBy(const std::string& host) const {
  for (const auto& h : hosts)
    if (h == "*" || EqualNoCase(h, host)) return true;
  return false;
}

std::vector<SystemPtr> LoadSystems() {
  std::vector<SystemPtr> systems;
  systems.push_back(BuildDemoSystem());
  const char* paths = std::getenv("KAVREL_RFCSIM_REPOSITORY");
  if (paths != nullptr) {
    std::string list = paths;
    std::size_t start = 0;
    // The `<=` lets the piece after the last colon be read. Empty pieces from "a.json::b.json" or
    // from a leading or trailing colon are skipped. A file that cannot be read throws out of
    // LoadSystems, and Simulation::Systems catches it.
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string path = list.substr(start, end - start);
      if (!path.empty()) LoadJsonRepository(path, &systems);
      start = end + 1;
    }
  }
  // Once files define systems of their own, the demo system answers only
  // under its own host names, so that other hosts can be unreachable.
  if (systems.size() > 1) systems.front()->hosts = {"sapdemo", "localhost", "127.0.0.1"};
  for (auto& system : systems) AddStandardFunctions(*system);
  return systems;
}

namespace {
ParamDef Param(char cls, std::string name, TypePtr type, std::string def, bool optional, std::string text) {
  ParamDef p;
  p.cls = cls;
  p.name = std::move(name);
  p.type = std::move(type);
  p.default_value = std::move(def);
  p.optional = optional;
  p.text = std::move(text);
  return p;
}
}  // namespace

// Imports are optional by default (see the header). Exports and exceptions are never optional,
// while changing and table parameters always are; exceptions carry no type.
ParamDef Imp(std::string name, TypePtr type, std::string text, std::string def, bool optional) {
  return Param('I', std::move(name), std::move(type), std::move(def), optional, std::move(text));
}
ParamDef Exp(std::string name, TypePtr type, std::string text) {
  return Param('E', std::move(name), std::move(type), {}, false, std::move(text));
}
ParamDef Chg(std::string name, TypePtr type, std::string text) {
  return Param('C', std::move(name), std::move(type), {}, true, std::move(text));
}
ParamDef Tab(std::string name, TypePtr line, std::string text) {
  return Param('T', std::move(name), std::move(line), {}, true, std::move(text));
}
ParamDef Exc(std::string name, std::string text) {
  return Param('X', std::move(name), nullptr, {}, false, std::move(text));
}

// Throws std::logic_error when the table is not in the dictionary or lacks the field. Otherwise
// the import takes the field's type and records the table and field it refers to.
ParamDef ImpField(std::string name, const System& system, const std::string& table,
                  const std::string& field, std::string text) {
  TypePtr line = system.FindType(table);
  int index = line ? FindComponent(*line, field) : -1;
  if (index < 0) throw std::logic_error("no dictionary field " + table + "-" + field);
  ParamDef def = Imp(std::move(name), line->components[static_cast<std::size_t>(index)].type,
                     std::move(text));
  def.ref_table = table;
  def.ref_field = field;
  return def;
}

}  // namespace rfcsim
