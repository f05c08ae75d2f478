#include "wrappers_support.h"

#include <stdexcept>

#include "kavrel/core/environment.h"
#include "kavrel/platform/text.h"

namespace kavrel::test {

TraceCapture::TraceCapture() : file_(dir_ / "wrappers.trc") {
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
    holding_ = false;
    TKavrelEnvironmentQM::DecObjects();
  }
  return TraceMessages(file_);
}

std::vector<std::u16string> TraceMessages(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(char16_t(static_cast<unsigned char>(bytes[i]) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);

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
    if (textColumn == std::u16string::npos || line.size() < textColumn) continue;
    if (line.compare(idColumn, 3, u"---") != 0) continue;
    messages.push_back(line.substr(textColumn));
  }
  return messages;
}

}  // namespace kavrel::test
