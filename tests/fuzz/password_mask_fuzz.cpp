// Masking of passwords in traced connection strings, against the stand-in
// library's own parser: whatever text it is given, no password that the
// library would log on with appears in the masked trace text.
//
// The library reads an item's key with its quotes removed and its blanks
// trimmed, in any case; the value is the rest of the item after the first
// "=". A password that also occurs elsewhere in the string (a user named
// like it) may of course stay there: only its occurrences inside a PASSWD
// value must go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "connect_string.h"
#include "text.h"
#include "fuzz_support.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/platform/text.h"

namespace {

// One item as the stand-in splits the string: its text with the quotes
// removed, and where its value lies in the string.
struct Item {
  std::string text;
  std::size_t value = std::string::npos;  // just after the first "="
  std::size_t end = 0;
};

std::vector<Item> Items(const std::string& s) {
  std::vector<Item> items;
  Item item;
  bool quoted = false;
  bool any = false;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    const bool last = i == s.size();
    const char c = last ? ' ' : s[i];
    if (!last && c == '"') {
      quoted = !quoted;
      any = true;
    } else if (last || (!quoted && (c == ' ' || static_cast<unsigned char>(c) < 0x20))) {
      if (any) {
        item.end = i;
        items.push_back(item);
      }
      item = Item();
      any = false;
    } else {
      if (c == '=' && item.value == std::string::npos) item.value = i + 1;
      item.text += c;
      any = true;
    }
  }
  return items;
}

std::size_t Count(std::u16string_view text, std::u16string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The engine hands the library UTF-16; the stand-in reads it as UTF-8.
  const std::u16string wide = kavrel::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = kavrel::ToUtf8(wide);
  const std::u16string masked = kavrel::detail::KavrelMaskPasswords(wide);

  rfcsim::ConnectParams params;
  std::string error;
  const bool parsed = rfcsim::ParseConnectString(text, &params, &error);

  // Every PASSWD item's value, and the spans of the string it covers.
  std::vector<std::string> secrets;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const Item& item : Items(text)) {
    const std::size_t eq = item.text.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (rfcsim::Upper(rfcsim::Trim(item.text.substr(0, eq))) != "PASSWD") continue;
    secrets.push_back(rfcsim::Trim(item.text.substr(eq + 1)));
    spans.emplace_back(item.value, item.end);
  }
  // The oracle's split agrees with the library's on the password it uses.
  if (parsed) {
    const auto it = params.find("PASSWD");
    KAVREL_FUZZ_CHECK((it != params.end()) == !secrets.empty());
    if (it != params.end()) KAVREL_FUZZ_CHECK(rfcsim::Trim(it->second) == secrets.front());
  }

  // The string with every password value cut out: what may still hold the
  // same text legitimately.
  std::string rest;
  std::size_t from = 0;
  for (const auto& [b, e] : spans) {
    rest += text.substr(from, b - from) + ' ';
    from = e;
  }
  rest += text.substr(from);
  const std::u16string restWide = kavrel::FromUtf8(rest);
  for (const std::string& secret : secrets) {
    // Short ones and those the mask itself could spell occur by chance.
    if (secret.size() < 4 || secret.find_first_of("*\"") != std::string::npos) continue;
    const std::u16string s = kavrel::FromUtf8(secret);
    KAVREL_FUZZ_CHECK(Count(masked, s) <= Count(restWide, s));
  }
  return 0;
}
