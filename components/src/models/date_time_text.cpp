#include "models/date_time_text.h"

#include <vector>

#include "dataset/day_numbers.h"
#include "kavrel/platform/number_text.h"

namespace kavrel::detail {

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

bool TextToGridDate(const QString& text, QDate& date) {
  double days = 0;
  if (!TryTextToDateTime(text.trimmed().toStdU16String(), days, GridFormats())) return false;
  date = DateOfDays(days);
  return date.isValid();
}

bool TextToGridTime(const QString& text, QTime& time) {
  // Hours, minutes and optional seconds, split by anything but letters.
  std::vector<int> parts;
  int digits = 0;
  for (const QChar c : text.trimmed()) {
    if (c.isDigit()) {
      if (digits == 0) parts.push_back(0);
      if (++digits > 2) return false;
      parts.back() = parts.back() * 10 + c.digitValue();
    } else if (c.isLetter()) {
      return false;
    } else {
      digits = 0;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  const int seconds = parts.size() == 3 ? parts[2] : 0;
  if (parts[0] > 23 || parts[1] > 59 || seconds > 59) return false;
  time = QTime(parts[0], parts[1], seconds);
  return true;
}

}  // namespace kavrel::detail
