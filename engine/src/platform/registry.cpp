/*
 * Keeps a registry of keys and typed values in one text file per root. HKEY_CURRENT_USER lives
 * under the user's config folder, and HKEY_LOCAL_MACHINE can only be read. Each TKavrelRegistryQM
 * holds an open key (open_, readOnly_, path_), and relative key names resolve against it. Every
 * access holds the process-wide RegistryLock and reads the cached RegistryFile. Each change also
 * builds a FileChange, which takes the file's own lock, edits the cached file and calls Save
 * before the lock is released. Sections are named by the root followed by the key path, joined
 * with a backslash.
 */
#include "kavrel/platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "platform/stored_file.h"
#include "registry_file.h"

namespace kavrel {

namespace {

std::mutex& RegistryLock() {
  // Never destroyed: objects freed during the process's end may still read.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Falls back from HOME to the password database, and then to "/".
std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

// An empty path means no override, so FileName uses its defaults.
std::filesystem::path RegistryDirOverride() {
  const char* dir = std::getenv("KAVREL_REGISTRY_DIR");
  return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path();
}

// Any root other than rrLocalMachineQM is taken as the current user's.
const char16_t* RootName(TKavrelRegistryRootQM root) {
  return root == rrLocalMachineQM ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
}

// Key paths without leading, trailing or doubled backslashes.
std::u16string NormalizeKey(std::u16string_view key) {
  std::u16string out;
  for (char16_t c : key) {
    // For example "\\A\\\\B\\" gives "A\\B".
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

std::u16string SectionName(TKavrelRegistryRootQM root, const std::u16string& path) {
  // The root key itself is a section named by the root alone.
  return path.empty() ? std::u16string(RootName(root)) : std::u16string(RootName(root)) + u"\\" + path;
}

// Control characters have no place in the file's lines: a key name or a
// value with one is refused before anything changes. Line breaks and tabs
// in names and values are written escaped or as they are.
void CheckStorable(std::u16string_view text, bool breaksAllowed, const std::u16string& what) {
  // Characters from U+0020 up always pass. Key names pass false, so they refuse even tabs and line
  // breaks.
  for (char16_t c : text) {
    if (c >= u' ' || (breaksAllowed && (c == u'\n' || c == u'\r' || c == u'\t'))) continue;
    detail::RaiseEngineError(Format(u"The registry cannot store %s: it holds the control character U+%.4X.", what,
                                    static_cast<unsigned>(c)));
  }
}

// A change of the registry file: besides the process's lock (held by the
// caller), the file's own lock keeps other processes out from reading the
// file to writing it back, so no change of theirs is lost.
class FileChange {
 public:
  // file_ is declared before lock_, so it is set first. InFolder creates the folder before the
  // lock file is made in it.
  explicit FileChange(const std::filesystem::path& file) : file_(file), lock_(InFolder(file)) {}
  detail::RegistryFile& File() { return detail::CachedRegistryFile(file_); }
  void Save() { detail::SaveCachedRegistryFile(file_); }

 private:
  // The lock file goes beside the registry file: its folder is made first.
  static std::string InFolder(const std::filesystem::path& file) {
    detail::EnsureRegistryFolder(file);
    return file.string();
  }

  std::filesystem::path file_;
  detail::FileLock lock_;
};

}  // namespace

TKavrelRegistryQM::TKavrelRegistryQM(TKavrelRegistryRootQM root) : root_(root) {}
TKavrelRegistryQM::~TKavrelRegistryQM() = default;

// Environment variables are read on each call, so a change to them moves later accesses to another
// file.
std::filesystem::path TKavrelRegistryQM::FileName() const {
  const std::filesystem::path override = RegistryDirOverride();
  if (root_ == rrLocalMachineQM)
    return override.empty() ? std::filesystem::path("/etc/xdg/Quillmont/registry.reg") : override / "machine.reg";
  if (!override.empty()) return override / "registry.reg";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An XDG_CONFIG_HOME that is not absolute is invalid and ignored.
  const std::filesystem::path base =
      xdg != nullptr && *xdg == '/' ? std::filesystem::path(xdg) : HomeDir() / ".config";
  return base / "Quillmont" / "registry.reg";
}

// A leading backslash makes the key absolute. Otherwise an open key prefixes it: with "A" open,
// "B\\" gives "A\\B".
std::u16string TKavrelRegistryQM::Resolve(const std::u16string& key) const {
  if (!key.empty() && key.front() == u'\\') return NormalizeKey(key);
  if (open_ && !path_.empty()) return NormalizeKey(path_ + u"\\" + key);
  return NormalizeKey(key);
}

void TKavrelRegistryQM::CheckWritable() const {
  // HKEY_LOCAL_MACHINE is always read only. readOnly_ is set by OpenKeyReadOnly.
  if (root_ == rrLocalMachineQM || readOnly_)
    detail::RaiseEngineError(Format(u"Registry key [%s] is read only.", ShortText(SectionName(root_, path_), kQuotedPathLength)));
}

bool TKavrelRegistryQM::OpenKey(const std::u16string& key, bool canCreate) {
  const std::u16string path = Resolve(key);
  // Creates a missing key only when canCreate is set and the root is the current user. Otherwise
  // it returns false and leaves the open key as it was. An empty path, the root, always opens.
  std::lock_guard<std::mutex> guard(RegistryLock());
  const std::u16string section = SectionName(root_, path);
  if (!path.empty() && !detail::CachedRegistryFile(FileName()).KeyExists(section)) {
    if (!canCreate || root_ == rrLocalMachineQM) return false;
    CheckStorable(path, false, u"the key name \"" + path + u"\"");
    FileChange change(FileName());
    // Checked again under the file lock: another process may have added the key since the first
    // look.
    if (!change.File().KeyExists(section)) {
      change.File().AddSection(section);
      change.Save();
    }
  }
  open_ = true;
  readOnly_ = false;
  path_ = path;
  return true;
}

// Works for either root, and the key stays read only until the next OpenKey or CloseKey.
bool TKavrelRegistryQM::OpenKeyReadOnly(const std::u16string& key) {
  const std::u16string path = Resolve(key);
  std::lock_guard<std::mutex> guard(RegistryLock());
  detail::RegistryFile& file = detail::CachedRegistryFile(FileName());
  if (!path.empty() && !file.KeyExists(SectionName(root_, path))) return false;
  open_ = true;
  readOnly_ = true;
  path_ = path;
  return true;
}

void TKavrelRegistryQM::CloseKey() {
  open_ = false;
  readOnly_ = false;
  path_.clear();
}

bool TKavrelRegistryQM::KeyExists(const std::u16string& key) const {
  const std::u16string path = Resolve(key);
  std::lock_guard<std::mutex> guard(RegistryLock());
  // The root always exists.
  return path.empty() || detail::CachedRegistryFile(FileName()).KeyExists(SectionName(root_, path));
}

bool TKavrelRegistryQM::DeleteKey(const std::u16string& key) {
  const std::u16string path = Resolve(key);
  if (path.empty()) return false;  // the root itself stays
  // Unlike a missing key, which returns false, deleting under HKEY_LOCAL_MACHINE raises an error.
  if (root_ == rrLocalMachineQM)
    detail::RaiseEngineError(Format(u"Registry key [%s] is read only.", ShortText(SectionName(root_, path), kQuotedPathLength)));
  std::lock_guard<std::mutex> guard(RegistryLock());
  // A key that is already missing returns before the file lock is taken.
  if (!detail::CachedRegistryFile(FileName()).KeyExists(SectionName(root_, path))) return false;
  FileChange change(FileName());
  if (!change.File().DeleteTree(SectionName(root_, path))) return false;
  change.Save();
  return true;
}

std::vector<std::u16string> TKavrelRegistryQM::GetKeyNames() const {
  // With no key open, the list is empty; the same holds for GetValueNames.
  if (!open_) return {};
  std::lock_guard<std::mutex> guard(RegistryLock());
  return detail::CachedRegistryFile(FileName()).SubkeyNames(SectionName(root_, path_));
}

std::vector<std::u16string> TKavrelRegistryQM::GetValueNames() const {
  if (!open_) return {};
  std::lock_guard<std::mutex> guard(RegistryLock());
  return detail::CachedRegistryFile(FileName()).ValueNames(SectionName(root_, path_));
}

// Goes through GetDataType, so a closed key has no values.
bool TKavrelRegistryQM::ValueExists(const std::u16string& name) const {
  return GetDataType(name) != rdUnknownQM;
}

TKavrelRegDataTypeQM TKavrelRegistryQM::GetDataType(const std::u16string& name) const {
  if (!open_) return rdUnknownQM;
  std::lock_guard<std::mutex> guard(RegistryLock());
  detail::RegistryFile& file = detail::CachedRegistryFile(FileName());
  const auto* value = file.FindValue(SectionName(root_, path_), name);
  return value == nullptr ? rdUnknownQM : value->type;
}

bool TKavrelRegistryQM::DeleteValue(const std::u16string& name) {
  // A closed key returns false, while a read-only key raises an error.
  if (!open_) return false;
  CheckWritable();
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (detail::CachedRegistryFile(FileName()).FindValue(SectionName(root_, path_), name) == nullptr) return false;
  FileChange change(FileName());
  if (!change.File().DeleteValue(SectionName(root_, path_), name)) return false;
  change.Save();
  return true;
}

// An integer value reads as its decimal text. A value of any other type, a missing value or a
// closed key reads as empty.
std::u16string TKavrelRegistryQM::ReadString(const std::u16string& name) const {
  if (!open_) return {};
  std::lock_guard<std::mutex> guard(RegistryLock());
  detail::RegistryFile& file = detail::CachedRegistryFile(FileName());
  const auto* value = file.FindValue(SectionName(root_, path_), name);
  if (value == nullptr) return {};
  if (value->type == rdIntegerQM) return IntToStr(value->dword);
  return value->type == rdStringQM ? value->text : std::u16string();
}

// Names and values may hold tabs and line breaks. Any earlier value of that name is replaced along
// with its type.
void TKavrelRegistryQM::WriteString(const std::u16string& name, const std::u16string& value) {
  if (!open_) detail::RaiseEngineError(u"No registry key is open.");
  CheckWritable();
  CheckStorable(name, true, u"the value name \"" + name + u"\"");
  CheckStorable(value, true, u"the value of \"" + name + u"\"");
  std::lock_guard<std::mutex> guard(RegistryLock());
  FileChange change(FileName());
  detail::RegistryValue& slot = change.File().SetValue(SectionName(root_, path_), name);
  slot.type = rdStringQM;
  slot.text = value;
  change.Save();
}

std::uint32_t TKavrelRegistryQM::ReadInteger(const std::u16string& name) const {
  if (open_) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    detail::RegistryFile& file = detail::CachedRegistryFile(FileName());
    if (const auto* value = file.FindValue(SectionName(root_, path_), name)) {
      if (value->type == rdIntegerQM) return value->dword;
      // Text of 1 to 10 ASCII digits is read as a number. Ten digits cannot overflow the uint64,
      // and "4294967296" is refused by the bound below.
      if (value->type == rdStringQM && !value->text.empty() && value->text.size() <= 10) {
        std::uint64_t number = 0;
        bool digits = true;
        for (char16_t c : value->text) {
          digits = digits && c >= u'0' && c <= u'9';
          number = number * 10 + static_cast<std::uint64_t>(c - u'0');
        }
        if (digits && number <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(number);
      }
    }
  }
  // Reached when no key is open, the value is missing, or it holds no suitable number.
  detail::RaiseEngineError(Format(u"Invalid data type for %s", QuotedText(name)));
}

// Replaces any earlier value of that name, whatever its type.
void TKavrelRegistryQM::WriteInteger(const std::u16string& name, std::uint32_t value) {
  if (!open_) detail::RaiseEngineError(u"No registry key is open.");
  CheckWritable();
  CheckStorable(name, true, u"the value name \"" + name + u"\"");
  std::lock_guard<std::mutex> guard(RegistryLock());
  FileChange change(FileName());
  detail::RegistryValue& slot = change.File().SetValue(SectionName(root_, path_), name);
  slot.type = rdIntegerQM;
  slot.dword = value;
  change.Save();
}

}  // namespace kavrel
