// TKavrelMemIniFileQM: generation settings held in memory only.
//
// The same lookup rules as the engine's ini files (sections and keys
// compared without regard to ASCII case, the first match wins), but nothing
// is ever read from or written to a file: the code generator dialog fills
// one, hands it to the generator and drops it. Sections are answered in the
// order they were first written, which is the order the generator
// processes them in. Values are kept exactly as written.
//
// Throws nothing of its own. One thread at a time.
#ifndef KAVREL_EXPLORER_CODEGEN_MEM_INI_FILE_H
#define KAVREL_EXPLORER_CODEGEN_MEM_INI_FILE_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrel/platform/ini_file.h"

namespace kavrel {

class TKavrelMemIniFileQM final : public CustomIniFile {
 public:
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view default_value) override;
  // Replaces the value of an existing key (the first match), else appends
  // the key to the section, else appends a new section.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) override;
  std::vector<std::u16string> ReadSections() override;
  std::vector<std::pair<std::u16string, std::u16string>> ReadSectionValues(
      std::u16string_view section) override;
  bool SectionExists(std::u16string_view section) override;
  void EraseSection(std::u16string_view section) override;
  void DeleteKey(std::u16string_view section, std::u16string_view key) override;
  void RenameSection(std::u16string_view section, std::u16string_view new_name) override;

 private:
  struct Section {
    std::u16string Name;
    std::vector<std::pair<std::u16string, std::u16string>> Values;
  };
  Section* Find(std::u16string_view section);

  std::vector<Section> FSections;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_MEM_INI_FILE_H
