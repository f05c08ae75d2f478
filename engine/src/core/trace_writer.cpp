#include "kavrel/core/trace_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/private_file.h"
#include "kavrel/platform/system.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace {

// The list of created trace files lives for the whole process (it is read
// at its very end), so it is never destroyed.
struct CreatedFiles {
  std::mutex lock;
  std::vector<std::u16string> names;
};

CreatedFiles& Created() {
  static CreatedFiles* files = new CreatedFiles;
  return *files;
}

void ShowAtExit() { detail::ShowTraceExitNotice(); }

// The files writers of this process closed, as they left them: device,
// inode, size and time of the last change. A file found so is one this
// process wrote and nobody changed since, whatever its name now (relative,
// another current folder); a file made anew (even one that got the inode
// of a deleted one) or changed by another is not. Never destroyed either.
struct WrittenFile {
  dev_t dev;
  ino_t ino;
  off_t size;
  std::int64_t modifiedSec;
  long modifiedNsec;
  bool operator==(const WrittenFile&) const = default;
};

struct WrittenFiles {
  std::mutex lock;
  std::vector<WrittenFile> files;
};

WrittenFiles& Written() {
  static WrittenFiles* written = new WrittenFiles;
  return *written;
}

WrittenFile WrittenFileOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// Before the writer closes fd: the file as it leaves it.
void RememberWrittenFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const WrittenFile file = WrittenFileOf(st);
  WrittenFiles& written = Written();
  std::lock_guard<std::mutex> guard(written.lock);
  const auto same = std::find_if(written.files.begin(), written.files.end(),
                                 [&](const WrittenFile& f) { return f.dev == file.dev && f.ino == file.ino; });
  if (same != written.files.end()) {
    *same = file;
  } else {
    written.files.push_back(file);
  }
}

bool HasExtension(const std::u16string& name) {
  const std::size_t slash = name.find_last_of(u'/');
  const std::size_t dot = name.find_last_of(u'.');
  return dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1);
}

}  // namespace

TKavrelTraceWriterBaseQM::~TKavrelTraceWriterBaseQM() = default;

void TKavrelTraceWriterBaseQM::CheckInactive() const {
  if (GetActive()) throw PlainError(u"the trace writer has to be inactive to perform this action");
}

TKavrelTraceFileWriterQM::TKavrelTraceFileWriterQM() = default;

TKavrelTraceFileWriterQM::~TKavrelTraceFileWriterQM() {
  EndBatch();
  if (FFile >= 0) {
    RememberWrittenFile(FFile);
    ::close(FFile);
  }
}

void TKavrelTraceFileWriterQM::SetActive(bool value) {
  if (value == GetActive()) return;
  if (!value) {
    EndBatch();
    RememberWrittenFile(FFile);
    ::close(FFile);
    FFile = -1;
    return;
  }
  std::u16string name = FTraceFileName;
  if (name.empty()) {
    std::filesystem::path program(ToUtf8(KavrelProgramFileName()));
    name = FromUtf8(program.replace_extension(".trc").string());
  }
  // Traces carry call arguments and table contents: only the owner reads
  // them, and a name in a shared folder cannot be pointed elsewhere (a link
  // to another file, a file another user made first).
  const TKavrelPrivateFileQM file = KavrelOpenPrivateFile(ToUtf8(name), FAppend ? poAppendQM : poReplaceQM);
  if (file.fd < 0) {
    throw StreamError(Format(FAppend ? u"Cannot open file %s. %s" : u"Cannot create file %s. %s",
                             QuotedText(name, kQuotedPathLength), file.error));
  }
  FFile = file.fd;
  if (!FAppend || file.created) {
    detail::RegisterCreatedTraceFile(name);
#if KAVREL_SAP_UC_SIZE == 1
    // The 8-bit build writes its trace in code page 1252, without a mark.
    WriteLine(u"Kavo version: 3.0.29");
    WriteLine(u"Tool version: " + KavrelToolVer());
    WriteLine(u"Unicode     : No");
#else
    WriteRaw(std::u16string(1, u'\xFEFF'));
    WriteLine(u"Kavo version: 3.0.29");
    WriteLine(u"Tool version: " + KavrelToolVer());
    WriteLine(u"Unicode     : Yes");
#endif
  }
  if (FAppend && ::lseek(FFile, 0, SEEK_END) > 0) {
    WriteLine(u"");
    WriteLine(u"--- new start ---");
    WriteLine(u"");
  }
}

void TKavrelTraceFileWriterQM::WriteRaw(const std::u16string& text) {
  if (FFile < 0 || text.empty()) return;
  std::string local;
  std::string& bytes = FBatching ? FPending : local;
#if KAVREL_SAP_UC_SIZE == 1
  // A character the code page cannot hold is written as "?": the trace
  // goes on rather than losing the line.
  bytes += UnicodeToAnsi(text);
#else
  // UTF-16LE: on a little-endian host that is the text's own memory.
  const std::size_t at = bytes.size();
  bytes.resize(at + text.size() * 2);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data() + at, text.data(), text.size() * 2);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[at + 2 * i] = static_cast<char>(text[i] & 0xFF);
      bytes[at + 2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
  }
#endif
  // A large batch goes out in parts of about a megabyte.
  if (!FBatching || FPending.size() >= (1u << 20)) {
    WriteBytes(bytes.data(), bytes.size());
    bytes.clear();
  }
}

void TKavrelTraceFileWriterQM::WriteBytes(const char* data, std::size_t size) {
  // A failing write (full disk, removed medium) loses this text only; the
  // tracer keeps running and tries again with the next message.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(FFile, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TKavrelTraceFileWriterQM::EndBatch() {
  FBatching = false;
  if (FFile >= 0 && !FPending.empty()) WriteBytes(FPending.data(), FPending.size());
  FPending.clear();
}

void TKavrelTraceFileWriterQM::WriteLine(const std::u16string& s) { WriteRaw(s + u"\r\n"); }

namespace {

// A message is one line of the trace, whoever wrote its text: a line break,
// a TAB, an ESC or another control character below U+0020 (and DEL) in it is
// written as its escape, so no text starts a line of its own or moves a
// reader's columns. U+0080 to U+009F stay: the trace shows a RAW value's
// bytes as the characters of their codes, and those are no line breaks in
// a file whose lines end with CR LF. Most lines hold none and are taken as
// they are.
void AppendOneLine(std::u16string& out, const std::u16string& line) {
  const auto control = [](char16_t c) { return c < 0x20 || c == 0x7F; };
  if (std::none_of(line.begin(), line.end(), control)) {
    out += line;
    return;
  }
  for (const char16_t c : line) {
    if (control(c)) {
      out += EscapedControls(std::u16string_view(&c, 1));
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

void TKavrelTraceFileWriterQM::WriteMessage(const TKavrelTracerMsgQM& msg, bool writeHeader, bool first) {
  std::u16string text;
  if (writeHeader) {
    if (!first) text += u"\r\n";
    text += msg.MsgAsTraceHeaderLine() + u"\r\n";
  }
  AppendOneLine(text, msg.MsgAsTraceLine());
  text += u"\r\n";
  WriteRaw(text);
}

void TKavrelTraceFileWriterQM::SetTraceFileName(const std::u16string& value) {
  CheckInactive();
  FTraceFileName = HasExtension(value) || value.empty() ? value : value + u".trc";
}

void TKavrelTraceFileWriterQM::SetTraceFileNameDirect(const std::u16string& value) {
  CheckInactive();
  FTraceFileName = value;
}

void TKavrelTraceFileWriterQM::SetAppend(bool value) {
  CheckInactive();
  FAppend = value;
}

std::vector<std::u16string> KavrelCreatedTraceFiles() {
  CreatedFiles& files = Created();
  std::lock_guard<std::mutex> guard(files.lock);
  return files.names;
}

namespace detail {

bool TraceFileWrittenHere(const std::u16string& fileName) {
  struct stat st {};
  if (::stat(ToUtf8(fileName).c_str(), &st) != 0) return false;
  WrittenFiles& written = Written();
  std::lock_guard<std::mutex> guard(written.lock);
  return std::find(written.files.begin(), written.files.end(), WrittenFileOf(st)) != written.files.end();
}

void RegisterCreatedTraceFile(const std::u16string& fileName) {
  CreatedFiles& files = Created();
  std::lock_guard<std::mutex> guard(files.lock);
  // Names that differ only in case are two files here.
  for (const auto& name : files.names)
    if (name == fileName) return;
  if (files.names.empty()) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&ShowAtExit); });
  }
  files.names.push_back(fileName);
}

std::u16string TraceExitNoticeTitle() { return u"Ostrevia Trace Status"; }

std::u16string TraceExitNoticeText(const std::vector<std::u16string>& files) {
  std::u16string text = u"Ostrevia produced the following application trace file(s):\r\n\r\n";
  // A name is shown as a message shows a path: on its line, and short (a
  // terminal or a dialog shows it, and it may come from the environment).
  for (const auto& name : files) text += ShortText(name, kQuotedPathLength) + u"\r\n";
  return text + u"\r\nPress OK to close the application.";
}

void ShowTraceExitNotice() {
  std::vector<std::u16string> names;
  {
    CreatedFiles& files = Created();
    std::lock_guard<std::mutex> guard(files.lock);
    names.swap(files.names);
  }
  if (!names.empty()) KavrelShowExitNotice(TraceExitNoticeTitle(), TraceExitNoticeText(names));
}

}  // namespace detail

}  // namespace kavrel
