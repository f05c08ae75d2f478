// The process in a C library locale while a scope lasts, and the locales
// the tests run in. One helper for every test that reads or writes text in
// a locale: a locale that is not installed fails the test that asked for it
// (scripts/install-deps.sh installs every one), never skips it.
#ifndef KAVREL_TESTS_SUPPORT_LOCALE_SCOPE_H
#define KAVREL_TESTS_SUPPORT_LOCALE_SCOPE_H

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel/platform/format_settings.h"

namespace kavrel::test {

// The process in a locale (LC_ALL, as a program that calls
// setlocale(LC_ALL, ""), or one category such as LC_NUMERIC) and the format
// settings read from it; the locale and the settings in force before come
// back when the scope ends. Use switches to another locale within the same
// scope, for a loop over locales.
class LocaleScope {
 public:
  explicit LocaleScope(const char* ALocale = nullptr, int ACategory = LC_ALL)
      : category_(ACategory), saved_(std::setlocale(ACategory, nullptr)), savedFormats_(*CurrentFormatSettings()) {
    if (ALocale != nullptr) Use(ALocale);
  }
  ~LocaleScope() {
    std::setlocale(category_, saved_.c_str());
    SetCurrentFormatSettings(savedFormats_);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

  // Switches to the locale; a locale that is missing fails the test (and
  // leaves the one before in force) and gives false.
  bool Use(const char* ALocale) {
    if (std::setlocale(category_, ALocale) == nullptr) {
      ADD_FAILURE() << "the locale " << ALocale << " is not installed (scripts/install-deps.sh installs every locale)";
      return false;
    }
    SetCurrentFormatSettings(LocaleFormatSettings());
    return true;
  }

 private:
  int category_;
  std::string saved_;
  FormatSettings savedFormats_;
};

// The process's numbers alone in a locale.
class NumericLocaleScope : public LocaleScope {
 public:
  explicit NumericLocaleScope(const char* ALocale) : LocaleScope(ALocale, LC_NUMERIC) {}
};

// The locales every value table runs in: the C library's own two and one
// whose short date has a two-digit year and whose numbers group by ",".
inline const std::vector<const char*>& BaseLocales() {
  static const std::vector<const char*> locales = {"C", "C.UTF-8", "en_GB.UTF-8"};
  return locales;
}

// Every locale the machine can make: the C library's list of supported
// locales (its first column, "de_DE.UTF-8", "ja_JP.EUC-JP", "fr_FR", ...),
// UTF-8 and other character sets alike. A missing list fails the test.
inline const std::vector<std::string>& MakeableLocales() {
  static const std::vector<std::string> locales = [] {
    std::vector<std::string> names;
    std::ifstream list("/usr/share/i18n/SUPPORTED");
    std::string line;
    while (std::getline(list, line)) {
      std::istringstream fields(line);
      std::string name;
      if (fields >> name && name[0] != '#') names.push_back(name);
    }
    return names;
  }();
  if (locales.empty()) ADD_FAILURE() << "/usr/share/i18n/SUPPORTED lists no locale (the Debian package locales)";
  return locales;
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_SUPPORT_LOCALE_SCOPE_H
