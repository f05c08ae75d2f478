// Rows of the byte types: X (fixed length, padded with 0x00) and XSTRING
// (y, counted; fixed length only inside a record).
#include <algorithm>
#include <cstring>

#include "model/value_adapter_table.h"
#include "kavrel/platform/text.h"

namespace kavrel::detail {

namespace {

Variant ReadByte(const AdapterState&, RawValue raw) {
  // Trailing 0x00 bytes are padding, the fill SetAsBytes writes; only
  // padding is null. A 0x20 byte is data like any other, so that the bytes
  // read are the bytes written back.
  std::uint32_t len = raw.len;
  while (len > 0 && raw.data[len - 1] == 0x00) {
    --len;
  }
  if (len == 0) {
    return Variant::Null();
  }
  return Variant::FromBytes(std::string(reinterpret_cast<const char*>(raw.data), len));
}

// Outside a deep value (a field of a record: a fields list of the
// program's own, a table row) an XSTRING lives in a fixed slot. Zero bytes
// are part of its value, so no padding can tell where it ends: the slot's
// first four bytes hold its length, and its bytes follow. A zero-filled
// slot is the empty value. A slot too small for the length holds the bytes
// alone.
constexpr std::uint32_t kXStringLengthBytes = sizeof(std::uint32_t);

bool CountedSlot(const AdapterState& s) {
  return s.valueFormat != vtDeepQM && s.size > kXStringLengthBytes;
}

Variant ReadXString(const AdapterState& s, RawValue raw) {
  std::uint32_t len = raw.len;
  const std::uint8_t* data = raw.data;
  if (CountedSlot(s) && raw.len >= kXStringLengthBytes) {
    std::memcpy(&len, raw.data, kXStringLengthBytes);
    data += kXStringLengthBytes;
    len = std::min(len, raw.len - kXStringLengthBytes);
  }
  if (len == 0) {
    return Variant::Null();
  }
  return Variant::FromBytes(std::string(reinterpret_cast<const char*>(data), len));
}

std::optional<HostValue> ConvertBytes(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
      form.bytes = TextToUnits(v.text);
      break;
    case HostColumn::VarString:
      form.bytes = StringTextToUtf8(v.text, true);
      break;
    case HostColumn::Bytes:
    case HostColumn::Struct:
      form.bytes = v.bytes;
      break;
    default:
      form.bytes = HostToMachineBytes(v);
      break;
  }
  return form;
}

std::string LayoutXString(const AdapterState& s, const HostValue& form) {
  if (s.valueFormat == vtDeepQM) {
    return form.bytes;
  }
  if (!CountedSlot(s)) {
    return ByteStep(s, form.bytes, '\0', kMsgBytesTooLong);
  }
  AdapterState content = s;
  content.size = s.size - kXStringLengthBytes;
  const std::string bytes = ByteStep(content, form.bytes, '\0', kMsgBytesTooLong);
  const auto len = static_cast<std::uint32_t>(form.bytes.size());
  std::string slot(reinterpret_cast<const char*>(&len), kXStringLengthBytes);
  return slot + bytes;
}

}  // namespace

const TypeRules kByteRules{dtByteQM, ReadByte, ConvertBytes, LayoutFixedBytes};
const TypeRules kXStringRules{dtXStringQM, ReadXString, ConvertBytes, LayoutXString};

}  // namespace kavrel::detail
