// Reading trace files back in the tests of this folder.
#ifndef KAVREL_TESTS_ENGINE_CORE_TRACE_FILE_SUPPORT_H
#define KAVREL_TESTS_ENGINE_CORE_TRACE_FILE_SUPPORT_H

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/text.h"
#include "kavrel/rfc_api.h"
#include "test_env.h"

namespace kavrel::test {

// The file's UTF-16LE text after its byte order mark, as UTF-8 with LF line
// ends; "<no BOM>" in front when the mark is missing, "<CR missing>" for a
// line ended by LF alone. The 8-bit-character build writes code page 1252
// without a mark: there "<BOM>" shows a mark that should not be there.
inline std::string ReadTraceText(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  std::u16string text;
  std::string prefix;
#if KAVREL_SAP_UC_SIZE == 1
  text = AnsiToUnicode(bytes);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    prefix = "<BOM>";
  }
#else
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (!text.empty() && text[0] == u'\xFEFF') {
    text.erase(0, 1);
  } else {
    prefix = "<no BOM>";
  }
#endif
  std::string out;
  const std::string utf8 = ToUtf8(text);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) out += "<CR missing>";
    out.push_back(utf8[i]);
  }
  return prefix + out;
}

// Masks what changes from run to run: the time stamps and the thread ids
// (keeping the column widths).
inline std::string MaskTrace(const std::string& text) {
  static const std::regex time(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}:\d{3})");
  static const std::regex thread(R"((YYYY\.MM\.DD hh:nn:ss:zzz  )\d{1,9} *)");
  std::string out = std::regex_replace(text, time, "YYYY.MM.DD hh:nn:ss:zzz");
  return std::regex_replace(out, thread, "$1<tid>     ");
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t pos = 0; !from.empty() && (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

inline unsigned FileMode(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_ENGINE_CORE_TRACE_FILE_SUPPORT_H
