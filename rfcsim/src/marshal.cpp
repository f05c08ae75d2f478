/*
 * Moves values between the simulation and the caller's raw memory: parameter records, table rows
 * and installed structures. DecodeParameter and EncodeParameter handle STRING, XML and XSTRING
 * cells themselves and pass fixed-length buffers to DecodeSlot and EncodeSlot. Those either walk
 * an installed structure element by element, matching names and recursing, or convert one
 * elementary field through CallerType, conversion and ReadElementary or WriteElementary. Untyped
 * slots fall back to the simulation's own byte layout (EncodeOwn, DecodeOwn). DecodeTable and
 * EncodeTable run the slot functions over each row of an internal table looked up by handle.
 */
#include "marshal.h"

#include <algorithm>
#include <cstring>

#include "bcd.h"
#include "installed.h"
#include "itab.h"
#include "layout.h"
#include "memory.h"
#include "text.h"

namespace rfcsim {

namespace {

// Codes at or above FirstStructureHandle name installed structures; smaller codes are elementary
// or untyped.
bool IsStructureHandle(RFC_TYPEHANDLE code) { return code >= FirstStructureHandle(); }

// The elementary kind a type code stands for; false for structures and
// untyped codes.
bool KindOfCode(RFC_TYPEHANDLE code, Kind* kind) {
  if (IsStructureHandle(code)) return false;
  switch (code) {
    case RFCTYPE_CHAR: *kind = Kind::kChar; return true;
    case RFCTYPE_DATE: *kind = Kind::kDate; return true;
    case RFCTYPE_BCD: *kind = Kind::kPacked; return true;
    case RFCTYPE_TIME: *kind = Kind::kTime; return true;
    case RFCTYPE_BYTE: *kind = Kind::kBytes; return true;
    case RFCTYPE_NUM: *kind = Kind::kNum; return true;
    case RFCTYPE_FLOAT: *kind = Kind::kFloat; return true;
    case RFCTYPE_INT: *kind = Kind::kInt; return true;
    case RFCTYPE_INT2: *kind = Kind::kInt2; return true;
    case RFCTYPE_INT1: *kind = Kind::kInt1; return true;
    case RFCTYPE_XMLDATA: *kind = Kind::kXml; return true;
    case RFCTYPE_STRING: *kind = Kind::kString; return true;
    case RFCTYPE_XSTRING: *kind = Kind::kXString; return true;
    // Unknown codes make the slot functions fall back to the own byte layout.
    default: return false;
  }
}

// The caller's view of an elementary slot as a type of the simulation.
Type CallerType(Kind kind, const Slot& slot, const Type& sim) {
  Type t;
  t.kind = kind;
  // Character-like slot lengths are bytes and become characters: if kCharBytes is 2, a 20-byte
  // slot gives length 10.
  t.length = IsCharLike(kind) ? slot.length / kCharBytes : slot.length;
  // Packed digits travel without their decimals: the function's own count.
  t.decimals = sim.kind == Kind::kPacked ? sim.decimals : slot.decimals;
  return t;
}

void PutNumber(unsigned char* dst, std::uint32_t room, const void* src, std::uint32_t size,
               bool reverse) {
  // Only `size` bytes are written; any further bytes of the field keep what they held.
  if (room < size) throw ConversionError("a numeric field is shorter than its type");
  const auto* bytes = static_cast<const unsigned char*>(src);
  // The format flag only reverses byte order; no other number conversion happens here.
  for (std::uint32_t i = 0; i < size; ++i) dst[i] = reverse ? bytes[size - 1 - i] : bytes[i];
}

void GetNumber(const unsigned char* src, std::uint32_t room, void* dst, std::uint32_t size,
               bool reverse) {
  if (room < size) throw ConversionError("a numeric field is shorter than its type");
  auto* bytes = static_cast<unsigned char*>(dst);
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = reverse ? src[size - 1 - i] : src[i];
}

// Characters in the caller's width; one the caller's code page cannot hold
// is refused (ToApi), never stored as a stand-in character.
void PutChars(unsigned char* dst, std::uint32_t room, const std::string& utf8, bool right) {
  const ApiString text = ToApi(utf8);
  // Whole characters only: a leftover byte at the end of an odd-sized field is not written.
  std::uint32_t chars = room / kCharBytes;
  ApiString field(chars, right ? SAP_UC('0') : SAP_UC(' '));
  std::size_t n = std::min<std::size_t>(text.size(), chars);
  // NUM keeps the rightmost characters and pads with '0' on the left; other kinds keep the
  // leftmost and pad with blanks. "42" in NUM 5 gives "00042", and "123456" in NUM 4 gives "3456".
  if (right)
    std::copy(text.end() - n, text.end(), field.end() - n);
  else
    std::copy_n(text.begin(), n, field.begin());
  std::memcpy(dst, field.data(), chars * kCharBytes);
}

std::string GetChars(const unsigned char* src, std::uint32_t room) {
  // Reads every whole character of the field; a leftover odd byte is ignored.
  ApiString text(room / kCharBytes, SAP_UC(' '));
  std::memcpy(text.data(), src, text.size() * kCharBytes);
  return FromApi(text);
}

// Writes a value that already has the caller's elementary type.
void WriteElementary(const Type& t, const Value& v, unsigned char* dst, std::uint32_t room,
                     const NumberFormat& format) {
  switch (t.kind) {
    case Kind::kChar:
    case Kind::kDate:
    case Kind::kTime: PutChars(dst, room, v.s, false); return;
    case Kind::kNum: PutChars(dst, room, v.s, true); return;
    case Kind::kPacked: {
      // TextToPacked refuses a value whose digits do not fit the bytes with the given decimals.
      if (TextToPacked(v.s, static_cast<int>(t.decimals), dst, room) != kBcdOk)
        throw ConversionError("'" + v.s + "' does not fit " + std::to_string(room) +
                              " packed bytes");
      return;
    }
    case Kind::kBytes: {
      // Shorter byte values are zero-filled and longer ones are cut to the field.
      std::memset(dst, 0, room);
      std::memcpy(dst, v.s.data(), std::min<std::size_t>(v.s.size(), room));
      return;
    }
    case Kind::kInt: {
      auto x = static_cast<std::int32_t>(v.i);
      PutNumber(dst, room, &x, 4, format.big_endian_ints);
      return;
    }
    case Kind::kInt2: {
      auto x = static_cast<std::int16_t>(v.i);
      PutNumber(dst, room, &x, 2, format.big_endian_ints);
      return;
    }
    case Kind::kInt1: {
      if (room < 1) throw ConversionError("empty INT1 field");
      dst[0] = static_cast<unsigned char>(v.i);
      return;
    }
    case Kind::kFloat: PutNumber(dst, room, &v.f, 8, format.ibm370_floats); return;
    // STRING, XSTRING and XML have no fixed-length form and never reach a record.
    default: throw ConversionError("deep values (STRING, XSTRING) cannot be placed in a record");
  }
}

void ReadElementary(const Type& t, const unsigned char* src, std::uint32_t room, Value* v,
                    const NumberFormat& format) {
  switch (t.kind) {
    case Kind::kChar:
    case Kind::kDate:
    case Kind::kTime:
    case Kind::kNum: {
      std::string text = GetChars(src, room);
      // Fields the caller never filled hold zeros: that unfilled tail reads
      // as blank. A U+0000 the caller wrote inside the value is part of it.
      std::size_t filled = text.size();
      while (filled > 0 && text[filled - 1] == '\0') --filled;
      text.resize(filled);
      if (t.kind == Kind::kChar) {
        v->s = text;
        while (!v->s.empty() && v->s.back() == ' ') v->s.pop_back();
      } else {
        // DATE, TIME and NUM text is parsed into the type by FromText.
        FromText(t, text, v);
      }
      return;
    }
    case Kind::kPacked: {
      // An all-zero field is treated as never filled and yields the initial value instead of going
      // through PackedToText.
      bool empty = std::all_of(src, src + room, [](unsigned char b) { return b == 0; });
      if (empty) {
        *v = Initial(t);
        return;
      }
      std::string text;
      if (PackedToText(src, room, static_cast<int>(t.decimals), &text) != kBcdOk)
        throw ConversionError("a packed field holds an invalid number");
      v->s = text;
      return;
    }
    // The whole field is returned, trailing zero bytes included.
    case Kind::kBytes: v->s.assign(reinterpret_cast<const char*>(src), room); return;
    case Kind::kInt: {
      std::int32_t x;
      GetNumber(src, room, &x, 4, format.big_endian_ints);
      v->i = x;
      return;
    }
    case Kind::kInt2: {
      std::int16_t x;
      GetNumber(src, room, &x, 2, format.big_endian_ints);
      v->i = x;
      return;
    }
    // INT1 reads unsigned, 0 to 255; a zero-length field reads as 0.
    case Kind::kInt1: v->i = room < 1 ? 0 : src[0]; return;
    case Kind::kFloat: GetNumber(src, room, &v->f, 8, format.ibm370_floats); return;
    default: throw ConversionError("deep values (STRING, XSTRING) cannot be read from a record");
  }
}

// Character values of different lengths are cut, as the partner would.
void ToCallerType(const Type& sim, const Value& value, const Type& caller, Value* out) {
  // The cut counts UTF-16 units: "abcdef" into CHAR 4 gives "abcd".
  if (sim.kind == Kind::kChar && caller.kind == Kind::kChar) {
    std::u16string wide = ToUtf16(value.s);
    if (wide.size() > caller.length) wide.resize(caller.length);
    out->s = ToUtf8(wide);
    return;
  }
  Convert(sim, value, caller, out);
}

}  // namespace

// Fields and padding start as zero bytes. Each component is encoded recursively at its offset for
// the own width, and value.items must line up with type.components by index.
std::string EncodeOwn(const Type& type, const Value& value, const NumberFormat& format) {
  if (type.kind != Kind::kStruct) {
    std::uint32_t n = FieldLength(type, kOwnWidth);
    std::string out(n, '\0');
    WriteElementary(type, value, reinterpret_cast<unsigned char*>(out.data()), n, format);
    return out;
  }
  Layout layout = ComputeLayout(type);
  std::string out(layout.size[kOwnWidth], '\0');
  for (std::size_t i = 0; i < type.components.size(); ++i) {
    std::string part = EncodeOwn(*type.components[i].type, value.items[i], format);
    std::memcpy(out.data() + layout.fields[i].offset[kOwnWidth], part.data(), part.size());
  }
  return out;
}

namespace {
// A short source is tolerated: an elementary field is copied into a zero buffer of full length, so
// a missing tail reads like an unfilled field (blank text, initial packed value).
void DecodeOwn(const Type& type, const unsigned char* src, std::uint32_t size, Value* value,
               const NumberFormat& format) {
  if (type.kind != Kind::kStruct) {
    std::uint32_t n = FieldLength(type, kOwnWidth);
    std::string padded(n, '\0');
    std::memcpy(padded.data(), src, std::min(n, size));
    ReadElementary(type, reinterpret_cast<const unsigned char*>(padded.data()), n, value, format);
    return;
  }
  Layout layout = ComputeLayout(type);
  for (std::size_t i = 0; i < type.components.size(); ++i) {
    std::uint32_t off = layout.fields[i].offset[kOwnWidth];
    if (off >= size) break;  // the caller's row ends earlier: keep initial values
    // The remaining size is passed on, so a nested structure also stops where the caller's row
    // ends.
    DecodeOwn(*type.components[i].type, src + off, size - off, &value->items[i], format);
  }
}
}  // namespace

// Three cases: an installed structure is filled element by element at its own offsets; an untyped
// slot, or a structure or deep value against an elementary code, gets the own byte layout;
// otherwise one elementary value is converted to the slot's type and written.
void EncodeSlot(const Type& type, const Value& value, const Slot& slot, unsigned char* dst,
                const NumberFormat& format) {
  if (IsStructureHandle(slot.type)) {
    InstalledPtr s = FindInstalled(slot.type);
    if (s == nullptr) throw ConversionError("unknown structure handle " + std::to_string(slot.type));
    // The buffer is zeroed first, so gaps and elements with untyped codes stay zero.
    std::memset(dst, 0, slot.length);
    for (const auto& e : s->elements) {
      // An element reaching past the slot throws; elements before it may already be written.
      if (e.offset + e.length > slot.length) throw ConversionError("structure " + s->name + " is longer than its buffer");
      // An elementary simulated value matches no element, so every element gets its initial value.
      int index = type.kind == Kind::kStruct ? FindComponent(type, e.name) : -1;
      Slot inner{e.type, e.length, e.decimals};
      if (index >= 0) {
        try {
          EncodeSlot(*type.components[index].type, value.items[index], inner, dst + e.offset, format);
        } catch (const ConversionError& error) {
          // Rethrows the result of Within for the element name, so the error from a nested element
          // carries that name.
          throw error.Within(e.name);
        }
      } else {
        // A component this system does not know: its initial value.
        Kind kind;
        if (KindOfCode(e.type, &kind)) {
          Type t = CallerType(kind, inner, Type{});
          WriteElementary(t, Initial(t), dst + e.offset, e.length, format);
        }
      }
    }
    return;
  }
  Kind kind;
  // The own layout is used when the slot code is untyped, or when the simulated type is a
  // structure or a deep kind.
  if (!KindOfCode(slot.type, &kind) || !IsElementary(type.kind)) {
    // Untyped (or structure against elementary): the bytes of our own layout.
    std::string own = EncodeOwn(type, value, format);
    std::memset(dst, 0, slot.length);
    // Blank filling makes bytes beyond the own encoding read as blanks: own bytes of 10 in a
    // 16-byte slot leave 6 blank bytes. Other kinds keep a zero tail.
    if (type.kind == Kind::kStruct || type.kind == Kind::kChar) {
      // Character rows are padded with blanks, as a text row would be.
      PutBlanks(dst, slot.length);
    }
    // The own bytes are cut to the slot when longer.
    std::memcpy(dst, own.data(), std::min<std::size_t>(own.size(), slot.length));
    return;
  }
  // The caller's type comes from the slot code and length; packed decimals come from the simulated
  // type.
  Type caller = CallerType(kind, slot, type);
  Value converted;
  ToCallerType(type, value, caller, &converted);
  WriteElementary(caller, converted, dst, slot.length, format);
}

void DecodeSlot(const Slot& slot, const unsigned char* src, const Type& type, Value* value,
                const NumberFormat& format) {
  *value = Initial(type);
  if (IsStructureHandle(slot.type)) {
    InstalledPtr s = FindInstalled(slot.type);
    if (s == nullptr) throw ConversionError("unknown structure handle " + std::to_string(slot.type));
    // A structure handle cannot fill an elementary value.
    if (type.kind != Kind::kStruct) throw ConversionError("a structure was passed for an elementary value");
    for (const auto& e : s->elements) {
      if (e.offset + e.length > slot.length) throw ConversionError("structure " + s->name + " is longer than its buffer");
      int index = FindComponent(type, e.name);
      // Elements the simulated type does not know are skipped.
      if (index < 0) continue;
      try {
        DecodeSlot(Slot{e.type, e.length, e.decimals}, src + e.offset,
                   *type.components[index].type, &value->items[index], format);
      } catch (const ConversionError& error) {
        throw error.Within(e.name);
      }
    }
    return;
  }
  Kind kind;
  // Untyped slots are read in the own byte layout, tolerating a slot shorter than that layout.
  if (!KindOfCode(slot.type, &kind) || !IsElementary(type.kind)) {
    DecodeOwn(type, src, slot.length, value, format);
    return;
  }
  Type caller = CallerType(kind, slot, type);
  Value raw;
  ReadElementary(caller, src, slot.length, &raw, format);
  // CHAR to CHAR is cut to the simulated length in UTF-16 units instead of going through Convert.
  if (caller.kind == Kind::kChar && type.kind == Kind::kChar) {
    std::u16string wide = ToUtf16(raw.s);
    if (wide.size() > type.length) wide.resize(type.length);
    value->s = ToUtf8(wide);
    return;
  }
  Convert(caller, raw, type, value);
}

RFC_PARAMETER* FindParameter(RFC_PARAMETER* params, const std::string& name) {
  // Scanning stops at a null array or at the first record with a null name. Names are trimmed and
  // compared case-insensitively, and the first match wins, so later duplicates are never found.
  for (RFC_PARAMETER* p = params; p != nullptr && p->name != nullptr; ++p)
    if (EqualNoCase(Trim(CountedText(p->name, p->nlen)), name)) return p;
  return nullptr;
}

RFC_TABLE* FindTable(RFC_TABLE* tables, const std::string& name) {
  // Same scan and matching as FindParameter.
  for (RFC_TABLE* t = tables; t != nullptr && t->name != nullptr; ++t)
    if (EqualNoCase(Trim(CountedText(t->name, t->nlen)), name)) return t;
  return nullptr;
}

void DecodeParameter(const RFC_PARAMETER& param, const Type& type, Value* value,
                     const NumberFormat& format) {
  Kind kind;
  bool elementary = KindOfCode(param.type, &kind);
  // STRING and XML parameters point to a char* cell. The text runs to its terminator, param.leng
  // is not used, and a null cell or null pointer gives empty text.
  if (elementary && (kind == Kind::kString || kind == Kind::kXml)) {
    std::string text;
    if (param.addr != nullptr) {
      const char* s = *static_cast<char* const*>(param.addr);
      if (s != nullptr) text = s;
    }
    Type from;
    from.kind = kind;
    *value = Initial(type);
    Value v;
    v.s = text;
    // A CHAR target keeps only as many UTF-16 units as its length.
    if (type.kind == Kind::kChar) {
      ToCallerType(from, v, type, value);  // cut to the character length
    } else {
      Convert(from, v, type, value);
    }
    return;
  }
  if (elementary && kind == Kind::kXString) {
    Value v;
    if (param.addr != nullptr) {
      const auto* x = static_cast<const RFC_XSTRING*>(param.addr);
      // XSTRING bytes come from content and length; null content gives an empty value.
      if (x->content != nullptr) v.s.assign(reinterpret_cast<const char*>(x->content), x->length);
    }
    Type from;
    from.kind = Kind::kXString;
    *value = Initial(type);
    Convert(from, v, type, value);
    return;
  }
  // A fixed-length parameter with no buffer or zero length decodes to the initial value.
  if (param.addr == nullptr || param.leng == 0) {
    *value = Initial(type);
    return;
  }
  if (type.kind == Kind::kString || type.kind == Kind::kXml || type.kind == Kind::kXString) {
    // A fixed-length value sent for a deep one.
    if (!elementary) throw ConversionError("a structure was passed for a string");
    Slot slot{param.type, param.leng, 0};
    Type caller = CallerType(kind, slot, type);
    Value raw;
    ReadElementary(caller, static_cast<const unsigned char*>(param.addr), param.leng, &raw, format);
    *value = Initial(type);
    Convert(caller, raw, type, value);
    return;
  }
  // Everything else is decoded as a slot with no decimals of its own.
  DecodeSlot(Slot{param.type, param.leng, 0}, static_cast<const unsigned char*>(param.addr), type,
             value, format);
}

void EncodeParameter(const Type& type, const Value& value, RFC_PARAMETER* param,
                     const NumberFormat& format) {
  Kind kind;
  bool elementary = KindOfCode(param->type, &kind);
  if (elementary && (kind == Kind::kString || kind == Kind::kXml)) {
    if (param->addr == nullptr) throw ConversionError("a STRING parameter has no cell");
    Type to;
    to.kind = kind;
    Value v;
    Convert(type, value, to, &v);
    // The new string is allocated before the old one is freed, so a failed allocation leaves the
    // caller's cell holding its old string.
    char*& cell = *static_cast<char**>(param->addr);
    char* fresh = AllocString(v.s);
    if (fresh == nullptr) throw ConversionError("out of memory");
    FreeString(cell);
    cell = fresh;
    // leng becomes the byte count of the converted text.
    param->leng = static_cast<std::uint32_t>(v.s.size());
    return;
  }
  if (elementary && kind == Kind::kXString) {
    if (param->addr == nullptr) throw ConversionError("an XSTRING parameter has no cell");
    Type to;
    to.kind = Kind::kXString;
    Value v;
    Convert(type, value, to, &v);
    auto* x = static_cast<RFC_XSTRING*>(param->addr);
    // A failed resize throws before any byte is copied; an empty value copies nothing.
    if (!ResizeXString(x, static_cast<std::uint32_t>(v.s.size()))) throw ConversionError("out of memory");
    if (!v.s.empty()) std::memcpy(x->content, v.s.data(), v.s.size());
    param->leng = x->length;
    return;
  }
  if (param->addr == nullptr || param->leng == 0) return;  // the caller wants no value
  EncodeSlot(type, value, Slot{param->type, param->leng, 0},
             static_cast<unsigned char*>(param->addr), format);
}

void DecodeTable(const RFC_TABLE& table, const Type& line, Value* rows,
                 const NumberFormat& format) {
  // Earlier rows are dropped; a handle that names no table decodes to no rows.
  rows->items.clear();
  ITab* itab = FindITab(table.ithandle);
  if (itab == nullptr) return;
  Slot slot{table.type, itab->Leng(), 0};
  // Line numbers are 1-based, up to Fill inclusive, each read with the table's own line length.
  for (std::uint32_t i = 1; i <= itab->Fill(); ++i) {
    Value row;
    DecodeSlot(slot, itab->Line(i), line, &row, format);
    rows->items.push_back(std::move(row));
  }
}

void EncodeTable(const Type& line, const Value& rows, RFC_TABLE* table,
                 const NumberFormat& format, const std::vector<std::string>* raw_rows) {
  ITab* itab = FindITab(table->ithandle);
  if (itab == nullptr) {
    // The caller sent no table: the library makes one for the result.
    std::uint32_t leng = table->leng;
    if (leng == 0) {
      InstalledPtr s = FindInstalled(table->type);
      // Line length comes from the record's leng, then the installed structure's size, then the
      // line type's own-width length.
      leng = s != nullptr ? s->size : FieldLength(line, kOwnWidth);
    }
    itab = CreateITab(CountedText(table->name, table->nlen), leng);
    // The new handle is written back, so the caller's record reaches the result.
    table->ithandle = itab;
  }
  // The result replaces every row the table held.
  itab->Clear();
  Slot slot{table->type, itab->Leng(), 0};
  if (raw_rows != nullptr) {
    for (const auto& raw : *raw_rows) {
      unsigned char* dst = itab->Append();
      // Raw rows are cut to the line length and bypass conversion; `rows` is ignored then.
      std::memcpy(dst, raw.data(), std::min<std::size_t>(raw.size(), itab->Leng()));
    }
    return;
  }
  // Each simulated row is encoded into a freshly appended line.
  for (const auto& row : rows.items) EncodeSlot(line, row, slot, itab->Append(), format);
}

bool ValidParameters(const RFC_PARAMETER* params, std::string* error) {
  // Stops at the first bad record and reports it in `error`; an empty name or an unknown structure
  // handle fails.
  for (const RFC_PARAMETER* p = params; p != nullptr && p->name != nullptr; ++p) {
    if (p->nlen == 0) {
      *error = "a parameter record has an empty name";
      return false;
    }
    if (p->type >= FirstStructureHandle() && FindInstalled(p->type) == nullptr) {
      *error = "parameter " + CountedText(p->name, p->nlen) + " has the unknown structure handle " +
               std::to_string(p->type);
      return false;
    }
  }
  return true;
}

bool ValidTables(const RFC_TABLE* tables, std::string* error) {
  for (const RFC_TABLE* t = tables; t != nullptr && t->name != nullptr; ++t) {
    // A null table handle passes, since EncodeTable creates a table for it; a non-null handle must
    // name an existing table.
    if (t->ithandle != nullptr && FindITab(t->ithandle) == nullptr) {
      *error = "table " + CountedText(t->name, t->nlen) + " has an invalid table handle";
      return false;
    }
    if (t->type >= FirstStructureHandle() && FindInstalled(t->type) == nullptr) {
      *error = "table " + CountedText(t->name, t->nlen) + " has the unknown structure handle " +
               std::to_string(t->type);
      return false;
    }
  }
  return true;
}

}  // namespace rfcsim
