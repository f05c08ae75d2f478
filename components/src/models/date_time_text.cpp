/*
 * Adapts the process-wide format settings to grid cells. Dates are shown with a four-digit year,
 * and typed dates and times are parsed with the current settings into Qt values.
 */
#include "models/date_time_text.h"

#include "dataset/day_numbers.h"
#include "kavrel/platform/number_text.h"

namespace kavrel::detail {

// Every run of y or Y, of any length, becomes yyyy: "dd.MM.yy" turns into "dd.MM.yyyy", and "yyyy"
// stays as it is.
FormatSettings GridFormats() {
  FormatSettings formats = *CurrentFormatSettings();
  std::u16string& pattern = formats.ShortDateFormat;
  std::u16string widened;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != u'y' && pattern[i] != u'Y') {
      widened += pattern[i++];
      continue;
    }
    std::size_t end = i;
    while (end < pattern.size() && (pattern[end] == u'y' || pattern[end] == u'Y')) ++end;
    widened += u"yyyy";
    i = end;
  }
  pattern = widened;
  return formats;
}

QString GridDateForms() { return QString::fromStdU16String(DateTextForms(*CurrentFormatSettings())); }

QString GridTimeForms() { return QString::fromStdU16String(TimeTextForms(*CurrentFormatSettings())); }

bool TextToGridDate(const QString& text, QDate& date) {
  double days = 0;
  if (!TryTextToDate(text.toStdU16String(), days, *CurrentFormatSettings())) return false;
  // The parse can succeed with a day number that QDate cannot hold; such text reads as false.
  date = DateOfDays(days);
  return date.isValid();
}

bool TextToGridTime(const QString& text, QTime& time) {
  double value = 0;
  if (!TryTextToTime(text.toStdU16String(), value, *CurrentFormatSettings())) return false;
  time = TimeOfDays(value);
  return true;
}

}  // namespace kavrel::detail
