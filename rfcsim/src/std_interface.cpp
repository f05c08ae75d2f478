// RFC_GET_FUNCTION_INTERFACE and RFC_GET_FUNCTION_INTERFACE_US: one PARAMS
// row per parameter, table and exception of a function module.
#include "call_context.h"
#include "layout.h"
#include "std_functions.h"

namespace rfcsim {
namespace {

// Built once on first use and shared by both variants, so their PARAMS tables have one row type;
// its DEFAULT and PARAMTEXT fields hold 21 and 79 characters, which is why Describe cuts those
// texts to that length.
TypePtr FunIntType() {
  static TypePtr t = Struct("RFC_FUNINT", {{"PARAMCLASS", Char(1)},
                                           {"PARAMETER", Char(30)},
                                           {"TABNAME", Char(30)},
                                           {"FIELDNAME", Char(30)},
                                           {"EXID", Char(1)},
                                           {"POSITION", Int()},
                                           {"OFFSET", Int()},
                                           {"INTLENGTH", Int()},
                                           {"DECIMALS", Int()},
                                           {"DEFAULT", Char(21)},
                                           {"PARAMTEXT", Char(79)}});
  return t;
}

// Fills PARAMS from the definition found under FUNCNAME, one row per entry of def->params in their
// order, with POSITION counting from 1. Typed rows also get an OFFSET that is the running sum of
// the INTLENGTH values before them, so lengths 10 and 4 give offsets 0 and 10.
void Describe(FunctionCall& call, bool unicode_lengths_allowed) {
  std::string name = call.Param("FUNCNAME").Text();
  const FunctionDef* def = call.system().FindFunction(name);
  // The loop below reads def, so this check for an unknown name has to come before it.
  if (def == nullptr) call.Raise("FU_NOT_FOUND", "function module " + name + " not found");
  // The _US variant counts the partner's own (two-byte) lengths unless the
  // caller asks for one byte per character; the plain one as
  // DescriptionWidth says.
  int w = DescriptionWidth();
  // Any NONE_UNICODE_LENGTH value other than Y selects width index 1, the partner's two-byte
  // lengths; Y selects index 0.
  if (unicode_lengths_allowed) w = call.Param("NONE_UNICODE_LENGTH").Text() != "Y" ? 1 : 0;
  Data params = call.Param("PARAMS");
  // Cleared first so that rows the caller sent in PARAMS do not stay ahead of the description.
  params.ClearRows();
  std::uint32_t offset = 0;
  int position = 0;
  for (const auto& p : def->params) {
    Data row = params.AppendRow();
    row["PARAMCLASS"].Set(std::string(1, p.cls));
    row["PARAMETER"].Set(p.name);
    row["POSITION"].SetInt(++position);
    row["PARAMTEXT"].Set(p.text.substr(0, 79));
    // Class X rows keep only class, name, position and text: their type columns stay unset and the
    // running offset does not move.
    if (p.cls == 'X') continue;
    const Type& t = *p.type;
    std::string exid(1, static_cast<char>(t.kind));
    // Class T parameters report u as EXID in place of the kind character of their type.
    if (p.cls == 'T') exid = "u";
    std::string tabname = t.kind == Kind::kStruct || t.kind == Kind::kTable ? t.name : std::string();
    // A reference to a dictionary field overrides the structure or table name taken from the type.
    if (!p.ref_table.empty()) {
      tabname = p.ref_table;
      row["FIELDNAME"].Set(p.ref_field);
    }
    row["TABNAME"].Set(tabname);
    row["EXID"].Set(exid);
    // For a table parameter the reported length is that of one line, not of the whole table.
    std::uint32_t length = t.kind == Kind::kTable ? FieldLength(*t.line, w) : FieldLength(t, w);
    row["OFFSET"].SetInt(offset);
    row["INTLENGTH"].SetInt(length);
    row["DECIMALS"].SetInt(t.decimals);
    row["DEFAULT"].Set(p.default_value.substr(0, 21));
    offset += length;
  }
}

}  // namespace

void AddInterfaceFunctions(System& system) {
  system.AddFunction({"RFC_GET_FUNCTION_INTERFACE", "RFC1", "Interface of a function module",
                      {Imp("FUNCNAME", Char(30), "Name of the function module", {}, false),
                       Imp("LANGUAGE", Char(1), "Language of the texts"),
                       Tab("PARAMS", FunIntType(), "Parameters"), Exc("FU_NOT_FOUND")},
                      [](FunctionCall& call) { Describe(call, false); }});
  system.AddFunction({"RFC_GET_FUNCTION_INTERFACE_US", "RFC1",
                      "Interface of a function module (Unicode lengths)",
                      {Imp("FUNCNAME", Char(30), "Name of the function module", {}, false),
                       Imp("LANGUAGE", Char(1), "Language of the texts"),
                       Imp("NONE_UNICODE_LENGTH", Char(1), "Y: lengths in one-byte characters"),
                       Tab("PARAMS", FunIntType(), "Parameters"), Exc("FU_NOT_FOUND")},
                      [](FunctionCall& call) { Describe(call, true); }});
}

}  // namespace rfcsim
