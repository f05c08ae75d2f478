// Typed numbers: the one reading of a number's text that every layer shares.
#include <charconv>
#include <vector>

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

namespace {

// One reading of a number's text: the whole part grouped by group (0: never
// grouped), the decimals after the settings' separator or, where point is
// set, after a point too.
bool ReadWith(std::u16string_view text, const FormatSettings& fs, NumberForm form, char16_t group, bool point,
              std::string& ascii) {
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
  if (!ReadWholeDigits(text, i, group, ascii, digits)) return false;
  if (form != NumberForm::Whole && i < text.size() &&
      (text[i] == fs.DecimalSeparator || (point && text[i] == u'.' && group != u'.'))) {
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

// The number of ASCII digits as one text: no leading zeros, no trailing
// zeros after the point ("-0012.500" and "-12.5" are one number).
std::string Canonical(const std::string& ascii) {
  std::string mantissa = ascii;
  std::string exponent;
  if (const std::size_t e = mantissa.find('e'); e != std::string::npos) {
    exponent = mantissa.substr(e);
    mantissa.resize(e);
  }
  const bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.erase(0, 1);
  std::string whole = mantissa, fraction;
  if (const std::size_t p = mantissa.find('.'); p != std::string::npos) {
    whole = mantissa.substr(0, p);
    fraction = mantissa.substr(p + 1);
  }
  whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return (negative ? "-" : "") + (whole.empty() ? std::string("0") : whole) + (fraction.empty() ? "" : "." + fraction) +
         exponent;
}

}  // namespace

bool ReadNumberText(std::u16string_view text, const FormatSettings& fs, NumberForm form, std::string& ascii) {
  // A program's text: digits never grouped; decimals after the settings'
  // separator or SAP's point.
  return ReadWith(text, fs, form, 0, form != NumberForm::Whole, ascii);
}

std::vector<std::string> TypedNumberReadings(std::u16string_view text, const FormatSettings& fs, NumberForm form) {
  std::vector<std::string> readings;
  std::string ascii;
  if (ReadWith(text, fs, form, 0, form != NumberForm::Whole, ascii)) readings.push_back(ascii);
  // The locale's own: the whole part grouped, its decimal separator alone.
  if (const char16_t group = GroupSeparator(fs); group != 0 && ReadWith(text, fs, form, group, false, ascii)) {
    if (readings.empty() || Canonical(readings.front()) != Canonical(ascii)) readings.push_back(ascii);
  }
  return readings;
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
  // Plain digits; decimals after the decimal separator or SAP's point.
  std::u16string forms = u"1234";
  if (form != NumberForm::Whole) {
    forms += fs.DecimalSeparator + std::u16string(u"5");
    if (fs.DecimalSeparator != u'.') forms += u" or 1234.5";
  }
  if (form == NumberForm::WithExponent) {
    forms += u" or 1";
    forms += fs.DecimalSeparator;
    forms += u"5E3";
  }
  return forms;
}

}  // namespace kavrel
