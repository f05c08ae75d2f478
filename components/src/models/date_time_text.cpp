#include "models/date_time_text.h"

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

namespace {

// A pattern as people write it: "dd.mm.yyyy" is "DD.MM.YYYY", "hh:nn:ss"
// "HH:MM:SS".
QString PatternShown(const std::u16string& pattern) {
  QString shown;
  for (const char16_t c : pattern) {
    switch (c | 0x20) {
      case u'n': shown += QLatin1Char('M'); break;
      case u'd': case u'm': case u'y': case u'h': case u's': shown += QChar(c).toUpper(); break;
      default: shown += QChar(c); break;
    }
  }
  return shown;
}

QString FormsShown(const QString& iso, const std::u16string& pattern) {
  const QString own = PatternShown(pattern);
  return own == iso ? iso : iso + QStringLiteral(" or ") + own;
}

}  // namespace

QString GridDateForms() { return FormsShown(QStringLiteral("YYYY-MM-DD"), GridFormats().ShortDateFormat); }

QString GridTimeForms() { return FormsShown(QStringLiteral("HH:MM:SS"), CurrentFormatSettings()->LongTimeFormat); }

bool TextToGridDate(const QString& text, QDate& date) {
  double days = 0;
  if (!TryTextToDateTime(text.trimmed().toStdU16String(), days, GridFormats())) return false;
  date = DateOfDays(days);
  return date.isValid();
}

bool TextToGridTime(const QString& text, QTime& time) { return TextToTimeOfDay(text, time); }

}  // namespace kavrel::detail
