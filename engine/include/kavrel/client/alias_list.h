// Alias storages: named aliases kept in an ini file or under a registry key
// of the current user, one section (subkey) per alias.
//
// A storage lists the section names when opened and loads each alias on
// first access; it owns the loaded aliases, which live as long as their
// line. The access object that opened the storage (CreateRegIni) is kept
// while it is open and reads the aliases, so an ini file is parsed once for
// all of them; every change makes its own access object and drops it at
// the end; each Modify and Delete reaches the storage at once. Modify changes the alias's section in place (a new name
// renames it) and writes an ini file in one atomic rewrite, so a failure
// leaves the file as it was; what the alias does not change stays.
//
// Modify refuses, before anything is written, an alias the storage cannot
// hold (TKavrelAliasQM::CheckStorable), and holds the ini file's lock from
// its first read to its write, so saves of other processes are kept.
//
// Throws EKavrelExceptionQM: KavrelMsgAliasNotUnique (Modify, name not unique),
// KavrelMsgAliasNotFound (AliasByName; KavrelMsgAliasFileMissing when the alias file
// does not exist), storage failures unchanged, PlainError for an index out of
// range.
#ifndef KAVREL_CLIENT_ALIAS_LIST_H
#define KAVREL_CLIENT_ALIAS_LIST_H

#include <memory>
#include <string>
#include <vector>

#include "kavrel/client/alias.h"
#include "kavrel/platform/ini_file.h"

namespace kavrel {

class TKavrelCustomAliasListQM;

// Class reference: makes a storage of one class (its virtual constructor).
using TKavrelCustomAliasListClassQM = std::unique_ptr<TKavrelCustomAliasListQM> (*)();

class TKavrelCustomAliasListQM {
 public:
  // FileName starts as the registry value "CfgFile".
  TKavrelCustomAliasListQM();
  virtual ~TKavrelCustomAliasListQM();
  TKavrelCustomAliasListQM(const TKavrelCustomAliasListQM&) = delete;
  TKavrelCustomAliasListQM& operator=(const TKavrelCustomAliasListQM&) = delete;

  const std::u16string& FileName() const { return fileName_; }
  void SetFileName(std::u16string value) { fileName_ = std::move(value); }
  bool Active() const { return active_; }
  void SetActive(bool value);

  // Reads the section names (sorted without regard to case); no alias yet.
  void Open();
  // Frees every loaded alias and empties the list.
  void Close();

  int Count() const { return static_cast<int>(lines_.size()); }
  // The loaded alias's current Name, else the section name.
  std::u16string Names(int index) const;
  std::u16string OriginalNames(int index) const;
  // Loads the alias on first access (PasswordMode pmNotSaveQM).
  TKavrelAliasQM* Aliases(int index);

  // First line whose name equals name without regard to case; null if none.
  TKavrelAliasQM* FindAlias(std::u16string_view name);
  TKavrelAliasQM* AliasByName(std::u16string_view name);
  // A new alias at the end with no section yet; stored by Modify.
  TKavrelAliasQM* Add();
  void Modify(TKavrelAliasQM* alias);
  // Both set the caller's pointer to null when they free the alias; an
  // alias not in the list is left alone.
  void Delete(TKavrelAliasQM*& alias);
  void Cancel(TKavrelAliasQM*& alias);

 protected:
  // The access object of this storage.
  virtual std::unique_ptr<CustomIniFile> CreateRegIni() = 0;
  // False when the storage FileName names does not exist (a missing
  // file reads as one without aliases); only the message of a failed
  // lookup depends on it.
  virtual bool StorageExists() const { return true; }

 private:
  struct Line {
    std::u16string section;
    std::unique_ptr<TKavrelAliasQM> alias;
  };

  Line& LineAt(int index);
  const Line& LineAt(int index) const;
  int IndexOf(const TKavrelAliasQM* alias) const;
  // When any alias of the storage holds a password (protected or old clear
  // text), the storage is kept private before it is rewritten.
  static void GuardPasswords(CustomIniFile& storage);

  std::vector<Line> lines_;
  std::u16string fileName_;
  bool active_ = false;
  // The access object for reading an alias: the one that listed the
  // sections while FileName is still the one opened, else a fresh one
  // (held by `fresh`).
  CustomIniFile& Reader(std::unique_ptr<CustomIniFile>& fresh);

  // The access object that listed the sections, kept while open, and the
  // name it was made for: an ini file's parsed copy lives as long as one
  // object on the file does, so loading each alias reads from it (checked
  // against the file on disk at each access) instead of reading and
  // parsing the whole file again.
  std::unique_ptr<CustomIniFile> opened_;
  std::u16string openedName_;
};

// Aliases in the ini file FileName.
class TKavrelFileAliasListQM : public TKavrelCustomAliasListQM {
 public:
  static std::unique_ptr<TKavrelCustomAliasListQM> NewInstance();

 protected:
  std::unique_ptr<CustomIniFile> CreateRegIni() override;
  bool StorageExists() const override;
};

// Aliases under the key path FileName of the current user's registry, one
// subkey per alias and one value per key; the four data-format numbers are
// dword values (string values are read too). The key is created when it is
// missing. Alias names with a backslash are refused (they would make nested
// keys).
class TKavrelRegistryAliasListQM : public TKavrelCustomAliasListQM {
 public:
  static std::unique_ptr<TKavrelCustomAliasListQM> NewInstance();

 protected:
  std::unique_ptr<CustomIniFile> CreateRegIni() override;
};

}  // namespace kavrel

#endif  // KAVREL_CLIENT_ALIAS_LIST_H
