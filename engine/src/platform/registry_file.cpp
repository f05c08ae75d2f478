#include "registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <ctime>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "platform/file_stamp.h"
#include "platform/stored_file.h"

namespace kavrel::detail {

namespace {

bool StartsWithKey(const std::u16string& name, const std::u16string& parent) {
  return name.size() > parent.size() + 1 && name[parent.size()] == u'\\' &&
         SameText(std::u16string_view(name).substr(0, parent.size()), parent);
}

std::string Quote(const std::u16string& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// Reads a quoted text at pos (on the opening quote); pos ends after the
// closing quote. False when the quote is not closed. A backslash before
// anything but \\ \" n r is no escape and stays, as in "C:\temp".
bool Unquote(const std::string& line, std::size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      const char next = line[pos + 1];
      if (next == '\\' || next == '"' || next == 'n' || next == 'r') {
        ++pos;
        c = next == 'n' ? '\n' : next == 'r' ? '\r' : next;
      }
    }
    out.push_back(c);
  }
  return false;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Text that reads back byte for byte: only such a line is taken apart and
// written again from its parts.
bool IsUtf8(const std::string& text) { return ToUtf8(FromUtf8(text)) == text; }

// A value line: "Name"=..., or @=... for the default value.
bool ParseValue(const std::string& line, RegistryValue& value) {
  std::size_t pos = 0;
  std::string raw;
  if (line[0] == '@') {
    pos = 1;
  } else if (line[0] == '"') {
    if (!Unquote(line, pos, raw)) return false;
    value.name = FromUtf8(raw);
  } else {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  const std::string data = line.substr(pos + 1);
  if (!data.empty() && data[0] == '"') {
    std::size_t at = 0;
    // Anything after the closing quote would be lost on a rewrite.
    if (!Unquote(data, at, raw) || at != data.size()) return false;
    value.type = rdStringQM;
    value.text = FromUtf8(raw);
  } else if (data.rfind("dword:", 0) == 0 && data.size() > 6 && data.size() <= 14 &&
             data.find_first_not_of("0123456789abcdefABCDEF", 6) == std::string::npos) {
    value.type = rdIntegerQM;
    value.dword = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
  } else if (data.empty() || data.rfind("dword:", 0) == 0) {
    return false;  // a truncated line
  } else {
    value.text = FromUtf8(data);  // another type: kept as written
  }
  return true;
}

[[noreturn]] void RaiseFileError(const char16_t* what, const std::filesystem::path& file, int error) {
  detail::RaiseEngineError(Format(u"%s registry file %s: %s", what, QuotedText(file.string(), kQuotedPathLength), std::strerror(error)));
}

}  // namespace

void EnsureRegistryFolder(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  if (!dir.empty() && !std::filesystem::exists(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) RaiseFileError(u"Cannot create the folder of the", file, ec.value());
    ::chmod(dir.c_str(), 0700);
  }
}

namespace {

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

std::u16string RegistryFile::ValueKey(const std::u16string& section, const std::u16string& name) {
  // No name read or written holds a NUL: it separates the two.
  return UpperCase(section) + u'\0' + UpperCase(name);
}

RegistryFile RegistryFile::Parse(const std::string& input) {
  RegistryFile file;
  std::string_view text = input;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    file.bom_ = true;
  }
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") file.foreignLine_ = 1;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = kNone;
  // After a header that names no key, lines belong to nothing the reader
  // could look up: they are kept in place, behind the section before them.
  bool orphaned = false;
  int number = 0;
  std::size_t start = 0;
  // The values read so far, by section and name: a name given again is
  // found at once, so reading grows linearly with the file.
  std::unordered_map<std::u16string, ValueSlot>& read = file.values_;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string raw(text.substr(start, end - start));
    start = end + 1;
    ++number;
    // NUL bytes in the first line: UTF-16 text without its mark. Further
    // down, a line holding one is kept as it stands and read as nothing.
    const bool nul = raw.find('\0') != std::string::npos;
    if (nul && number == 1 && file.foreignLine_ == 0) file.foreignLine_ = 1;
    const std::string line = Trim(raw);
    const auto keep = [&] {
      if (current == kNone) {
        file.preamble_.push_back(raw);
      } else if (orphaned) {
        file.sections_[current].trailer.push_back(raw);
      } else {
        RegistryValue kept;
        kept.kept = true;
        kept.line = raw;
        file.sections_[current].values.push_back(std::move(kept));
      }
    };
    // Blank lines and the REGEDIT4 line stay where they stand.
    if (line.empty() || line == "REGEDIT4") {
      if (!line.empty()) file.signature_ = true;
      keep();
      continue;
    }
    const bool utf8 = !nul && IsUtf8(line);
    if (line.front() == '[') {
      if (utf8 && line.back() == ']') {
        std::string name = line.substr(1, line.size() - 2);
        // "[...\Key\]" names the key itself; kept as written, it would be
        // listed as a subkey that then could not be opened.
        while (!name.empty() && name.back() == '\\') name.pop_back();
        if (!name.empty() && name[0] != '-') {
          // A header given again starts a section of its own, in its place.
          file.AppendSection(FromUtf8(name), raw);
          current = file.sections_.size() - 1;
          orphaned = false;
          continue;
        }
      }
      // A damaged header, or one that deletes a key: it and its lines are
      // kept as they stand.
      orphaned = true;
      keep();
      continue;
    }
    if (current == kNone || orphaned || !utf8) {
      keep();
      continue;
    }
    RegistryValue value;
    if (!ParseValue(line, value)) {
      keep();
      continue;
    }
    // A name given twice (in the section or in an earlier one of the same
    // key): the later one is read, as an import of the file would take it;
    // the earlier line stays as written.
    RegistrySection& section = file.sections_[current];
    const ValueSlot slot{current, section.values.size()};
    const auto [at, added] = read.try_emplace(ValueKey(section.name, value.name), slot);
    if (!added) {
      file.sections_[at->second.section].values[at->second.value].kept = true;
      at->second = slot;
    }
    value.line = raw;
    section.values.push_back(std::move(value));
  }
  file.valuesIndexed_ = true;
  return file;
}

std::string RegistryFile::Serialize() const {
  std::string out;
  if (bom_) out += "\xEF\xBB\xBF";
  // A new file, or one without it, gets the REGEDIT4 line at its top.
  if (!signature_) out += "REGEDIT4\n";
  for (const auto& line : preamble_) out += line + '\n';
  for (const auto& section : sections_) {
    if (section.header.empty()) {
      // A new key: after a blank line.
      if (!out.empty() && out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") != 0) out += '\n';
      out += "[" + ToUtf8(section.name) + "]\n";
    } else {
      out += section.header + '\n';
    }
    for (const auto& value : section.values) {
      // What was read and not changed since is written as it stood.
      if (value.kept || !value.line.empty()) {
        out += value.line + '\n';
        continue;
      }
      out += value.name.empty() ? std::string("@") : Quote(value.name);
      out += '=';
      if (value.type == rdStringQM) {
        out += Quote(value.text);
      } else if (value.type == rdIntegerQM) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", value.dword);
        out += hex;
      } else {
        out += ToUtf8(value.text);
      }
      out += '\n';
    }
    for (const auto& line : section.trailer) out += line + '\n';
  }
  return out;
}

void RegistryFile::Save(const std::filesystem::path& file) const {
  if (foreignLine_ != 0)
    detail::RaiseEngineError(Format(u"The registry file \"%s\" is not UTF-8 text (line %d); it is left as it is and "
                                u"cannot be changed until it is converted.",
                                file.string(), foreignLine_));
  EnsureRegistryFolder(file);
  const std::string data = Serialize();
  // Written whole before it gets its name (mode 0600): nothing planted in a
  // folder others can write is followed or overwritten, and a process
  // killed during the write leaves no copy behind (one left by a named
  // copy of an earlier save goes now, under the file's lock).
  RemoveStaleCopies(file.string());
  if (const int error = PutFileInPlace(file.string(), data, 0600, true); error != 0)
    RaiseFileError(u"Cannot write the", file, error);
}

void RegistryFile::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) index_[UpperCase(sections_[i].name)].push_back(i);
  valuesIndexed_ = false;
}

const std::unordered_map<std::u16string, RegistryFile::ValueSlot>& RegistryFile::Values() const {
  if (!valuesIndexed_) {
    values_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const RegistrySection& section = sections_[i];
      for (std::size_t k = 0; k < section.values.size(); ++k)
        if (!section.values[k].kept) values_[ValueKey(section.name, section.values[k].name)] = ValueSlot{i, k};
    }
    valuesIndexed_ = true;
  }
  return values_;
}

bool RegistryFile::KeyExists(const std::u16string& section) const {
  if (Find(section) != nullptr) return true;
  for (const auto& s : sections_)
    if (StartsWithKey(s.name, section)) return true;
  return false;
}

const RegistrySection* RegistryFile::Find(const std::u16string& section) const {
  const auto it = index_.find(UpperCase(section));
  return it == index_.end() ? nullptr : &sections_[it->second.front()];
}

RegistrySection* RegistryFile::FindMutable(const std::u16string& section) {
  const auto it = index_.find(UpperCase(section));
  return it == index_.end() ? nullptr : &sections_[it->second.front()];
}

RegistrySection& RegistryFile::AppendSection(const std::u16string& section, std::string header) {
  index_[UpperCase(section)].push_back(sections_.size());
  sections_.push_back(RegistrySection{section, std::move(header), {}, {}});
  return sections_.back();
}

RegistrySection& RegistryFile::AddSection(const std::u16string& section) {
  if (RegistrySection* s = FindMutable(section)) return *s;
  return AppendSection(section, {});
}

std::vector<std::u16string> RegistryFile::ValueNames(const std::u16string& section) const {
  std::vector<std::u16string> names;
  const auto it = index_.find(UpperCase(section));
  if (it == index_.end()) return names;
  for (const std::size_t i : it->second)
    for (const auto& value : sections_[i].values)
      if (!value.kept) names.push_back(value.name);
  return names;
}

bool RegistryFile::DeleteTree(const std::u16string& section) {
  std::vector<RegistrySection> kept;
  kept.reserve(sections_.size());
  bool deleted = false;
  for (auto& s : sections_) {
    if (!SameText(s.name, section) && !StartsWithKey(s.name, section)) {
      kept.push_back(std::move(s));
      continue;
    }
    deleted = true;
    // Lines that followed the key without belonging to it stay in the file.
    auto& before = kept.empty() ? preamble_ : kept.back().trailer;
    before.insert(before.end(), s.trailer.begin(), s.trailer.end());
  }
  sections_ = std::move(kept);
  Reindex();
  return deleted;
}

std::vector<std::u16string> RegistryFile::SubkeyNames(const std::u16string& section) const {
  std::vector<std::u16string> names;
  std::unordered_set<std::u16string> known;
  for (const auto& s : sections_) {
    if (!StartsWithKey(s.name, section)) continue;
    std::u16string child = s.name.substr(section.size() + 1);
    child = child.substr(0, child.find(u'\\'));
    if (!child.empty() && known.insert(UpperCase(child)).second) names.push_back(std::move(child));
  }
  return names;
}

const RegistryValue* RegistryFile::FindValue(const std::u16string& section, const std::u16string& name) const {
  const auto& values = Values();
  const auto it = values.find(ValueKey(section, name));
  return it == values.end() ? nullptr : &sections_[it->second.section].values[it->second.value];
}

RegistryValue& RegistryFile::SetValue(const std::u16string& section, const std::u16string& name) {
  const auto& values = Values();
  if (const auto it = values.find(ValueKey(section, name)); it != values.end()) {
    RegistryValue& v = sections_[it->second.section].values[it->second.value];
    v.line.clear();  // about to change: written from its parts
    return v;
  }
  // A new value: in the key's last section, after its last line that is
  // not blank, so the blank lines before the next key stay before it.
  AddSection(section);
  const std::size_t last = index_.at(UpperCase(section)).back();
  std::vector<RegistryValue>& list = sections_[last].values;
  std::size_t at = list.size();
  while (at > 0 && list[at - 1].kept && IsBlank(list[at - 1].line)) --at;
  const auto placed = list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), RegistryValue{name, rdUnknownQM, {}, 0, false, {}});
  valuesIndexed_ = false;
  return *placed;
}

bool RegistryFile::DeleteValue(const std::u16string& section, const std::u16string& name) {
  const auto& values = Values();
  const auto it = values.find(ValueKey(section, name));
  if (it == values.end()) return false;
  auto& list = sections_[it->second.section].values;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(it->second.value));
  valuesIndexed_ = false;
  return true;
}

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

struct CachedFile {
  FileStamp stamp;
  double seenAt = 0;  // when the stamp was last confirmed
  std::string bytes;  // the file's contents as parsed or written
  RegistryFile file;
};

std::unordered_map<std::string, CachedFile>& Cache() {
  // Never destroyed: objects freed during the process's end may still read.
  static auto* cache = new std::unordered_map<std::string, CachedFile>;
  return *cache;
}

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Seconds(now);
}

// Only a regular file is read, without blocking: a FIFO or a folder in the
// file's place is refused naming the file.
std::string ReadBytes(const std::filesystem::path& file, bool& exists) {
  std::string bytes;
  exists = ReadRegularFile(file.string(), bytes);
  return bytes;
}

// A file changed again within the resolution of its time stamps would keep
// its stamp; so a stamp taken shortly after the file's last change is
// confirmed by its contents, until it is old enough to be trusted.
constexpr double kStampResolution = 1.0;

}  // namespace

RegistryFile RegistryFile::Load(const std::filesystem::path& file) {
  bool exists = false;
  const std::string bytes = ReadBytes(file, exists);
  return exists ? Parse(bytes) : RegistryFile();
}

RegistryFile& CachedRegistryFile(const std::filesystem::path& file) {
  const FileStamp stamp = StampOf(file.string());
  const double now = Now();
  auto& cache = Cache();
  const auto it = cache.find(file.string());
  const bool known = it != cache.end();
  if (known && it->second.stamp.SameAs(stamp) &&
      (!stamp.exists || it->second.seenAt - Seconds(stamp.mtime) > kStampResolution)) {
    return it->second.file;
  }
  bool exists = false;
  std::string bytes = ReadBytes(file, exists);
  CachedFile& slot = cache[file.string()];
  if (!known || bytes != slot.bytes || !exists) slot.file = exists ? RegistryFile::Parse(bytes) : RegistryFile();
  slot.bytes = std::move(bytes);
  slot.stamp = stamp;
  slot.seenAt = now;
  return slot.file;
}

void SaveCachedRegistryFile(const std::filesystem::path& file) {
  auto& cache = Cache();
  const auto it = cache.find(file.string());
  if (it == cache.end()) return;
  try {
    it->second.file.Save(file);
  } catch (...) {
    cache.erase(it);
    throw;
  }
  it->second.bytes = it->second.file.Serialize();
  it->second.stamp = StampOf(file.string());
  it->second.seenAt = Now();
}

}  // namespace kavrel::detail
