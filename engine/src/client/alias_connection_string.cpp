// The connection string of an alias: what RfcOpenEx gets.
//
// Grammar (shared with the RFC library stand-in's parser):
//   - pairs KEY=value, separated by blanks; a blank or a control character
//     outside double quotes ends an item, a double quote switches between
//     outside and inside and is itself never part of an item;
//   - so a value with blanks is written KEY="value with blanks" (a whole
//     pair in quotes, "KEY=value with blanks", parses the same).
//
// Escaping rule: there is none. A value that holds a double quote or a
// control character cannot be written so that it reads back as itself, and
// would let the value end its pair early and add pairs of its own (a user
// name like  x" ASHOST=other "  would send the logon to another host).
// Building the string refuses such a value with an error naming the key
// (never the value: it may be the password). A value is sent as it was
// given, never trimmed: a password " pw " keeps its blanks, one of blanks
// only is sent, and "A\x01" is refused rather than sent as "A". Only an
// empty value is left out. Values with blanks are quoted. Parsing a built
// string gives back exactly the values built.
//
// A string with a double quote that is never closed is refused when it is
// parsed: read on to its end, the open quote would pull the pairs after it
// into the value before it ("USER=DEMO\" PASSWD=x" would make the password
// part of the user name, where nothing that leaves out or masks PASSWD
// finds it).
//
// Both directions may carry the password: their buffers are sized once and
// wiped where they are dropped.
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

namespace {

bool IsSeparator(char16_t c) { return c <= u' '; }

bool CannotBeCarried(std::u16string_view v) {
  for (char16_t c : v) {
    if (c == u'"' || c < u' ' || c == 0x7F) return true;
  }
  return false;
}

void AppendPair(std::u16string& out, std::u16string_view key, std::u16string_view value) {
  if (!out.empty()) out += u' ';
  out += key;
  out += u'=';
  if (value.find(u' ') != std::u16string_view::npos) {
    out += u'"';
    out += value;
    out += u'"';
  } else {
    out += value;
  }
}

}  // namespace

std::u16string TKavrelAliasQM::GetConnectionString() const {
  // Room for every pair (quotes, blank, "=", TRACE's copy), so the string
  // never moves to a larger buffer and leaves a copy behind.
  std::size_t room = 0;
  for (const std::u16string& line : lines_) room += 2 * line.size() + 16;
  std::u16string out;
  out.reserve(room);
  detail::WipeOnExit<std::u16string> wipeOnFailure(out);
  for (const std::u16string_view key : detail::kAliasKeys) {
    const std::u16string_view value = detail::AliasLineValue(lines_, key);
    if (value.empty()) continue;
    if (CannotBeCarried(value)) {
      KavrelRaiseException(Format(
          u"The value of %s cannot be put into a connection string: it contains a double quote "
          u"or a control character.",
          key));
    }
    AppendPair(out, key, value);
    if (key == u"RFC_TRACE") AppendPair(out, u"TRACE", value);
  }
  std::u16string result;
  result.swap(out);  // out, now empty, is what the guard wipes
  return result;
}

void TKavrelAliasQM::SetConnectionString(std::u16string_view value) {
  std::vector<std::u16string> items;
  detail::WipeOnExit<std::vector<std::u16string>> wipe(items);
  // One buffer for every item, wiped once at the end.
  std::u16string item;
  item.reserve(value.size());
  detail::WipeOnExit<std::u16string> wipeItem(item);
  bool inside = false;
  auto flush = [&] {
    if (item.empty()) return;
    items.emplace_back(item);  // an exact copy
    item.clear();
  };
  for (char16_t c : value) {
    if (c == u'"') {
      inside = !inside;
    } else if (!inside && IsSeparator(c)) {
      flush();
    } else {
      item += c;
    }
  }
  flush();
  if (inside) {
    // Never the text: what follows the quote may be the password.
    KavrelRaiseException(
        u"The connection string has a double quote that is not closed; it is not taken (a value with "
        u"blanks is written KEY=\"value\").");
  }
  SetLines(std::move(items));
}

}  // namespace kavrel
