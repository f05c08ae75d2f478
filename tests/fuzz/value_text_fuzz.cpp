// Value text against the strict reader: a text written through SetAsString
// into a number, date or time must be taken exactly where the strict reader
// of value text takes it, hold the value the reader gives, and leave the
// value unchanged when refused. Any difference aborts, not only a crash.
//
// A number handed to a typed setter is held to what the type can hold, in
// the same way.
//
// Input: the type (first byte), the format settings (second byte), then
// the text as UTF-8; or, where the first byte's top bit is set, the setter
// (third byte: which one, and whether as a variant) and the number's 8
// bytes.
#include <stdlib.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/text.h"
#include "value_oracle.h"

namespace {

using namespace kavrel;
using test::oracle::TypeCase;

const TypeCase kTypes[] = {
    {"NUMC8", dtNumQM, 8, 0}, {"P(4,2)", dtBCDQM, 4, 2}, {"P(8,3)", dtBCDQM, 8, 3}, {"FLOAT", dtFloatQM, 0, 0},
    {"INT1", dtInt1QM, 0, 0}, {"INT2", dtInt2QM, 0, 0}, {"INT4", dtIntQM, 0, 0},  {"DATE", dtDateQM, 0, 0},
    {"TIME", dtTimeQM, 0, 0},
};

// The formats of the C locale, of en_GB, and with a decimal comma.
FormatSettings Settings(int k) {
  FormatSettings fs;
  fs.LongTimeFormat = u"hh:nn:ss";
  switch (k % 3) {
    case 0: fs.ShortDateFormat = u"mm/dd/yyyy"; break;
    case 1: fs.ShortDateFormat = u"dd/mm/yyyy"; fs.ThousandSeparator = u','; break;
    default: fs.ShortDateFormat = u"dd.mm.yyyy"; fs.DecimalSeparator = u','; fs.ThousandSeparator = u'.'; break;
  }
  return fs;
}

struct Owner {
  TKavrelDataFormatQM format;
  std::string bytes;
  RFC_TYPEHANDLE code = 0;
  TKavrelValueAdapterQM adapter;

  explicit Owner(const TypeCase& c) {
    adapter.SetOnGetData([this](RFC_TYPEHANDLE& h, const void*& p, std::uint32_t& n) {
      h = code;
      p = bytes.data();
      n = static_cast<std::uint32_t>(bytes.size());
    });
    adapter.SetOnSetData([this](RFC_TYPEHANDLE h, const void* p, std::uint32_t n) {
      code = h;
      bytes.assign(p != nullptr ? static_cast<const char*>(p) : "", n);
    });
    adapter.SetOnGetDataFormat([this](TKavrelDataFormatQM*& f) { f = &format; });
    adapter.SetDataType(c.type);
    adapter.SetDataSize(test::oracle::SizeOf(c));
    adapter.SetDecimals(c.decimals);
    adapter.SetValueFormat(vtFlatQM);
    code = adapter.TypeHandle();
    bytes.assign(adapter.DataSize(), '\0');
  }
};

// The strict reader's formats for the settings the input chose.
test::strict::Formats FormatsOf(const FormatSettings& fs) {
  test::strict::Formats f;
  f.decimal = fs.DecimalSeparator;
  f.group = fs.ThousandSeparator == fs.DecimalSeparator ? char16_t{0} : fs.ThousandSeparator;
  f.order.clear();
  for (char16_t c : fs.ShortDateFormat) {
    const char16_t lc = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (lc == u'd' || lc == u'm' || lc == u'y') {
      if (f.order.find(lc) == std::u16string::npos) f.order += lc;
    } else if (f.order.size() == 1 || f.order.size() == 2) {
      f.dateSep = c;
    }
  }
  f.isoDateOnly = fs.ShortDateFormat == u"yyyy-mm-dd";
  f.isoTimeOnly = fs.IsoTimeOnly;
  for (char16_t c : fs.LongTimeFormat) {
    const char16_t lc = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (lc != u'h' && lc != u'n' && lc != u's') {
      f.timeSep = c;
      break;
    }
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
  KavrelInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 64) return 0;
  const TypeCase& c = kTypes[data[0] % std::size(kTypes)];
  const FormatSettings fs = Settings(data[1]);
  SetCurrentFormatSettings(fs);
  const std::u16string text =
      FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  Owner owner(c);
  std::optional<std::string> difference;
  if ((data[0] & 0x80) != 0 && size >= 11) {
    test::oracle::NumberInput in;
    in.setter = static_cast<test::oracle::NumberInput::Setter>(data[2] % 7);
    in.variant = (data[2] & 0x80) != 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + 3, sizeof bits);
    in.u = bits;
    in.i = in.setter == test::oracle::NumberInput::Integer ? static_cast<std::int32_t>(bits)
                                                          : static_cast<std::int64_t>(bits);
    in.x = std::bit_cast<double>(bits);
    difference = test::oracle::CheckNumber(owner.adapter, c, in, FormatsOf(fs));
  } else {
    difference = test::oracle::CheckText(owner.adapter, c, text, FormatsOf(fs));
  }
  if (difference) {
    std::fprintf(stderr, "%s\n", difference->c_str());
    std::abort();
  }
  return 0;
}
