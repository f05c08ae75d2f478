// RFC_SYSTEM_INFO (the partner's data representation in RFCSI) and RFC_PING.
#include "call_context.h"
#include "simulation.h"
#include "std_functions.h"
#include "text.h"

namespace rfcsim {
namespace {

// The partner's character type as RFC_SYSTEM_INFO reports it.
std::string PartnerCharType() {
  // An RFCCHARTYP attribute is preferred over partner_codepage; with neither one, 4103 is
  // reported.
  auto script = Simulation::Get().Attributes();
  auto it = script.find("RFCCHARTYP");
  if (it == script.end()) it = script.find("partner_codepage");
  return it == script.end() ? std::string("4103") : it->second;
}

TypePtr RfcsiType() {
  static TypePtr t = Struct("RFCSI", {{"RFCPROTO", Char(3)},   {"RFCCHARTYP", Char(4)},
                                      {"RFCINTTYP", Char(3)},  {"RFCFLOTYP", Char(3)},
                                      {"RFCDEST", Char(32)},   {"RFCHOST", Char(8)},
                                      {"RFCSYSID", Char(8)},   {"RFCDATABS", Char(8)},
                                      {"RFCDBHOST", Char(32)}, {"RFCDBSYS", Char(10)},
                                      {"RFCSAPRL", Char(4)},   {"RFCMACH", Char(5)},
                                      {"RFCOPSYS", Char(10)},  {"RFCTZONE", Char(6)},
                                      {"RFCDAYST", Char(1)},   {"RFCIPADDR", Char(15)},
                                      {"RFCKERNRL", Char(4)},  {"RFCSI_RESV", Char(12)}});
  return t;
}

// Fills RFCSI_EXPORT field by field; a scripted attribute named like a field replaces that field's
// value, and put cuts every value to the length of its RFCSI field.
void SystemInfo(FunctionCall& call) {
  const System& s = call.system();
  const NumberFormat& format = call.caller().format;
  // Scripted attributes take part: the release and code page of the
  // attributes, or any RFCSI field under its own name.
  auto script = Simulation::Get().Attributes();
  // Returns the scripted attribute under key when there is one, otherwise the given value.
  auto pick = [&](const char* key, const std::string& value) {
    auto it = script.find(key);
    return it == script.end() ? value : it->second;
  };
  Data si = call.Param("RFCSI_EXPORT");
  // Because put calls pick again with the field name, an RFCSAPRL attribute wins over partner_rel,
  // which in turn wins over the system's release; RFCKERNRL works the same way with kernel_rel.
  auto put = [&](const char* field, const std::string& value) {
    std::string v = pick(field, value);
    std::size_t max = si[field].type().length;
    si[field].Set(v.substr(0, max));
  };
  put("RFCPROTO", "011");
  put("RFCCHARTYP", PartnerCharType());
  // Integer and float representation follow the calling connection's number format, not a fixed
  // setting.
  put("RFCINTTYP", format.big_endian_ints ? "BIG" : "LIT");
  put("RFCFLOTYP", format.ibm370_floats ? "IBM" : "IE3");
  // Host h, system ID ABC and number 00 give h_ABC_00, cut to 32 characters.
  put("RFCDEST", s.host + "_" + s.sysid + "_" + s.sysnr);
  put("RFCHOST", s.host);
  put("RFCSYSID", s.sysid);
  put("RFCDATABS", s.sysid);
  put("RFCDBHOST", s.host);
  put("RFCDBSYS", s.dbsys);
  put("RFCSAPRL", pick("partner_rel", s.release));
  put("RFCMACH", "390");
  put("RFCOPSYS", s.opsys);
  put("RFCTZONE", "3600");
  put("RFCDAYST", "");
  put("RFCIPADDR", s.ip);
  put("RFCKERNRL", pick("kernel_rel", s.kernel_release));
  put("RFCSI_RESV", "");
  // Fixed resource figures; nothing in the system is read for them.
  call.Param("CURRENT_RESOURCES").SetInt(4);
  call.Param("MAXIMAL_RESOURCES").SetInt(8);
  call.Param("RECOMMENDED_DELAY").SetInt(0);
  call.Param("DIALOG_USER_TYPE").Set("A");
  call.Param("RFC_LOGIN_COMPLETE").Set("X");
}

}  // namespace

// Index 0 whenever the library's character is wider than one byte. With one-byte characters, index
// 1 for a partner type whose first four characters after trimming are 4102 or 4103, else 0; since
// PartnerCharType falls back to 4103, an absent attribute gives 1.
int DescriptionWidth() {
  if (kCharBytes != 1) return 0;
  const std::string type = Trim(PartnerCharType()).substr(0, 4);
  return type == "4102" || type == "4103" ? 1 : 0;
}

void AddSystemInfoFunctions(System& system) {
  system.AddType(RfcsiType());
  system.AddFunction({"RFC_SYSTEM_INFO", "RFC1", "Information about the system",
                      {Exp("CURRENT_RESOURCES", Int()), Exp("DIALOG_USER_TYPE", Char(1)),
                       Exp("MAXIMAL_RESOURCES", Int()), Exp("RECOMMENDED_DELAY", Int()),
                       Exp("RFCSI_EXPORT", RfcsiType(), "System information"),
                       Exp("RFC_LOGIN_COMPLETE", Char(1))},
                      SystemInfo});
  // RFC_PING has no parameters and an empty handler, so a successful call only shows that the
  // system can be reached.
  system.AddFunction({"RFC_PING", "RFC1", "Connection test", {}, [](FunctionCall&) {}});
}

}  // namespace rfcsim
