// Masking of passwords in the trace copies of connection strings and
// RfcAccept arguments.
//
// The connection string is split as the engine's own parser splits it:
// items end at blanks and control characters outside double quotes, and a
// double quote switches between outside and inside. The value of an item
// whose key reads as PASSWD - in any case, with quotes anywhere in it and
// blanks around it - is replaced by "********". Where a value is malformed (a quote
// inside it, no closing quote), the mask reaches as far as any reader could
// take the value to reach, so no part of a password is left in clear.
//
// A double quote that no later quote closes makes the rest of the string
// one value, whatever key it stands under ("USER=DEMO\" PASSWD=x" gives USER
// the value "DEMO PASSWD=x"): where it stands in another item than a
// PASSWD one, the text after it is masked as well, since it may hold a
// password that the item's key does not announce.
#include <algorithm>

#include "core/library_calls_internal.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel::detail {

namespace {

constexpr char16_t kMask[] = u"********";

bool IsSeparator(char16_t c) { return c <= u' '; }

// Blanks that a reader may trim from a key: control characters and the
// Unicode spaces. Quoted, they belong to the key as written, but the
// library reads " PASSWD" as PASSWD all the same.
bool IsBlank(char16_t c) {
  return c <= u' ' || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsPasswordKey(std::u16string_view key) {
  while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  return SameText(key, u"PASSWD");
}

// End (exclusive) of a value that starts at v; inQuote is the quote state
// at its start.
std::size_t ValueEnd(std::u16string_view s, std::size_t v, bool inQuote) {
  const std::size_t n = s.size();
  // As the parser reads it: up to a separator outside quotes.
  std::size_t parserEnd = v;
  for (bool q = inQuote; parserEnd < n; ++parserEnd) {
    const char16_t c = s[parserEnd];
    if (c == u'"')
      q = !q;
    else if (!q && IsSeparator(c))
      break;
  }
  // As written by a quoting writer: a quoted value ends at the quote that is
  // followed by a separator or the end (a password may hold quotes).
  std::size_t quotedEnd = v;
  if (!inQuote && v < n && s[v] == u'"') {
    quotedEnd = n;
    for (std::size_t k = v + 1; k < n; ++k) {
      if (s[k] == u'"' && (k + 1 == n || IsSeparator(s[k + 1]))) {
        quotedEnd = k + 1;
        break;
      }
    }
  }
  std::size_t end = std::max(parserEnd, quotedEnd);
  // Where the quoting writer's reading reaches beyond the parser's, the
  // parser may be inside quotes there, and so still inside an item (its key
  // may be PASSWD too): the mask goes on to where that item ends, so that
  // the rest of the string is split as the parser splits it.
  bool q = inQuote;
  for (std::size_t k = v; k < end; ++k)
    if (s[k] == u'"') q = !q;
  for (; end < n && (q || !IsSeparator(s[end])); ++end)
    if (s[end] == u'"') q = !q;
  return end;
}

}  // namespace

std::u16string KavrelMaskPasswords(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const std::size_t n = s.size();
  std::size_t i = 0;
  bool inQuote = false;
  // Any text may stand where a key is read: one buffer, wiped at the end.
  std::u16string key;
  key.reserve(n);
  detail::WipeOnExit<std::u16string> wipeKey(key);
  while (i < n) {
    if (!inQuote && IsSeparator(s[i])) {
      out += s[i++];
      continue;
    }
    // An item starts at i: read its key (quotes are not part of it).
    key.clear();
    std::size_t j = i;
    bool q = inQuote;
    for (; j < n; ++j) {
      const char16_t c = s[j];
      if (c == u'"') {
        q = !q;
        continue;
      }
      if ((!q && IsSeparator(c)) || c == u'=') break;
      key += c;
    }
    if (j < n && s[j] == u'=' && IsPasswordKey(key)) {
      out.append(s.substr(i, j + 1 - i));
      out += kMask;
      if (q) out += u'"';  // the whole pair was quoted: keep it closed
      i = ValueEnd(s, j + 1, q);
      inQuote = false;
      continue;
    }
    // Any other item is copied unchanged, up to a quote that is never
    // closed.
    for (; i < n; ++i) {
      const char16_t c = s[i];
      if (c == u'"') {
        inQuote = !inQuote;
        if (inQuote && s.find(u'"', i + 1) == std::u16string_view::npos) {
          out += c;
          out += kMask;
          i = n;
          break;
        }
      } else if (!inQuote && IsSeparator(c)) {
        break;
      }
      out += c;
    }
  }
  return out;
}

std::u16string KavrelArgvTraceText(SAP_UC* const* argv) {
  std::u16string out;
  if (!argv) return out;
  for (SAP_UC* const* entry = argv; *entry; ++entry) {
    if (entry != argv) out += u';';
    out += KavrelMaskPasswords(KavrelFromApiText(*entry));
  }
  return out;
}

}  // namespace kavrel::detail
