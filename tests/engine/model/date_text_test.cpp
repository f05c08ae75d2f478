// A date keeps its century through its own text: AsString of a date value
// reads back through SetAsString as the same date in the C library's
// locales, the C locale's "%m/%d/%y" and en_GB's "%d/%m/%y" included, and
// ISO 8601 text reads in every one of them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"
#include "library_fixture.h"
#include "locale_scope.h"
#include "typed_dates.h"
#include "value_adapter_test_support.h"

namespace kavrel::test {
namespace {

std::u16string Digits(int value, std::size_t width) {
  std::u16string text(width, u'0');
  for (std::size_t i = width; i-- > 0; value /= 10) text[i] = static_cast<char16_t>(u'0' + value % 10);
  return text;
}

class DateText : public LibraryTest {};

TEST_F(DateText, ADateReadsBackFromItsTextInEveryLocale) {
  const struct {
    int y, m, d;
  } dates[] = {{1, 1, 1},     {1899, 12, 30}, {1900, 1, 1},   {1949, 12, 31},
               {1950, 1, 1},  {2000, 2, 29},  {2078, 12, 31}, {9999, 12, 31}};
  LocaleScope locale;
  for (const char* name : BaseLocales()) {
    SCOPED_TRACE(name);
    if (!locale.Use(name)) continue;
    for (const auto& date : dates) {
      const std::u16string raw = Digits(date.y, 4) + Digits(date.m, 2) + Digits(date.d, 2);
      SCOPED_TRACE(std::string(raw.begin(), raw.end()));
      FakeOwner shown;
      shown.Define(dtDateQM, CharBytes(8));
      shown.Hold(Chars(raw));
      const std::u16string text = shown.adapter.AsString();
      EXPECT_NE(text.find(Digits(date.y, 4)), std::u16string::npos) << std::string(text.begin(), text.end());

      const std::u16string iso = Digits(date.y, 4) + u"-" + Digits(date.m, 2) + u"-" + Digits(date.d, 2);
      for (const std::u16string& typed : {text, iso}) {
        FakeOwner read;
        read.Define(dtDateQM, CharBytes(8));
        read.adapter.SetAsString(typed);
        EXPECT_EQ(read.bytes, Chars(raw)) << std::string(typed.begin(), typed.end());
      }
    }
    // A time in ISO 8601 form.
    FakeOwner time;
    time.Define(dtTimeQM, CharBytes(6));
    time.adapter.SetAsString(u"23:59:58");
    EXPECT_EQ(time.bytes, Chars(u"235958"));
  }
}

// A time's text is its time of day in the locale's long time format: it
// reads back as the same time. The date and time text a time was written as
// before (12/30/1899 08:00:00) still reads, by its time of day; a date alone
// is no time.
TEST_F(DateText, ATimeReadsBackFromItsTextInEveryLocale) {
  const std::u16string times[] = {u"000001", u"080000", u"130509", u"235959"};
  LocaleScope locale;
  for (const char* name : BaseLocales()) {
    SCOPED_TRACE(name);
    if (!locale.Use(name)) continue;
    for (const std::u16string& raw : times) {
      SCOPED_TRACE(ToUtf8(raw));
      FakeOwner shown;
      shown.Define(dtTimeQM, CharBytes(6));
      shown.Hold(Chars(raw));
      const std::u16string text = shown.adapter.AsString();
      EXPECT_EQ(text, raw.substr(0, 2) + u":" + raw.substr(2, 2) + u":" + raw.substr(4, 2));

      const std::u16string before = DateTimeToText(shown.adapter.AsTime(), *CurrentFormatSettings());
      for (const std::u16string& typed : {text, before}) {
        FakeOwner read;
        read.Define(dtTimeQM, CharBytes(6));
        read.adapter.SetAsString(typed);
        EXPECT_EQ(read.bytes, Chars(raw)) << ToUtf8(typed);
      }
    }
    FakeOwner date;
    date.Define(dtTimeQM, CharBytes(6));
    date.Hold(Chars(u"080000"));
    EXPECT_THROW(date.adapter.SetAsString(u"12/30/1899"), ConvertError);
    EXPECT_EQ(date.bytes, Chars(u"080000"));
  }
}

// Dates and times typed as text through SetAsString, in each locale: the
// value the text means, or a ConvertError naming the forms taken, and the
// value as it was.
TEST_F(DateText, ATypedDateOrTimeIsTheValueItMeansOrIsRefused) {
  for (const char* locale : TypedDateLocales()) {
    LocaleScope scope(locale);
    for (const TypedDateCase& c : TypedDateCases()) {
      SCOPED_TRACE(std::string(locale) + ": '" + c.text + "'");
      const bool isDate = c.kind == DateTimeKind::Date;
      const std::u16string before = isDate ? u"20000101" : u"120000";
      FakeOwner target;
      target.Define(isDate ? dtDateQM : dtTimeQM, CharBytes(isDate ? 8 : 6));
      target.Hold(Chars(before));
      std::string message = "<no error>";
      try {
        target.adapter.SetAsString(FromUtf8(c.text));
      } catch (const ConvertError& e) {
        message = e.what();
      }
      if (const char* expected = ExpectedIn(c, locale)) {
        EXPECT_EQ(message, "<no error>");
        EXPECT_EQ(target.bytes, Chars(FromUtf8(expected)));
      } else {
        EXPECT_NE(message.find(std::string("'") + c.text + "' is not a valid " + (isDate ? "date" : "time") +
                               ": it takes " + FormsIn(c.kind, locale) + "."),
                  std::string::npos)
            << message;
        EXPECT_EQ(target.bytes, Chars(before));
      }
    }
  }
}

}  // namespace
}  // namespace kavrel::test
