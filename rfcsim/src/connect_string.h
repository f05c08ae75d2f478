// The connection string of RfcOpenEx: blank-separated KEY=value pairs, a
// double quote switching between outside and inside (so values may hold
// blanks); keys without regard to case, the first occurrence wins.
#ifndef RFCSIM_CONNECT_STRING_H
#define RFCSIM_CONNECT_STRING_H

#include <cstddef>
#include <map>
#include <string>

namespace rfcsim {

using ConnectParams = std::map<std::string, std::string>;  // upper-case keys

// False (with `error`) for an item without "=" or an unclosed quote.
bool ParseConnectString(const std::string& text, ConnectParams* params, std::string* error);

// Adds the entries of destination `dest` from the ini file named by the
// environment variable RFC_INI (else SAPRFC.INI in the current folder, in
// those capitals: the name the engine reports to applications) for every
// key the string did not give. The file holds blocks that start with
// DEST=<name> followed by KEY=value lines; "#" and ";" start comments. The
// error names the file that was looked for. Only a regular file of at most
// kMaxIniFileBytes is read; a FIFO, a folder or a device under the name is
// refused, naming what it is, and so is a larger file.
inline constexpr std::size_t kMaxIniFileBytes = 1024 * 1024;
bool MergeDestination(const std::string& dest, ConnectParams* params, std::string* error);
// The ini file destinations are read from: $RFC_INI, else SAPRFC.INI in the
// current folder.
std::string IniFilePath();

}  // namespace rfcsim

#endif  // RFCSIM_CONNECT_STRING_H
