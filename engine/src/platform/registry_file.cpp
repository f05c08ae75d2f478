#include "registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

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
// closing quote. False when the quote is not closed.
bool Unquote(const std::string& line, std::size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      c = line[++pos];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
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

[[noreturn]] void RaiseFileError(const char16_t* what, const std::filesystem::path& file, int error) {
  KavrelRaiseException(Format(u"%s registry file \"%s\": %s", what, file.string(), std::strerror(error)));
}

}  // namespace

RegistryFile RegistryFile::Parse(const std::string& text) {
  RegistryFile file;
  RegistrySection* current = nullptr;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line == "REGEDIT4") continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string name = line.substr(1, line.size() - 2);
      // "[...\Key\]" names the key itself; kept as written, it would be
      // listed as a subkey that then could not be opened.
      while (!name.empty() && name.back() == '\\') name.pop_back();
      current = name.empty() || name[0] == '-' ? nullptr : &file.AddSection(FromUtf8(name));
      continue;
    }
    if (current == nullptr) continue;
    RegistryValue value;
    std::size_t pos = 0;
    std::string raw;
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      if (!Unquote(line, pos, raw)) continue;
      value.name = FromUtf8(raw);
    } else {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    const std::string data = line.substr(pos + 1);
    if (!data.empty() && data[0] == '"') {
      std::size_t at = 0;
      if (!Unquote(data, at, raw)) continue;
      value.type = rdStringQM;
      value.text = FromUtf8(raw);
    } else if (data.rfind("dword:", 0) == 0 && data.size() > 6 && data.size() <= 14 &&
               data.find_first_not_of("0123456789abcdefABCDEF", 6) == std::string::npos) {
      value.type = rdIntegerQM;
      value.dword = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
    } else {
      value.text = FromUtf8(data);  // another type: kept as written
    }
    file.SetValue(current->name, value.name) = value;
  }
  return file;
}

std::string RegistryFile::Serialize() const {
  std::string out = "REGEDIT4\n";
  for (const auto& section : sections_) {
    out += "\n[" + ToUtf8(section.name) + "]\n";
    for (const auto& value : section.values) {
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
  }
  return out;
}

RegistryFile RegistryFile::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int error = errno;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    RaiseFileError(u"Cannot read the", file, error);
  }
  return Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void RegistryFile::Save(const std::filesystem::path& file) const {
  const std::filesystem::path dir = file.parent_path();
  if (!dir.empty() && !std::filesystem::exists(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) RaiseFileError(u"Cannot create the folder of the", file, ec.value());
    ::chmod(dir.c_str(), 0700);
  }
  const std::string data = Serialize();
  std::string temp = file.string() + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) RaiseFileError(u"Cannot write the", file, errno);
  std::size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    RaiseFileError(u"Cannot write the", file, error);
  }
}

bool RegistryFile::KeyExists(const std::u16string& section) const {
  for (const auto& s : sections_)
    if (SameText(s.name, section) || StartsWithKey(s.name, section)) return true;
  return false;
}

const RegistrySection* RegistryFile::Find(const std::u16string& section) const {
  for (const auto& s : sections_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

RegistrySection& RegistryFile::AddSection(const std::u16string& section) {
  for (auto& s : sections_)
    if (SameText(s.name, section)) return s;
  sections_.push_back(RegistrySection{section, {}});
  return sections_.back();
}

bool RegistryFile::DeleteTree(const std::u16string& section) {
  const auto before = sections_.size();
  std::erase_if(sections_, [&](const RegistrySection& s) {
    return SameText(s.name, section) || StartsWithKey(s.name, section);
  });
  return sections_.size() != before;
}

std::vector<std::u16string> RegistryFile::SubkeyNames(const std::u16string& section) const {
  std::vector<std::u16string> names;
  for (const auto& s : sections_) {
    if (!StartsWithKey(s.name, section)) continue;
    std::u16string child = s.name.substr(section.size() + 1);
    child = child.substr(0, child.find(u'\\'));
    bool known = false;
    for (const auto& n : names) known = known || SameText(n, child);
    if (!known && !child.empty()) names.push_back(child);
  }
  return names;
}

const RegistryValue* RegistryFile::FindValue(const std::u16string& section, const std::u16string& name) const {
  if (const auto* s = Find(section))
    for (const auto& v : s->values)
      if (SameText(v.name, name)) return &v;
  return nullptr;
}

RegistryValue& RegistryFile::SetValue(const std::u16string& section, const std::u16string& name) {
  RegistrySection& s = AddSection(section);
  for (auto& v : s.values)
    if (SameText(v.name, name)) return v;
  s.values.push_back(RegistryValue{name, rdUnknownQM, {}, 0});
  return s.values.back();
}

bool RegistryFile::DeleteValue(const std::u16string& section, const std::u16string& name) {
  for (auto& s : sections_)
    if (SameText(s.name, section))
      return std::erase_if(s.values, [&](const RegistryValue& v) { return SameText(v.name, name); }) > 0;
  return false;
}

}  // namespace kavrel::detail
