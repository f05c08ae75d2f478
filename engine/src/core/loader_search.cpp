// Finding, checking and loading the RFC library file, and its version.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>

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
  if (!std::ifstream(fileName, std::ios::binary)) {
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

std::u16string Trimmed(std::u16string text) {
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] <= u' ') ++start;
  return text.substr(start);
}

}  // namespace

std::string LoadKavrelDll() {
  KavrelBaseTrace(u"LoadKavrelDll - begin");
  FKavrelhDll = nullptr;
  const std::string fileName = ToUtf8(FKavrelDllFileName);
  std::string loaded;
  // Truncated candidates: the system's search below would map them too.
  std::vector<std::string> damaged;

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
      // An empty item would mean the current folder: a library planted there
      // must never be picked up, so empty items are skipped.
      if (item.empty()) continue;
      const std::string candidate = item.back() == '/' ? item + fileName : item + "/" + fileName;
      KavrelBaseTrace(u"LoadKavrelDll - Verify file: " + FromUtf8(candidate));
      bool loadable = false;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(candidate, ec) || (CheckMachine(candidate, loadable), !loadable)) {
        KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed");
        continue;
      }
      if (!KavrelElfSegmentsWithinFile(candidate)) {
        KavrelBaseTrace(u"LoadKavrelDll - " + DamagedText(candidate));
        KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Failed");
        damaged.push_back(candidate);
        continue;
      }
      KavrelBaseTrace(u"LoadKavrelDll - Verify file result: Ok");
      KavrelBaseTrace(u"LoadKavrelDll - dlopen(" + FromUtf8(candidate) + u")");
      void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) {
        FKavrelhDll = handle;
        loaded = candidate;
        KavrelBaseTrace(u"LoadKavrelDll - dlopen(): FKavrelhDll = $" + HandleText(handle));
        break;
      }
      ::dlerror();  // a candidate that does not load: on with the next
    }
  }

  if (FKavrelhDll == nullptr) {
    KavrelBaseTrace(u"LoadKavrelDll - FKavrelhDll = 0 -> dlopen(" + FKavrelDllFileName + u")");
    std::error_code ec;
    if (fileName.find('/') != std::string::npos && std::filesystem::is_regular_file(fileName, ec) &&
        !KavrelElfSegmentsWithinFile(fileName))
      damaged.push_back(fileName);
    // The system's search takes LD_LIBRARY_PATH too and would crash on a
    // damaged file there instead of passing over it.
    void* handle = damaged.empty() ? ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
      const char* error = damaged.empty() ? ::dlerror() : nullptr;
      const std::u16string text =
          damaged.empty() ? Trimmed(FromUtf8(error != nullptr ? error : "")) : DamagedText(damaged.front());
      KavrelBaseTrace(u"LoadKavrelDll - Error: " + text);
      throw EKavrelExceptionQM(
          Format(std::u16string(kLoadFailurePrefix) + u"Error when loading SAP RFC library - [%s]. %s",
                 FKavrelDllFileName, text));
    }
    FKavrelhDll = handle;
    // The system search may have found any file: the version must come from
    // the one it actually loaded.
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        *map->l_name != '\0')
      loaded = map->l_name;
    else
      loaded = fileName;
  }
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
