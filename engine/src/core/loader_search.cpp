// Finding, checking and loading the RFC library file, and its version.
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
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

// A file or folder of the environment as the trace names it: on one line,
// and a long one by its first characters and its length.
std::u16string PathText(const std::string& path) { return ShortText(FromUtf8(path), kQuotedPathLength); }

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
  KavrelBaseTrace(u"KavrelGetLibMachineType - FileName: " + PathText(fileName));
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
  return u"The file " + ShortText(FromUtf8(fileName), kQuotedPathLength) + u" is damaged: it ends before the parts that a library is loaded from.";
}

std::u16string NotALibraryText(const std::string& fileName, const std::u16string& kind) {
  return u"The file " + ShortText(FromUtf8(fileName), kQuotedPathLength) + u" is " + kind + u", not a library.";
}

// A library the search passed over because this process cannot load it.
std::u16string OtherMachineText(const std::string& fileName, TKavrelMachineTypeQM type) {
  const char16_t* kind = type == mt32Bit ? u"32-bit" : type == mt64Bit ? u"64-bit" : u"other ELF class";
  return u"The file " + ShortText(FromUtf8(fileName), kQuotedPathLength) + u" is a library for another machine (" + kind +
         u"): this program cannot load it.";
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

// The items of LD_LIBRARY_PATH, split where the system's search splits
// them: at ":" and at ";" alike (empty ones included). An item read whole
// across a ";" would hide the "$ORIGIN" or relative item after it.
std::vector<std::string> PathItems(const std::string& path) {
  std::vector<std::string> items;
  for (std::string rest = path;;) {
    const std::size_t separator = rest.find_first_of(":;");
    items.push_back(rest.substr(0, separator));
    if (separator == std::string::npos) break;
    rest.erase(0, separator + 1);
  }
  return items;
}

// An item that names the program's own folder, in either spelling; the
// system's search puts that folder in its place.
bool NamesProgramFolder(const std::string& item) {
  return item.find("$ORIGIN") != std::string::npos || item.find("${ORIGIN}") != std::string::npos;
}

// What the system's loader puts in place of "$PLATFORM" (the processor
// family the kernel names, "x86_64") and "$LIB" (set when the loader was
// built, asked of it when the engine was built); empty when unknown.
std::string TokenValue(std::string_view name) {
  if (name == "PLATFORM") {
    const auto* platform = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM));
    return platform != nullptr ? platform : "";
  }
  return KAVREL_LOADER_DST_LIB;
}

// An item with "$PLATFORM", "${PLATFORM}", "$LIB" and "${LIB}" expanded as
// the system's loader expands them: a name without braces ends before the
// next character that is no letter, digit or "_" ("$LIBX" is no token), one
// in braces at its "}"; other "$" text stays as written. nullopt when a
// token's value is unknown: the item is then skipped.
std::optional<std::string> ExpandedItem(const std::string& item) {
  std::string expanded;
  for (std::size_t at = 0; at < item.size();) {
    if (item[at] == '$') {
      std::size_t length = 0;
      std::string_view token;
      for (const std::string_view name : {std::string_view("PLATFORM"), std::string_view("LIB")}) {
        const std::string_view rest = std::string_view(item).substr(at + 1);
        if (rest.size() >= name.size() + 2 && rest[0] == '{' && rest.substr(1, name.size()) == name &&
            rest[name.size() + 1] == '}') {
          length = name.size() + 3;
        } else if (rest.substr(0, name.size()) == name &&
                   (rest.size() == name.size() ||
                    (!std::isalnum(static_cast<unsigned char>(rest[name.size()])) && rest[name.size()] != '_'))) {
          length = name.size() + 1;
        }
        if (length != 0) {
          token = name;
          break;
        }
      }
      if (length != 0) {
        const std::string value = TokenValue(token);
        if (value.empty()) return std::nullopt;
        expanded += value;
        at += length;
        continue;
      }
    }
    expanded += item[at++];
  }
  return expanded;
}

// An empty item means the current folder, a relative one a folder below or
// beside it, and "$ORIGIN" the program's folder: whoever can write to where
// the program runs or lies could plant a library there under the RFC
// library's name, whose constructors would run on loading. All are skipped.
bool SkippedItem(const std::string& item) {
  return item.empty() || item.front() != '/' || NamesProgramFolder(item);
}

constexpr std::string_view kLibraryPathName = "LD_LIBRARY_PATH=";

// LD_LIBRARY_PATH as it stands now. A program may be started with the
// variable twice (execve takes any list); the system's loader goes by the
// last entry, so the last one is read here too (getenv reads the first).
std::string CurrentLibraryPath() {
  std::string path;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, kLibraryPathName.size()) == kLibraryPathName)
      path = *entry + kLibraryPathName.size();
  return path;
}

// LD_LIBRARY_PATH as the program was started with it, which is what the
// system's search goes by (it reads the variable once, at start, and takes
// its last entry); the current value when the start environment cannot be
// read.
std::string StartLibraryPath() {
  std::ifstream in("/proc/self/environ", std::ios::binary);
  if (!in) return CurrentLibraryPath();
  std::string path;
  for (std::string entry; std::getline(in, entry, '\0');)
    if (entry.compare(0, kLibraryPathName.size(), kLibraryPathName) == 0) path = entry.substr(kLibraryPathName.size());
  return path;
}

// The folder an item naming the program's folder stands for in the system's
// search: "$ORIGIN" and "${ORIGIN}" replaced by the folder of the program's
// file, trailing slashes dropped as the system's search drops them.
std::string ProgramFolderItem(std::string item, const std::string& programFolder) {
  for (const std::string token : {"${ORIGIN}", "$ORIGIN"})
    for (std::size_t at; (at = item.find(token)) != std::string::npos;) item.replace(at, token.size(), programFolder);
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  return item;
}

// The folders that items naming the program's folder stand for, in the
// start path and the current one; empty when there are none.
std::vector<std::string> ProgramFolderItems(const std::string& currentPath) {
  std::vector<std::string> folders;
  std::error_code ec;
  const std::string programFolder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  for (const std::string& path : {StartLibraryPath(), currentPath})
    for (const std::string& item : PathItems(path))
      if (NamesProgramFolder(item)) folders.push_back(ProgramFolderItem(item, programFolder));
  return folders;
}

// Whether a folder of the system's search is one the engine skips: a
// relative one, or one that an item naming the program's folder stands for
// (by its text, or as the same folder on disk).
bool SkippedFolder(const std::string& folder, const std::vector<std::string>& programFolderItems) {
  if (folder.empty() || folder[0] != '/') return true;
  for (const std::string& skipped : programFolderItems) {
    std::error_code ec;
    if (folder == skipped || std::filesystem::equivalent(folder, skipped, ec)) return true;
  }
  return false;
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
    KavrelBaseTrace(u"LoadKavrelDll - Verify file: " + PathText(candidate));
    if (!Verified(candidate)) {
      KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed");
      return false;
    }
    KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Ok");
    KavrelBaseTrace(u"LoadKavrelDll - dlopen(" + PathText(candidate) + u")");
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

  // Checks the files of the name in the folders of the system's search, in
  // its order, up to the first it would take (a library of this machine,
  // whole): a FIFO, a folder or a damaged library of this machine before it
  // is noted. A file of another machine it reads the header of and passes
  // over.
  void CheckSystemSearch(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
      const std::string candidate = InFolder(folder, fileName_);
      struct stat st{};
      if (::stat(candidate.c_str(), &st) != 0) continue;
      const std::u16string kind = KavrelNonRegularFileKind(candidate);
      if (!kind.empty()) {
        Note(NotALibraryText(candidate, kind));
        return;
      }
      const auto ident = KavrelReadElfIdentity(candidate);
      if (!ident || !(*ident == KavrelProcessElfIdentity())) continue;
      if (!KavrelElfSegmentsWithinFile(candidate)) Note(DamagedText(candidate));
      return;
    }
  }

  // The first file the system's search must not meet; empty when none.
  std::u16string Unusable() const { return unusable_.empty() ? std::u16string() : unusable_.front(); }
  const std::string& Loaded() const { return loaded_; }
  // The first library passed over as one for another machine; empty when none.
  const std::u16string& OtherMachine() const { return otherMachine_; }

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
    const TKavrelMachineTypeQM type = CheckMachine(candidate, loadable);
    if (!loadable && type != mtUnknown && otherMachine_.empty()) otherMachine_ = OtherMachineText(candidate, type);
    if (loadable && !KavrelElfSegmentsWithinFile(candidate)) return Note(DamagedText(candidate));
    return loadable;
  }

  std::string fileName_;
  std::string loaded_;
  std::set<std::string> tried_;
  std::vector<std::u16string> unusable_;
  std::u16string otherMachine_;
};

[[noreturn]] void RaiseLoadFailure(const std::u16string& text) {
  KavrelBaseTrace(u"LoadKavrelDll - Error: " + text);
  throw EKavrelExceptionQM(Format(std::u16string(kLoadFailurePrefix) + u"Error when loading SAP RFC library - [%s]. %s",
                                  ShortText(FKavrelDllFileName, kQuotedPathLength), text));
}

// A failure's text, with the library for another machine that the search
// passed over, when there was one.
std::u16string WithOtherMachine(const std::u16string& text, const Search& search) {
  if (search.OtherMachine().empty()) return text;
  return text.empty() ? search.OtherMachine() : text + u" " + search.OtherMachine();
}

}  // namespace

std::string LoadKavrelDll() {
  KavrelBaseTrace(u"LoadKavrelDll - begin");
  FKavrelhDll = nullptr;
  const std::string fileName = ToUtf8(FKavrelDllFileName);
  Search search(fileName);
  bool relativeItem = false;

  const std::string path = CurrentLibraryPath();
  if (!path.empty()) {
    const std::vector<std::string> items = PathItems(path);
    KavrelBaseTrace(Format(u"LoadKavrelDll - LD_LIBRARY_PATH item count = %d", static_cast<int>(items.size())));
    for (const std::string& written : items) {
      // The folder the system's loader would search for the item: the one
      // that is checked and loaded from.
      const std::optional<std::string> expanded = ExpandedItem(written);
      if (!expanded) {
        KavrelBaseTrace(u"LoadKavrelDll - Skipped item " + QuotedText(FromUtf8(written), kQuotedPathLength) +
                        u": the folder that the system's loader puts in place of $LIB or $PLATFORM is not known");
        continue;
      }
      const std::string& item = *expanded;
      if (SkippedItem(item)) {
        relativeItem = true;
        KavrelBaseTrace(u"LoadKavrelDll - Skipped item " + QuotedText(FromUtf8(item), kQuotedPathLength) +
                        (NamesProgramFolder(item)
                             ? u": the program's folder ($ORIGIN), or a folder relative to it, is never searched"
                             : u": the current folder, or a folder relative to it, is never searched"));
        continue;
      }
      if (search.TryFolder(item)) break;
    }
  }

  if (FKavrelhDll != nullptr) {
    KavrelBaseTrace(u"LoadKavrelDll - end");
    return search.Loaded();
  }
  KavrelBaseTrace(u"LoadKavrelDll - FKavrelhDll = 0 -> dlopen(" + ShortText(FKavrelDllFileName, kQuotedPathLength) + u")");
  const bool bareName = fileName.find('/') == std::string::npos;
  if (!bareName) search.Usable(fileName);
  // The system's search takes LD_LIBRARY_PATH too: it would stall on a FIFO
  // there, or crash on a damaged file, instead of passing over it.
  if (!search.Unusable().empty()) RaiseLoadFailure(search.Unusable());

  if (bareName) {
    // It would also take an empty item as the current folder, a relative
    // one as a folder below or beside it and "$ORIGIN" as the program's
    // folder; and it goes by the path the program started with, which may
    // hold such items when the current one does not. Then only its other
    // folders are searched, here, each by its full path.
    const auto folders = SystemSearchFolders();
    const std::vector<std::string> programFolderItems = ProgramFolderItems(path);
    const bool reachesSkippedFolder =
        relativeItem || !programFolderItems.empty() ||
        (folders && std::any_of(folders->begin(), folders->end(),
                                [&](const std::string& f) { return SkippedFolder(f, programFolderItems); }));
    if (reachesSkippedFolder) {
      KavrelBaseTrace(
          u"LoadKavrelDll - The system's search would look in the current folder, the program's folder ($ORIGIN) or "
          u"one relative to them: its other folders are searched instead");
      for (const std::string& folder : folders.value_or(std::vector<std::string>{}))
        if (!SkippedFolder(folder, programFolderItems) && search.TryFolder(folder)) break;
      if (FKavrelhDll == nullptr)
        RaiseLoadFailure(!search.Unusable().empty()
                             ? search.Unusable()
                             : WithOtherMachine(
                                   u"No loadable file of that name is in the folders of the system's search; the current "
                                   u"folder, the program's folder and the folders relative to them, which empty, relative "
                                   u"and $ORIGIN items of LD_LIBRARY_PATH stand for, are not searched.",
                                   search));
      KavrelBaseTrace(u"LoadKavrelDll - end");
      return search.Loaded();
    }
  }

  // The system's search goes through its folders as its loader expanded
  // them ($LIB, $PLATFORM): a FIFO or a damaged file of the name there,
  // before the library it would take, must not be met.
  if (bareName) {
    if (const auto folders = SystemSearchFolders()) search.CheckSystemSearch(*folders);
    if (!search.Unusable().empty()) RaiseLoadFailure(search.Unusable());
  }
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    // The system's search passes over a library for another machine as if
    // it were not there ("No such file or directory"): the message says so.
    RaiseLoadFailure(WithOtherMachine(Trimmed(FromUtf8(error != nullptr ? error : "")), search));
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

void* KavrelGetProcAddress(const char* name, const std::string& loadedFile) {
  const std::string symbol = std::string(name) + kEntryPointSuffix;
  ::dlerror();
  void* address = ::dlsym(FKavrelhDll, symbol.c_str());
  if (address == nullptr)
    throw EKavrelExceptionQM(
        Format(std::u16string(kLoadFailurePrefix) + u"Entry point [%s] was not found in SAP RFC library - [%s]",
               symbol, ShortText(FromUtf8(loadedFile), kQuotedPathLength)));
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
