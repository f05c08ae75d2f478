// A small owner for value adapter tests: one byte buffer with its RFC type
// code and a data format, wired through the adapter's three callbacks the
// way parameters and fields wire them.
#ifndef KAVREL_TESTS_VALUE_ADAPTER_TEST_SUPPORT_H
#define KAVREL_TESTS_VALUE_ADAPTER_TEST_SUPPORT_H

#include <cstdint>
#include <optional>
#include <string>

#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/rfc_api.h"

namespace kavrel::test {

class FakeOwner {
 public:
  FakeOwner() { Wire(adapter); }

  void Wire(TKavrelValueAdapterQM& a) {
    a.SetOnGetData([this](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) {
      h = code;
      p = present ? bytes.data() : nullptr;
      n = static_cast<std::uint32_t>(bytes.size());
    });
    a.SetOnSetData([this](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) {
      ++writes;
      code = h;
      present = p != nullptr;
      bytes.assign(p != nullptr ? static_cast<const char*>(p) : "", p != nullptr ? n : 0);
    });
    a.SetOnGetDataFormat([this](TKavrelDataFormatQM*& f) { f = &format; });
  }

  // Defines the adapter and its owner's value in one go.
  void Define(TKavrelDataTypeQM type, std::uint32_t size, TKavrelValueFormatQM valueFormat = vtFlatQM,
              std::int32_t decimals = 0) {
    adapter.SetDataType(type);
    adapter.SetDataSize(size);
    adapter.SetValueFormat(valueFormat);
    adapter.SetDecimals(decimals);
    code = KavrelDataType2TypeHandle(type);
  }
  void Hold(std::string raw) {
    bytes = std::move(raw);
    present = true;
  }

  TKavrelDataFormatQM format;
  std::string bytes;
  RFC_TYPEHANDLE code = 14;
  bool present = false;
  int writes = 0;
  TKavrelValueAdapterQM adapter;  // last: destroyed first, while the owner still exists
};

// UTF-16LE bytes of a text.
inline std::string U16(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// A text in the library's characters, as character values hold it: UTF-16LE,
// or code page 1252 in the 8-bit-character build.
inline std::string Chars(std::u16string_view text) {
  return KAVREL_SAP_UC_SIZE == 1 ? UnicodeToAnsi(text) : U16(text);
}

// The bytes of n characters in the library's width.
constexpr std::uint32_t CharBytes(std::uint32_t n) { return n * KAVREL_SAP_UC_SIZE; }

// Bytes from hexadecimal pairs, blanks between them ignored: "01 02 0A".
inline std::string Hex(std::string_view hex) {
  std::string out;
  int nibbles = 0, value = 0;
  for (char c : hex) {
    if (c == ' ') continue;
    const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

// Replaces the process's number formats for one test.
class DecimalSeparator {
 public:
  explicit DecimalSeparator(char16_t separator) {
    FormatSettings fs;
    fs.DecimalSeparator = separator;
    fs.ShortDateFormat = u"dd.mm.yyyy";
    fs.LongTimeFormat = u"hh:nn:ss";
    SetCurrentFormatSettings(fs);
  }
  ~DecimalSeparator() { SetCurrentFormatSettings(InvariantFormatSettings()); }
  DecimalSeparator(const DecimalSeparator&) = delete;
  DecimalSeparator& operator=(const DecimalSeparator&) = delete;
};

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_VALUE_ADAPTER_TEST_SUPPORT_H
