// Finding, checking and loading the RFC library file, and its version.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "kavrel/core/loader.h"
#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "loader_internal.h"

namespace kavrel {

namespace detail {

const char16_t* const kLoadFailurePrefix =
    u"Could not initialize Kavo engine.\r\nSAP RFC library is required on the machine.\r\n"
    u"Please install SAP RFC library or contact technical support.\r\n\r\nReason : ";

void KavrelBaseTrace(const std::u16string& msg) {
  if (TKavrelTraceProcQM proc = FKavrelTraceProc.load()) proc(u"KavrelBase", msg);
}

namespace {

TKavrelMachineTypeQM MachineTypeOf(const TKavrelElfIdentityQM& ident) {
  switch (ident.elfClass) {
    case 1: return mt32Bit;
    case 2: return mt64Bit;
    default: return mtOther;
  }
}

// The machine type for the trace, and whether the file's class and machine
// equal this process's (only then can it load).
TKavrelMachineTypeQM CheckMachine(const std::string& fileName, bool& loadable) {
  loadable = false;
  KavrelBaseTrace(u"KavrelGetLibMachineType - begin");
  KavrelBaseTrace(u"KavrelGetLibMachineType - FileName: " + FromUtf8(fileName));
  // Only a readable regular file is read: a FIFO under the name must not
  // stall the caller.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec) || ::access(fileName.c_str(), R_OK) != 0) {
    KavrelBaseTrace(u"KavrelGetLibMachineType - exception");
    KavrelBaseTrace(u"KavrelGetLibMachineType - end");
    return mtUnknown;
  }
  const auto ident = KavrelReadElfIdentity(fileName);
  if (!ident) return mtUnknown;  // not a module file: no further lines
  const TKavrelMachineTypeQM type = MachineTypeOf(*ident);
  loadable = *ident == KavrelProcessElfIdentity();
  KavrelBaseTrace(u"KavrelGetLibMachineType - MachineType = " + std::u16string(MachineTypeName(type)));
  KavrelBaseTrace(u"KavrelGetLibMachineType - end");
  return type;
}

std::u16string HandleText(void* handle) {
  return Format(u"%.8lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
}

std::u16string DamagedText(const std::string& fileName) {
  return u"The file " + FromUtf8(fileName) + u" is damaged: it ends before the parts that a library is loaded from.";
}

std::u16string NotALibraryText(const std::string& fileName, const std::u16string& kind) {
  return u"The file " + FromUtf8(fileName) + u" is " + kind + u", not a library.";
}

std::u16string Trimmed(std::u16string text) {
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] <= u' ') ++start;
  return text.substr(start);
}

std::string InFolder(const std::string& folder, const std::string& fileName) {
  return !folder.empty() && folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

// The folders the system's search goes through for a bare file name, as the
// dynamic loader reports them for the engine's own module: LD_LIBRARY_PATH
// as it stood when the program started (empty items show as "."), the
// module's RUNPATH and the system's default folders. nullopt when the
// loader cannot say.
std::optional<std::vector<std::string>> SystemSearchFolders() {
  Dl_info info{};
  link_map* self = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&SystemSearchFolders), &info, reinterpret_cast<void**>(&self),
                RTLD_DL_LINKMAP) == 0 ||
      self == nullptr)
    return std::nullopt;
  Dl_serinfo size{};
  if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
    ::dlerror();
    return std::nullopt;
  }
  std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
  auto* list = reinterpret_cast<Dl_serinfo*>(buffer.data());
  *list = size;
  if (::dlinfo(self, RTLD_DI_SERINFO, list) != 0) {
    ::dlerror();
    return std::nullopt;
  }
  std::vector<std::string> folders;
  for (unsigned i = 0; i < list->dls_cnt; ++i) folders.emplace_back(list->dls_serpath[i].dls_name);
  return folders;
}

// One load's search: each candidate is verified before it is loaded, and
// what the system's search could not pass over is remembered.
class Search {
 public:
  explicit Search(std::string fileName) : fileName_(std::move(fileName)) {}

  // Verifies and loads the file in a folder; true when it loaded.
  bool TryFolder(const std::string& folder) {
    const std::string candidate = InFolder(folder, fileName_);
    if (!tried_.insert(candidate).second) return false;
    KavrelBaseTrace(u"LoadKavrelDll - Verify file: " + FromUtf8(candidate));
    if (!Verified(candidate)) {
      KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed");
      return false;
    }
    KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Ok");
    KavrelBaseTrace(u"LoadKavrelDll - dlopen(" + FromUtf8(candidate) + u")");
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      ::dlerror();  // a candidate that does not load: on with the next
      return false;
    }
    FKavrelhDll = handle;
    loaded_ = candidate;
    KavrelBaseTrace(u"LoadKavrelDll - dlopen(): FKavrelhDll = $" + HandleText(handle));
    return true;
  }

  // Notes a file that the system's search would stall on (a FIFO) or end
  // the process on (a truncated library); false for such a file.
  bool Usable(const std::string& file) {
    const std::u16string kind = KavrelNonRegularFileKind(file);
    if (!kind.empty()) return Note(NotALibraryText(file, kind));
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && !KavrelElfSegmentsWithinFile(file))
      return Note(DamagedText(file));
    return true;
  }

  // The first file the system's search must not meet; empty when none.
  std::u16string Unusable() const { return unusable_.empty() ? std::u16string() : unusable_.front(); }
  const std::string& Loaded() const { return loaded_; }

 private:
  bool Note(std::u16string text) {
    KavrelBaseTrace(u"LoadKavrelDll - " + text);
    unusable_.push_back(std::move(text));
    return false;
  }

  // A regular file of this process's class and machine, whole.
  bool Verified(const std::string& candidate) {
    const std::u16string kind = KavrelNonRegularFileKind(candidate);
    if (!kind.empty()) return Note(NotALibraryText(candidate, kind));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) return false;
    bool loadable = false;
    CheckMachine(candidate, loadable);
    if (loadable && !KavrelElfSegmentsWithinFile(candidate)) return Note(DamagedText(candidate));
    return loadable;
  }

  std::string fileName_;
  std::string loaded_;
  std::set<std::string> tried_;
  std::vector<std::u16string> unusable_;
};

[[noreturn]] void RaiseLoadFailure(const std::u16string& text) {
  KavrelBaseTrace(u"LoadKavrelDll - Error: " + text);
  throw EKavrelExceptionQM(Format(std::u16string(kLoadFailurePrefix) + u"Error when loading SAP RFC library - [%s]. %s",
                                  FKavrelDllFileName, text));
}

}  // namespace

std::string LoadKavrelDll() {
  KavrelBaseTrace(u"LoadKavrelDll - begin");
  FKavrelhDll = nullptr;
  const std::string fileName = ToUtf8(FKavrelDllFileName);
  Search search(fileName);
  bool relativeItem = false;

  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path != nullptr && *path != '\0') {
    std::vector<std::string> items;
    for (std::string rest = path;;) {
      const std::size_t colon = rest.find(':');
      items.push_back(rest.substr(0, colon));
      if (colon == std::string::npos) break;
      rest.erase(0, colon + 1);
    }
    KavrelBaseTrace(Format(u"LoadKavrelDll - LD_LIBRARY_PATH item count = %d", static_cast<int>(items.size())));
    for (const std::string& item : items) {
      // An empty item means the current folder, a relative one a folder
      // below or beside it: a library planted there must never be picked
      // up (its constructors would run on loading), so both are skipped.
      if (item.empty() || item.front() != '/') {
        relativeItem = true;
        KavrelBaseTrace(u"LoadKavrelDll - Skipped item '" + FromUtf8(item) +
                        u"': the current folder, or a folder relative to it, is never searched");
        continue;
      }
      if (search.TryFolder(item)) break;
    }
  }

  if (FKavrelhDll != nullptr) {
    KavrelBaseTrace(u"LoadKavrelDll - end");
    return search.Loaded();
  }
  KavrelBaseTrace(u"LoadKavrelDll - FKavrelhDll = 0 -> dlopen(" + FKavrelDllFileName + u")");
  const bool bareName = fileName.find('/') == std::string::npos;
  if (!bareName) search.Usable(fileName);
  // The system's search takes LD_LIBRARY_PATH too: it would stall on a FIFO
  // there, or crash on a damaged file, instead of passing over it.
  if (!search.Unusable().empty()) RaiseLoadFailure(search.Unusable());

  if (bareName) {
    // It would also take an empty item as the current folder and a
    // relative one as a folder below or beside it: then only its other
    // folders are searched, here.
    const auto folders = SystemSearchFolders();
    const bool reachesCurrentFolder =
        folders ? std::any_of(folders->begin(), folders->end(), [](const std::string& f) { return f.empty() || f[0] != '/'; })
                : relativeItem;
    if (reachesCurrentFolder) {
      KavrelBaseTrace(u"LoadKavrelDll - The system's search would look in the current folder or one relative to it: its other folders are searched instead");
      for (const std::string& folder : folders.value_or(std::vector<std::string>{}))
        if (!folder.empty() && folder[0] == '/' && search.TryFolder(folder)) break;
      if (FKavrelhDll == nullptr)
        RaiseLoadFailure(!search.Unusable().empty()
                             ? search.Unusable()
                             : u"No loadable file of that name is in the folders of the system's search; the current "
                               u"folder and the folders relative to it, which empty and relative items of "
                               u"LD_LIBRARY_PATH stand for, are not searched.");
      KavrelBaseTrace(u"LoadKavrelDll - end");
      return search.Loaded();
    }
  }

  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    RaiseLoadFailure(Trimmed(FromUtf8(error != nullptr ? error : "")));
  }
  FKavrelhDll = handle;
  // The system search may have found any file: the version must come from
  // the one it actually loaded.
  std::string loaded = fileName;
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
      *map->l_name != '\0')
    loaded = map->l_name;
  KavrelBaseTrace(u"LoadKavrelDll - end");
  return loaded;
}

void KavrelGetLibVersion(const std::string& loadedFile) {
  FKavrelLibVersion = 46;
  if (const auto info = KavrelReadVerInfo(loadedFile)) {
    if (const auto fileVersion = info->Value(u"FileVersion")) {
      const std::u16string head = fileVersion->substr(0, 2);
      bool digits = !head.empty();
      int value = 0;
      for (char16_t c : head) {
        digits = digits && c >= u'0' && c <= u'9';
        value = value * 10 + (c - u'0');
      }
      if (!digits) throw ConvertError(Format(u"'%s' is not a valid integer value", head));
      FKavrelLibVersion = value;
    }
  }
  _RFCTYPE_max_value = FKavrelLibVersion < 60 ? RFCTYPE_MAX_ELEMENTARY_46 : RFCTYPE_MAX_ELEMENTARY;
}

void* KavrelGetProcAddress(const char* name) {
  const std::string symbol = std::string(name) + kEntryPointSuffix;
  ::dlerror();
  void* address = ::dlsym(FKavrelhDll, symbol.c_str());
  if (address == nullptr)
    throw EKavrelExceptionQM(
        Format(std::u16string(kLoadFailurePrefix) + u"Entry point [%s] was not found in SAP RFC library - [%s]",
               symbol, FKavrelDllFileName));
  return address;
}

}  // namespace detail

TKavrelMachineTypeQM KavrelGetLibMachineType(const std::u16string& fileName) {
  bool loadable = false;
  return detail::CheckMachine(ToUtf8(fileName), loadable);
}

const char16_t* MachineTypeName(TKavrelMachineTypeQM type) {
  switch (type) {
    case mt32Bit: return u"mt32Bit";
    case mt64Bit: return u"mt64Bit";
    case mtOther: return u"mtOther";
    default: return u"mtUnknown";
  }
}

}  // namespace kavrel
