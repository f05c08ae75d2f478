// The registry of this platform: two REGEDIT4-style text files.
//
//   current user   $XDG_CONFIG_HOME/Quillmont/registry.reg (default ~/.config),
//                  created with mode 0600 in a folder of mode 0700
//   local machine  /etc/xdg/Quillmont/registry.reg, read only
//   KAVREL_REGISTRY_DIR, when set, holds both files instead
//                  (registry.reg and machine.reg).
//
// Keys are paths like "Software\Quillmont\Kavrel", compared without regard
// to case; a key exists when its section exists in the file (or a section
// below it does). Values are strings or dwords and keep their type. Every
// change rewrites the whole file atomically (temporary file + rename) under
// a process-wide lock, so a crash never leaves half a file, and under an
// advisory lock on "<file>.lock" beside the file across reading, changing
// and writing it, so changes of other processes are not lost. Only a
// regular file is read, without blocking: a FIFO or a folder in its place
// is refused naming the file. Lines the reader
// cannot take apart (a truncated line, an unclosed quote, bytes that are no
// UTF-8, a damaged key header and what follows it) are written back as they
// stood; a file in another encoding (UTF-16, NUL bytes) is never rewritten:
// a change throws, naming the file and the line. The file is parsed once per
// change on disk and shared by every registry object of the process.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Quillmont\Kavrel]
//   "CfgFile"="/home/me/aliases.ini"
//   "Count"=dword:0000000a
#ifndef KAVREL_PLATFORM_REGISTRY_H
#define KAVREL_PLATFORM_REGISTRY_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrel {

enum TKavrelRegistryRootQM { rrCurrentUserQM, rrLocalMachineQM };

enum TKavrelRegDataTypeQM { rdUnknownQM, rdStringQM, rdIntegerQM };

// One open key at a time, as the engine uses it. Operations that need an
// open key do nothing / give empty results while none is open. Write errors
// (read-only root, file system failures) throw EKavrelExceptionQM.
class TKavrelRegistryQM {
 public:
  explicit TKavrelRegistryQM(TKavrelRegistryRootQM root = rrCurrentUserQM);
  ~TKavrelRegistryQM();
  TKavrelRegistryQM(const TKavrelRegistryQM&) = delete;
  TKavrelRegistryQM& operator=(const TKavrelRegistryQM&) = delete;

  TKavrelRegistryRootQM RootKey() const { return root_; }
  // File holding the root's keys.
  std::filesystem::path FileName() const;

  // Opens the key; with canCreate a missing key (and its parents) is
  // created. False when it does not exist and may not (or cannot) be made.
  bool OpenKey(const std::u16string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::u16string& key);
  void CloseKey();
  bool HasCurrentKey() const { return open_; }
  const std::u16string& CurrentPath() const { return path_; }

  // Keys are relative to the open key when one is open, else to the root.
  bool KeyExists(const std::u16string& key) const;
  // Deletes the key with everything below it; false when it did not exist.
  bool DeleteKey(const std::u16string& key);
  // Direct subkeys and value names of the open key, in file order.
  std::vector<std::u16string> GetKeyNames() const;
  std::vector<std::u16string> GetValueNames() const;

  bool ValueExists(const std::u16string& name) const;
  TKavrelRegDataTypeQM GetDataType(const std::u16string& name) const;
  bool DeleteValue(const std::u16string& name);
  // Missing value: empty text. A dword value reads as its decimal text.
  std::u16string ReadString(const std::u16string& name) const;
  void WriteString(const std::u16string& name, const std::u16string& value);
  // Missing value or a text that is not a number: throws EKavrelExceptionQM.
  std::uint32_t ReadInteger(const std::u16string& name) const;
  void WriteInteger(const std::u16string& name, std::uint32_t value);

 private:
  std::u16string Resolve(const std::u16string& key) const;
  void CheckWritable() const;

  TKavrelRegistryRootQM root_;
  bool open_ = false;
  bool readOnly_ = false;
  std::u16string path_;
};

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_REGISTRY_H
