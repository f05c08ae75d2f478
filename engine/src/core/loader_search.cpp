// Finding, checking and loading the RFC library file, and its version.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <elf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrel/core/loader.h"
#include "kavrel/platform/elf_file.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/ld_cache.h"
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

std::u16string DamagedText(const std::string& fileName, const std::u16string& reason) {
  return u"The file " + ShortText(FromUtf8(fileName), kQuotedPathLength) + u" is damaged: " + reason + u".";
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

// What the system's loader puts in place of "$LIB" and "$PLATFORM" (see
// LoaderTokens below); empty when unknown.
std::string TokenValue(std::string_view name);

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

// Closes a descriptor when it goes, unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::u16string ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

// The name under which the system's loader opens an open file. The loader
// knows a module it loaded before by the name it was loaded under: a module
// still mapped from an earlier load under the same descriptor number (one
// that stays until the process ends) would be taken for this file. Another
// number is taken then; the same module found again under a new number is
// this very file.
std::string DescriptorName(FileDescriptor& fd, std::vector<FileDescriptor>& spare) {
  void* before = nullptr;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = "/proc/self/fd/" + std::to_string(fd.Get());
    void* loaded = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (loaded == nullptr) {
      ::dlerror();
      return name;
    }
    ::dlclose(loaded);
    if (loaded == before) return name;
    before = loaded;
    const int other = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, fd.Get() + 1);
    if (other < 0) return name;
    spare.emplace_back(fd.Release());
    fd = FileDescriptor(other);
  }
  return "/proc/self/fd/" + std::to_string(fd.Get());
}

// What the running system's loader puts in place of "$LIB" (set when it was
// built: "lib/x86_64-linux-gnu", "lib64", ...) and "$PLATFORM" (the
// processor family, which the loader may name by the processor's
// abilities). Asked of the loader itself, once: a module of a few hundred
// bytes is made in memory with the RUNPATH "/<mark>/$LIB:/<mark>/$PLATFORM"
// (no code, nothing it needs) and loaded, and the folders of its search
// show the two expanded. Empty values when the loader cannot be asked; the
// processor family is then the one the kernel names. The folders the list
// goes on with are the system's default folders, before which the system's
// loader reads its cache.
struct LoaderTokens {
  std::string lib, platform;
  std::optional<std::vector<std::string>> systemFolders;
};

std::string ProbeModule(const std::string& runpath) {
  using Ehdr = ElfW(Ehdr);
  using Phdr = ElfW(Phdr);
  using Dyn = ElfW(Dyn);
  using Sym = ElfW(Sym);
  constexpr std::size_t kPhdrs = sizeof(Ehdr), kDyn = kPhdrs + 3 * sizeof(Phdr), kDynCount = 7;
  constexpr std::size_t kSym = kDyn + kDynCount * sizeof(Dyn), kHash = kSym + sizeof(Sym), kStr = kHash + 16;
  const std::string strings = std::string(1, '\0') + runpath + '\0';
  std::string image(kStr + strings.size(), '\0');
  const TKavrelElfIdentityQM own = KavrelProcessElfIdentity();
  Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = own.elfClass;
  const std::uint16_t probe = 1;
  eh.e_ident[EI_DATA] = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? ELFDATA2LSB : ELFDATA2MSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = own.machine;
  eh.e_version = EV_CURRENT;
  eh.e_phoff = kPhdrs;
  eh.e_ehsize = sizeof(Ehdr);
  eh.e_phentsize = sizeof(Phdr);
  eh.e_phnum = 3;
  std::memcpy(image.data(), &eh, sizeof eh);
  Phdr ph[3]{};
  ph[0].p_type = PT_LOAD;
  ph[0].p_flags = PF_R;
  ph[0].p_filesz = ph[0].p_memsz = image.size();
  ph[0].p_align = 0x1000;
  ph[1].p_type = PT_DYNAMIC;
  ph[1].p_flags = PF_R;
  ph[1].p_offset = ph[1].p_vaddr = kDyn;
  ph[1].p_filesz = ph[1].p_memsz = kDynCount * sizeof(Dyn);
  ph[1].p_align = sizeof(void*);
  ph[2].p_type = PT_GNU_STACK;  // no executable stack for it
  ph[2].p_flags = PF_R | PF_W;
  std::memcpy(image.data() + kPhdrs, ph, sizeof ph);
  const Dyn dyn[kDynCount] = {{DT_STRTAB, {kStr}}, {DT_SYMTAB, {kSym}}, {DT_STRSZ, {strings.size()}}, {DT_SYMENT, {sizeof(Sym)}},
                              {DT_HASH, {kHash}},  {DT_RUNPATH, {1}},   {DT_NULL, {0}}};
  std::memcpy(image.data() + kDyn, dyn, sizeof dyn);
  const std::uint32_t hash[4] = {1, 1, 0, 0};  // one bucket, one (empty) symbol
  std::memcpy(image.data() + kHash, hash, sizeof hash);
  std::memcpy(image.data() + kStr, strings.data(), strings.size());
  return image;
}

LoaderTokens AskLoaderTokens() {
  LoaderTokens tokens;
  const std::string mark = "/kavrel-loader-tokens-" + std::to_string(::getpid());
  const std::string image = ProbeModule(mark + "/$LIB:" + mark + "/$PLATFORM");
  FileDescriptor fd(::memfd_create("kavrel-loader-tokens", MFD_CLOEXEC));
  if (fd.Get() < 0 || ::write(fd.Get(), image.data(), image.size()) != static_cast<ssize_t>(image.size())) return tokens;
  std::vector<FileDescriptor> spare;
  const std::string name = DescriptorName(fd, spare);
  void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    ::dlerror();
    return tokens;
  }
  Dl_serinfo size{};
  if (::dlinfo(module, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* list = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *list = size;
    if (::dlinfo(module, RTLD_DI_SERINFO, list) == 0) {
      std::vector<std::string> found, after;
      for (unsigned i = 0; i < list->dls_cnt; ++i) {
        const std::string folder = list->dls_serpath[i].dls_name;
        if (folder.compare(0, mark.size() + 1, mark + "/") == 0) {
          found.push_back(folder.substr(mark.size() + 1));
          after.clear();
        } else {
          after.push_back(folder);
        }
      }
      if (!found.empty()) tokens.systemFolders = after;
      // Text left as written means the loader did not expand it.
      if (found.size() == 2 && found[0].find('$') == std::string::npos && found[1].find('$') == std::string::npos) {
        tokens.lib = found[0];
        tokens.platform = found[1];
      }
    }
  }
  ::dlerror();
  ::dlclose(module);
  return tokens;
}

const LoaderTokens& Tokens() {
  static const LoaderTokens tokens = [] {
    LoaderTokens asked = AskLoaderTokens();
    if (asked.platform.empty()) {
      const auto* platform = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM));
      if (platform != nullptr) asked.platform = platform;
    }
    KavrelBaseTrace(u"LoadKavrelDll - The system's loader puts '" + PathText(asked.lib) + u"' in place of $LIB and '" +
                    PathText(asked.platform) + u"' in place of $PLATFORM");
    return asked;
  }();
  return tokens;
}

std::string TokenValue(std::string_view name) { return name == "PLATFORM" ? Tokens().platform : Tokens().lib; }

// Where the system's loader reads its cache among the folders of its
// search: after LD_LIBRARY_PATH and the RUNPATH, before the system's
// default folders, which end the list. folders.size() when the defaults
// are not known (the cache comes last then); nullopt when the list does
// not end with them (a module built to skip the defaults, for which the
// system's loader skips the cache too).
std::optional<std::size_t> CachePlace(const std::vector<std::string>& folders) {
  const std::optional<std::vector<std::string>>& defaults = Tokens().systemFolders;
  if (!defaults) return folders.size();
  if (defaults->size() > folders.size() || !std::equal(defaults->rbegin(), defaults->rend(), folders.rbegin()))
    return std::nullopt;
  return folders.size() - defaults->size();
}

// One load's search: the first file of the name in the folders, in order,
// is opened once, checked through its descriptor and handed to the system's
// loader as that open file. A file that is not there, or a library for
// another machine (which the system's loader passes over too), lets the
// search go on; any other file ends it, loaded or refused with the reason.
class Search {
 public:
  explicit Search(std::string fileName) : fileName_(std::move(fileName)) {}

  // True when the search ends with the file in the folder (loaded or failed).
  bool TryFolder(const std::string& folder) { return TryFile(InFolder(folder, fileName_)); }

  // The file the system's loader cache names for the name, tried as any
  // other: its entry is a full path, opened and checked like a folder's
  // file. A cache that is missing or has no entry lets the search go on;
  // so does a damaged one (traced), as the system's loader ignores it.
  bool TryCache() {
    const std::string cache = KavrelLdCachePath();
    const TKavrelLdCacheEntryQM entry = KavrelLookUpLdCache(cache, fileName_);
    if (entry.damaged) {
      KavrelBaseTrace(u"LoadKavrelDll - The loader cache " + PathText(cache) + u" is ignored: " + entry.problem);
      return false;
    }
    if (entry.path.empty()) {
      KavrelBaseTrace(u"LoadKavrelDll - The loader cache " + PathText(cache) + u" names no file for " + PathText(fileName_));
      return false;
    }
    KavrelBaseTrace(u"LoadKavrelDll - The loader cache " + PathText(cache) + u" names " + PathText(entry.path));
    return TryFile(entry.path);
  }

  bool TryFile(const std::string& candidate) {
    if (!tried_.insert(candidate).second) return false;
    KavrelBaseTrace(u"LoadKavrelDll - Verify file: " + PathText(candidate));
    // O_PATH opens nothing that acts on being opened (a FIFO, a device):
    // what lies under the name is asked of the descriptor, and only a
    // regular file is opened for reading, through that descriptor, so a
    // file swapped in under the name meanwhile is never read.
    FileDescriptor at(::open(candidate.c_str(), O_PATH | O_CLOEXEC));
    if (at.Get() < 0) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) {
        KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed (no such file)");
        return false;
      }
      return Fail(u"The file " + PathText(candidate) + u" cannot be opened: " + ErrnoText(error) + u".");
    }
    struct stat st{};
    if (::fstat(at.Get(), &st) != 0) return Fail(u"The file " + PathText(candidate) + u" cannot be read: " + ErrnoText(errno) + u".");
    if (!S_ISREG(st.st_mode)) return Fail(NotALibraryText(candidate, KindOf(st.st_mode)));
    FileDescriptor fd(::open(("/proc/self/fd/" + std::to_string(at.Get())).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
      const int error = errno;
      return Fail(u"The file " + PathText(candidate) + u" cannot be opened: " + ErrnoText(error) + u".");
    }
    at = FileDescriptor();
    const TKavrelElfCheckQM check = KavrelCheckElfModule(fd.Get());
    TraceMachine(candidate, check);
    switch (check.verdict) {
      case TKavrelElfVerdictQM::OtherMachine: {
        const std::u16string text = OtherMachineText(candidate, MachineTypeOf(check.identity));
        if (otherMachine_.empty()) otherMachine_ = text;
        KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed (" + text + u")");
        return false;
      }
      case TKavrelElfVerdictQM::NotALibrary:
        return Fail(u"The file " + PathText(candidate) + u" is no library: " + check.reason + u".");
      case TKavrelElfVerdictQM::Damaged:
        return Fail(DamagedText(candidate, check.reason));
      case TKavrelElfVerdictQM::Loadable: break;
    }
    KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Ok");
    std::vector<FileDescriptor> spare;
    const std::string name = DescriptorName(fd, spare);
    KavrelBaseTrace(u"LoadKavrelDll - dlopen(" + PathText(candidate) + u")");
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      std::string text = error != nullptr ? error : "";
      // The system's loader names the file by the name it was given.
      for (std::size_t found; (found = text.find(name)) != std::string::npos;) text.replace(found, name.size(), candidate);
      return Fail(u"The file " + PathText(candidate) + u" does not load: " + Trimmed(FromUtf8(text)));
    }
    FKavrelhDll = handle;
    loaded_ = candidate;
    loadedFd_ = fd.Release();
    KavrelBaseTrace(u"LoadKavrelDll - dlopen(): FKavrelhDll = $" + HandleText(handle));
    return true;
  }

  const std::u16string& Failure() const { return failure_; }
  const std::string& Loaded() const { return loaded_; }
  int LoadedDescriptor() const { return loadedFd_; }
  // The first library passed over as one for another machine; empty when none.
  const std::u16string& OtherMachine() const { return otherMachine_; }

 private:
  bool Fail(std::u16string text) {
    KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed (" + text + u")");
    failure_ = std::move(text);
    return true;
  }

  static std::u16string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return u"a FIFO";
    if (S_ISDIR(mode)) return u"a folder";
    if (S_ISSOCK(mode)) return u"a socket";
    return u"a device";
  }

  static void TraceMachine(const std::string& candidate, const TKavrelElfCheckQM& check) {
    KavrelBaseTrace(u"KavrelGetLibMachineType - begin");
    KavrelBaseTrace(u"KavrelGetLibMachineType - FileName: " + PathText(candidate));
    if (check.verdict != TKavrelElfVerdictQM::NotALibrary)
      KavrelBaseTrace(u"KavrelGetLibMachineType - MachineType = " + std::u16string(MachineTypeName(MachineTypeOf(check.identity))));
    KavrelBaseTrace(u"KavrelGetLibMachineType - end");
  }

  std::string fileName_;
  std::string loaded_;
  int loadedFd_ = -1;
  std::set<std::string> tried_;
  std::u16string failure_;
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

// The full name of a module of the process whose file is named fileName:
// a library the program is linked against, or one loaded before.
std::optional<std::string> HeldModuleNamed(const std::string& fileName) {
  struct Wanted {
    const std::string* fileName;
    std::optional<std::string> found;
  } wanted{&fileName, std::nullopt};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* w = static_cast<Wanted*>(data);
        if (info->dlpi_name == nullptr || info->dlpi_name[0] != '/') return 0;
        const std::string_view name(info->dlpi_name);
        if (name.substr(name.rfind('/') + 1) != *w->fileName) return 0;
        w->found = std::string(name);
        return 1;
      },
      &wanted);
  return wanted.found;
}

}  // namespace

TKavrelLoadedFileQM LoadKavrelDll() {
  KavrelBaseTrace(u"LoadKavrelDll - begin");
  FKavrelhDll = nullptr;
  const std::string fileName = ToUtf8(FKavrelDllFileName);
  Search search(fileName);

  if (fileName.find('/') != std::string::npos) {
    // A path: that file only.
    search.TryFile(fileName);
  } else {
    bool ended = false;
    const std::string path = CurrentLibraryPath();
    if (!path.empty()) {
      const std::vector<std::string> items = PathItems(path);
      KavrelBaseTrace(Format(u"LoadKavrelDll - LD_LIBRARY_PATH item count = %d", static_cast<int>(items.size())));
      for (const std::string& written : items) {
        // The folder the system's loader would search for the item: the
        // one that is checked and loaded from.
        const std::optional<std::string> expanded = ExpandedItem(written);
        if (!expanded) {
          KavrelBaseTrace(u"LoadKavrelDll - Skipped item " + QuotedText(FromUtf8(written), kQuotedPathLength) +
                          u": the folder that the system's loader puts in place of $LIB or $PLATFORM is not known");
          continue;
        }
        const std::string& item = *expanded;
        if (SkippedItem(item)) {
          KavrelBaseTrace(u"LoadKavrelDll - Skipped item " + QuotedText(FromUtf8(item), kQuotedPathLength) +
                          (NamesProgramFolder(item)
                               ? u": the program's folder ($ORIGIN), or a folder relative to it, is never searched"
                               : u": the current folder, or a folder relative to it, is never searched"));
          continue;
        }
        if ((ended = search.TryFolder(item))) break;
      }
    }
    if (!ended) {
      // Then the folders of the system's search, as its loader expanded
      // them: LD_LIBRARY_PATH as the program started with it, the RUNPATH
      // of the module that holds the engine ($ORIGIN, $LIB and $PLATFORM
      // included), the file the loader cache names and the system's own
      // folders; less the current folder,
      // the program's folder and folders relative to them, which empty,
      // relative and $ORIGIN items of LD_LIBRARY_PATH stand for.
      KavrelBaseTrace(u"LoadKavrelDll - FKavrelhDll = 0 -> the folders of the system's search");
      const std::vector<std::string> programFolderItems = ProgramFolderItems(path);
      const std::vector<std::string> folders = SystemSearchFolders().value_or(std::vector<std::string>{});
      const std::optional<std::size_t> cachePlace = CachePlace(folders);
      for (std::size_t i = 0; i <= folders.size(); ++i) {
        if (cachePlace == i && search.TryCache()) break;
        if (i == folders.size()) break;
        const std::string& folder = folders[i];
        if (SkippedFolder(folder, programFolderItems)) {
          KavrelBaseTrace(u"LoadKavrelDll - Skipped folder " + QuotedText(FromUtf8(folder), kQuotedPathLength) +
                          u": the current folder, the program's folder ($ORIGIN) or one relative to them is never searched");
          continue;
        }
        if (search.TryFolder(folder)) break;
      }
    }
  }

  if (FKavrelhDll == nullptr && search.Failure().empty() && fileName.find('/') == std::string::npos) {
    // No folder searched holds a file of that name, but the program does:
    // the library it links against, which the system's loader hands out
    // for the name. That file, checked as any other.
    if (const std::optional<std::string> held = HeldModuleNamed(fileName)) {
      KavrelBaseTrace(u"LoadKavrelDll - The program already holds " + PathText(*held));
      search.TryFile(*held);
    }
  }
  if (FKavrelhDll == nullptr) {
    if (!search.Failure().empty()) RaiseLoadFailure(search.Failure());
    RaiseLoadFailure(WithOtherMachine(
        u"No file of that name is in the folders searched: the items of LD_LIBRARY_PATH, the program's RUNPATH, the "
        u"files the ld.so.cache names and the system's folders (the current folder, the program's folder and the "
        u"folders relative to them are never searched).",
        search));
  }
  KavrelBaseTrace(u"LoadKavrelDll - end");
  return {search.Loaded(), search.LoadedDescriptor()};
}

void KavrelGetLibVersion(int loadedFile) {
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
