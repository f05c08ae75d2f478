// Parsed contents of one REGEDIT4-style registry file (internal).
#ifndef KAVREL_SRC_PLATFORM_REGISTRY_FILE_H
#define KAVREL_SRC_PLATFORM_REGISTRY_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "kavrel/platform/registry.h"

namespace kavrel::detail {

struct RegistryValue {
  std::u16string name;  // empty: the key's default value ("@")
  TKavrelRegDataTypeQM type = rdUnknownQM;
  std::u16string text;  // rdStringQM; for rdUnknownQM the raw right-hand side
  std::uint32_t dword = 0;
  // A line that could not be read as a value (a truncated line, an unclosed
  // quote, bytes that are no UTF-8, a name given again further down): kept
  // as it stood, never looked up.
  bool kept = false;
  // The line as read from the file, written back as it stood while the
  // value is unchanged; empty for a new or changed value, which is written
  // from its parts.
  std::string line;
};

// One section of the file: a key's header and the lines under it. A key
// whose header stands more than once in the file has a section for each,
// kept where each stands; a value in a later one is read over the same
// name in an earlier one, as an import of the file would take it.
struct RegistrySection {
  std::u16string name;  // full key, root included: "HKEY_CURRENT_USER\Software\..."
  // The header line as read, written back as it stood; empty for a new
  // section, written "[name]" after a blank line.
  std::string header;
  // The values, and every other line under the header (blank lines,
  // comments, lines that cannot be read) as kept entries, in file order.
  std::vector<RegistryValue> values;
  // Lines after the section that belong to no key the reader could name (a
  // damaged section header and what follows it), written back after it.
  std::vector<std::string> trailer;
};

// Section names and value names compare without regard to case. Values of
// types the engine does not use, and lines it cannot read, are kept as
// written: a rewrite never drops what the file held. It writes every line
// it does not change as it stood and where it stood: blank lines, the
// REGEDIT4 line, comments, a key's header given twice (each keeps its own
// lines). A new value goes after the last line of its key that is not
// blank (of its last section, where the key stands more than once), a new
// key at the end of the file; a file without the REGEDIT4 line gets one at
// its top. A line holding a NUL byte is kept as it stands and read as
// nothing. A file in another encoding (UTF-16) is read as far as possible
// but never rewritten: Save throws, naming the file and the line. Reading
// and looking values up take time linear in the file's size: values are
// found through an index, built once per change of the file's layout.
class RegistryFile {
 public:
  // A missing file is an empty registry; an unreadable one throws.
  static RegistryFile Load(const std::filesystem::path& file);
  // Writes a new temporary file of an unpredictable name beside the target
  // (mode 0600) and renames it into place; creates a missing folder with
  // mode 0700. Throws on failure.
  void Save(const std::filesystem::path& file) const;

  bool KeyExists(const std::u16string& section) const;
  // The key's first section.
  const RegistrySection* Find(const std::u16string& section) const;
  // The key's first section, made at the end of the file when missing.
  RegistrySection& AddSection(const std::u16string& section);
  // The names of the key's values that are read (over all its sections),
  // in file order.
  std::vector<std::u16string> ValueNames(const std::u16string& section) const;
  bool DeleteTree(const std::u16string& section);
  std::vector<std::u16string> SubkeyNames(const std::u16string& section) const;

  const RegistryValue* FindValue(const std::u16string& section, const std::u16string& name) const;
  // The value's slot, created (with its section) when missing.
  RegistryValue& SetValue(const std::u16string& section, const std::u16string& name);
  bool DeleteValue(const std::u16string& section, const std::u16string& name);

  std::string Serialize() const;
  static RegistryFile Parse(const std::string& text);

  // 0, or the first line (1-based) that makes the file one never to rewrite.
  int ForeignLine() const { return foreignLine_; }

 private:
  struct ValueSlot {
    std::size_t section;
    std::size_t value;
  };

  RegistrySection* FindMutable(const std::u16string& section);
  // A new section at the end of the file; header as read, or empty.
  RegistrySection& AppendSection(const std::u16string& section, std::string header);
  void Reindex();
  // The index of the values that are read, built again after a change that
  // moved values.
  const std::unordered_map<std::u16string, ValueSlot>& Values() const;
  static std::u16string ValueKey(const std::u16string& section, const std::u16string& name);

  // Lines before the first section: the REGEDIT4 line, blank lines and
  // lines that cannot be read, as they stood.
  std::vector<std::string> preamble_;
  std::vector<RegistrySection> sections_;
  // upper-case name -> the key's sections, in file order
  std::unordered_map<std::u16string, std::vector<std::size_t>> index_;
  mutable std::unordered_map<std::u16string, ValueSlot> values_;  // section and value name -> value read
  mutable bool valuesIndexed_ = true;
  bool bom_ = false;        // the file began with a UTF-8 byte order mark
  bool signature_ = false;  // the file holds the REGEDIT4 line
  int foreignLine_ = 0;
};

// Creates the folder of a registry file when it is missing (mode 0700).
void EnsureRegistryFolder(const std::filesystem::path& file);

// The parsed file of a path, shared by every registry object of the
// process and parsed again only when the file changed on disk. The caller
// holds the registry's process-wide lock across the access and any change.
RegistryFile& CachedRegistryFile(const std::filesystem::path& file);
// Saves the shared file after a change; when saving fails the shared copy
// is dropped (the next access reads the disk again) and the error passes on.
void SaveCachedRegistryFile(const std::filesystem::path& file);

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_REGISTRY_FILE_H
