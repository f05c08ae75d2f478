// Connection strings on both sides of the RFC interface: the alias's parser
// (SetConnectionString) and the stand-in library's (what RfcOpenEx reads).
//
// Any text: both parsers only split it, and both refuse a double quote
// that is never closed. A string the alias builds from what
// it read must read back - in the alias and in the library - as exactly the
// values it was built from, blanks included, or a value could end its pair
// early and add pairs of its own (a user name sending the logon to another
// host); a value it cannot carry so is refused, never cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "connect_string.h"
#include "fuzz_support.h"
#include "kavrel/client/alias.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace {

// A value no connection string can carry as itself.
bool CannotBeCarried(std::u16string_view v) {
  return std::any_of(v.begin(), v.end(), [](char16_t c) { return c == u'"' || c < u' ' || c == 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);

  rfcsim::ConnectParams params;
  std::string error;
  rfcsim::ParseConnectString(raw, &params, &error);

  // A double quote never closed is refused by both parsers, and the alias
  // keeps its lines.
  const std::u16string text = kavrel::FromUtf8(raw);
  const bool unclosed = std::count(text.begin(), text.end(), u'"') % 2 != 0;
  kavrel::TKavrelAliasQM alias;
  alias.SetValue(u"USER", u"kept");
  try {
    alias.SetConnectionString(text);
    KAVREL_FUZZ_CHECK(!unclosed);
  } catch (const kavrel::EKavrelExceptionQM&) {
    KAVREL_FUZZ_CHECK(unclosed && alias.Lines().size() == 1 && alias.USER() == u"kept");
    rfcsim::ConnectParams refused;
    KAVREL_FUZZ_CHECK(!rfcsim::ParseConnectString(kavrel::ToUtf8(text), &refused, &error));
    return 0;
  }
  std::u16string built;
  try {
    built = alias.GetConnectionString();
  } catch (const kavrel::EKavrelExceptionQM&) {
    // Refused only for a value the string cannot carry as it stands.
    bool uncarried = false;
    for (const std::u16string_view key : kavrel::detail::kAliasKeys) uncarried = uncarried || CannotBeCarried(alias.Value(key));
    KAVREL_FUZZ_CHECK(uncarried);
    return 0;
  }

  kavrel::TKavrelAliasQM reread;
  reread.SetConnectionString(built);
  rfcsim::ConnectParams library;
  KAVREL_FUZZ_CHECK(rfcsim::ParseConnectString(kavrel::ToUtf8(built), &library, &error));
  for (const std::u16string_view key : kavrel::detail::kAliasKeys) {
    const std::u16string original = alias.Value(key);
    // Sent as given: never trimmed.
    const std::u16string_view expected = original;
    KAVREL_FUZZ_CHECK(reread.Value(key) == expected);
    const auto it = library.find(kavrel::ToUtf8(key));
    if (expected.empty()) {
      KAVREL_FUZZ_CHECK(it == library.end());
    } else {
      KAVREL_FUZZ_CHECK(it != library.end() && it->second == kavrel::ToUtf8(expected));
    }
  }
  return 0;
}
