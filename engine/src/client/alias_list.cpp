/*
 * Keeps a list of alias names read from a storage and builds the alias objects on demand. Open
 * reads and sorts the section names into lines_, and each line owns its alias once that alias is
 * loaded. Aliases, FindAlias and AliasByName load aliases through Reader, which reuses the storage
 * kept by Open while the file name is unchanged. Modify, Delete and Cancel find an alias by
 * pointer and keep each line's section equal to what storage holds.
 */
#include "kavrel/client/alias_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Ends an update of the storage: committed by Commit, dropped otherwise
// (an exception on the way).
class UpdateGuard {
 public:
  explicit UpdateGuard(CustomIniFile& storage) : storage_(storage) { storage_.BeginUpdate(); }
  ~UpdateGuard() {
    if (!done_) storage_.CancelUpdate();
  }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;
  // done_ is set before EndUpdate so that, if EndUpdate throws, the destructor does not also
  // cancel the update.
  void Commit() {
    done_ = true;
    storage_.EndUpdate();
  }

 private:
  CustomIniFile& storage_;
  bool done_ = false;
};

}  // namespace

TKavrelCustomAliasListQM::TKavrelCustomAliasListQM()
    : fileName_(TKavrelEnvironmentQM::ReadCfgFileName()) {}

TKavrelCustomAliasListQM::~TKavrelCustomAliasListQM() { Close(); }

void TKavrelCustomAliasListQM::SetActive(bool value) {
  if (value == active_) return;
  if (value) {
    Open();
  } else {
    Close();
  }
}

void TKavrelCustomAliasListQM::Open() {
  if (active_) return;
  std::unique_ptr<CustomIniFile> storage = CreateRegIni();
  std::vector<std::u16string> sections = storage->ReadSections();
  // The order ignores case, and the sort is stable, so names that differ only in case keep the
  // order the storage gave them.
  std::stable_sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
    return UpperCase(a) < UpperCase(b);
  });
  lines_.clear();
  // Aliases are not read here; a null alias marks a line that Aliases loads on first use.
  for (auto& s : sections) lines_.push_back(Line{std::move(s), nullptr});
  opened_ = std::move(storage);
  // Remembered so that Reader reuses this storage only while fileName_ still names the same file.
  openedName_ = fileName_;
  active_ = true;
}

void TKavrelCustomAliasListQM::Close() {
  if (!active_) return;
  // Lines own their aliases, so every pointer handed out by Aliases dangles after this.
  lines_.clear();
  opened_.reset();
  active_ = false;
}

TKavrelCustomAliasListQM::Line& TKavrelCustomAliasListQM::LineAt(int index) {
  if (index < 0 || index >= Count()) {
    throw PlainError(Format(u"List index out of bounds (%d)", index));
  }
  return lines_[static_cast<std::size_t>(index)];
}

const TKavrelCustomAliasListQM::Line& TKavrelCustomAliasListQM::LineAt(int index) const {
  return const_cast<TKavrelCustomAliasListQM*>(this)->LineAt(index);
}

int TKavrelCustomAliasListQM::IndexOf(const TKavrelAliasQM* alias) const {
  if (alias == nullptr) return -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].alias.get() == alias) return static_cast<int>(i);
  }
  return -1;
}

std::u16string TKavrelCustomAliasListQM::Names(int index) const {
  const Line& line = LineAt(index);
  // A loaded alias may carry an unsaved new name, which wins over the stored section name.
  return line.alias ? line.alias->Name() : line.section;
}

std::u16string TKavrelCustomAliasListQM::OriginalNames(int index) const {
  return LineAt(index).section;
}

TKavrelAliasQM* TKavrelCustomAliasListQM::Aliases(int index) {
  Line& line = LineAt(index);
  if (!line.alias) {
    auto alias = std::make_unique<TKavrelAliasQM>(nullptr);
    alias->SetName(line.section);
    alias->SetOriginalName(line.section);
    // Attached only once read: an alias whose reading failed (a protected
    // password under another key) is not kept half read.
    std::unique_ptr<CustomIniFile> fresh;
    CustomIniFile& storage = Reader(fresh);
    // If ReadFrom throws, line.alias stays null and the next call tries the read again.
    if (storage.SectionExists(line.section)) alias->ReadFrom(storage);
    line.alias = std::move(alias);
  }
  return line.alias.get();
}

CustomIniFile& TKavrelCustomAliasListQM::Reader(std::unique_ptr<CustomIniFile>& fresh) {
  // The returned reference lives only as long as opened_ or the caller's fresh pointer.
  if (opened_ && openedName_ == fileName_) return *opened_;
  fresh = CreateRegIni();
  return *fresh;
}

TKavrelAliasQM* TKavrelCustomAliasListQM::FindAlias(std::u16string_view name) {
  for (int i = 0; i < Count(); ++i) {
    // Names compare without case and the first match wins; the match is loaded through Aliases,
    // which may read storage.
    if (SameText(Names(i), name)) return Aliases(i);
  }
  return nullptr;
}

TKavrelAliasQM* TKavrelCustomAliasListQM::AliasByName(std::u16string_view name) {
  TKavrelAliasQM* alias = FindAlias(name);
  if (alias == nullptr) {
    if (!StorageExists()) KavrelRaiseException(Format(KavrelMsgAliasFileMissing, QuotedText(name), QuotedText(fileName_, kQuotedPathLength)));
    KavrelRaiseException(Format(KavrelMsgAliasNotFound, QuotedText(name)));
  }
  return alias;
}

TKavrelAliasQM* TKavrelCustomAliasListQM::Add() {
  // An empty section and original name mark the alias as new: Delete then touches no storage and
  // Cancel removes the line.
  lines_.push_back(Line{std::u16string(), std::make_unique<TKavrelAliasQM>(nullptr)});
  return lines_.back().alias.get();
}

void TKavrelCustomAliasListQM::GuardPasswords(CustomIniFile& storage) {
  for (const auto& section : storage.ReadSections()) {
    // One section with a non-empty PASSWD is enough, so KeepPrivate is asked once, before anything
    // is written.
    if (!storage.ReadString(section, u"PASSWD", u"").empty()) {
      storage.KeepPrivate();
      return;
    }
  }
}

void TKavrelCustomAliasListQM::Modify(TKavrelAliasQM* alias) {
  if (alias == nullptr) return;
  for (int i = 0; i < Count(); ++i) {
    // The check runs against every other line, loaded or not, so a new name cannot collide with a
    // stored one.
    if (lines_[static_cast<std::size_t>(i)].alias.get() != alias && SameText(Names(i), alias->Name())) {
      KavrelRaiseException(Format(KavrelMsgAliasNotUnique, QuotedText(alias->Name())));
    }
  }
  // Refused before the storage is touched: the rename below comes first.
  alias->CheckStorable();
  std::unique_ptr<CustomIniFile> storage = CreateRegIni();
  const int index = IndexOf(alias);
  if (index < 0) return;
  // The section is changed in place (renamed, its keys written), as one
  // change of the file: a failure part way must not lose the stored alias.
  // The update holds the file's lock, so what it reads stays what the file
  // holds until it is written.
  UpdateGuard update(*storage);
  GuardPasswords(*storage);
  const std::u16string& original = alias->OriginalName();
  // The comparison is case-sensitive, so a change of case alone also renames the section; a new
  // alias just has its section written.
  if (!original.empty() && original != alias->Name() && storage->SectionExists(original)) {
    storage->RenameSection(original, alias->Name());
  }
  alias->WriteTo(*storage);
  update.Commit();
  // This runs only after the commit, so if writing fails, the alias still names the section that
  // storage holds.
  alias->SetOriginalName(alias->Name());
  lines_[static_cast<std::size_t>(index)].section = alias->Name();
}

void TKavrelCustomAliasListQM::Delete(TKavrelAliasQM*& alias) {
  const int index = IndexOf(alias);
  if (index < 0) return;
  // Storage is touched only for an alias that was saved and whose section still exists.
  if (!alias->OriginalName().empty()) {
    std::unique_ptr<CustomIniFile> storage = CreateRegIni();
    if (storage->SectionExists(alias->OriginalName())) {
      GuardPasswords(*storage);
      storage->EraseSection(alias->OriginalName());
    }
  }
  lines_.erase(lines_.begin() + index);
  alias = nullptr;
}

void TKavrelCustomAliasListQM::Cancel(TKavrelAliasQM*& alias) {
  const int index = IndexOf(alias);
  if (index < 0) return;
  if (alias->OriginalName().empty()) {
    lines_.erase(lines_.begin() + index);
    alias = nullptr;
    return;
  }
  const std::u16string& section = lines_[static_cast<std::size_t>(index)].section;
  // This drops an unsaved rename; the values are read again only when the stored section still
  // exists.
  alias->SetName(section);
  alias->SetOriginalName(section);
  std::unique_ptr<CustomIniFile> fresh;
  CustomIniFile& storage = Reader(fresh);
  if (storage.SectionExists(section)) alias->ReadFrom(storage);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TKavrelCustomAliasListQM> TKavrelFileAliasListQM::NewInstance() {
  return std::make_unique<TKavrelFileAliasListQM>();
}

std::unique_ptr<CustomIniFile> TKavrelFileAliasListQM::CreateRegIni() {
  return std::make_unique<IniFile>(FileName());
}

bool TKavrelFileAliasListQM::StorageExists() const {
  std::error_code ec;
  // The error_code overload does not throw, so a failed check counts as missing.
  return std::filesystem::exists(ToUtf8(FileName()), ec);
}

}  // namespace kavrel
