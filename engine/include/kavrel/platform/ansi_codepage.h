// The "ANSI" code page: Windows-1252, by a table of our own. Characters the
// code page cannot hold become "?" (UnicodeToAnsi: trace and log files), or
// stop the conversion (UnicodeToAnsiChecked: data and names for SAP, where a
// "?" would change the value without anyone noticing).
#ifndef KAVREL_PLATFORM_ANSI_CODEPAGE_H
#define KAVREL_PLATFORM_ANSI_CODEPAGE_H

#include <string>
#include <string_view>

namespace kavrel {

std::string UnicodeToAnsi(std::u16string_view text);
// As UnicodeToAnsi, but the first character the code page cannot hold throws
// ConvertError naming `what` (a field, "The value"), the text, quoted short,
// and the character.
std::string UnicodeToAnsiChecked(std::u16string_view text, std::u16string_view what);
std::u16string AnsiToUnicode(std::string_view bytes);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_ANSI_CODEPAGE_H
