// Writing generated units to their files.
#include "codegen/unit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "codegen/code_text.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Converts the path's narrow string form with FromUtf8, so the message can be built.
std::u16string PathText(const std::filesystem::path& APath) { return FromUtf8(APath.string()); }

// Never returns. The message names the target file, not the temporary one, together with the
// system's text for AErrno.
[[noreturn]] void RaiseWriteError(const std::filesystem::path& AFile, int AErrno) {
  KavrelRaiseException(
      Format(u"Cannot write file %s: %s", PathText(AFile), FromUtf8(std::strerror(AErrno))));
}

// Writes AText to a new temporary file beside AFile; its name.
std::filesystem::path WriteTemporary(const std::filesystem::path& AFile, const std::string& AText) {
  // The pattern makes the temporary a dot-named sibling of the target, so "out/qmKavrelSTFC.h"
  // becomes "out/.qmKavrelSTFC.h.XXXXXX". mkstemp overwrites the six X's in place, so pattern then
  // holds the real name.
  std::string pattern = (AFile.parent_path() / ("." + AFile.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) RaiseWriteError(AFile, errno);
  const std::filesystem::path temporary = pattern;
  std::size_t done = 0;
  int error = 0;
  // Repeats after short writes. A write interrupted by a signal (EINTR) leaves error at 0 and is
  // tried again.
  while (done < AText.size() && error == 0) {
    const ssize_t n = write(fd, AText.data() + done, AText.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // Source files are ordinary files, not private ones (mkstemp gives 0600).
  if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  // close runs even after an earlier error, and the first error is the one kept.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    RaiseWriteError(AFile, error);
  }
  return temporary;
}

}  // namespace

std::filesystem::path KavrelUnitFilePath(const std::u16string& AFolder, const std::u16string& AUnitName) {
  const std::filesystem::path name = ToUtf8(KavrelUnitFileName(AUnitName));
  // An empty folder gives a bare file name, which is relative to the current folder.
  if (AFolder.empty()) return name;
  return std::filesystem::path(ToUtf8(AFolder)) / name;
}

void KavrelEnsureOutputFolder(const std::u16string& AFolder) {
  if (AFolder.empty()) return;
  std::error_code ignored;
  // The error is dropped. A folder that cannot be made makes mkstemp fail, and that failure names
  // the file.
  std::filesystem::create_directory(std::filesystem::path(ToUtf8(AFolder)), ignored);
}

void KavrelWriteUnitFiles(const std::vector<TKavrelUnitFileQM>& AFiles) {
  std::vector<std::filesystem::path> temporaries;
  try {
    // Every temporary is written before any target is touched. On a failure, the temporaries made
    // so far are unlinked and the exception goes on.
    for (const TKavrelUnitFileQM& file : AFiles) temporaries.push_back(WriteTemporary(file.FileName, file.Text));
  } catch (...) {
    for (const std::filesystem::path& t : temporaries) unlink(t.c_str());
    throw;
  }
  for (std::size_t i = 0; i < AFiles.size(); ++i) {
    // Renames in order, each replacing its target. On a failure, the targets before index i are
    // already replaced, and the temporaries from i on are unlinked.
    if (std::rename(temporaries[i].c_str(), AFiles[i].FileName.c_str()) != 0) {
      const int error = errno;
      for (std::size_t k = i; k < temporaries.size(); ++k) unlink(temporaries[k].c_str());
      RaiseWriteError(AFiles[i].FileName, error);
    }
  }
}

}  // namespace kavrel
