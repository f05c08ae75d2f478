#include "kavrel/platform/format_settings.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// The character set of one category of the process's locale: that of the
// locale the category was set from, which need not be LC_CTYPE's
// (LANG=ru_RU.KOI8-R with LC_TIME=ja_JP.UTF-8 writes its dates in UTF-8).
std::string CategoryCodeset(int category) {
  const char* name = std::setlocale(category, nullptr);
  if (name != nullptr) {
    if (const locale_t own = newlocale(LC_CTYPE_MASK, name, locale_t{}); own != locale_t{}) {
      std::string codeset = nl_langinfo_l(CODESET, own);
      freelocale(own);
      return codeset;
    }
  }
  return nl_langinfo(CODESET);
}

// A text of the C library's locale (nl_langinfo) in the character set of
// its category ("%Y年%m月%d日" is UTF-8 in ja_JP.UTF-8, EUC-JP in
// ja_JP.EUC-JP); nothing where it cannot be read.
std::optional<std::u16string> LocaleText(const char* text, int category) {
  const std::string_view bytes(text);
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  std::string utf8;
  const std::string codesetName = CategoryCodeset(category);
  const char* codeset = codesetName.c_str();
  if (std::strcmp(codeset, "UTF-8") == 0) {
    utf8.assign(bytes);
  } else {
    const iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(bytes);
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
  std::u16string out = FromUtf8(utf8);
  // FromUtf8 stands U+FFFD for bytes that are no UTF-8.
  if (out.find(u'\uFFFD') != std::u16string::npos) return std::nullopt;
  return out;
}

bool IsPatternLetter(char16_t c) {
  return std::u16string_view(u"dmyhnsDMYHNS").find(c) != std::u16string_view::npos;
}

// Characters left at an end of a time format by a dropped am/pm or zone
// ("%I:%M:%S %p", "%l:%M:%S፡%p", "%I:%M:%S.%p %Z").
bool IsTrimmedAtEnds(char16_t c) {
  return std::u16string_view(u" .,\u00A0\u202F\u1361\u060C").find(c) != std::u16string_view::npos;
}

// The locale's D_FMT or T_FMT (strftime conversions) as our pattern, when
// it writes every field of a date (day, month, year) or of a time (hours,
// minutes, seconds) once, in our digits, and nothing that cannot be read
// back. A two-digit
// year becomes four digits: a date written with two would come back in
// another century when its text is read ("01/01/00" is 2000-01-01). A
// 12-hour clock is written as 24 hours, and its am/pm and a time zone are
// left out. Anything else (a month or weekday name, an era, the locale's
// other digits (%O), the century alone, a field missing, a letter or a
// digit in the locale's own text, which the pattern would take for a field)
// gives nothing: the caller writes ISO 8601 instead.
std::optional<std::u16string> FromStrftime(const char* format, bool date) {
  const std::optional<std::u16string> text = LocaleText(format, LC_TIME);
  if (!text) return std::nullopt;
  const std::u16string_view fmt = *text;
  std::u16string out;
  int fields[3] = {0, 0, 0};  // day, month, year or hours, minutes, seconds
  bool dropped = false;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char16_t c = fmt[i];
    if (c != u'%') {
      if (IsPatternLetter(c) || (c >= u'0' && c <= u'9')) return std::nullopt;
      out += c;
      continue;
    }
    // Flags and a width ("%-d", "%_2H") change only the padding; "O" asks
    // for the locale's other digits and "E" for an era's year, which the
    // patterns cannot write (fa_IR's "%Oy/%Om/%Od" is no "yy/mm/dd").
    ++i;
    while (i < fmt.size() && std::u16string_view(u"-_0^#123456789").find(fmt[i]) != std::u16string_view::npos) ++i;
    if (i >= fmt.size() || fmt[i] == u'O' || fmt[i] == u'E') return std::nullopt;
    const char16_t k = fmt[i];
    if (k == u'%') {
      out += u'%';
      continue;
    }
    if (date) {
      switch (k) {
        case u'd': case u'e': out += u"dd"; ++fields[0]; break;
        case u'm': out += u"mm"; ++fields[1]; break;
        case u'y': case u'Y': out += u"yyyy"; ++fields[2]; break;
        case u'D': out += u"mm/dd/yyyy"; ++fields[0]; ++fields[1]; ++fields[2]; break;
        case u'F': out += u"yyyy-mm-dd"; ++fields[0]; ++fields[1]; ++fields[2]; break;
        default: return std::nullopt;
      }
    } else {
      switch (k) {
        case u'H': case u'I': case u'k': case u'l': out += u"hh"; ++fields[0]; break;
        case u'M': out += u"nn"; ++fields[1]; break;
        case u'S': out += u"ss"; ++fields[2]; break;
        case u'T': case u'r': out += u"hh:nn:ss"; ++fields[0]; ++fields[1]; ++fields[2]; break;
        case u'R': out += u"hh:nn"; ++fields[0]; ++fields[1]; break;
        case u'p': case u'P': case u'Z': case u'z': dropped = true; break;
        default: return std::nullopt;
      }
    }
  }
  if (fields[0] != 1 || fields[1] != 1 || fields[2] != 1) return std::nullopt;
  if (dropped) {
    while (!out.empty() && IsTrimmedAtEnds(out.back())) out.pop_back();
    while (!out.empty() && IsTrimmedAtEnds(out.front())) out.erase(0, 1);
  }
  return out;
}

std::shared_ptr<const FormatSettings>& Slot() {
  static std::shared_ptr<const FormatSettings> slot =
      std::make_shared<const FormatSettings>(LocaleFormatSettings());
  return slot;
}

}  // namespace

FormatSettings LocaleFormatSettings() {
  FormatSettings fs;
  const std::u16string radix = LocaleText(nl_langinfo(RADIXCHAR), LC_NUMERIC).value_or(u".");
  fs.DecimalSeparator = radix.size() == 1 ? radix[0] : u'.';
  const std::u16string thousands = LocaleText(nl_langinfo(THOUSEP), LC_NUMERIC).value_or(u"");
  fs.ThousandSeparator = thousands.size() == 1 && thousands[0] != fs.DecimalSeparator ? thousands[0] : 0;
  // A format that the patterns cannot write in full is ISO 8601, read
  // strictly.
  const std::optional<std::u16string> date = FromStrftime(nl_langinfo(D_FMT), true);
  fs.ShortDateFormat = date.value_or(u"yyyy-mm-dd");
  const std::optional<std::u16string> time = FromStrftime(nl_langinfo(T_FMT), false);
  fs.LongTimeFormat = time.value_or(u"hh:nn:ss");
  fs.IsoTimeOnly = !time;
  return fs;
}

std::shared_ptr<const FormatSettings> CurrentFormatSettings() {
  return std::atomic_load(&Slot());
}

namespace {

// The decimal separator of the settings in Slot, kept beside them.
std::atomic<char16_t>& SeparatorSlot() {
  static std::atomic<char16_t> separator{CurrentFormatSettings()->DecimalSeparator};
  return separator;
}

}  // namespace

char16_t CurrentDecimalSeparator() { return SeparatorSlot().load(std::memory_order_relaxed); }

void SetCurrentFormatSettings(const FormatSettings& settings) {
  std::atomic_store(&Slot(), std::make_shared<const FormatSettings>(settings));
  SeparatorSlot().store(settings.DecimalSeparator, std::memory_order_relaxed);
}

void ResetCurrentFormatSettings() { SetCurrentFormatSettings(LocaleFormatSettings()); }

const FormatSettings& InvariantFormatSettings() {
  static const FormatSettings invariant{u'.', 0, u"yyyy-mm-dd", u"hh:nn:ss"};
  return invariant;
}

}  // namespace kavrel
