// Typed numbers: the one reading of a number's text that every layer shares.
#include <charconv>

#include "kavrel/platform/number_text.h"
#include "platform/number_chars.h"

namespace kavrel {
namespace {

// The group separator of the settings, or 0 where the text has none to
// take: none set, or one that could be taken for the decimal separator.
char16_t GroupSeparator(const FormatSettings& fs) {
  return fs.ThousandSeparator == fs.DecimalSeparator ? char16_t{0} : fs.ThousandSeparator;
}

// The whole part's digits from text[i]; with the group separator either
// nowhere or between every three digits from the right (1,234,567).
bool ReadWholeDigits(std::u16string_view text, std::size_t& i, char16_t group, std::string& out, int& digits) {
  int run = 0;  // digits since the start or the last group separator
  bool grouped = false;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (detail::IsDigit(c)) {
      out += static_cast<char>(c);
      ++digits;
      ++run;
      // The first group has one to three digits; every later one three.
      if (grouped && run > 3) return false;
    } else if (group != 0 && c == group) {
      if (run == 0 || run > 3 || (grouped && run != 3)) return false;
      grouped = true;
      run = 0;
    } else {
      break;
    }
    ++i;
  }
  return !grouped || run == 3;
}

}  // namespace

bool ReadNumberText(std::u16string_view text, const FormatSettings& fs, NumberForm form, std::string& ascii) {
  text = detail::TrimBlanks(text);
  ascii.clear();
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  const bool leadingSign = i > 0;
  const bool packed = form == NumberForm::Packed;
  int digits = 0;
  // A packed number's digits are never grouped.
  if (!ReadWholeDigits(text, i, packed ? char16_t{0} : GroupSeparator(fs), ascii, digits)) return false;
  if (form != NumberForm::Whole && i < text.size() &&
      (text[i] == fs.DecimalSeparator || (packed && text[i] == u'.'))) {
    ascii += '.';
    ++i;
    while (i < text.size() && detail::IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++digits;
  }
  if (digits == 0) return false;
  if (form == NumberForm::WithExponent && i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
    int exponentDigits = 0;
    while (i < text.size() && detail::IsDigit(text[i])) ascii += static_cast<char>(text[i++]), ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (packed && !leadingSign && i + 1 == text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii.insert(ascii.begin(), '-');
    ++i;
  }
  return i == text.size();
}

bool TryTextToInt64(std::u16string_view text, std::int64_t& value, const FormatSettings& fs) {
  std::string ascii;
  if (!ReadNumberText(text, fs, NumberForm::Whole, ascii)) return false;
  std::int64_t result = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return false;
  value = result;
  return true;
}

std::u16string NumberTextForms(const FormatSettings& fs, NumberForm form) {
  if (form == NumberForm::Packed) {
    // Plain digits with the decimal separator, or SAP's point.
    std::u16string forms = std::u16string(u"1234") + fs.DecimalSeparator + u'5';
    if (fs.DecimalSeparator != u'.') forms += u" or 1234.5";
    return forms;
  }
  const std::u16string plain = form == NumberForm::Whole ? u"1234" : std::u16string(u"1234") + fs.DecimalSeparator + u'5';
  std::u16string forms = plain;
  if (const char16_t group = GroupSeparator(fs); group != 0) {
    forms += u" or 1";
    forms += group;
    forms += plain.substr(1);
  }
  if (form == NumberForm::WithExponent) {
    forms += u" or 1";
    forms += fs.DecimalSeparator;
    forms += u"5E3";
  }
  return forms;
}

}  // namespace kavrel
