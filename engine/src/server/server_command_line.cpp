/*
 * Builds the argument vector that the accept call is given. Arguments from the process, taken from
 * an override or /proc/self/cmdline, win per switch, and the object's properties fill in switches
 * the command line lacks. GetArgv builds the vector lazily and caches it in FArgv, whose pointers
 * point into FArgvText. A setter that changes a value, and Assign, drop the cache through
 * FreeArgv, so the next GetArgv rebuilds it. IniDest excludes PROGID, GWHOST and GWSERV: setting
 * it clears those three, and setting any of them clears IniDest.
 */
#include "kavrel/server/server_command_line.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "kavrel/platform/text.h"

namespace kavrel {

namespace detail {
namespace {
std::mutex g_argsLock;
std::optional<std::vector<std::u16string>> g_argsOverride;
}  // namespace

// Returns the override if one is set. Otherwise it splits /proc/self/cmdline at its NUL separators
// and converts each piece from UTF-8, so "srv\0-t\0" gives {"srv", "-t"}.
std::vector<std::u16string> KavrelProcessArguments() {
  {
    std::lock_guard<std::mutex> guard(g_argsLock);
    if (g_argsOverride) return *g_argsOverride;
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\0') continue;
    args.push_back(FromUtf8(all.substr(start, i - start)));
    start = i + 1;
  }
  // Keeps a last argument that has no trailing NUL.
  if (start < all.size()) args.push_back(FromUtf8(all.substr(start)));
  return args;
}

// Passing nullopt removes the override, so the real process arguments are read again.
void KavrelSetProcessArguments(std::optional<std::vector<std::u16string>> AArgs) {
  std::lock_guard<std::mutex> guard(g_argsLock);
  g_argsOverride = std::move(AArgs);
}
}  // namespace detail

namespace {
// The value of the first argument after the program path that starts with
// ASwitch: the rest of it, "1" when nothing follows; nullopt when none.
std::optional<std::u16string> SwitchValue(const std::vector<std::u16string>& AArgs,
                                          const std::u16string& ASwitch) {
  for (std::size_t i = 1; i < AArgs.size(); ++i) {
    if (AArgs[i].compare(0, ASwitch.size(), ASwitch) != 0) continue;
    std::u16string rest = AArgs[i].substr(ASwitch.size());
    // With switch "-x", "-x3300" gives "3300" and a bare "-x" gives "1". The match is by prefix,
    // so "-xyz" also matches "-x".
    return rest.empty() ? std::u16string(u"1") : rest;
  }
  return std::nullopt;
}
}  // namespace

TKavrelServerCommandLineQM::~TKavrelServerCommandLineQM() { FreeArgv(); }

// Copies the seven properties and leaves the cached vector freed, so it is rebuilt from the new
// values on next use.
void TKavrelServerCommandLineQM::Assign(const TKavrelServerCommandLineQM& ASource) {
  if (&ASource == this) return;
  FreeArgv();
  FIniDest = ASource.FIniDest;
  FPROGID = ASource.FPROGID;
  FGWHOST = ASource.FGWHOST;
  FGWSERV = ASource.FGWSERV;
  FRFC_TRACE = ASource.FRFC_TRACE;
  FSNC_MYNAME = ASource.FSNC_MYNAME;
  FSNC_LIB = ASource.FSNC_LIB;
}

void TKavrelServerCommandLineQM::SetIniDest(const std::u16string& AValue) {
  if (AValue == FIniDest) return;
  FreeArgv();
  FIniDest = AValue;
  FPROGID.clear();
  FGWHOST.clear();
  FGWSERV.clear();
}

void TKavrelServerCommandLineQM::SetPROGID(const std::u16string& AValue) {
  if (AValue == FPROGID) return;
  FreeArgv();
  FPROGID = AValue;
  FIniDest.clear();
}

void TKavrelServerCommandLineQM::SetGWHOST(const std::u16string& AValue) {
  if (AValue == FGWHOST) return;
  FreeArgv();
  FGWHOST = AValue;
  FIniDest.clear();
}

void TKavrelServerCommandLineQM::SetGWSERV(const std::u16string& AValue) {
  if (AValue == FGWSERV) return;
  FreeArgv();
  FGWSERV = AValue;
  FIniDest.clear();
}

void TKavrelServerCommandLineQM::SetRFC_TRACE(bool AValue) {
  if (AValue == FRFC_TRACE) return;
  FreeArgv();
  FRFC_TRACE = AValue;
}

void TKavrelServerCommandLineQM::SetSNC_LIB(const std::u16string& AValue) {
  if (AValue == FSNC_LIB) return;
  FreeArgv();
  FSNC_LIB = AValue;
}

void TKavrelServerCommandLineQM::SetSNC_MYNAME(const std::u16string& AValue) {
  if (AValue == FSNC_MYNAME) return;
  FreeArgv();
  FSNC_MYNAME = AValue;
}

// The vector is built on first use. The returned pointer stays valid until a setter that changes a
// value, Assign or the destructor frees it.
SAP_UC** TKavrelServerCommandLineQM::GetArgv() {
  if (FArgv.empty()) CreateArgv();
  return FArgv.data();
}

void TKavrelServerCommandLineQM::CreateArgv() {
  const std::vector<std::u16string> args = detail::KavrelProcessArguments();
  std::vector<std::u16string> entries;
  // The program path comes first, or an empty entry when no arguments are known.
  entries.push_back(args.empty() ? std::u16string() : args[0]);
  auto pair = [&](const std::u16string& sw, const std::u16string& property) {
    if (auto v = SwitchValue(args, sw)) {
      entries.push_back(sw + *v);
    } else if (!property.empty()) {
      entries.push_back(sw + property);
    }
  };
  // A -D given on the command line wins over FIniDest. Only when neither is present are -g, -x and
  // -a added, each from the command line or else from its property, and each is left out when both
  // are empty.
  if (auto d = SwitchValue(args, u"-D")) {
    entries.push_back(u"-D" + *d);
  } else if (!FIniDest.empty()) {
    entries.push_back(u"-D" + FIniDest);
  } else {
    pair(u"-g", FGWHOST);
    pair(u"-x", FGWSERV);
    pair(u"-a", FPROGID);
  }
  // The trace switch is added bare, whatever value follows it on the command line.
  if (SwitchValue(args, u"-t") || FRFC_TRACE) entries.push_back(u"-t");
  pair(u"-L", FSNC_LIB);
  pair(u"-S", FSNC_MYNAME);
  // The texts are stored first, so the pointers below stay put.
  std::vector<KavrelApiString> texts;
  texts.reserve(entries.size());
  for (const auto& entry : entries) texts.push_back(KavrelToApiText(entry, u"Server command line"));
  FArgvText = std::move(texts);
  FArgv.clear();
  // Eight is the most that can be needed: the path, -g, -x, -a, -t, -L and -S, plus the closing
  // null.
  FArgv.reserve(8);
  for (auto& text : FArgvText) FArgv.push_back(text.data());
  // The closing null pointer ends the list in argv style.
  FArgv.push_back(nullptr);
}

void TKavrelServerCommandLineQM::FreeArgv() {
  FArgv.clear();
  FArgvText.clear();
}

}  // namespace kavrel
