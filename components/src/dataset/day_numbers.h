// Dates and times as the engine holds them: days since 1899-12-30, the time
// of day as the fraction.
#ifndef KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
#define KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H

#include <QDate>
#include <QTime>
#include <cmath>

namespace kavrel::detail {

inline double DaysOfDate(const QDate& ADate) { return static_cast<double>(QDate(1899, 12, 30).daysTo(ADate)); }

inline double DaysOfTime(const QTime& ATime) { return ATime.msecsSinceStartOfDay() / 86400000.0; }

inline QDate DateOfDays(double ADays) {
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(ADays)));
}

// Rounded to the millisecond; never past the end of the day.
inline QTime TimeOfDays(double ADays) {
  auto ms = std::llround((ADays - std::floor(ADays)) * 86400000.0);
  if (ms >= 86400000) ms = 86399999;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_DATASET_DAY_NUMBERS_H
