// Connection strings with a double quote that is never closed. Read on to
// the end of the string, the open quote pulls the PASSWD pair after it into
// another key's value, where nothing that leaves out or masks PASSWD finds
// it: every writer of connection strings (forms, .ui files, alias files, the
// trace) is tried with them. Each holds kHostilePassword.
#ifndef KAVREL_TESTS_HOSTILE_CONNECTION_STRINGS_H
#define KAVREL_TESTS_HOSTILE_CONNECTION_STRINGS_H

#include <string_view>

namespace kavrel::test {

inline constexpr std::u16string_view kHostilePassword = u"Secret-0815";

inline constexpr std::u16string_view kUnclosedQuoteConnectionStrings[] = {
    u"USER=DEMO\" PASSWD=Secret-0815",
    u"USER=\"DEMO PASSWD=Secret-0815",
    u"\"USER=DEMO PASSWD=Secret-0815",
    u"ASHOST=\"host one\" USER=DEMO\" PASSWD=Secret-0815 LANG=EN",
    u"USER=a\"b\"c\" PASSWD=Secret-0815",
    u"USER=DEMO\t\"\tPASSWD=Secret-0815",
    u"CLIENT=001 PASSWD=Secret-0815\"",
};

// Connection strings whose quotes are closed but put the PASSWD key inside
// another item, where a writer that leaves the PASSWD pair out keeps it (a
// quote left open before the key, the key in another key). Each holds
// kHostilePassword after the key; the components refuse them all.
inline constexpr std::u16string_view kPasswordInsideConnectionStrings[] = {
    u"ASHOST=\"h1 PASSWD=\"Secret-0815",
    u"TYPE=3 ASHOST=\"sap demo SYSNR=00 PASSWD=\"Secret-0815",
    u"USER=\"DEMO passwd=\"Secret-0815\" CLIENT=001\"",
    u"USER=DEMO PASSWD=ok ASHOST=\"h PASSWD=Secret-0815\"",
    u"XPASSWD=Secret-0815 USER=DEMO",
    u"USER=DEMO \"LANG=EN PaSs\"wd=Secret-0815\"",
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_HOSTILE_CONNECTION_STRINGS_H
