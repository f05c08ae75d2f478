// RFC_GET_STRUCTURE_DEFINITION (one layout: DescriptionWidth) and
// RFC_GET_UNICODE_STRUCTURE (all three layouts).
#include "call_context.h"
#include "layout.h"
#include "std_functions.h"

namespace rfcsim {
namespace {

// EXID is the kind of the type written as one character.
std::string Exid(const Type& t) { return std::string(1, static_cast<char>(t.kind)); }

// Describes a dictionary structure at the width index DescriptionWidth returns: one FIELDS row per
// direct component, and TABLENGTH as the size of the whole structure at that width.
void Definition(FunctionCall& call) {
  std::string name = call.Param("TABNAME").Text();
  TypePtr t = LookupDictionary(call.system(), name);
  if (t == nullptr) call.Raise("NOT_FOUND", "structure " + name + " not found");
  Data fields = call.Param("FIELDS");
  fields.ClearRows();
  const int w = DescriptionWidth();
  // For a table type only TABNAME, FIELDNAME, POSITION, INTLENGTH and EXID are set; OFFSET and
  // DECIMALS stay as AppendRow left them, and TABLENGTH equals the length of one line.
  if (t->kind == Kind::kTable) {
    // A table type is described by its line type alone.
    Data row = fields.AppendRow();
    row["TABNAME"].Set(t->name);
    row["FIELDNAME"].Set(t->line->name);
    row["POSITION"].SetInt(1);
    row["INTLENGTH"].SetInt(FieldLength(*t->line, w));
    row["EXID"].Set("L");
    call.Param("TABLENGTH").SetInt(FieldLength(*t->line, w));
    return;
  }
  Layout layout = ComputeLayout(*t);
  for (std::size_t i = 0; i < t->components.size(); ++i) {
    const Component& c = t->components[i];
    Data row = fields.AppendRow();
    // A nested structure component names its own structure in TABNAME; every other component names
    // the structure being described.
    row["TABNAME"].Set(c.type->kind == Kind::kStruct ? c.type->name : t->name);
    row["FIELDNAME"].Set(c.name);
    row["POSITION"].SetInt(static_cast<std::int64_t>(i + 1));
    // ComputeLayout holds an offset and a length for each of the three width indices; this
    // function reports only index w.
    row["OFFSET"].SetInt(layout.fields[i].offset[w]);
    row["INTLENGTH"].SetInt(layout.fields[i].length[w]);
    row["DECIMALS"].SetInt(c.type->decimals);
    row["EXID"].Set(Exid(*c.type));
  }
  call.Param("TABLENGTH").SetInt(layout.size[w]);
}

// Describes a structure at all three width indices at once: index 0, 1 and 2 fill the B1, B2 and
// B4 columns and table lengths.
void Unicode(FunctionCall& call) {
  std::string name = call.Param("TABNAME").Text();
  TypePtr t = LookupDictionary(call.system(), name);
  // Table types have no Unicode description; callers fall back to the
  // one-byte description, which names the line type.
  if (t == nullptr || t->kind == Kind::kTable)
    call.Raise("TABLE_NOT_ACTIVE", "structure " + name + " is not active");
  Layout layout = ComputeLayout(*t);
  Data fields = call.Param("FIELDS");
  fields.ClearRows();
  // chars adds the declared length of each character-like component, so two of lengths 10 and 8
  // next to an integer give 18.
  std::uint32_t chars = 0;
  // The hash starts from this fixed value and folds in each byte by XOR followed by multiplication
  // with the constant below.
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < t->components.size(); ++i) {
    const Component& c = t->components[i];
    const FieldLayout& f = layout.fields[i];
    Data row = fields.AppendRow();
    row["TABNAME"].Set(c.type->kind == Kind::kStruct ? c.type->name : t->name);
    row["FIELDNAME"].Set(c.name);
    row["POSITION"].SetInt(static_cast<std::int64_t>(i + 1));
    row["EXID"].Set(Exid(*c.type));
    row["DECIMALS"].SetInt(c.type->decimals);
    row["OFFSET_B1"].SetInt(f.offset[0]);
    row["LENGTH_B1"].SetInt(f.length[0]);
    row["OFFSET_B2"].SetInt(f.offset[1]);
    row["LENGTH_B2"].SetInt(f.length[1]);
    row["OFFSET_B4"].SetInt(f.offset[2]);
    row["LENGTH_B4"].SetInt(f.length[2]);
    if (IsCharLike(c.type->kind)) chars += c.type->length;
    // Only component name, kind character and width-index-1 length feed the hash, in component
    // order, so renaming, reordering or resizing a component changes what is hashed, while offsets
    // do not enter it.
    for (char ch : c.name + Exid(*c.type) + std::to_string(f.length[1]))
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  }
  call.Param("B1_TABLENGTH").SetInt(layout.size[0]);
  call.Param("B2_TABLENGTH").SetInt(layout.size[1]);
  call.Param("B4_TABLENGTH").SetInt(layout.size[2]);
  call.Param("CHAR_LENGTH").SetInt(chars);
  // A layout fingerprint: equal layouts give equal ids.
  std::string uuid(16, '\0');
  // Byte i takes byte i mod 8 of the hash, lowest first, XORed with i * 37 cut to a byte, so bytes
  // 8 to 15 differ from bytes 0 to 7.
  for (int i = 0; i < 16; ++i) uuid[i] = static_cast<char>((hash >> ((i % 8) * 8)) ^ (i * 37));
  // SetRaw stores the 16 bytes as they are, since UUID is a byte field rather than text.
  call.Param("UUID").SetRaw(uuid);
}

}  // namespace

void AddStructureFunctions(System& system) {
  TypePtr fields = Struct("RFC_FIELDS", {{"TABNAME", Char(30)},
                                         {"FIELDNAME", Char(30)},
                                         {"POSITION", Int()},
                                         {"OFFSET", Int()},
                                         {"INTLENGTH", Int()},
                                         {"DECIMALS", Int()},
                                         {"EXID", Char(1)}});
  TypePtr fields_u = Struct("RFC_FLDS_U", {{"TABNAME", Char(30)},
                                           {"FIELDNAME", Char(30)},
                                           {"POSITION", Int()},
                                           {"EXID", Char(2)},
                                           {"DECIMALS", Int()},
                                           {"OFFSET_B1", Int()},
                                           {"LENGTH_B1", Int()},
                                           {"OFFSET_B2", Int()},
                                           {"LENGTH_B2", Int()},
                                           {"OFFSET_B4", Int()},
                                           {"LENGTH_B4", Int()}});
  system.AddType(fields);
  system.AddType(fields_u);
  system.AddFunction({"RFC_GET_STRUCTURE_DEFINITION", "RFC1", "Description of a structure",
                      {Imp("TABNAME", Char(30), "Structure name", {}, false),
                       Exp("TABLENGTH", Int(), "Length in one-byte characters"),
                       Tab("FIELDS", fields, "Components"), Exc("NOT_FOUND")},
                      Definition});
  system.AddFunction({"RFC_GET_UNICODE_STRUCTURE", "RFC1",
                      "Description of a structure in all character widths",
                      {Imp("ALLOW_HALF_DEEP", Char(1)), Imp("SKIP_UCS_4_INFO", Char(1)),
                       Imp("SKIP_UTF16_INFO", Char(1)),
                       Imp("TABNAME", Char(30), "Structure name", {}, false),
                       Exp("B1_TABLENGTH", Int()), Exp("B2_TABLENGTH", Int()),
                       Exp("B4_TABLENGTH", Int()), Exp("CHAR_LENGTH", Int()),
                       Exp("UUID", Bytes(16)), Tab("FIELDS", fields_u, "Components"),
                       Exc("TABLE_NOT_ACTIVE")},
                      Unicode});
}

}  // namespace rfcsim
