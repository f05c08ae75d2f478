/*
 * Builds the simulated systems' type descriptors, either from the factory functions or from a type
 * letter, gives each type its initial value, and converts values to and from text. ToText and
 * FromText are the hub: Convert either copies a value of the same shape or passes it through its
 * text form, and the Data accessors read and write values through the same two functions. A
 * structure's Value holds one item per component, in component order, and a table's Value holds
 * one item per row, so Data::operator[] and Data::Row index items in parallel with the type.
 */
#include "types.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bcd.h"
#include "text.h"

namespace rfcsim {

bool IsCharLike(Kind kind) {
  return kind == Kind::kChar || kind == Kind::kNum || kind == Kind::kDate || kind == Kind::kTime;
}

bool IsElementary(Kind kind) { return kind != Kind::kStruct && kind != Kind::kTable; }

// Linear scan without regard to case. If two component names differ only in case, the first one
// wins.
int FindComponent(const Type& type, std::string_view name) {
  for (std::size_t i = 0; i < type.components.size(); ++i)
    if (EqualNoCase(type.components[i].name, name)) return static_cast<int>(i);
  return -1;
}

namespace {
// The factories for fixed kinds pass their own length (Date 8, Int 4, Float 8 and so on), so
// callers never choose it.
TypePtr Make(Kind kind, std::uint32_t length, std::uint32_t decimals = 0) {
  auto t = std::make_shared<Type>();
  t->kind = kind;
  t->length = length;
  t->decimals = decimals;
  return t;
}
}  // namespace

TypePtr Char(std::uint32_t n) { return Make(Kind::kChar, n); }
TypePtr Num(std::uint32_t n) { return Make(Kind::kNum, n); }
TypePtr Date() { return Make(Kind::kDate, 8); }
TypePtr Time() { return Make(Kind::kTime, 6); }
// Here length counts bytes of the packed field, not digits.
TypePtr Packed(std::uint32_t bytes, std::uint32_t decimals) {
  return Make(Kind::kPacked, bytes, decimals);
}
TypePtr Bytes(std::uint32_t n) { return Make(Kind::kBytes, n); }
TypePtr Int() { return Make(Kind::kInt, 4); }
TypePtr Int2() { return Make(Kind::kInt2, 2); }
TypePtr Int1() { return Make(Kind::kInt1, 1); }
TypePtr Float() { return Make(Kind::kFloat, 8); }
// String, XString and Xml have length 0, and FromText stores their text or bytes without any
// length check.
TypePtr String() { return Make(Kind::kString, 0); }
TypePtr XString() { return Make(Kind::kXString, 0); }
TypePtr Xml() { return Make(Kind::kXml, 0); }

TypePtr Struct(std::string name, std::vector<Component> components, std::string text) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::kStruct;
  t->name = std::move(name);
  t->components = std::move(components);
  t->text = std::move(text);
  return t;
}

TypePtr TableOf(TypePtr line, std::string name) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::kTable;
  t->name = std::move(name);
  t->line = std::move(line);
  return t;
}

// The letters are the Kind enum values. D, T, I, s, b and F ignore the given length and decimals,
// and any other letter throws ConversionError.
TypePtr Elementary(char letter, std::uint32_t length, std::uint32_t decimals) {
  switch (letter) {
    case 'C': return Char(length);
    case 'N': return Num(length);
    case 'D': return Date();
    case 'T': return Time();
    case 'P': return Packed(length, decimals);
    case 'X': return Bytes(length);
    case 'I': return Int();
    case 's': return Int2();
    case 'b': return Int1();
    case 'F': return Float();
    case 'g': return String();
    case 'y': return XString();
    case 'v': return Xml();
    default: throw ConversionError(std::string("unknown type letter '") + letter + "'");
  }
}

// Char, String, XString, Xml and Table values start with an empty s and no items, while Int and
// Float take the zero defaults of Value. For example, Num(5) gives "00000", Packed with 2 decimals
// gives "0.00", and Bytes(3) gives three zero bytes. Structures recurse over their components.
Value Initial(const Type& type) {
  Value v;
  switch (type.kind) {
    case Kind::kNum: v.s.assign(type.length, '0'); break;
    case Kind::kDate: v.s = "00000000"; break;
    case Kind::kTime: v.s = "000000"; break;
    case Kind::kPacked:
      v.s = type.decimals > 0 ? "0." + std::string(type.decimals, '0') : "0";
      break;
    case Kind::kBytes: v.s.assign(type.length, '\0'); break;
    case Kind::kStruct:
      for (const auto& c : type.components) v.items.push_back(Initial(*c.type));
      break;
    default: break;
  }
  return v;
}

namespace {

// Blank text reads as 0. A trailing minus is moved to the front, so "12-" becomes -12.
// Whole-number decimals such as "12.00" are accepted, but "12.5" throws.
std::int64_t ParseInt(std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::string t = Trim(text);
  if (!t.empty() && t.back() == '-') t = "-" + t.substr(0, t.size() - 1);
  if (t.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end != 0) {
    // Accept a decimal text with a zero fraction ("12.00").
    double d = std::strtod(t.c_str(), &end);
    if (*end != 0 || d != std::floor(d)) throw ConversionError("'" + t + "' is not an integer");
    v = static_cast<long long>(d);
  }
  // For example, "300" checked against the Int1 range 0..255 throws "out of range".
  if (errno == ERANGE || v < lo || v > hi) throw ConversionError("'" + t + "' is out of range");
  return v;
}

// Two upper-case digits per byte, so a byte of value 31 becomes "1F".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Trims the text and then needs an even digit count. Either letter case is accepted, and blank
// text gives no bytes.
std::string Unhex(std::string_view text) {
  std::string t = Trim(text);
  if (t.size() % 2 != 0) throw ConversionError("'" + t + "' is not hexadecimal");
  std::string out;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    auto nib = [&](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      throw ConversionError("'" + t + "' is not hexadecimal");
    };
    out += static_cast<char>(nib(t[i]) * 16 + nib(t[i + 1]));
  }
  return out;
}

// Trailing zero bytes are dropped as well as blanks.
std::string RightTrim(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return std::string(text.substr(0, e));
}

bool AllDigits(std::string_view t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string ToText(const Type& type, const Value& value) {
  switch (type.kind) {
    // Char is the only kind trimmed on the way out. Num, Date, Time and Packed come back exactly
    // as FromText normalised them.
    case Kind::kChar: return RightTrim(value.s);
    case Kind::kNum:
    case Kind::kDate:
    case Kind::kTime:
    case Kind::kPacked:
    case Kind::kString:
    case Kind::kXml: return value.s;
    case Kind::kBytes:
    case Kind::kXString: return Hex(value.s);
    case Kind::kInt:
    case Kind::kInt2:
    case Kind::kInt1: return std::to_string(value.i);
    case Kind::kFloat: {
      char buf[40];
      // 15 significant digits, so 0.1 prints as "0.1" and 1e20 as "1E+20".
      std::snprintf(buf, sizeof buf, "%.15G", value.f);
      return buf;
    }
    default: throw ConversionError("a structure or table has no text form");
  }
}

// Each branch writes *value only after every check has passed, so a thrown ConversionError leaves
// the value unchanged.
void FromText(const Type& type, std::string_view text, Value* value) {
  switch (type.kind) {
    case Kind::kChar: {
      std::string t = RightTrim(text);
      // Length is measured in UTF-16 units, not UTF-8 bytes, so "äb" counts 2 against the Char
      // length, not 3.
      if (ToUtf16(t).size() > type.length)
        throw ConversionError("'" + t + "' is longer than " + std::to_string(type.length) +
                              " characters");
      value->s = t;
      return;
    }
    case Kind::kNum: {
      std::string t = Trim(text);
      if (!AllDigits(t)) throw ConversionError("'" + t + "' is not numeric text");
      // Excess leading zeros are dropped. For N(4), "000123" becomes "0123", while "12345" throws.
      if (t.size() > type.length) {
        std::size_t nz = t.find_first_not_of('0');
        if (nz != std::string::npos && t.size() - nz > type.length)
          throw ConversionError("'" + t + "' has too many digits");
        t = t.substr(t.size() - type.length);
      }
      // Pads on the left, so "7" into N(3) is stored as "007".
      value->s = std::string(type.length - t.size(), '0') + t;
      return;
    }
    case Kind::kDate:
    case Kind::kTime: {
      std::string t = Trim(text);
      std::size_t n = type.kind == Kind::kDate ? 8 : 6;
      // Blank text gives all zeros, the same as Initial.
      if (t.empty()) t.assign(n, '0');
      if (t.size() != n || !AllDigits(t))
        throw ConversionError("'" + t + "' is not a valid " +
                              (type.kind == Kind::kDate ? "date" : "time"));
      value->s = t;
      return;
    }
    case Kind::kPacked: {
      unsigned char packed[32];
      std::string t = Trim(text);
      if (t.empty()) t = "0";
      // The text round-trips through packed BCD, so the stored form is whatever PackedToText
      // produces, and ToText later returns it unchanged.
      int rc = TextToPacked(t, static_cast<int>(type.decimals), packed, type.length);
      if (rc != kBcdOk) throw ConversionError("'" + t + "' does not fit a packed number");
      std::string normal;
      PackedToText(packed, type.length, static_cast<int>(type.decimals), &normal);
      value->s = normal;
      return;
    }
    case Kind::kBytes: {
      std::string b = Unhex(text);
      if (b.size() > type.length) throw ConversionError("byte value too long");
      // Short byte values are padded with zero bytes up to the fixed length.
      b.resize(type.length, '\0');
      value->s = b;
      return;
    }
    case Kind::kXString: value->s = Unhex(text); return;
    case Kind::kString:
    case Kind::kXml: value->s = std::string(text); return;
    case Kind::kInt: value->i = ParseInt(text, INT32_MIN, INT32_MAX); return;
    case Kind::kInt2: value->i = ParseInt(text, INT16_MIN, INT16_MAX); return;
    // The Int1 range is unsigned, so "-1" is refused.
    case Kind::kInt1: value->i = ParseInt(text, 0, 255); return;
    case Kind::kFloat: {
      std::string t = Trim(text);
      if (t.empty()) {
        value->f = 0;
        return;
      }
      char* end = nullptr;
      double d = std::strtod(t.c_str(), &end);
      if (*end != 0) throw ConversionError("'" + t + "' is not a number");
      value->f = d;
      return;
    }
    default: throw ConversionError("a structure or table cannot be set from text");
  }
}

// Values of the same elementary kind, length and decimals are copied whole. A structure or table
// is copied whole when its kind matches, without comparing components. Every other pair goes
// through text, so Int 42 into Char(1) throws because "42" is longer than one character.
void Convert(const Type& from, const Value& value, const Type& to, Value* out) {
  if (from.kind == to.kind && IsElementary(from.kind)) {
    if (from.length == to.length && from.decimals == to.decimals) {
      *out = value;
      return;
    }
  }
  if (!IsElementary(from.kind) || !IsElementary(to.kind)) {
    if (from.kind != to.kind) throw ConversionError("structured and elementary values do not mix");
    *out = value;
    return;
  }
  if (from.kind == Kind::kBytes && to.kind == Kind::kXString) {
    out->s = value.s;
    return;
  }
  // Bytes or XString into Bytes keeps the raw bytes, pads them with zeros to the target length,
  // and throws when they are longer.
  if ((from.kind == Kind::kXString || from.kind == Kind::kBytes) && to.kind == Kind::kBytes) {
    if (value.s.size() > to.length) throw ConversionError("byte value too long");
    out->s = value.s;
    out->s.resize(to.length, '\0');
    return;
  }
  FromText(to, ToText(from, value), out);
}

// The returned Data points into value_->items. It stays valid only while that vector is not
// resized, for example by AppendRow on an enclosing table.
Data Data::operator[](std::string_view name) const {
  if (type_->kind != Kind::kStruct) throw ConversionError("'" + std::string(name) + "': not a structure");
  int index = FindComponent(*type_, name);
  if (index < 0) throw ConversionError("no component '" + std::string(name) + "'");
  return Data(type_->components[index].type.get(), &value_->items[index]);
}

// Float is truncated toward zero. Other kinds go through their text, so Packed "12.00" gives 12
// and "12.50" throws.
std::int64_t Data::Int() const {
  switch (type_->kind) {
    case Kind::kInt:
    case Kind::kInt2:
    case Kind::kInt1: return value_->i;
    case Kind::kFloat: return static_cast<std::int64_t>(value_->f);
    default: {
      std::string t = Trim(Text());
      return t.empty() ? 0 : ParseInt(t, INT64_MIN, INT64_MAX);
    }
  }
}

// Goes through FromText, so the target's range and length checks apply: SetInt(300) on an Int1
// throws.
void Data::SetInt(std::int64_t v) const { Set(std::to_string(v)); }

double Data::Float() const {
  if (type_->kind == Kind::kFloat) return value_->f;
  if (type_->kind == Kind::kInt || type_->kind == Kind::kInt2 || type_->kind == Kind::kInt1)
    return static_cast<double>(value_->i);
  // Text that does not start with a number reads as 0, with no error.
  return std::strtod(Text().c_str(), nullptr);
}

void Data::SetFloat(double v) const {
  if (type_->kind == Kind::kFloat) {
    value_->f = v;
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  Set(buf);
}

Data Data::Row(std::size_t index) const {
  // at() throws std::out_of_range for an index past the last row.
  return Data(type_->line.get(), &value_->items.at(index));
}

Data Data::AppendRow() const {
  // The new row starts at its initial value. push_back can reallocate, which leaves Data objects
  // taken earlier from Row pointing at freed rows.
  value_->items.push_back(Initial(*type_->line));
  return Data(type_->line.get(), &value_->items.back());
}

}  // namespace rfcsim
