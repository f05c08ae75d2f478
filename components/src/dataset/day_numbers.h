// Dates and times as the engine holds them: days since 1899-12-30, the time
// of day as the fraction; a time of day read from its text.
#ifndef KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
#define KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H

#include <QDate>
#include <QString>
#include <QTime>
#include <cmath>
#include <vector>

namespace kavrel::detail {

// Day 0, 1899-12-30, as a Julian day: made without the calendar arithmetic
// of QDate(year, month, day), which a read of every date would repeat.
inline constexpr QDate kDayZero = QDate::fromJulianDay(2415019);

inline double DaysOfDate(const QDate& ADate) { return static_cast<double>(kDayZero.daysTo(ADate)); }

inline double DaysOfTime(const QTime& ATime) { return ATime.msecsSinceStartOfDay() / 86400000.0; }

inline QDate DateOfDays(double ADays) {
  return kDayZero.addDays(static_cast<qint64>(std::floor(ADays)));
}

// Rounded to the millisecond; never past the end of the day.
inline QTime TimeOfDays(double ADays) {
  auto ms = std::llround((ADays - std::floor(ADays)) * 86400000.0);
  if (ms >= 86400000) ms = 86399999;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// A time of day typed as text: hours, minutes and optional seconds, split by
// anything but letters ("13:05:09", "7:05").
inline bool TextToTimeOfDay(const QString& text, QTime& time) {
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

#endif  // KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
