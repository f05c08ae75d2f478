// The one reading of dates and times typed as text. Every path that turns
// text into a date or a time (value setters, variants, dataset fields, grid
// editors, the call tools) comes here, so that a text is the date or time it
// means or it is refused: never read by its digits alone, whatever stands
// between them ("01:02:03" is no date, "1.2.3" no time).
//
// A date is the short date format of the settings, its own separators as
// they stand (day and month of one or two digits, the year of four digits or
// of two, 1950 to 2049), or ISO 8601 YYYY-MM-DD. A time is the long time
// format, optionally without its seconds (hours of one or two digits,
// minutes and seconds of two), or ISO 8601 HH:MM:SS or HH:MM. A date may go
// on with a time, after blanks and tabs (after a "T" too for ISO 8601).
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "kavrel/platform/number_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "platform/number_chars.h"

namespace kavrel {
namespace {

using detail::IsDigit;
using detail::TrimBlanks;

constexpr std::u16string_view kFields = u"dmyhns";

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// One piece of a pattern: a field (d, m, y, h, n, s) with the digits it
// takes, or characters that must stand as they are.
struct Piece {
  char16_t field = 0;  // 0: literal
  std::u16string literal;
  std::size_t minDigits = 0;
  std::size_t maxDigits = 0;
};

using Pattern = std::vector<Piece>;

// A format's pattern as pieces. The digits a field takes: a locale's day,
// month and hour one or two; its minutes and seconds two ("nn", "ss") or one
// or two ("n", "s"); a year four or two. An exact pattern (ISO 8601) takes
// each field with the pattern's width.
Pattern Pieces(std::u16string_view format, bool exact) {
  Pattern pieces;
  for (std::size_t i = 0; i < format.size();) {
    const char16_t lc = LowerAscii(format[i]);
    std::size_t run = 1;
    while (i + run < format.size() && LowerAscii(format[i + run]) == lc) ++run;
    if (kFields.find(lc) == std::u16string_view::npos) {
      if (pieces.empty() || pieces.back().field != 0) pieces.emplace_back();
      pieces.back().literal.append(format.substr(i, run));
    } else {
      Piece piece{lc, {}, 1, 2};
      if (exact) {
        piece.minDigits = piece.maxDigits = run;
      } else if (lc == u'y') {
        piece.minDigits = 2;
        piece.maxDigits = 4;
      } else if ((lc == u'n' || lc == u's') && run >= 2) {
        piece.minDigits = 2;
      }
      pieces.push_back(piece);
    }
    i += run;
  }
  return pieces;
}

std::size_t Count(const Pattern& pattern, char16_t field) {
  std::size_t n = 0;
  for (const Piece& p : pattern) n += p.field == field ? 1 : 0;
  return n;
}

// The pattern without its seconds: with the separator before them
// ("hh:nn:ss" is "hh:nn", "hh.nn.ss Uhr" "hh.nn Uhr"), or, where each field
// is followed by its own unit ("hh時nn分ss秒"), with the unit after them
// ("hh時nn分"), so that "13時05秒" is not read as 13:05.
Pattern WithoutSeconds(Pattern pattern) {
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k].field != u's') continue;
    const bool before = k > 0 && pattern[k - 1].field == 0;
    const bool unitAfter = k + 2 == pattern.size() && pattern[k + 1].field == 0;
    // The separator between the hours and the minutes.
    std::u16string separator;
    for (std::size_t j = 0; j + 2 < pattern.size(); ++j) {
      if (pattern[j].field == u'h' && pattern[j + 1].field == 0) separator = pattern[j + 1].literal;
    }
    std::size_t from = before ? k - 1 : k;
    std::size_t to = k + 1;
    if (unitAfter && (!before || pattern[k - 1].literal != separator)) {
      from = k;
      to = k + 2;
    }
    pattern.erase(pattern.begin() + static_cast<std::ptrdiff_t>(from),
                  pattern.begin() + static_cast<std::ptrdiff_t>(to));
    break;
  }
  return pattern;
}

// Field values read from a text, -1 where the pattern has no such field.
struct FieldValues {
  std::array<int, 6> value{-1, -1, -1, -1, -1, -1};
  std::size_t yearDigits = 0;
  int& operator[](char16_t field) { return value[kFields.find(field)]; }
};

// Reads the start of the text by the pattern; the characters read, or
// nothing when the text does not start with the pattern.
std::optional<std::size_t> MatchStart(std::u16string_view text, const Pattern& pattern, FieldValues& values) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    const Piece& piece = pattern[k];
    if (piece.field == 0) {
      if (text.substr(at, piece.literal.size()) != piece.literal) return std::nullopt;
      at += piece.literal.size();
      continue;
    }
    std::size_t digits = 0;
    while (at + digits < text.size() && IsDigit(text[at + digits])) ++digits;
    // A field right before another ("yyyymmdd") has its own width.
    if (k + 1 < pattern.size() && pattern[k + 1].field != 0) digits = std::min(digits, piece.maxDigits);
    if (digits < piece.minDigits || digits > piece.maxDigits) return std::nullopt;
    if (piece.field == u'y' && digits == 3) return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < digits; ++i) n = n * 10 + (text[at + i] - u'0');
    values[piece.field] = n;
    if (piece.field == u'y') values.yearDigits = digits;
    at += digits;
  }
  return at;
}

const Pattern& IsoDate() {
  static const Pattern pattern = Pieces(u"yyyy-mm-dd", true);
  return pattern;
}
const Pattern& IsoTime() {
  static const Pattern pattern = Pieces(u"hh:nn:ss", true);
  return pattern;
}

// Blanks at the ends of a pattern: the text it reads has none there, blanks
// around a text being no part of it ("hh시 nn분 " without its seconds
// reads "13시 05분").
Pattern WithoutEndBlanks(Pattern pattern) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  if (!pattern.empty() && pattern.back().field == 0) {
    std::u16string& l = pattern.back().literal;
    while (!l.empty() && blank(l.back())) l.pop_back();
    if (l.empty()) pattern.pop_back();
  }
  if (!pattern.empty() && pattern.front().field == 0) {
    std::u16string& l = pattern.front().literal;
    while (!l.empty() && blank(l.front())) l.erase(0, 1);
    if (l.empty()) pattern.erase(pattern.begin());
  }
  return pattern;
}

// The settings' short date as a pattern, when it has a day, a month and a
// year once each; a format without them leaves ISO 8601 alone. A short
// date of ISO 8601's form is ISO 8601, read strictly ("24-02-29" and
// "2024-2-9" are no date there).
std::optional<Pattern> LocaleDate(const FormatSettings& fs) {
  Pattern pattern = WithoutEndBlanks(Pieces(fs.ShortDateFormat, false));
  if (Count(pattern, u'd') != 1 || Count(pattern, u'm') != 1 || Count(pattern, u'y') != 1) return std::nullopt;
  if (pattern.size() == 5 && pattern[0].field == u'y' && pattern[1].literal == u"-" && pattern[2].field == u'm' &&
      pattern[3].literal == u"-" && pattern[4].field == u'd') {
    return std::nullopt;
  }
  return pattern;
}

// The time patterns taken, the settings' own first: with and without
// seconds, then ISO 8601.
std::vector<Pattern> TimePatterns(const FormatSettings& fs) {
  std::vector<Pattern> patterns;
  const Pattern own = WithoutEndBlanks(Pieces(fs.LongTimeFormat, false));
  if (!fs.IsoTimeOnly && Count(own, u'h') == 1 && Count(own, u'n') == 1 && Count(own, u's') <= 1) {
    patterns.push_back(own);
    if (Count(own, u's') == 1) patterns.push_back(WithoutEndBlanks(WithoutSeconds(own)));
  }
  patterns.push_back(IsoTime());
  patterns.push_back(WithoutSeconds(IsoTime()));
  return patterns;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

struct DateParts {
  int y = 0, m = 0, d = 0;
};
struct TimeParts {
  int h = 0, n = 0, s = 0;
};

// A whole text as a time of day.
std::optional<TimeParts> ReadTime(std::u16string_view text, const FormatSettings& fs) {
  for (const Pattern& pattern : TimePatterns(fs)) {
    FieldValues v;
    const std::optional<std::size_t> end = MatchStart(text, pattern, v);
    if (!end || *end != text.size()) continue;
    const TimeParts t{v[u'h'], v[u'n'], std::max(v[u's'], 0)};
    if (t.h > 23 || t.n > 59 || t.s > 59) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

// A date at the start of a text, and the time that follows it: after
// blanks and tabs, or after "T" behind an ISO 8601 date.
struct DateAndTime {
  DateParts date;
  std::optional<TimeParts> time;
};

std::optional<DateAndTime> ReadDateAndTime(std::u16string_view text, const FormatSettings& fs) {
  const std::optional<Pattern> own = LocaleDate(fs);
  for (const Pattern* pattern : {own ? &*own : nullptr, &IsoDate()}) {
    if (pattern == nullptr) continue;
    FieldValues v;
    const std::optional<std::size_t> end = MatchStart(text, *pattern, v);
    if (!end) continue;
    std::u16string_view rest = text.substr(*end);
    DateAndTime result;
    if (!rest.empty()) {
      const bool afterT = pattern == &IsoDate() && rest.front() == u'T';
      const auto isGap = [](char16_t c) { return c == u' ' || c == u'\t'; };
      if (!afterT && !isGap(rest.front())) continue;
      if (afterT) {
        rest.remove_prefix(1);
      } else {
        while (!rest.empty() && isGap(rest.front())) rest.remove_prefix(1);
      }
      result.time = ReadTime(rest, fs);
      if (!result.time) continue;
    }
    DateParts& d = result.date;
    d = {v[u'y'], v[u'm'], v[u'd']};
    if (v.yearDigits == 2) d.y += d.y < 50 ? 2000 : 1900;
    // A text both forms read ("yyyy-dd-mm" against ISO 8601) is the date
    // of the one it makes a valid date in.
    if (d.y < 1 || d.y > 9999 || d.m < 1 || d.m > 12 || d.d < 1 || d.d > DaysInMonth(d.y, d.m)) continue;
    return result;
  }
  return std::nullopt;
}

// A pattern as people write it: "dd.mm.yyyy" is "DD.MM.YYYY", "hh:nn:ss"
// "HH:MM:SS"; a year is shown with the four digits it always takes.
std::u16string Shown(const Pattern& pattern) {
  std::u16string shown;
  for (const Piece& p : pattern) {
    switch (p.field) {
      case 0: shown += p.literal; break;
      case u'y': shown += u"YYYY"; break;
      case u'd': shown.append(p.maxDigits, u'D'); break;
      case u'm': case u'n': shown.append(p.maxDigits, u'M'); break;
      case u'h': shown.append(p.maxDigits, u'H'); break;
      default: shown.append(p.maxDigits, u'S'); break;
    }
  }
  return shown;
}

// "A", "A or B", "A, B or C", each form once.
std::u16string Listed(const std::vector<Pattern>& patterns) {
  std::vector<std::u16string> forms;
  for (const Pattern& p : patterns) {
    std::u16string form = Shown(p);
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  }
  std::u16string out;
  for (std::size_t k = 0; k < forms.size(); ++k) {
    if (k > 0) out += k + 1 == forms.size() ? u" or " : u", ";
    out += forms[k];
  }
  return out;
}

[[noreturn]] void NotValid(std::u16string_view text, const char16_t* what, const std::u16string& forms) {
  throw ConvertError(Format(u"%s is not a valid %s: it takes %s.", QuotedText(text), what, forms));
}

}  // namespace

bool TryTextToDateTime(std::u16string_view text, double& value, const FormatSettings& fs) {
  const std::optional<DateAndTime> read = ReadDateAndTime(TrimBlanks(text), fs);
  if (!read) return false;
  const TimeParts t = read->time.value_or(TimeParts{});
  value = EncodeDateTime(read->date.y, read->date.m, read->date.d, t.h, t.n, t.s);
  return true;
}

bool TryTextToDate(std::u16string_view text, double& days, const FormatSettings& fs) {
  const std::optional<DateAndTime> read = ReadDateAndTime(TrimBlanks(text), fs);
  if (!read) return false;
  days = EncodeDateTime(read->date.y, read->date.m, read->date.d);
  return true;
}

bool TryTextToTime(std::u16string_view text, double& value, const FormatSettings& fs) {
  text = TrimBlanks(text);
  std::optional<TimeParts> t = ReadTime(text, fs);
  if (!t) {
    // A date and time gives its time; a date alone is no time.
    const std::optional<DateAndTime> read = ReadDateAndTime(text, fs);
    if (read) t = read->time;
  }
  if (!t) return false;
  value = (t->h * 3600 + t->n * 60 + t->s) / 86400.0;
  return true;
}

double TextToDate(std::u16string_view text, const FormatSettings& fs) {
  double days = 0;
  if (!TryTextToDate(text, days, fs)) NotValid(text, u"date", DateTextForms(fs));
  return days;
}

double TextToTime(std::u16string_view text, const FormatSettings& fs) {
  double value = 0;
  if (!TryTextToTime(text, value, fs)) NotValid(text, u"time", TimeTextForms(fs));
  return value;
}

std::u16string DateTextForms(const FormatSettings& fs) {
  std::vector<Pattern> patterns{IsoDate()};
  if (const std::optional<Pattern> own = LocaleDate(fs)) patterns.push_back(*own);
  return Listed(patterns);
}

std::u16string TimeTextForms(const FormatSettings& fs) { return Listed(TimePatterns(fs)); }

std::u16string FormatAsWritten(std::u16string_view format) { return Shown(Pieces(format, true)); }

}  // namespace kavrel
