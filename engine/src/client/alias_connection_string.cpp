// The connection string of an alias: what RfcOpenEx gets.
//
// Grammar (shared with the RFC library stand-in's parser):
//   - pairs KEY=value, separated by blanks; a blank or a control character
//     outside double quotes ends an item, a double quote switches between
//     outside and inside and is itself never part of an item;
//   - so a value with blanks is written KEY="value with blanks" (a whole
//     pair in quotes, "KEY=value with blanks", parses the same).
//
// Escaping rule: there is none. A value (after trimming) that holds a double
// quote or a control character cannot be written so that it reads back as
// itself, and would let the value end its pair early and add pairs of its
// own (a user name like  x" ASHOST=other "  would send the logon to another
// host). Building the string refuses such a value with an error naming the
// key (never the value: it may be the password). Values with blanks are
// quoted. Parsing a built string gives back exactly the values built.
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

bool IsSeparator(char16_t c) { return c <= u' '; }

std::u16string_view TrimBlanksAndControls(std::u16string_view v) {
  while (!v.empty() && IsSeparator(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsSeparator(v.back())) v.remove_suffix(1);
  return v;
}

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
  std::u16string out;
  for (const std::u16string_view key : detail::kAliasKeys) {
    const std::u16string raw = Value(key);
    const std::u16string_view value = TrimBlanksAndControls(raw);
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
  return out;
}

void TKavrelAliasQM::SetConnectionString(std::u16string_view value) {
  std::vector<std::u16string> items;
  std::u16string item;
  bool inside = false;
  for (char16_t c : value) {
    if (c == u'"') {
      inside = !inside;
    } else if (!inside && IsSeparator(c)) {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  SetLines(std::move(items));
}

}  // namespace kavrel
