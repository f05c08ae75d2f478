// Files that receive traced values, logged parameters or secrets, opened so
// that no one else can read them or make them go elsewhere.
//
// The last part of the name is never followed as a symbolic link; an
// existing file must be a regular file of this user with no other names
// (hard links), else it is refused; its mode is 0600 before the caller
// writes a byte (a file created here is 0600 from its start). Nothing
// blocks on a FIFO put in its place. Nothing here throws.
#ifndef KAVREL_PLATFORM_PRIVATE_FILE_H
#define KAVREL_PLATFORM_PRIVATE_FILE_H

#include <string>

namespace kavrel {

enum TKavrelPrivateOpenQM {
  poReplaceQM,  // created, or an existing file emptied
  poAppendQM,   // created, or an existing file kept; writes go to its end
};

struct TKavrelPrivateFileQM {
  int fd = -1;           // open for writing; -1 when refused or failed
  bool created = false;  // the file did not exist before
  std::u16string error;  // why it could not be opened (fd -1)
};

TKavrelPrivateFileQM KavrelOpenPrivateFile(const std::string& fileName, TKavrelPrivateOpenQM how);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_PRIVATE_FILE_H
