// What a client connection's Params take as a connection string.
//
// The alias behind Params keeps any line, but only the alias keys reach
// the connection (kavrel/client/alias.h): a pair of another key would be
// dropped from the string the connection opens with, and from every form
// that stores Params, without a word. Such text is refused whole instead.
#ifndef KAVREL_COMPONENTS_CONNECTIONS_CONNECTION_PARAMETERS_H
#define KAVREL_COMPONENTS_CONNECTIONS_CONNECTION_PARAMETERS_H

#include <QString>
#include <cstddef>
#include <string_view>

namespace kavrel::connections {

// Throws EKavrelExceptionQM when the connection string `text` holds a
// pair whose key the connection parameters do not take (every such key
// named in one message), an item that is no KEY=value pair, or a double
// quote that is not closed. TRACE is taken where it repeats RFC_TRACE's
// value, as a connection string built from an alias carries it. A PASSWD
// key anywhere but as the key of a pair of its own (inside a quoted value,
// inside another key) is refused, naming the key. The message never holds
// a value, nor anything after the PASSWD key (named "********"): it may
// be the password.
void CheckConnectionParameters(const QString& text);

// Where the first PASSWD key of `text` ends, as the parser reads it (in
// any letter case, double quotes dropped), or npos.
std::size_t PasswordKeyEnd(std::u16string_view text);

// The text as a message, the property editor or a form may show it:
// nothing after a PASSWD key, wherever it stands ("USER=DEMO PASSWD
// ********").
QString WithoutPasswords(const QString& text);

}  // namespace kavrel::connections

#endif  // KAVREL_COMPONENTS_CONNECTIONS_CONNECTION_PARAMETERS_H
