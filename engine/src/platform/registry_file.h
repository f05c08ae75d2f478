// Parsed contents of one REGEDIT4-style registry file (internal).
#ifndef KAVREL_SRC_PLATFORM_REGISTRY_FILE_H
#define KAVREL_SRC_PLATFORM_REGISTRY_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kavrel/platform/registry.h"

namespace kavrel::detail {

struct RegistryValue {
  std::u16string name;  // empty: the key's default value ("@")
  TKavrelRegDataTypeQM type = rdUnknownQM;
  std::u16string text;  // rdStringQM; for rdUnknownQM the raw right-hand side
  std::uint32_t dword = 0;
};

struct RegistrySection {
  std::u16string name;  // full key, root included: "HKEY_CURRENT_USER\Software\..."
  std::vector<RegistryValue> values;
};

// Section names and value names compare without regard to case. Values of
// types the engine does not use are kept as written.
class RegistryFile {
 public:
  // A missing file is an empty registry; an unreadable one throws.
  static RegistryFile Load(const std::filesystem::path& file);
  // Writes a temporary file beside the target (mode 0600) and renames it
  // into place; creates a missing folder with mode 0700. Throws on failure.
  void Save(const std::filesystem::path& file) const;

  bool KeyExists(const std::u16string& section) const;
  const RegistrySection* Find(const std::u16string& section) const;
  RegistrySection& AddSection(const std::u16string& section);
  bool DeleteTree(const std::u16string& section);
  std::vector<std::u16string> SubkeyNames(const std::u16string& section) const;

  const RegistryValue* FindValue(const std::u16string& section, const std::u16string& name) const;
  // The value's slot, created (with its section) when missing.
  RegistryValue& SetValue(const std::u16string& section, const std::u16string& name);
  bool DeleteValue(const std::u16string& section, const std::u16string& name);

  std::string Serialize() const;
  static RegistryFile Parse(const std::string& text);

 private:
  std::vector<RegistrySection> sections_;
};

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_REGISTRY_FILE_H
