/*
 * Builds text in the build's library characters, either returned by value or kept alive in a
 * process-wide list, and reads trace files back. TraceCapture holds the only environment use while
 * tracing writes into a file in its own temporary directory. Lines() gives that use up first and
 * then passes the file to TraceMessages, which splits it at CRLF and keeps the text column of
 * lines whose object id is "---".
 */
#include "wrappers_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "kavrel/core/environment.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/text.h"

namespace kavrel::test {

KavrelApiString Lib(std::u16string_view text) { return KavrelToApiText(text, u"test text"); }

SAP_UC* LibraryText(std::u16string_view text) {
  // Each call appends one entry and none is ever removed, so every returned pointer stays valid
  // until program exit. The unique_ptr keeps each string in place when the vector grows, and the
  // mutex serializes appends.
  static std::mutex lock;
  static std::vector<std::unique_ptr<KavrelApiString>> kept;
  const std::lock_guard<std::mutex> guard(lock);
  kept.push_back(std::make_unique<KavrelApiString>(Lib(text)));
  return kept.back()->data();
}

std::u16string ByteChars(std::string_view bytes) {
#if KAVREL_SAP_UC_SIZE == 1
  return AnsiToUnicode(bytes);
#else
  std::u16string out;
  for (char b : bytes) out.push_back(char16_t(static_cast<unsigned char>(b)));
  return out;
#endif
}

TraceCapture::TraceCapture() : file_(dir_ / "wrappers.trc") {
  // Starting only at a count of zero makes the use taken below the only one, so dropping it brings
  // the count back to zero.
  if (TKavrelEnvironmentQM::ObjectCount() != 0)
    throw std::logic_error("an environment use is still held");
  UseLibraryPath(StandInDir());
  KavrelSetTracing(true, FromUtf8(file_.string()));
  TKavrelEnvironmentQM::IncObjects();
  holding_ = true;
}

TraceCapture::~TraceCapture() {
  if (holding_) TKavrelEnvironmentQM::DecObjects();
  KavrelSetTracing(false, u"");
}

std::vector<std::u16string> TraceCapture::Lines() {
  if (holding_) {
    // Clearing the flag first keeps the destructor from decrementing a second time.
    holding_ = false;
    TKavrelEnvironmentQM::DecObjects();
  }
  return TraceMessages(file_);
}

std::vector<std::u16string> TraceMessages(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
  std::u16string text;
#if KAVREL_SAP_UC_SIZE == 1
  if (marked) ADD_FAILURE() << "byte order mark in the 8-bit build's trace file";
  text = AnsiToUnicode(bytes);
#else
  if (!marked) ADD_FAILURE() << "no byte order mark in the trace file";
  // Bytes are read as little-endian pairs: 0x41 0x00 gives u'A', and an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(char16_t(static_cast<unsigned char>(bytes[i]) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);
#endif

  std::vector<std::u16string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }

  // The columns come from the header line of the technical messages.
  std::size_t idColumn = std::u16string::npos, textColumn = std::u16string::npos;
  std::vector<std::u16string> messages;
  for (const auto& line : lines) {
    if (line.find(u"Object ID") != std::u16string::npos) {
      idColumn = line.find(u"Object ID");
      textColumn = line.find(u"Msg Text");
      continue;
    }
    // Lines before the header, or shorter than its text column, are skipped.
    if (textColumn == std::u16string::npos || line.size() < textColumn) continue;
    if (line.compare(idColumn, 3, u"---") != 0) continue;
    messages.push_back(line.substr(textColumn));
  }
  return messages;
}

}  // namespace kavrel::test
