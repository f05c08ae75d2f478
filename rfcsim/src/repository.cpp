#include "repository.h"

#include <cstdlib>
#include <stdexcept>

#include "text.h"

namespace rfcsim {

void System::AddFunction(FunctionDef def) {
  std::string key = Upper(def.name);
  def.name = key;
  functions[key] = std::move(def);
}

void System::AddType(TypePtr type) { dictionary[Upper(type->name)] = std::move(type); }

const FunctionDef* System::FindFunction(const std::string& name) const {
  auto it = functions.find(Upper(Trim(name)));
  return it == functions.end() ? nullptr : &it->second;
}

TypePtr System::FindType(const std::string& name) const {
  auto it = dictionary.find(Upper(Trim(name)));
  return it == dictionary.end() ? nullptr : it->second;
}

DbTable* System::FindTable(const std::string& name) {
  auto it = tables.find(Upper(Trim(name)));
  return it == tables.end() ? nullptr : &it->second;
}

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

ParamDef Imp(std::string name, TypePtr type, std::string text, std::string def, bool optional) {
  return ParamDef{'I', std::move(name), std::move(type), std::move(def), optional, std::move(text)};
}
ParamDef Exp(std::string name, TypePtr type, std::string text) {
  return ParamDef{'E', std::move(name), std::move(type), {}, false, std::move(text)};
}
ParamDef Chg(std::string name, TypePtr type, std::string text) {
  return ParamDef{'C', std::move(name), std::move(type), {}, true, std::move(text)};
}
ParamDef Tab(std::string name, TypePtr line, std::string text) {
  return ParamDef{'T', std::move(name), std::move(line), {}, true, std::move(text)};
}
ParamDef Exc(std::string name, std::string text) {
  return ParamDef{'X', std::move(name), nullptr, {}, false, std::move(text)};
}

}  // namespace rfcsim
