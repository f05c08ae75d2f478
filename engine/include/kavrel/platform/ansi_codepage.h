// The "ANSI" code page: Windows-1252, by a table of our own. Characters the
// code page cannot hold become "?".
#ifndef KAVREL_PLATFORM_ANSI_CODEPAGE_H
#define KAVREL_PLATFORM_ANSI_CODEPAGE_H

#include <string>
#include <string_view>

namespace kavrel {

std::string UnicodeToAnsi(std::u16string_view text);
std::u16string AnsiToUnicode(std::string_view bytes);

}  // namespace kavrel

#endif  // KAVREL_PLATFORM_ANSI_CODEPAGE_H
