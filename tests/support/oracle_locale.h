// The strict reader's formats (strict_value_reader.h) read from the C
// library's locale by the oracle itself, as docs/value-conversions.md says
// the library reads them: each category's text (LC_NUMERIC's separators,
// LC_TIME's D_FMT and T_FMT) in that category's own character set. No
// header of the library: a misreading of a locale by the library is no
// misreading here.
#ifndef KAVREL_TESTS_ORACLE_LOCALE_H
#define KAVREL_TESTS_ORACLE_LOCALE_H

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <clocale>
#include <optional>
#include <string>
#include <string_view>

#include "strict_value_reader.h"

namespace kavrel::test::oracle_locale {

// UTF-8 as UTF-16; nothing for bytes that are no UTF-8.
inline std::optional<std::u16string> Utf16Of(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return std::nullopt;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t >> 6) != 2) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// One item of the locale's category, in that category's character set.
inline std::optional<std::u16string> Item(int category, int categoryMask, nl_item item) {
  const char* name = std::setlocale(category, nullptr);
  const locale_t own = newlocale(categoryMask | LC_CTYPE_MASK, name != nullptr ? name : "C", locale_t{});
  if (own == locale_t{}) return std::nullopt;
  const std::string bytes = nl_langinfo_l(item, own);
  const std::string codeset = nl_langinfo_l(CODESET, own);
  freelocale(own);
  std::string utf8 = bytes;
  if (codeset != "UTF-8") {
    const iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = bytes;
    utf8.assign(in.size() * 4 + 4, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = utf8.data();
    std::size_t toLeft = utf8.size();
    const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || fromLeft != 0) return std::nullopt;
    utf8.resize(utf8.size() - toLeft);
  }
  return Utf16Of(utf8);
}

// A strftime format as fields and the literal text around them: order holds
// the fields ("ymd", "hns"), literal[k] the text before field k and, at 3,
// after the last. Nothing where the format holds anything but the three
// fields once each in our digits (a name, an era, other digits, the century
// alone, a letter or digit of its own) or lacks one. A 12-hour clock counts
// as hours; its am/pm and a zone are dropped, with the blanks and stops
// they leave at the ends.
struct Shape {
  std::u16string order;
  std::array<std::u16string, 4> literal;
};

inline std::optional<Shape> ShapeOf(std::u16string_view fmt, bool date) {
  Shape shape;
  bool dropped = false;
  const auto field = [&](char16_t f) {
    if (shape.order.find(f) != std::u16string::npos) return false;
    shape.order += f;
    return true;
  };
  const auto text = [&](std::u16string_view t) { shape.literal[shape.order.size()] += t; };
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char16_t c = fmt[i];
    if (c != u'%') {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      if (letter || (c >= u'0' && c <= u'9')) return std::nullopt;
      text(std::u16string_view(&fmt[i], 1));
      continue;
    }
    ++i;
    while (i < fmt.size() && std::u16string_view(u"-_0^#123456789").find(fmt[i]) != std::u16string_view::npos) ++i;
    if (i >= fmt.size()) return std::nullopt;
    const char16_t k = fmt[i];
    bool ok = true;
    if (k == u'%') {
      text(u"%");
    } else if (date) {
      switch (k) {
        case u'd': case u'e': ok = field(u'd'); break;
        case u'm': ok = field(u'm'); break;
        case u'y': case u'Y': ok = field(u'y'); break;
        case u'D': ok = field(u'm') && (text(u"/"), field(u'd')) && (text(u"/"), field(u'y')); break;
        case u'F': ok = field(u'y') && (text(u"-"), field(u'm')) && (text(u"-"), field(u'd')); break;
        default: return std::nullopt;
      }
    } else {
      switch (k) {
        case u'H': case u'I': case u'k': case u'l': ok = field(u'h'); break;
        case u'M': ok = field(u'n'); break;
        case u'S': ok = field(u's'); break;
        case u'T': case u'r': ok = field(u'h') && (text(u":"), field(u'n')) && (text(u":"), field(u's')); break;
        case u'R': ok = field(u'h') && (text(u":"), field(u'n')); break;
        case u'p': case u'P': case u'Z': case u'z': dropped = true; break;
        default: return std::nullopt;
      }
    }
    if (!ok) return std::nullopt;
  }
  if (shape.order.size() != 3) return std::nullopt;
  if (dropped) {
    const auto ends = [](char16_t ch) { return std::u16string_view(u" .,\u00A0\u202F\u1361\u060C").find(ch) != std::u16string_view::npos; };
    auto& last = shape.literal[3];
    while (!last.empty() && ends(last.back())) last.pop_back();
    auto& first = shape.literal[0];
    while (!first.empty() && ends(first.front())) first.erase(0, 1);
  }
  return shape;
}

// The formats of the process's locale as the library is to read them.
inline strict::Formats CurrentLocaleFormats() {
  strict::Formats f;
  const auto radix = Item(LC_NUMERIC, LC_NUMERIC_MASK, RADIXCHAR);
  f.decimal = radix && radix->size() == 1 ? (*radix)[0] : u'.';
  const auto group = Item(LC_NUMERIC, LC_NUMERIC_MASK, THOUSEP);
  f.group = group && group->size() == 1 && (*group)[0] != f.decimal ? (*group)[0] : char16_t{0};
  const auto dateFormat = Item(LC_TIME, LC_TIME_MASK, D_FMT);
  const auto date = dateFormat ? ShapeOf(*dateFormat, true) : std::nullopt;
  // A short date of ISO 8601's form is ISO 8601 alone.
  if (!date || (date->order == u"ymd" && date->literal[0].empty() && date->literal[1] == u"-" &&
                date->literal[2] == u"-" && date->literal[3].empty())) {
    f.isoDateOnly = true;
    f.order = u"ymd";
    f.dateSep = u'-';
    f.dateLiterals = {u"", u"-", u"-", u""};
  } else {
    f.order = date->order;
    f.dateLiterals = date->literal;
    f.dateSep = date->literal[1].empty() ? u'/' : date->literal[1][0];
  }
  const auto timeFormat = Item(LC_TIME, LC_TIME_MASK, T_FMT);
  const auto time = timeFormat ? ShapeOf(*timeFormat, false) : std::nullopt;
  if (!time || time->order != u"hns") {
    f.isoTimeOnly = true;
    f.timeSep = u':';
    f.timeLiterals = {u"", u":", u":", u""};
  } else {
    f.timeLiterals = time->literal;
    f.timeSep = time->literal[1].empty() ? u':' : time->literal[1][0];
  }
  return f;
}

}  // namespace kavrel::test::oracle_locale

#endif  // KAVREL_TESTS_ORACLE_LOCALE_H
