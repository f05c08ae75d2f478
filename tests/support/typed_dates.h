// Dates and times typed as text, one table for every layer that reads them:
// each text in each locale either is the date or time it means or is
// refused, never read by its digits alone ("01:02:03" is no date, "1 2 3"
// no time, "1/1/1" no year 2001).
#ifndef KAVREL_TESTS_SUPPORT_TYPED_DATES_H
#define KAVREL_TESTS_SUPPORT_TYPED_DATES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locale_scope.h"

namespace kavrel::test {

enum class DateTimeKind { Date, Time };

struct TypedDateCase {
  DateTimeKind kind;
  const char* text;
  // The value meant, as the field holds it (YYYYMMDD, HHMMSS), in C and
  // C.UTF-8 ("%m/%d/%y") and in en_GB.UTF-8 ("%d/%m/%y"); nullptr: refused.
  const char* inC;
  const char* inGb;
};

inline const std::vector<TypedDateCase>& TypedDateCases() {
  using K = DateTimeKind;
  constexpr const char* refused = nullptr;
  static const std::vector<TypedDateCase> cases = {
      // other separators than the short date's own
      {K::Date, "01:02:03", refused, refused},
      {K::Date, "13:05:09", refused, refused},
      {K::Date, "1,23,4", refused, refused},
      {K::Date, "3 4 5", refused, refused},
      {K::Date, "1.2.3", refused, refused},
      {K::Date, "02-29-2024", refused, refused},
      {K::Date, "02.29.2024", refused, refused},
      // ISO 8601, whatever the locale
      {K::Date, "2024-02-29", "20240229", "20240229"},
      {K::Date, " 2024-02-29 ", "20240229", "20240229"},
      {K::Date, "2024-2-29", refused, refused},
      {K::Date, "2023-02-29", refused, refused},
      // the locale's short date, in its order
      {K::Date, "02/29/2024", "20240229", refused},
      {K::Date, "29/02/2024", refused, "20240229"},
      {K::Date, "2/9/2024", "20240209", "20240902"},
      // years: four digits as written, two in 1950 to 2049, no others
      {K::Date, "12/31/0024", "00241231", refused},
      {K::Date, "31/12/0024", refused, "00241231"},
      {K::Date, "1/2/49", "20490102", "20490201"},
      {K::Date, "1/2/50", "19500102", "19500201"},
      {K::Date, "1/1/1", refused, refused},
      {K::Date, "1/1/024", refused, refused},
      {K::Date, "1/1/02024", refused, refused},
      {K::Date, "1/1/0000", refused, refused},
      // a date and time gives its date; the time must be one
      {K::Date, "02/29/2024 13:05:09", "20240229", refused},
      {K::Date, "2024-02-29T13:05", "20240229", "20240229"},
      {K::Date, "2024-02-29 1.2.3", refused, refused},
      {K::Date, "02/29/2024T13:05", refused, refused},
      // times: hours, minutes, optional seconds with ":"
      {K::Time, "13:05:09", "130509", "130509"},
      {K::Time, " 23:59:59 ", "235959", "235959"},
      {K::Time, "13:05", "130500", "130500"},
      {K::Time, "7:05", "070500", "070500"},
      {K::Time, "3.7", refused, refused},
      {K::Time, "1,5", refused, refused},
      {K::Time, "1 2 3", refused, refused},
      {K::Time, "13.05.09", refused, refused},
      {K::Time, "130509", refused, refused},
      {K::Time, "13:5", refused, refused},
      {K::Time, "13:05:09:01", refused, refused},
      {K::Time, "24:00:00", refused, refused},
      {K::Time, "13:60", refused, refused},
      // a date alone is no time; a date and time gives its time
      {K::Time, "2024-02-29", refused, refused},
      {K::Time, "02/29/2024", refused, refused},
      {K::Time, "2024-02-29 13:05:09", "130509", "130509"},
      {K::Time, "2024-02-29T13:05", "130500", "130500"},
      {K::Time, "12/30/1899 08:00:00", "080000", refused},
  };
  return cases;
}

// The locales of the table; the first two read alike.
inline const std::vector<const char*>& TypedDateLocales() { return BaseLocales(); }

inline const char* ExpectedIn(const TypedDateCase& ACase, const std::string& ALocale) {
  return ALocale.starts_with("en_GB") ? ACase.inGb : ACase.inC;
}

// The forms a refusal names in the locale.
inline std::string FormsIn(DateTimeKind AKind, const std::string& ALocale) {
  if (AKind == DateTimeKind::Time) return "HH:MM:SS or HH:MM";
  return ALocale.starts_with("en_GB") ? "YYYY-MM-DD or DD/MM/YYYY" : "YYYY-MM-DD or MM/DD/YYYY";
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_TYPED_DATES_H
