// Generation settings held in memory only.
#include "codegen/mem_ini_file.h"

#include <algorithm>

#include "kavrel/platform/text.h"

namespace kavrel {

// Scans the sections in the order they were first written and answers the first one whose name
// matches, ASCII case ignored. The pointer goes into FSections, so a later emplace_back or
// erase_if on FSections can leave it dangling.
TKavrelMemIniFileQM::Section* TKavrelMemIniFileQM::Find(std::u16string_view section) {
  for (Section& s : FSections) {
    if (SameText(s.Name, section)) return &s;
  }
  return nullptr;
}

std::u16string TKavrelMemIniFileQM::ReadString(std::u16string_view section, std::u16string_view key,
                                               std::u16string_view default_value) {
  if (const Section* s = Find(section)) {
    for (const auto& [name, value] : s->Values) {
      if (SameText(name, key)) return value;
    }
  }
  return std::u16string(default_value);
}

void TKavrelMemIniFileQM::WriteString(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value) {
  Section* s = Find(section);
  // A new section goes at the end, which keeps ReadSections in first-written order.
  if (s == nullptr) s = &FSections.emplace_back(Section{std::u16string(section), {}});
  for (auto& [name, old] : s->Values) {
    if (SameText(name, key)) {
      // Only the value changes: the key keeps the spelling it was first written with, so writing
      // "Key" and then "KEY" leaves one entry named "Key".
      old = value;
      return;
    }
  }
  s->Values.emplace_back(std::u16string(key), std::u16string(value));
}

std::vector<std::u16string> TKavrelMemIniFileQM::ReadSections() {
  std::vector<std::u16string> result;
  result.reserve(FSections.size());
  for (const Section& s : FSections) result.push_back(s.Name);
  return result;
}

std::vector<std::pair<std::u16string, std::u16string>> TKavrelMemIniFileQM::ReadSectionValues(
    std::u16string_view section) {
  const Section* s = Find(section);
  // Answers a copy of the values; a section that does not exist gives an empty list, the same as a
  // section that has no keys.
  return s ? s->Values : std::vector<std::pair<std::u16string, std::u16string>>{};
}

bool TKavrelMemIniFileQM::SectionExists(std::u16string_view section) { return Find(section) != nullptr; }

void TKavrelMemIniFileQM::DeleteKey(std::u16string_view section, std::u16string_view key) {
  if (Section* s = Find(section)) {
    // Removes every key that matches, not only the first one.
    std::erase_if(s->Values, [key](const auto& value) { return SameText(value.first, key); });
  }
}

void TKavrelMemIniFileQM::RenameSection(std::u16string_view section, std::u16string_view new_name) {
  // Renames only the first matching section, which keeps its place in the order.
  if (Section* s = Find(section)) s->Name = new_name;
}

void TKavrelMemIniFileQM::EraseSection(std::u16string_view section) {
  // Removes every section whose name matches, case ignored.
  std::erase_if(FSections, [section](const Section& s) { return SameText(s.Name, section); });
}

}  // namespace kavrel
