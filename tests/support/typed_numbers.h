// Numbers typed as text, one table for every layer that reads them: each
// text in each locale either is the number it means or is refused, never
// read as another number ("1,5" is not 15 where "," is no decimal point).
#ifndef KAVREL_TESTS_SUPPORT_TYPED_NUMBERS_H
#define KAVREL_TESTS_SUPPORT_TYPED_NUMBERS_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "locale_scope.h"

namespace kavrel::test {

// The field kinds a number is typed into.
enum class NumberKind { Packed, Float, Int4, Int2, Numc };

struct TypedNumberCase {
  NumberKind kind;
  const char* text;
  // The number a program's text means, in C and C.UTF-8 (no group
  // separator) and in en_GB.UTF-8 ("," groups three digits); empty:
  // refused. A program's text is never grouped: the two read alike.
  std::optional<double> inC;
  std::optional<double> inGb;
  // Where a person types it (a grid's cell, the execution dialog) in
  // en_GB.UTF-8, digits may be grouped as the locale groups them.
  std::optional<double> typedGb;
};

inline const std::vector<TypedNumberCase>& TypedNumberCases() {
  using K = NumberKind;
  constexpr std::nullopt_t refused = std::nullopt;
  static const std::vector<TypedNumberCase> cases = {
      {K::Packed, "1,5", refused, refused, refused},
      {K::Packed, "1,2,3.5", refused, refused, refused},
      {K::Packed, "1234.5", 1234.5, 1234.5, 1234.5},
      // A program's digits are never grouped; a packed number's sign may
      // follow them.
      {K::Packed, "1,234.5", refused, refused, 1234.5},
      {K::Packed, "-12,345,678.125", refused, refused, -12345678.125},
      {K::Packed, "12.5-", -12.5, -12.5, -12.5},
      {K::Packed, "1.5E3", refused, refused, refused},
      {K::Packed, "1.234,5", refused, refused, refused},
      {K::Packed, "1234,567", refused, refused, refused},
      {K::Packed, "1,23", refused, refused, refused},
      {K::Float, "2,5", refused, refused, refused},
      {K::Float, "2.5", 2.5, 2.5, 2.5},
      {K::Float, "1,000.25", refused, refused, 1000.25},
      {K::Float, "1,5E3", refused, refused, refused},
      {K::Float, "1.5E3", 1500, 1500, 1500},
      {K::Int4, "1,5", refused, refused, refused},
      {K::Int4, "12,345", refused, refused, 12345},
      {K::Int4, " 12345 ", 12345, 12345, 12345},
      {K::Int4, "1,2345", refused, refused, refused},
      {K::Int4, "1.5", refused, refused, refused},
      {K::Int4, "-1,000,000", refused, refused, -1000000},
      {K::Int2, "1,5", refused, refused, refused},
      {K::Int2, "32,767", refused, refused, 32767},
      {K::Int2, ",767", refused, refused, refused},
      {K::Numc, "1,5", refused, refused, refused},
      {K::Numc, "1,234", refused, refused, 1234},
      {K::Numc, "1234", 1234, 1234, 1234},
      {K::Numc, "1.0", refused, refused, refused},
  };
  return cases;
}

// The locales of the table; the first two read alike.
inline const std::vector<const char*>& TypedNumberLocales() { return BaseLocales(); }

inline std::optional<double> ExpectedIn(const TypedNumberCase& ACase, const std::string& ALocale) {
  return ALocale.starts_with("en_GB") ? ACase.inGb : ACase.inC;
}

// The same typed by a person.
inline std::optional<double> ExpectedTyped(const TypedNumberCase& ACase, const std::string& ALocale) {
  return ALocale.starts_with("en_GB") ? ACase.typedGb : ACase.inC;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_TYPED_NUMBERS_H
