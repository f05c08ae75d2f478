// RFC_FUNCTION_SEARCH and RFC_GROUP_SEARCH.
#include "call_context.h"
#include "std_functions.h"

namespace rfcsim {
namespace {

// Lists each registered function module whose name matches FUNCNAME and whose group matches
// GROUPNAME; since an empty mask matches everything, a blank GROUPNAME searches all groups.
void SearchFunctions(FunctionCall& call) {
  std::string fmask = call.Param("FUNCNAME").Text();
  std::string gmask = call.Param("GROUPNAME").Text();
  Data out = call.Param("FUNCTIONS");
  out.ClearRows();
  for (const auto& [name, def] : call.system().functions) {
    if (!MatchMask(fmask, name) || !MatchMask(gmask, def.group)) continue;
    Data row = out.AppendRow();
    row["FUNCNAME"].Set(name);
    row["GROUPNAME"].Set(def.group);
    // APPL is set only when the module has an entry in applications, and then only to that entry's
    // first character.
    if (auto a = call.system().applications.find(name); a != call.system().applications.end()) {
      row["APPL"].Set(a->second.substr(0, 1));
    }
    // Host and short text are cut to the 32 and 74 characters of the RFCFUNC fields.
    row["HOST"].Set(call.system().host.substr(0, 32));
    row["STEXT"].Set(def.text.substr(0, 74));
  }
  // An empty result is reported as an exception rather than as an empty table.
  if (out.RowCount() == 0) call.Raise("NO_FUNCTION_FOUND", "no function module matches");
}

// Follows the same pattern for function groups, matching the group name only; the short text is
// cut to the 40 characters of RFCGROUP.
void SearchGroups(FunctionCall& call) {
  std::string gmask = call.Param("GROUPNAME").Text();
  Data out = call.Param("GROUPS");
  out.ClearRows();
  for (const auto& [name, text] : call.system().groups) {
    if (!MatchMask(gmask, name)) continue;
    Data row = out.AppendRow();
    row["GROUPNAME"].Set(name);
    row["STEXT"].Set(text.substr(0, 40));
  }
  // Reuses NO_FUNCTION_FOUND, the only exception RFC_GROUP_SEARCH declares.
  if (out.RowCount() == 0) call.Raise("NO_FUNCTION_FOUND", "no function group matches");
}

}  // namespace

void AddSearchFunctions(System& system) {
  TypePtr func = Struct("RFCFUNC", {{"FUNCNAME", Char(30)},
                                    {"GROUPNAME", Char(26)},
                                    {"APPL", Char(1)},
                                    {"HOST", Char(32)},
                                    {"STEXT", Char(74)}});
  TypePtr group = Struct("RFCGROUP", {{"GROUPNAME", Char(26)}, {"STEXT", Char(40)}});
  system.AddType(func);
  system.AddType(group);
  system.AddFunction({"RFC_FUNCTION_SEARCH", "RFC1", "Search function modules",
                      {Imp("FUNCNAME", Char(30), "Name mask (*)", {}, false),
                       Imp("GROUPNAME", Char(26), "Function group mask"),
                       Imp("LANGUAGE", Char(1)), Tab("FUNCTIONS", func, "Function modules found"),
                       Exc("NO_FUNCTION_FOUND")},
                      SearchFunctions});
  system.AddFunction({"RFC_GROUP_SEARCH", "RFC1", "Search function groups",
                      {Imp("GROUPNAME", Char(26), "Group mask (*)"), Imp("LANGUAGE", Char(1)),
                       Tab("GROUPS", group, "Function groups found"), Exc("NO_FUNCTION_FOUND")},
                      SearchGroups});
}

}  // namespace rfcsim
