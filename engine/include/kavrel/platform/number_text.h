// Numbers, dates and times as text, in the formats of a FormatSettings.
//
// Floats use the general format: the fewest significant digits that read
// back as the same double (15 or fewer where they suffice, at most 17), fixed notation for decimal exponents -5 to 14
// ("0.00001", "0.000015", "100000000000000"), else scientific without padding ("1E15", "1E20", "1.5E-6"). Currency is exact: up to
// four decimals, trailing zeros dropped. No thousands separators are
// written. Parsing accepts surrounding blanks and throws ConvertError for
// anything else that is not a number of the target type. A program's
// number text is plain digits, never grouped; decimals follow the
// settings' decimal separator or SAP's point: "1.234" is 1.234 under a
// decimal comma too, and "1,5" is no number where "," is no decimal
// separator, never 15. Only text a person types (TypedNumberReadings) may
// group the whole part by three digits with the thousands separator.
#ifndef KAVREL_PLATFORM_NUMBER_TEXT_H
#define KAVREL_PLATFORM_NUMBER_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/platform/format_settings.h"

namespace kavrel {

// What a number's text may be: a whole number; one with decimals; one with
// decimals or an exponent (1.5E3); a packed number, whose sign may also
// follow the digits, as SAP writes it ("12.5-").
enum class NumberForm { Whole, Decimal, WithExponent, Packed };
// A program's number text in the settings' form -> ASCII digits with "."
// ("-1234.5", "1.5e3"; a packed number's sign always first); false when it
// is not one. Plain digits, never grouped; decimals after the settings'
// decimal separator or SAP's point. The one reading of a program's number
// text, whatever path the text comes by.
bool ReadNumberText(std::u16string_view text, const FormatSettings& fs, NumberForm form, std::string& ascii);
// Text a person types (a grid's cell editor, the execution dialog): the
// numbers it reads as, as ReadNumberText gives them. A program's reading,
// and the locale's own where the settings group digits (the whole part
// grouped by three from the right, the decimal separator alone): none, one,
// or two different numbers ("1.500" under a decimal comma that groups with
// the point: 1.5 and 1500).
std::vector<std::string> TypedNumberReadings(std::u16string_view text, const FormatSettings& fs, NumberForm form);
// The forms ReadNumberText takes, as examples for a message:
// "1234,5 or 1234.5".
std::u16string NumberTextForms(const FormatSettings& fs, NumberForm form);

std::u16string FloatToText(double value, const FormatSettings& fs);
std::u16string FloatToText(double value);  // current settings
std::u16string CurrToText(std::int64_t tenThousandths, const FormatSettings& fs);
std::u16string CurrToText(std::int64_t tenThousandths);

bool TryTextToFloat(std::u16string_view text, double& value, const FormatSettings& fs);
double TextToFloat(std::u16string_view text, const FormatSettings& fs);
double TextToFloat(std::u16string_view text);
// Decimal text to currency, rounded half away from zero to four decimals.
bool TryTextToCurr(std::u16string_view text, std::int64_t& value, const FormatSettings& fs);
std::int64_t TextToCurr(std::u16string_view text, const FormatSettings& fs);
std::int64_t TextToCurr(std::u16string_view text);

// Decimal integers ("+" or "-" allowed, surrounding blanks skipped).
bool TryTextToInt32(std::u16string_view text, std::int32_t& value);
bool TryTextToInt64(std::u16string_view text, std::int64_t& value);
bool TryTextToUInt64(std::u16string_view text, std::uint64_t& value);
// A whole number as ReadNumberText reads it: plain digits.
bool TryTextToInt64(std::u16string_view text, std::int64_t& value, const FormatSettings& fs);
std::int32_t TextToInt32(std::u16string_view text);
std::int64_t TextToInt64(std::u16string_view text);
std::uint64_t TextToUInt64(std::u16string_view text);

// Date-times: days since 1899-12-30, time of day as the fraction.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0);
void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);
// Short date format; long time format; both, the time left out at midnight.
std::u16string DateToText(double value, const FormatSettings& fs);
std::u16string TimeToText(double value, const FormatSettings& fs);
std::u16string DateTimeToText(double value, const FormatSettings& fs);
std::u16string DateTimeToText(double value);

// The one reading of typed dates and times; false for any other text.
// A date: the short date format with its own separators (day and month of
// one or two digits; a year of four digits as written, or of two, 1950 to
// 2049), or ISO 8601 YYYY-MM-DD. A time: the long time format, with or
// without its seconds (hours of one or two digits, minutes and seconds of
// two), or ISO 8601 HH:MM:SS or HH:MM. A date may go on with a time after
// blanks, or after "T" behind an ISO 8601 date (2024-02-29T13:05:09).
// Blanks around the text are ignored.
//
// A date with its optional time of day.
bool TryTextToDateTime(std::u16string_view text, double& value, const FormatSettings& fs);
// A date; a date and time gives its date.
bool TryTextToDate(std::u16string_view text, double& days, const FormatSettings& fs);
// A time of day; a date and time gives its time, a date alone is no time.
bool TryTextToTime(std::u16string_view text, double& value, const FormatSettings& fs);
// The same, throwing ConvertError "'x' is not a valid date: it takes
// YYYY-MM-DD or MM/DD/YYYY." for any other text.
double TextToDate(std::u16string_view text, const FormatSettings& fs);
double TextToTime(std::u16string_view text, const FormatSettings& fs);
// The forms taken, for a message: "YYYY-MM-DD or MM/DD/YYYY",
// "HH:MM:SS or HH:MM".
std::u16string DateTextForms(const FormatSettings& fs);
std::u16string TimeTextForms(const FormatSettings& fs);
// A date or time format of the settings as the messages write it, for an
// editor's placeholder: "hh:nn:ss" is "HH:MM:SS", "hh時nn分ss秒"
// "HH時MM分SS秒", "mm/dd/yyyy" "MM/DD/YYYY".
std::u16string FormatAsWritten(std::u16string_view format);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_NUMBER_TEXT_H
