// Dates and times as the engine holds them: days since 1899-12-30, the time
// of day as the fraction.
#ifndef KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
#define KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H

#include <QDate>
#include <QTime>
#include <cmath>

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

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
