/*
 * Asks KavrelGetVersionInfo for the five version texts of the module named by
 * KavrelGetModuleName(nullptr) and converts each UTF-16 text to a QString, in ProgramVersion's
 * field order.
 */
#include "shell/version_info.h"

#include "kavrel/util/utils.h"

namespace kavrel::explorer {

ProgramVersion ReadProgramVersion() {
  std::u16string description, version, versionText, legal, comments;
  KavrelGetVersionInfo(KavrelGetModuleName(nullptr), description, version, versionText, legal, comments);
  return {QString::fromStdU16String(description), QString::fromStdU16String(version),
          QString::fromStdU16String(versionText), QString::fromStdU16String(legal),
          QString::fromStdU16String(comments)};
}

}  // namespace kavrel::explorer
