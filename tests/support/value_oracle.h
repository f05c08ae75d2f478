// The value tests' and the value fuzz target's comparison of a setter with
// the strict reader (strict_value_reader.h): what a text written into a type
// must give, and what a value holds, each as one comparable line.
#ifndef KAVREL_TESTS_VALUE_ORACLE_H
#define KAVREL_TESTS_VALUE_ORACLE_H

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/data_types.h"
#include "strict_value_reader.h"

namespace kavrel::test::oracle {

// The reader's formats from the settings in force.
inline strict::Formats ReaderFormats(const FormatSettings* fs = nullptr) {
  const auto current = CurrentFormatSettings();
  if (fs == nullptr) fs = current.get();
  strict::Formats f;
  f.decimal = fs->DecimalSeparator;
  f.group = fs->ThousandSeparator == fs->DecimalSeparator ? char16_t{0} : fs->ThousandSeparator;
  f.order.clear();
  for (char16_t c : fs->ShortDateFormat) {
    const char16_t lc = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (lc == u'd' || lc == u'm' || lc == u'y') {
      if (f.order.find(lc) == std::u16string::npos) f.order += lc;
    } else if (f.order.size() == 1 || f.order.size() == 2) {
      f.dateSep = c;
    }
  }
  for (char16_t c : fs->LongTimeFormat) {
    const char16_t lc = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (lc != u'h' && lc != u'n' && lc != u's') {
      f.timeSep = c;
      break;
    }
  }
  return f;
}

struct TypeCase {
  const char* name;
  TKavrelDataTypeQM type;
  std::uint32_t characters;  // C, N: characters; P: bytes; X: bytes
  std::int32_t decimals;
};

inline bool IsChars(TKavrelDataTypeQM t) { return t == dtCharQM || t == dtNumQM; }

// The data size of a value of the type, in bytes (0: the type's own).
inline std::uint32_t SizeOf(const TypeCase& c) {
  switch (c.type) {
    case dtFloatQM: return 8;
    case dtIntQM: return 4;
    case dtInt2QM: return 2;
    case dtInt1QM: return 1;
    case dtDateQM: return 8 * KAVREL_SAP_UC_SIZE;
    case dtTimeQM: return 6 * KAVREL_SAP_UC_SIZE;
    default: return IsChars(c.type) ? c.characters * KAVREL_SAP_UC_SIZE : c.characters;
  }
}

inline std::string HexOf(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// What the value is, bit for bit where the type holds a number.
template <class V>
std::string Identity(V& v, TKavrelDataTypeQM type) {
  std::ostringstream s;
  s << (v.IsNull() ? "null " : "");
  switch (type) {
    case dtFloatQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsDouble()); break;
    case dtDateQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsDate()); break;
    case dtTimeQM: s << std::hex << std::bit_cast<std::uint64_t>(v.AsTime()); break;
    case dtIntQM: case dtInt2QM: case dtInt1QM: s << v.AsInteger(); break;
    case dtByteQM: case dtXStringQM: s << HexOf(v.AsBytes()); break;
    default: s << ToUtf8(v.AsString()); break;
  }
  return s.str();
}

// What the reader gives for a text written into a type, as Identity shows it,
// or nothing when the text must be refused. rounded: the packed value was
// rounded, so only its acceptance is compared.
inline std::optional<std::string> Expected(const TypeCase& c, std::u16string_view text, const strict::Formats& f,
                                    bool& rounded) {
  rounded = false;
  const bool empty = strict::IsEmpty(text);
  const auto bits = [](double x) {
    std::ostringstream s;
    s << (x == 0 ? "null " : "") << std::hex << std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x);
    return s.str();
  };
  switch (c.type) {
    case dtIntQM: case dtInt2QM: case dtInt1QM: {
      if (empty) return "null 0";
      const std::int64_t high = c.type == dtInt1QM ? 255 : c.type == dtInt2QM ? 32767 : 2147483647;
      const auto i = strict::ReadInteger(text, f, c.type == dtInt1QM ? 0 : -high - 1, high);
      if (!i) return std::nullopt;
      return (*i == 0 ? "null " : "") + std::to_string(*i);
    }
    case dtFloatQM: {
      if (empty) return bits(0);
      const auto x = strict::ReadFloat(text, f);
      if (!x || !std::isfinite(*x)) return std::nullopt;
      return bits(*x);
    }
    case dtBCDQM: {
      if (empty) return "null ";
      const auto p = strict::ReadPacked(text, f, static_cast<int>(2 * c.characters - 1), c.decimals, rounded);
      if (!p) return std::nullopt;
      if (*p == "0") return "null ";
      std::string shown = *p;
      if (f.decimal != u'.') {
        const auto dot = shown.find('.');
        if (dot != std::string::npos) shown.replace(dot, 1, ToUtf8(std::u16string(1, f.decimal)));
      }
      return shown;
    }
    case dtDateQM: {
      if (empty) return bits(0);
      const auto d = strict::ReadDate(text, f);
      if (!d) return std::nullopt;
      return bits(EncodeDateTime(d->year, d->month, d->day));
    }
    case dtTimeQM: {
      if (empty) return bits(0);
      std::optional<strict::Time> clock;
      auto t = strict::ReadTime(text, f);
      if (!t && strict::ReadDate(text, f, &clock) && clock) t = clock;
      if (!t) return std::nullopt;
      return bits((t->hour * 3600 + t->minute * 60 + t->second) / 86400.0);
    }
    case dtNumQM: {
      if (empty) return std::string(c.characters, '0');
      const auto i = strict::ReadNumber(text, f, strict::Form::Whole);
      if (!i || (i->negative && !i->IsZero()) || i->whole.size() > c.characters) return std::nullopt;
      return std::string(c.characters - i->whole.size(), '0') + i->whole;
    }
    default:
      return std::nullopt;
  }
}

// The identity the table compares: as Identity, the blank date as null.
template <class V>
std::string Taken(V& v, TKavrelDataTypeQM type) {
  if (type == dtBCDQM) return (v.IsNull() ? "null " : ToUtf8(v.AsString()));
  if (type == dtFloatQM || type == dtDateQM || type == dtTimeQM) {
    const double x = type == dtFloatQM ? v.AsDouble() : type == dtDateQM ? v.AsDate() : v.AsTime();
    std::ostringstream s;
    s << (v.IsNull() ? "null " : "") << std::hex << std::bit_cast<std::uint64_t>(x);
    return s.str();
  }
  return Identity(v, type);
}

// One text written through SetAsString, compared with the reader: the
// difference as a line, or nothing. The value is first set to a known one,
// which a refused text must leave in place.
template <class V>
std::optional<std::string> CheckText(V& v, const TypeCase& c, const std::u16string& text, const strict::Formats& f) {
  v.SetAsString(c.type == dtBCDQM ? u"7" : u"");
  const std::string before = Taken(v, c.type);
  bool rounded = false;
  const auto expected = Expected(c, text, f, rounded);
  bool accepted = true;
  std::string why;
  try {
    v.SetAsString(text);
  } catch (const std::exception& e) {
    accepted = false;
    why = e.what();
  }
  const std::string now = Taken(v, c.type);
  const std::string shown = c.name + std::string(" '") + ToUtf8(text) + "'";
  if (accepted && !expected) return shown + ": taken as " + now + ", the reader refuses it";
  if (!accepted && expected) return shown + ": refused (" + why + "), the reader gives " + *expected;
  if (accepted && !rounded && now != *expected) return shown + ": holds " + now + ", the reader gives " + *expected;
  if (!accepted && now != before) return shown + ": refused but the value changed from " + before + " to " + now;
  return std::nullopt;
}

}  // namespace kavrel::test::oracle

#endif  // KAVREL_TESTS_VALUE_ORACLE_H
