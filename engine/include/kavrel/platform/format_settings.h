// The process-wide text formats of numbers, dates and times.
//
// CurrentFormatSettings() is filled from the C library's locale on first
// use (LC_NUMERIC, LC_TIME); tests replace it with SetCurrentFormatSettings.
// A two-digit year of the locale's short date is taken as four digits (the C
// locale's "%m/%d/%y" gives "mm/dd/yyyy"), so that a date keeps its century
// through its text. The locale's text is read in its own character set; a
// short date or long time that the patterns below cannot write in full (a
// month name, an era, the locale's other digits, a field missing) is ISO
// 8601 ("yyyy-mm-dd", "hh:nn:ss") instead, and a 12-hour clock is written
// with 24 hours. Each category's text is read in that category's own
// character set (LC_NUMERIC's separators, LC_TIME's formats). A short date
// of ISO 8601's form, the locale's or in its place, takes ISO 8601 alone,
// strictly; so does a long time in the place of the locale's (IsoTimeOnly).
// InvariantFormatSettings() is fixed: decimal separator ".", no thousands
// separator, ISO-like date and time formats.
//
// Date and time patterns: "d", "dd" day; "m", "mm" month; "yy", "yyyy"
// year; "h", "hh" hour (24-hour); "n", "nn" minute; "s", "ss" second; any
// other character is copied as it stands.
#ifndef KAVREL_PLATFORM_FORMAT_SETTINGS_H
#define KAVREL_PLATFORM_FORMAT_SETTINGS_H

#include <memory>
#include <string>

namespace kavrel {

struct FormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = 0;  // 0: none
  std::u16string ShortDateFormat = u"yyyy-mm-dd";
  std::u16string LongTimeFormat = u"hh:nn:ss";
  // The locale's long time could not be written: times are ISO 8601's
  // HH:MM:SS or HH:MM alone, each part of two digits.
  bool IsoTimeOnly = false;
};

// The settings in force; the pointer keeps them alive while the caller
// reads them, even when a test replaces them meanwhile.
std::shared_ptr<const FormatSettings> CurrentFormatSettings();
// The current settings' decimal separator alone, without taking a share of
// the settings (which locks): for the paths that only ask whether it is a
// point, at every value they read.
char16_t CurrentDecimalSeparator();
void SetCurrentFormatSettings(const FormatSettings& settings);
// Reads the settings from the C library's current locale again.
void ResetCurrentFormatSettings();

// "." and no thousands separator.
const FormatSettings& InvariantFormatSettings();

// The settings of the C library's current locale.
FormatSettings LocaleFormatSettings();

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_FORMAT_SETTINGS_H
