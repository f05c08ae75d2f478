#include "connect_string.h"

#include <cstdlib>
#include <fstream>

#include "text.h"

namespace rfcsim {

bool ParseConnectString(const std::string& text, ConnectParams* params, std::string* error) {
  std::string item;
  bool quoted = false;
  bool any = false;
  int position = 0;
  auto flush = [&]() -> bool {
    if (!any) return true;
    ++position;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      // The item is not quoted back: it may be a misplaced password.
      *error = "item " + std::to_string(position) + " of the connection string is not a KEY=value pair";
      return false;
    }
    std::string key = Upper(Trim(item.substr(0, eq)));
    if (params->count(key) == 0) (*params)[key] = item.substr(eq + 1);
    item.clear();
    any = false;
    return true;
  };
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || static_cast<unsigned char>(c) < 0x20)) {
      if (!flush()) return false;
    } else {
      item += c;
      any = true;
    }
  }
  if (quoted) {
    *error = "the connection string has an unclosed double quote";
    return false;
  }
  return flush();
}

bool MergeDestination(const std::string& dest, ConnectParams* params, std::string* error) {
  const char* env = std::getenv("RFC_INI");
  std::string path = env != nullptr && *env != 0 ? env : "SAPRFC.INI";
  std::ifstream in(path);
  if (!in) {
    *error = "destination " + dest + " cannot be resolved: no ini file " + path;
    return false;
  }
  std::string line;
  bool inside = false, found = false;
  ConnectParams entries;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Upper(Trim(t.substr(0, eq)));
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (key == "DEST") {
      if (found) break;
      inside = EqualNoCase(value, dest);
      found = inside;
      continue;
    }
    if (inside && entries.count(key) == 0) entries[key] = value;
  }
  if (!found) {
    *error = "destination " + dest + " is not defined in " + path;
    return false;
  }
  for (auto& [key, value] : entries)
    if (params->count(key) == 0) (*params)[key] = value;
  return true;
}

}  // namespace rfcsim
