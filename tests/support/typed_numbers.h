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
  // The number meant, in C and C.UTF-8 (no group separator) and in
  // en_GB.UTF-8 ("," groups three digits); empty: refused.
  std::optional<double> inC;
  std::optional<double> inGb;
};

inline const std::vector<TypedNumberCase>& TypedNumberCases() {
  using K = NumberKind;
  constexpr std::nullopt_t refused = std::nullopt;
  static const std::vector<TypedNumberCase> cases = {
      {K::Packed, "1,5", refused, refused},
      {K::Packed, "1,2,3.5", refused, refused},
      {K::Packed, "1234.5", 1234.5, 1234.5},
      // A packed number's digits are never grouped; its sign may follow them.
      {K::Packed, "1,234.5", refused, refused},
      {K::Packed, "-12,345,678.125", refused, refused},
      {K::Packed, "12.5-", -12.5, -12.5},
      {K::Packed, "1.5E3", refused, refused},
      {K::Packed, "1.234,5", refused, refused},
      {K::Packed, "1234,567", refused, refused},
      {K::Packed, "1,23", refused, refused},
      {K::Float, "2,5", refused, refused},
      {K::Float, "2.5", 2.5, 2.5},
      {K::Float, "1,000.25", refused, 1000.25},
      {K::Float, "1,5E3", refused, refused},
      {K::Float, "1.5E3", 1500, 1500},
      {K::Int4, "1,5", refused, refused},
      {K::Int4, "12,345", refused, 12345},
      {K::Int4, " 12345 ", 12345, 12345},
      {K::Int4, "1,2345", refused, refused},
      {K::Int4, "1.5", refused, refused},
      {K::Int4, "-1,000,000", refused, -1000000},
      {K::Int2, "1,5", refused, refused},
      {K::Int2, "32,767", refused, 32767},
      {K::Int2, ",767", refused, refused},
      {K::Numc, "1,5", refused, refused},
      {K::Numc, "1,234", refused, 1234},
      {K::Numc, "1234", 1234, 1234},
      {K::Numc, "1.0", refused, refused},
  };
  return cases;
}

// The locales of the table; the first two read alike.
inline const std::vector<const char*>& TypedNumberLocales() { return BaseLocales(); }

inline std::optional<double> ExpectedIn(const TypedNumberCase& ACase, const std::string& ALocale) {
  return ALocale.starts_with("en_GB") ? ACase.inGb : ACase.inC;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_TYPED_NUMBERS_H
