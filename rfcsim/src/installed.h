// Structures installed by the caller (RfcInstallUnicodeStructure, or
// RfcInstallStructure in the 8-bit flavour): the
// caller's record layout, by which values are marshalled by name.
#ifndef RFCSIM_INSTALLED_H
#define RFCSIM_INSTALLED_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kavrel/rfc_api.h"

namespace rfcsim {

struct InstalledElement {
  std::string name;
  RFC_TYPEHANDLE type = 0;
  std::uint32_t decimals = 0;
  std::uint32_t length = 0;  // in the caller's character width
  std::uint32_t offset = 0;
};

struct InstalledStructure {
  std::string name;
  RFC_TYPEHANDLE handle = 0;
  std::vector<InstalledElement> elements;
  std::uint32_t size = 0;
};

using InstalledPtr = std::shared_ptr<const InstalledStructure>;

// The library version this build reports (46, 60, 64, 72, ...), read from
// its own version section, and the first structure handle that follows.
int LibraryVersion();
RFC_TYPEHANDLE FirstStructureHandle();

// Installs (or finds the identical installation of) a structure; a changed
// layout under a known name gets a new handle. Returns null when the
// elements are inconsistent (`error` says why).
InstalledPtr Install(const std::string& name, std::vector<InstalledElement> elements,
                     std::string* error);
InstalledPtr FindInstalled(RFC_TYPEHANDLE handle);

}  // namespace rfcsim

#endif  // RFCSIM_INSTALLED_H
