/*
 * Keeps a process-wide registry of installed structures, each reachable by handle and by
 * upper-cased name, guarded by one mutex. Install checks the elements and computes the record
 * size, then either returns the identical earlier installation or issues the next handle. Handles
 * start at FirstStructureHandle, which depends on the version LibraryVersion reads from the weakly
 * linked version section. FindInstalled is the lookup by handle.
 */
#include "installed.h"

#include <map>
#include <mutex>

#include "text.h"

// The version section of the variant being linked; absent in the build
// without one (which reports version 46).
extern "C" __attribute__((weak)) const unsigned char kavrel_verinfo[];

namespace rfcsim {

int LibraryVersion() {
  // An unresolved weak symbol has a null address, so a build without the section takes this
  // branch.
  if (kavrel_verinfo == nullptr) return 46;
  // Two bytes combined low byte first, then divided by ten until below 100, so 640 becomes 64.
  unsigned major = kavrel_verinfo[8] | (kavrel_verinfo[9] << 8);
  // FileVersion 7200 -> 72: the first two digits count.
  while (major >= 100) major /= 10;
  return static_cast<int>(major);
}

RFC_TYPEHANDLE FirstStructureHandle() {
  // Versions below 60 start structure handles after the older range of elementary types.
  return LibraryVersion() < 60 ? RFCTYPE_MAX_ELEMENTARY_46 : RFCTYPE_MAX_ELEMENTARY;
}

namespace {
std::mutex g_mutex;
struct Registry {
  std::map<RFC_TYPEHANDLE, InstalledPtr> by_handle;
  std::map<std::string, InstalledPtr> by_name;
  RFC_TYPEHANDLE next = 0;
};
Registry& Reg() {
  // The registry is never deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static auto* registry = new Registry();
  return *registry;
}
bool SameElements(const InstalledStructure& a, const std::vector<InstalledElement>& b) {
  if (a.elements.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto& x = a.elements[i];
    const auto& y = b[i];
    if (x.name != y.name || x.type != y.type || x.decimals != y.decimals ||
        x.length != y.length || x.offset != y.offset)
      return false;
  }
  return true;
}
}  // namespace

InstalledPtr Install(const std::string& name, std::vector<InstalledElement> elements,
                     std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Registry& reg = Reg();
  // The first Install seeds the counter, so handles begin right after the elementary types.
  if (reg.next == 0) reg.next = FirstStructureHandle();
  std::uint32_t size = 0;
  for (const auto& e : elements) {
    // A nested structure must already be installed; a handle in the structure range that is not
    // registered is refused.
    if (e.type >= FirstStructureHandle() && reg.by_handle.count(e.type) == 0) {
      *error = "component " + e.name + " refers to the unknown structure handle " +
               std::to_string(e.type);
      return nullptr;
    }
    // The size is the furthest element end, not the sum of lengths: offset 0 length 4 and offset 8
    // length 2 give 10.
    if (e.offset + e.length > size) size = e.offset + e.length;
  }
  std::string key = Upper(name);
  auto known = reg.by_name.find(key);
  // Only a layout equal in every element and in the same order reuses the handle; any other layout
  // under that name gets a new one.
  if (known != reg.by_name.end() && SameElements(*known->second, elements)) return known->second;
  auto structure = std::make_shared<InstalledStructure>();
  structure->name = name;
  structure->handle = reg.next++;
  structure->elements = std::move(elements);
  structure->size = size;
  reg.by_handle[structure->handle] = structure;
  // The name now leads to the newest layout, while older handles stay findable through by_handle.
  reg.by_name[key] = structure;
  return structure;
}

InstalledPtr FindInstalled(RFC_TYPEHANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Reg().by_handle.find(handle);
  return it == Reg().by_handle.end() ? nullptr : it->second;
}

}  // namespace rfcsim
