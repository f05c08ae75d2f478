// Reading and locking the text files the engine keeps its settings in:
// ini files (alias files) and the registry files (internal).
#ifndef KAVREL_SRC_PLATFORM_STORED_FILE_H
#define KAVREL_SRC_PLATFORM_STORED_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kavrel::detail {

// The whole content of a regular file; false when there is no file of that
// name. Opened without blocking, so a FIFO put in place of the file is
// refused instead of waiting for a writer; a FIFO, a folder, a socket or a
// device is refused naming the file and what it is. Errors are raised
// through RaiseEngineError.
bool ReadRegularFile(const std::string& path, std::string& text);

// What ReadRegularFileUpTo made of the file.
enum class TKavrelFileReadQM { Read, Missing, Refused };
// As ReadRegularFile, for a file of at most maxBytes (the read stops at the
// bound too, for a file that grows meanwhile or states no size), and
// without raising: a file that is refused leaves why in `problem` ("it is
// a FIFO, not a regular file", the system's error text, "it is larger than
// N bytes").
TKavrelFileReadQM ReadRegularFileUpTo(const std::string& path, std::size_t maxBytes, std::string& text, std::u16string& problem);

// Puts a new file holding `data` (mode `mode`) in place under `path`:
// replacing the file there (rename), or, with `replace` false, only where
// the name is free (link; EEXIST when it is taken). The data is written to
// an unnamed file in the folder (O_TMPFILE) and synced before it gets a
// name: a process killed during the write leaves nothing behind. Where the
// file system has no unnamed files (or the system refuses to name one
// through /proc), it goes to a new file of an
// unpredictable name "<path>.tmp-XXXXXX" (mode 0600 from its creation, no
// link followed) instead. The folder is synced after the rename. Returns 0
// or the errno of the step that failed; nothing is left behind on failure.
int PutFileInPlace(const std::string& path, std::string_view data, mode_t mode, bool replace);

// Removes the temporary copies "<path>.tmp-XXXXXX" (regular files of this
// user) that a process killed during a save of the file left beside it:
// they may hold the file's secrets. Called under the file's lock, which
// every writer holds while its copy exists.
void RemoveStaleCopies(const std::string& path);

// An exclusive advisory lock (flock) on the file "<path>.lock" beside a
// stored file, held by the object: every writer of the file, in this and in
// other processes, takes it across reading, changing and replacing the
// file, so no save loses another's update. The lock file is created when
// missing (empty, never removed: removing it would let two writers lock
// two different files); no link is followed. Waits while another holder
// has it. Where the lock file is missing and this process may not make it
// (it may not write the folder, so it cannot replace the file either), it
// goes on without a lock. Raises through RaiseEngineError when the lock file
// cannot be opened or locked otherwise.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The lock file of a stored file.
  static std::string LockFileName(const std::string& path) { return path + ".lock"; }

 private:
  int fd_ = -1;
};

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_STORED_FILE_H
