// The environment's settings outside the process: the default alias file
// in the registry and the RFC library's ini file.
#include <cstdlib>
#include <filesystem>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/registry.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {
const char16_t* const kKavrelKey = u"Software\\Quillmont\\Kavrel";
const char16_t* const kCfgFileValue = u"CfgFile";
}  // namespace

std::u16string TKavrelEnvironmentQM::ReadCfgFileName() {
  // The current user's value wins when it is there (an empty one too: the
  // user reset the default). A user key without the value does not hide
  // the machine's: the key also exists once anything below it (the
  // explorer's options) was saved.
  for (TKavrelRegistryRootQM root : {rrCurrentUserQM, rrLocalMachineQM}) {
    try {
      TKavrelRegistryQM registry(root);
      if (registry.OpenKeyReadOnly(kKavrelKey) && registry.ValueExists(kCfgFileValue)) {
        return registry.ReadString(kCfgFileValue);
      }
    } catch (const EKavrelExceptionQM&) {
      // An unreadable registry file counts as a key that does not open.
    }
  }
  return {};
}

void TKavrelEnvironmentQM::WriteCfgFileName(const std::u16string& value) {
  TKavrelRegistryQM registry(rrCurrentUserQM);
  bool opened = false;
  try {
    opened = registry.OpenKey(kKavrelKey, true);
  } catch (const EKavrelExceptionQM& e) {
    // The registry file itself is at fault (a FIFO, a folder, unreadable):
    // its reason names the file and what is wrong with it, on one line.
    KavrelRaiseException(u"Cannot save the config file name into the registry: " + e.Message());
  }
  if (!opened)
    KavrelRaiseException(
        u"Cannot save the config file name into the registry.\r\n"
        u"Please ensure that the application is run with administration privileges.");
  registry.WriteString(kCfgFileValue, value);
}

std::u16string KavrelGetSAPRFCINIFileName() {
  // The whole value is used, however long: a cut-off path would name
  // another file.
  const char* value = std::getenv("RFC_INI");
  if (value != nullptr && *value != '\0') return FromUtf8(value);
  std::error_code ec;
  return std::filesystem::is_regular_file("SAPRFC.INI", ec) ? u"SAPRFC.INI" : u"";
}

}  // namespace kavrel
