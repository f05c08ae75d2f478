// The application log: its name, opening, time-stamped lines.
#include "kavrel/calltools/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/private_file.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

std::u16string SystemReason(int AError) { return FromUtf8(std::strerror(AError)); }

std::u16string TimeStamp() {
  const TKavrelLocalTimeQM t = KavrelLocalTime();
  return Format(u"%04d.%02d.%02d %02d:%02d:%02d     ", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace

std::u16string GetApplicationName() {
  std::u16string name = KavrelProgramFileName();
  const std::size_t slash = name.find_last_of(u'/');
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  const std::size_t point = name.find(u'.');
  if (point != std::u16string::npos) name.erase(point);
  return name;
}

std::u16string TKavrelLogFileQM::DefaultFileName() {
  const std::u16string program = KavrelProgramFileName();
  const std::size_t slash = program.find_last_of(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"" : program.substr(0, slash + 1);
  return folder + GetApplicationName() + u"log.txt";
}

TKavrelLogFileQM::TKavrelLogFileQM() : TKavrelLogFileQM(DefaultFileName()) {}

TKavrelLogFileQM::TKavrelLogFileQM(std::u16string AFileName) : FFileName(std::move(AFileName)) {
  // Owner-only: the log records the values of parameters and tables.
  // Created without following links, and refused when another user owns it.
  const TKavrelPrivateFileQM file = KavrelOpenPrivateFile(ToUtf8(FFileName), poAppendQM);
  FFile = file.fd;
  if (FFile < 0) {
    throw PlainError(Format(u"The application log %s cannot be opened for writing: %s.", QuotedText(FFileName, kQuotedPathLength), file.error));
  }
  try {
    LogMessage(u"Start Log");
  } catch (...) {
    ::close(FFile);
    throw;
  }
}

TKavrelLogFileQM::~TKavrelLogFileQM() {
  try {
    LogMessage(u"End Log");
  } catch (...) {
    // Nothing can report from here.
  }
  ::close(FFile);
}

void TKavrelLogFileQM::LogMessage(const std::u16string& AMessage) {
  // The whole message, every line of it, is one write: the file never ends
  // in a partial line of it. Line breaks of any kind become CR LF.
  std::u16string text = TimeStamp();
  for (std::size_t i = 0; i < AMessage.size(); ++i) {
    const char16_t c = AMessage[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < AMessage.size() && AMessage[i + 1] == u'\n') ++i;
      text += u"\r\n";
    } else {
      text += c;
    }
  }
  text += u"\r\n";
  WriteAll(UnicodeToAnsi(text));
}

void TKavrelLogFileQM::WriteAll(const std::string& ABytes) {
  std::size_t done = 0;
  while (done < ABytes.size()) {
    const ssize_t n = ::write(FFile, ABytes.data() + done, ABytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw PlainError(Format(u"The application log %s cannot be written: %s.", QuotedText(FFileName, kQuotedPathLength), SystemReason(error)));
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace kavrel
