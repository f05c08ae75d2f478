// TKavrelServerCommandLineQM: the registration values of one server
// connection and the argument vector built from them for RfcAccept.
//
// Switches given on the process command line win over the properties:
// "-D" (ini destination), "-g", "-x", "-a" (gateway host, service, program
// id), "-t" (library trace), "-L", "-S" (SNC library and name). A switch
// matches an argument that starts with it (case counts); the rest of the
// argument is its value, "1" when nothing follows.
//
// A command line names either an ini destination or a gateway triple:
// setting one side clears the other. The vector is built on the first read
// of Argv and dropped by every change and by Assign.
#ifndef KAVREL_SERVER_SERVER_COMMAND_LINE_H
#define KAVREL_SERVER_SERVER_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "kavrel/platform/api_text.h"
#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelServerCommandLineQM {
 public:
  TKavrelServerCommandLineQM() = default;
  TKavrelServerCommandLineQM(const TKavrelServerCommandLineQM&) = delete;
  TKavrelServerCommandLineQM& operator=(const TKavrelServerCommandLineQM&) = delete;
  ~TKavrelServerCommandLineQM();

  // Copies the seven values (without the setters' clearing rules).
  void Assign(const TKavrelServerCommandLineQM& ASource);

  const std::u16string& IniDest() const { return FIniDest; }
  void SetIniDest(const std::u16string& AValue);
  const std::u16string& PROGID() const { return FPROGID; }
  void SetPROGID(const std::u16string& AValue);
  const std::u16string& GWHOST() const { return FGWHOST; }
  void SetGWHOST(const std::u16string& AValue);
  const std::u16string& GWSERV() const { return FGWSERV; }
  void SetGWSERV(const std::u16string& AValue);
  bool RFC_TRACE() const { return FRFC_TRACE; }
  void SetRFC_TRACE(bool AValue);
  const std::u16string& SNC_LIB() const { return FSNC_LIB; }
  void SetSNC_LIB(const std::u16string& AValue);
  const std::u16string& SNC_MYNAME() const { return FSNC_MYNAME; }
  void SetSNC_MYNAME(const std::u16string& AValue);

  // The null-terminated vector (at most 8 entries), built on first read;
  // valid until the next change.
  SAP_UC** Argv() { return GetArgv(); }
  SAP_UC** GetArgv();
  bool HasArgv() const { return !FArgv.empty(); }

 private:
  void CreateArgv();
  void FreeArgv();

  std::u16string FIniDest;
  std::u16string FPROGID;
  std::u16string FGWHOST;
  std::u16string FGWSERV;
  bool FRFC_TRACE = false;
  std::u16string FSNC_MYNAME;
  std::u16string FSNC_LIB;
  // Entry texts and the pointer array over them (null-terminated).
  std::vector<KavrelApiString> FArgvText;
  std::vector<SAP_UC*> FArgv;
};

namespace detail {
// The process's arguments (argument 0 is the program path), read from
// /proc/self/cmdline unless replaced.
std::vector<std::u16string> KavrelProcessArguments();
// Replaces them (tests); nullopt goes back to the real ones.
void KavrelSetProcessArguments(std::optional<std::vector<std::u16string>> AArgs);
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_SERVER_SERVER_COMMAND_LINE_H
