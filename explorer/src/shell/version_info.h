// The texts of the program's own version section (.verinfo of the
// KavrelExplorer binary); all empty when the running program has none.
#ifndef KAVREL_EXPLORER_SHELL_VERSION_INFO_H
#define KAVREL_EXPLORER_SHELL_VERSION_INFO_H

#include <QString>

namespace kavrel::explorer {

struct ProgramVersion {
  QString description;  // FileDescription
  QString version;      // FileVersion
  QString versionText;  // "major.minor.release (Build n)"
  QString legal;        // LegalCopyright
  QString comments;     // Comments: the product's web address
};

ProgramVersion ReadProgramVersion();

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_VERSION_INFO_H
