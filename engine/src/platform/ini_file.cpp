#include "kavrel/platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/platform/text_gate.h"
#include "platform/file_stamp.h"
#include "platform/stored_file.h"

namespace kavrel {

// ---------------------------------------------------------------------------
// CustomIniFile defaults
// ---------------------------------------------------------------------------

std::int32_t CustomIniFile::ReadInteger(std::u16string_view section, std::u16string_view key,
                                        std::int32_t default_value) {
  const std::string text = ToUtf8(ReadString(section, key, u""));
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  if (begin < end && text[begin] == '+') ++begin;
  std::int32_t value = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end;
  if (first == last) return default_value;
  const auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return default_value;
  return value;
}

void CustomIniFile::WriteInteger(std::u16string_view section, std::u16string_view key,
                                 std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

namespace detail {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A name as callers get it: bytes that are not UTF-8 read as replacement
// characters, so a listed section name of a file in another encoding is
// looked up in that form too (else it could be listed but never read or
// erased).
std::string AsRead(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return ToUtf8(FromUtf8(name));
  }
  return std::string(name);
}

bool SameName(std::string_view inFile, std::string_view wanted) {
  return SameAscii(inFile, wanted) || SameAscii(AsRead(inFile), wanted);
}

// The section name of a header line, or false when the line is none.
bool SectionOf(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// Key and raw value of a "Key=Value" line, or false for comments and other lines.
bool PairOf(std::string_view line, std::string_view& key, std::string_view& value) {
  line = Trim(line);
  if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') {
    return false;
  }
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// A value that would not read back as written (outer blanks, its own
// enclosing quotes) is written inside one pair of double quotes, which the
// reader drops again.
std::string QuoteForWrite(const std::string& value) {
  const bool outer_blank = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool own_quotes = value.size() >= 2 && value.front() == value.back() &&
                          (value.front() == '"' || value.front() == '\'');
  if (outer_blank || own_quotes) return "\"" + value + "\"";
  return value;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Bytes no text file holds: NUL and the control characters other than
// tab, line feed, vertical tab, form feed and carriage return.
bool IsBinaryByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r';
}

}  // namespace

// The lines of a file in one buffer: a file of many aliases is held in
// little more than its own size (a string per line would add 32 bytes to
// each line besides its text).
class IniLines {
 public:
  IniLines() = default;
  explicit IniLines(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size();
    text_.reserve(total);
    ends_.reserve(lines.size());
    for (const auto& line : lines) {
      text_ += line;
      ends_.push_back(text_.size());
    }
  }

  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  // The lines one string each, for a change.
  std::vector<std::string> Expand() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
    return lines;
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // one past each line's end in text_
};

namespace {

int CurrentUmask() {
  // umask() can only be read by setting it, which races with other threads
  // creating files; the kernel reports it here.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return std::stoi(line.substr(6), nullptr, 8);
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}

}  // namespace

class IniFileData {
 public:
  explicit IniFileData(std::string path) : path_(std::move(path)) {}

  std::recursive_mutex mutex;

  // Brings the lines up to date with the file on disk. Caller holds mutex.
  // Reading goes by the file's stamp; a change (holding the file's lock)
  // compares the contents too, since a file replaced twice within the
  // clock's resolution may show the stamp it had.
  void Refresh(bool forChange = false) {
    if (depth_ > 0) return;  // pending changes of an update win
    const FileStamp now = StampOf(path_);
    if (loaded_ && now.SameAs(stamp_) && !forChange) return;
    // Nothing of a file that cannot be read stays cached: the next access
    // reads it again.
    const bool wasLoaded = loaded_;
    loaded_ = false;
    std::string text;
    const bool exists = ReadRegularFile(path_, text);
    const std::size_t hash = std::hash<std::string>()(text);
    if (!(wasLoaded && exists == stamp_.exists && hash == hash_)) {
      SetLines(IniLines());
      if (exists) SetLines(Parse(std::move(text)));
    }
    hash_ = hash;
    stamp_ = now;
    stamp_.exists = exists;
    loaded_ = true;
  }

  // The file's lock for a change outside an update (an update holds it
  // from BeginUpdate to its end), the lines brought up to date under it.
  std::unique_ptr<FileLock> LockForChange() {
    if (depth_ > 0) return nullptr;
    auto lock = std::make_unique<FileLock>(path_);
    Refresh(true);
    return lock;
  }

  // Index of the header of the first section named so, or npos.
  std::size_t FindSection(std::string_view section) const {
    if (!indexed_) BuildIndex();
    const auto it = index_.find(Folded(section));
    return it == index_.end() ? npos : it->second;
  }

  // One past the last line of the section whose header is at index head.
  std::size_t SectionEnd(std::size_t head) const {
    std::size_t i = head + 1;
    std::string_view name;
    while (i < lines_.size() && !SectionOf(lines_[i], name)) ++i;
    return i;
  }

  std::size_t FindKey(std::size_t head, std::string_view key) const {
    const std::size_t end = SectionEnd(head);
    for (std::size_t i = head + 1; i < end; ++i) {
      std::string_view k;
      std::string_view v;
      if (PairOf(lines_[i], k, v) && SameName(k, key)) return i;
    }
    return npos;
  }

  bool Read(std::string_view section, std::string_view key, std::string& value) const {
    const std::size_t head = FindSection(section);
    if (head == npos) return false;
    const std::size_t at = FindKey(head, key);
    if (at == npos) return false;
    std::string_view k;
    std::string_view v;
    PairOf(lines_[at], k, v);
    value = Unquote(v);
    return true;
  }

  // Key and value of every pair of the section whose header is at head.
  std::vector<std::pair<std::string, std::string>> Values(std::size_t head) const {
    std::vector<std::pair<std::string, std::string>> result;
    const std::size_t end = SectionEnd(head);
    for (std::size_t i = head + 1; i < end; ++i) {
      std::string_view k;
      std::string_view v;
      if (PairOf(lines_[i], k, v)) result.emplace_back(std::string(k), Unquote(v));
    }
    return result;
  }

  std::vector<std::string> Sections() const {
    std::vector<std::string> result;
    // Names already listed, as read and in upper case: one lookup per line.
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string_view name;
      if (!SectionOf(lines_[i], name)) continue;
      if (seen.insert(Folded(AsRead(name))).second) result.emplace_back(name);
    }
    return result;
  }

  // The edits work on a copy, so a failed write leaves the cached lines as
  // they are on disk.
  void Write(std::string section, std::string key, const std::string& value) {
    std::vector<std::string> lines = lines_.Expand();
    const std::string pair = key + "=" + QuoteForWrite(value);
    const std::size_t head = FindSection(section);
    if (head == npos) {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(pair);
    } else if (const std::size_t at = FindKey(head, key); at != npos) {
      lines[at] = pair;
    } else {
      // After the section's last non-empty line, so the blank line that
      // separates it from the next section stays in place.
      std::size_t end = SectionEnd(head);
      while (end > head + 1 && Trim(lines[end - 1]).empty()) --end;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), pair);
    }
    Store(std::move(lines));
  }

  void Erase(std::string_view section) {
    std::vector<std::string> lines = lines_.Expand();
    bool changed = false;
    for (std::size_t i = 0; i < lines.size();) {
      std::string_view name;
      if (SectionOf(lines[i], name) && SameName(name, section)) {
        std::size_t end = i + 1;
        std::string_view other;
        while (end < lines.size() && !SectionOf(lines[end], other)) ++end;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
      } else {
        ++i;
      }
    }
    if (changed) Store(std::move(lines));
  }

  void Rename(std::string_view section, const std::string& new_name) {
    const std::size_t head = FindSection(section);
    if (head == npos) return;
    std::vector<std::string> lines = lines_.Expand();
    // What follows the header on its line (a comment) stays.
    const std::string& header = lines[head];
    const std::size_t close = header.find(']');
    lines[head] = "[" + new_name + "]" + (close == std::string::npos ? std::string() : header.substr(close + 1));
    Store(std::move(lines));
  }

  void DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t head = FindSection(section);
    if (head == npos) return;
    const std::size_t at = FindKey(head, key);
    if (at == npos) return;
    std::vector<std::string> lines = lines_.Expand();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    Store(std::move(lines));
  }

  void SetPrivate() { private_ = true; }

  // An update holds the file's lock throughout: what it reads is what the
  // file holds until it has written its changes.
  void BeginUpdate() {
    if (depth_ == 0) {
      updateLock_ = LockForChange();
      backup_ = lines_;
      dirty_ = false;
    }
    ++depth_;
  }

  void EndUpdate(bool commit) {
    if (depth_ == 0) return;
    if (--depth_ > 0) return;
    const std::unique_ptr<FileLock> lock = std::move(updateLock_);
    if (!commit || !dirty_) {
      SetLines(std::move(backup_));
      dirty_ = false;
      return;
    }
    dirty_ = false;
    std::vector<std::string> pending = lines_.Expand();
    SetLines(std::move(backup_));
    Store(std::move(pending));
  }

 private:
  static constexpr std::size_t npos = std::string::npos;

  // The lines of a file's text, refused when it is no text an ini file
  // can hold (the message names the line, the text is not repeated).
  std::vector<std::string> Parse(std::string text) const {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // A line ends at CR LF, LF or a lone CR alike.
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find_first_of("\r\n", pos);
      if (nl == std::string::npos) nl = text.size();
      std::string line = text.substr(pos, nl - pos);
      if (nl + 1 < text.size() && text[nl] == '\r' && text[nl + 1] == '\n') ++nl;
      const std::size_t number = lines.size() + 1;
      if (std::any_of(line.begin(), line.end(), IsBinaryByte)) {
        detail::RaiseEngineError(Format(
            u"Cannot read the file %s: line %d holds a control character; it is no text file.",
            QuotedText(path_, kQuotedPathLength), static_cast<int>(number)));
      }
      std::string_view name;
      if (SectionOf(line, name) && name.empty()) {
        detail::RaiseEngineError(Format(u"Cannot read the file %s: line %d holds a section without a name.",
                                        QuotedText(path_, kQuotedPathLength), static_cast<int>(number)));
      }
      lines.push_back(std::move(line));
      pos = nl + 1;
    }
    return lines;
  }

  void SetLines(const std::vector<std::string>& lines) { SetLines(IniLines(lines)); }
  void SetLines(IniLines lines) {
    lines_ = std::move(lines);
    indexed_ = false;
  }

  // The first header line of every section name, as in the file and as
  // read (see AsRead), folded to upper case.
  void BuildIndex() const {
    index_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string_view name;
      if (!SectionOf(lines_[i], name)) continue;
      index_.emplace(Folded(name), i);
      index_.emplace(Folded(AsRead(name)), i);
    }
    indexed_ = true;
  }

  [[noreturn]] void Fail(int error) {
    detail::RaiseEngineError(Format(u"Cannot write the file %s: %s.", QuotedText(path_, kQuotedPathLength), ErrnoText(error)));
  }

  // Writes the lines to a temporary file beside the target and renames it
  // into place: readers see the old file or the new one, never a part.
  // During an update the lines are only kept until EndUpdate.
  void Store(std::vector<std::string> lines) {
    if (depth_ > 0) {
      SetLines(std::move(lines));
      dirty_ = true;
      return;
    }
    std::string text;
    for (const auto& line : lines) {
      text += line;
      text += '\n';
    }
    mode_t mode;
    const FileStamp old = StampOf(path_);
    if (old.exists) {
      mode = old.mode;
    } else {
      mode = static_cast<mode_t>(0666 & ~CurrentUmask());
    }
    if (private_) mode &= ~static_cast<mode_t>(077);

    // Written whole before it gets its name, mode set before the first
    // byte: a secret is never readable by others, and a process killed
    // during the write leaves no copy of it (one left by a named copy of an
    // earlier save goes now, under the file's lock).
    RemoveStaleCopies(path_);
    if (const int error = PutFileInPlace(path_, text, mode, true); error != 0) Fail(error);
    SetLines(std::move(lines));
    stamp_ = StampOf(path_);
    hash_ = std::hash<std::string>()(text);
    loaded_ = true;
  }

  std::string path_;
  IniLines lines_;
  FileStamp stamp_;
  std::size_t hash_ = 0;  // of the text last read or written
  std::unique_ptr<FileLock> updateLock_;
  bool loaded_ = false;
  bool private_ = false;
  int depth_ = 0;
  bool dirty_ = false;
  IniLines backup_;
  mutable std::unordered_map<std::string, std::size_t> index_;
  mutable bool indexed_ = false;
};

namespace {

std::shared_ptr<IniFileData> SharedData(const std::u16string& file_name) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(ToUtf8(file_name), ec);
  if (ec) path = ToUtf8(file_name);
  // Symbolic links resolved, so that every name of one file shares one
  // object, and a rewrite replaces the target instead of the link.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  const std::string key = (ec ? path.lexically_normal() : canonical).string();

  static std::mutex cache_mutex;
  static std::map<std::string, std::weak_ptr<IniFileData>> cache;
  std::lock_guard<std::mutex> lock(cache_mutex);
  for (auto it = cache.begin(); it != cache.end();) {
    it = it->second.expired() ? cache.erase(it) : std::next(it);
  }
  auto& slot = cache[key];
  std::shared_ptr<IniFileData> data = slot.lock();
  if (!data) {
    data = std::make_shared<IniFileData>(key);
    slot = data;
  }
  return data;
}

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------------------
// IniFile
// ---------------------------------------------------------------------------

namespace {

const char16_t* const kLineBreakText = u"it contains a line break";

// Why the text cannot stand in a line of the file: a control character
// other than tab, vertical tab and form feed (the reader refuses them, and
// a line break would start a line of the file's own). Empty when it can.
std::u16string ControlCharacterError(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c == u'\r' || c == u'\n') return kLineBreakText;
    if (c < u' ' && c != u'\t' && c != u'\v' && c != u'\f') {
      return Format(u"it holds the control character U+%.4X", static_cast<unsigned>(c));
    }
  }
  return {};
}

std::string CheckedSection(std::u16string_view section, const std::u16string& file) {
  const std::u16string error = IniSectionNameError(section);
  if (!error.empty()) {
    detail::RaiseEngineError(
        Format(u"%s cannot be used as a section name in the file %s: %s.", QuotedText(section), QuotedText(file, kQuotedPathLength), error));
  }
  return ToUtf8(section);
}

std::string CheckedKey(std::u16string_view key, const std::u16string& file) {
  std::string text = ToUtf8(key);
  const std::string_view trimmed = detail::Trim(text);
  if (trimmed.empty() || !ControlCharacterError(key).empty() || text.find('=') != std::string::npos ||
      trimmed.front() == '[' || trimmed.front() == ';' || trimmed.front() == '#') {
    detail::RaiseEngineError(Format(u"%s cannot be used as a key in the file %s.", QuotedText(text), QuotedText(file, kQuotedPathLength)));
  }
  return std::string(trimmed);
}

}  // namespace

std::u16string IniValueError(std::u16string_view value) { return ControlCharacterError(value); }

std::u16string IniSectionNameError(std::u16string_view name) {
  if (name.empty()) return u"it is empty";
  for (const char16_t c : name) {
    if (c < u' ') return Format(u"it holds the control character U+%.4X", static_cast<unsigned>(c));
  }
  if (name.front() == u' ') return u"it begins with a blank";
  if (name.back() == u' ') return u"it ends with a blank";
  if (name.find(u']') != std::u16string_view::npos) return u"it holds \"]\"";
  return {};
}

IniFile::IniFile(std::u16string file_name)
    : file_name_(std::move(file_name)), data_(detail::SharedData(file_name_)) {}

IniFile::~IniFile() {
  while (updates_ > 0) CancelUpdate();
}

void IniFile::BeginUpdate() {
  data_->mutex.lock();  // held until the matching EndUpdate or CancelUpdate
  try {
    data_->BeginUpdate();
  } catch (...) {
    data_->mutex.unlock();
    throw;
  }
  ++updates_;
}

void IniFile::EndUpdate() {
  if (updates_ == 0) return;
  --updates_;
  struct Unlock {
    std::recursive_mutex& m;
    ~Unlock() { m.unlock(); }
  } unlock{data_->mutex};
  data_->EndUpdate(true);
}

void IniFile::CancelUpdate() {
  if (updates_ == 0) return;
  --updates_;
  data_->EndUpdate(false);
  data_->mutex.unlock();
}

std::optional<std::string> IniFile::ReadBytes(std::u16string_view section, std::u16string_view key) {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  std::string value;
  if (!data_->Read(ToUtf8(section), ToUtf8(key), value)) return std::nullopt;
  return value;
}

std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view default_value) {
  const std::optional<std::string> value = ReadBytes(section, key);
  return value ? FromUtf8(*value) : std::u16string(default_value);
}

std::u16string IniFile::ReadText(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view default_value) {
  const std::optional<std::string> value = ReadBytes(section, key);
  return value ? TextOfUtf8(*value) : std::u16string(default_value);
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view key,
                          std::u16string_view value) {
  std::string s = CheckedSection(section, file_name_);
  std::string k = CheckedKey(key, file_name_);
  if (const std::u16string error = IniValueError(value); !error.empty()) {
    detail::RaiseEngineError(Format(u"The value of %s in section %s cannot be written to the file %s: %s.",
                                    QuotedText(k), QuotedText(s), QuotedText(file_name_, kQuotedPathLength), error));
  }
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  const auto file_lock = data_->LockForChange();
  data_->Write(std::move(s), std::move(k), ToUtf8(value));
}

std::vector<std::u16string> IniFile::ReadSections() {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  std::vector<std::u16string> result;
  for (const auto& s : data_->Sections()) result.push_back(FromUtf8(s));
  return result;
}

std::vector<std::pair<std::u16string, std::u16string>> IniFile::ReadSectionValues(
    std::u16string_view section) {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  std::vector<std::pair<std::u16string, std::u16string>> result;
  const std::size_t head = data_->FindSection(ToUtf8(section));
  if (head == std::string::npos) return result;
  for (auto& [key, value] : data_->Values(head)) result.emplace_back(FromUtf8(key), FromUtf8(value));
  return result;
}

bool IniFile::SectionExists(std::u16string_view section) {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  return data_->FindSection(ToUtf8(section)) != std::string::npos;
}

// The changes below take the file's lock only when the section is there to
// change (a file nobody may write stays readable through them).
void IniFile::EraseSection(std::u16string_view section) {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  const std::string name = ToUtf8(section);
  if (data_->FindSection(name) == std::string::npos) return;
  const auto file_lock = data_->LockForChange();
  data_->Erase(name);
}

void IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  const std::string name = ToUtf8(section);
  if (data_->FindSection(name) == std::string::npos) return;
  const auto file_lock = data_->LockForChange();
  data_->DeleteKey(name, ToUtf8(key));
}

void IniFile::RenameSection(std::u16string_view section, std::u16string_view new_name) {
  std::string name = CheckedSection(new_name, file_name_);
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->Refresh();
  const std::string old_name = ToUtf8(section);
  if (data_->FindSection(old_name) == std::string::npos) return;
  const auto file_lock = data_->LockForChange();
  data_->Rename(old_name, name);
}

void IniFile::KeepPrivate() {
  std::lock_guard<std::recursive_mutex> lock(data_->mutex);
  data_->SetPrivate();
}

}  // namespace kavrel
