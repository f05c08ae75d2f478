#include "kavrel/platform/format_settings.h"

#include <langinfo.h>

#include <atomic>
#include <string_view>

#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

// strftime conversions of the locale's D_FMT / T_FMT to our patterns. A
// two-digit year becomes four digits: a date written with two would come
// back in another century when its text is read ("01/01/00" is 2000-01-01).
std::u16string FromStrftime(std::string_view fmt, bool date) {
  std::u16string out;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      out += FromUtf8(std::string_view(&fmt[i], 1));
      continue;
    }
    char k = fmt[++i];
    if ((k == 'E' || k == 'O') && i + 1 < fmt.size()) k = fmt[++i];
    switch (k) {
      case 'd': case 'e': out += u"dd"; break;
      case 'm': out += u"mm"; break;
      case 'y': out += u"yyyy"; break;
      case 'Y': out += u"yyyy"; break;
      case 'H': case 'I': case 'k': case 'l': out += u"hh"; break;
      case 'M': out += u"nn"; break;
      case 'S': out += u"ss"; break;
      case 'D': out += u"mm/dd/yyyy"; break;
      case 'F': out += u"yyyy-mm-dd"; break;
      case 'T': out += u"hh:nn:ss"; break;
      case 'R': out += u"hh:nn"; break;
      case 'r': out += u"hh:nn:ss"; break;
      case '%': out += u'%'; break;
      default: break;  // day names, am/pm, zones: not part of our formats
    }
  }
  // Trim what a dropped conversion left at the ends ("%p" after the time).
  while (!out.empty() && out.back() == u' ') out.pop_back();
  if (out.empty()) out = date ? u"yyyy-mm-dd" : u"hh:nn:ss";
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
  const std::u16string radix = FromUtf8(nl_langinfo(RADIXCHAR));
  fs.DecimalSeparator = radix.size() == 1 ? radix[0] : u'.';
  const std::u16string thousands = FromUtf8(nl_langinfo(THOUSEP));
  fs.ThousandSeparator = thousands.size() == 1 ? thousands[0] : 0;
  fs.ShortDateFormat = FromStrftime(nl_langinfo(D_FMT), true);
  fs.LongTimeFormat = FromStrftime(nl_langinfo(T_FMT), false);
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
