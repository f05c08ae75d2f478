// The value adapter reading arbitrary raw bytes: every data type, every
// value format and every data-format option, through every reader; then the
// text read is written back. Only the engine's own errors may leave it.
//
// Input: type, value format, decimals, data-format options, then the raw
// value (its length is the owner's buffer size, as for a real owner).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace {

using namespace kavrel;

constexpr std::size_t kHeader = 5;

struct Owner {
  TKavrelDataFormatQM format;
  std::string bytes;
  RFC_TYPEHANDLE code = 0;
  TKavrelValueAdapterQM adapter;

  Owner() {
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
  }
};

template <typename F>
void Quietly(F&& f) {
  try {
    f();
  } catch (const EKavrelExceptionQM&) {
  } catch (const PlainError&) {
  }
}

}  // namespace

// The packed-number conversions go through the RFC library: load the
// stand-in once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("LD_LIBRARY_PATH", KAVREL_RFCSIM_DIR, 1);
  KavrelInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  Owner owner;
  const auto type = static_cast<TKavrelDataTypeQM>(data[0] % (dtLineTypeQM + 1));
  owner.adapter.SetDataType(type);
  owner.code = owner.adapter.TypeHandle();
  owner.adapter.SetValueFormat(static_cast<TKavrelValueFormatQM>(data[1] % 3));
  owner.adapter.SetDecimals(static_cast<std::int8_t>(data[2]));
  owner.adapter.SetNilBuffAsNULL((data[3] & 0x80) != 0);
  owner.format.SetIntType(static_cast<TKavrelIntTypeQM>(data[3] % 3));
  owner.format.SetFloatType(static_cast<TKavrelFloatTypeQM>((data[3] >> 2) % 3));
  owner.format.SetBytesPerChar(static_cast<TKavrelBytesPerCharQM>((data[3] >> 4) % 4));
  owner.format.SetMapBCDToType(static_cast<TKavrelMapBCDToTypeQM>(data[4] % 6));
  owner.format.SetReadTable(static_cast<TKavrelReadTableFormatQM>((data[4] >> 3) % 3));
  owner.bytes.assign(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  owner.adapter.SetDataSize(static_cast<std::uint32_t>(owner.bytes.size()));

  TKavrelValueAdapterQM& a = owner.adapter;
  std::u16string text;
  Quietly([&] { a.AsVariant(); });
  Quietly([&] { a.IsNull(); });
  Quietly([&] { text = a.AsString(); });
  Quietly([&] { a.AsVarString(); });
  Quietly([&] { a.AsBytes(); });
  Quietly([&] { a.AsStruct(); });
  Quietly([&] { a.AsInteger(); });
  Quietly([&] { a.AsByte(); });
  Quietly([&] { a.AsWord(); });
  Quietly([&] { a.AsNumber(); });
  Quietly([&] { a.AsDouble(); });
  Quietly([&] { a.AsDate(); });
  Quietly([&] { a.AsTime(); });
  Quietly([&] { a.AsBCD(); });

  // Writing back what was read, and the raw bytes as text of every kind.
  Quietly([&] { a.SetAsString(text); });
  Quietly([&] { a.SetAsVariant(a.AsVariant()); });
  const std::u16string input = FromUtf8(std::string_view(
      reinterpret_cast<const char*>(data + kHeader), size - kHeader));
  Quietly([&] { a.SetAsString(input); });
  Quietly([&] { a.SetAsVarString(input); });
  Quietly([&] { a.SetAsBytes(std::string(reinterpret_cast<const char*>(data), size)); });
  Quietly([&] { a.Erase(); });
  return 0;
}
