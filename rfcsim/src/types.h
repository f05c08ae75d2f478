// The simulated systems' type and value model: dictionary types (elementary,
// structures, table types) and the values function modules work on.
#ifndef RFCSIM_TYPES_H
#define RFCSIM_TYPES_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rfcsim {

// The ABAP type letter of each kind.
enum class Kind : char {
  kChar = 'C',
  kDate = 'D',
  kTime = 'T',
  kNum = 'N',
  kPacked = 'P',
  kBytes = 'X',
  kInt = 'I',
  kInt2 = 's',
  kInt1 = 'b',
  kFloat = 'F',
  kString = 'g',
  kXString = 'y',
  kXml = 'v',
  kStruct = 'u',
  kTable = 'h',
};

struct Type;
using TypePtr = std::shared_ptr<const Type>;

struct Component {
  Component(std::string n, TypePtr t, std::string x = {})
      : name(std::move(n)), type(std::move(t)), text(std::move(x)) {}
  std::string name;
  TypePtr type;
  std::string text;
};

struct Type {
  Kind kind = Kind::kChar;
  // Characters for C, N, D, T; bytes for P and X; fixed for the others.
  std::uint32_t length = 0;
  std::uint32_t decimals = 0;
  std::string name;  // dictionary name of a structure or table type
  std::string text;  // short description
  std::vector<Component> components;  // structures
  TypePtr line;                       // table types and tables
};

bool IsCharLike(Kind kind);  // C, N, D, T: length counts characters
bool IsElementary(Kind kind);
// Index of a component by name without regard to case, -1 when none.
int FindComponent(const Type& type, std::string_view name);

TypePtr Char(std::uint32_t n);
TypePtr Num(std::uint32_t n);
TypePtr Date();
TypePtr Time();
TypePtr Packed(std::uint32_t bytes, std::uint32_t decimals);
TypePtr Bytes(std::uint32_t n);
TypePtr Int();
TypePtr Int2();
TypePtr Int1();
TypePtr Float();
TypePtr String();
TypePtr XString();
TypePtr Xml();
TypePtr Struct(std::string name, std::vector<Component> components, std::string text = {});
TypePtr TableOf(TypePtr line, std::string name = {});
// Elementary type from its letter and lengths, as JSON files give it.
TypePtr Elementary(char letter, std::uint32_t length, std::uint32_t decimals);

// A value: which members are used depends on the type's kind.
struct Value {
  std::string s;      // C N D T P (text), X XSTRING (bytes), STRING XML (UTF-8)
  std::int64_t i = 0; // I s b
  double f = 0;       // F
  std::vector<Value> items;  // structure components in order, or table rows
};

Value Initial(const Type& type);

// A refused value (too long, not a number, ...), reported as a conversion
// error. Marshalling names the field on the way out: "E_STRUCT-CITY: ...".
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& reason, std::string field = {})
      : std::runtime_error(field.empty() ? reason : field + ": " + reason),
        reason_(reason),
        field_(std::move(field)) {}
  // The same refusal inside `outer` (a parameter, table or component).
  ConversionError Within(const std::string& outer) const {
    return ConversionError(reason_, field_.empty() ? outer : outer + "-" + field_);
  }

 private:
  std::string reason_;
  std::string field_;
};

// Value as text: C trimmed on the right, P as "-12.30", I as decimal,
// F in the general format, X as upper-case hexadecimal.
std::string ToText(const Type& type, const Value& value);
// Sets a value from text; throws ConversionError when it does not fit.
void FromText(const Type& type, std::string_view text, Value* value);
// Converts between two types (same kind: copied; otherwise through text).
void Convert(const Type& from, const Value& value, const Type& to, Value* out);

// Typed access to a value for function modules.
class Data {
 public:
  Data(const Type* type, Value* value) : type_(type), value_(value) {}
  const Type& type() const { return *type_; }
  Value& value() const { return *value_; }
  // Component of a structure, or the column of the current row cursor.
  Data operator[](std::string_view name) const;
  std::string Text() const { return ToText(*type_, *value_); }
  void Set(std::string_view text) const { FromText(*type_, text, value_); }
  std::int64_t Int() const;
  void SetInt(std::int64_t v) const;
  double Float() const;
  void SetFloat(double v) const;
  const std::string& Raw() const { return value_->s; }  // bytes of X / XSTRING
  void SetRaw(std::string bytes) const { value_->s = std::move(bytes); }
  // Tables.
  std::size_t RowCount() const { return value_->items.size(); }
  Data Row(std::size_t index) const;
  Data AppendRow() const;
  void ClearRows() const { value_->items.clear(); }

 private:
  const Type* type_;
  Value* value_;
};

}  // namespace rfcsim

#endif  // RFCSIM_TYPES_H
