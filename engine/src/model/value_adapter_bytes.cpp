// Rows of the byte types: X (fixed length, padded with 0x00) and XSTRING
// (y, counted; fixed length only inside a record).
#include "model/value_adapter_table.h"
#include "kavrel/platform/text.h"

namespace kavrel::detail {

namespace {

Variant ReadByte(const AdapterState&, RawValue raw) {
  // Trailing 0x00 and 0x20 bytes are padding; only padding is null.
  std::uint32_t len = raw.len;
  while (len > 0 && (raw.data[len - 1] == 0x00 || raw.data[len - 1] == 0x20)) {
    --len;
  }
  if (len == 0) {
    return Variant::Null();
  }
  return Variant::FromBytes(std::string(reinterpret_cast<const char*>(raw.data), len));
}

Variant ReadXString(const AdapterState&, RawValue raw) {
  if (raw.len == 0) {
    return Variant::Null();
  }
  return Variant::FromBytes(std::string(reinterpret_cast<const char*>(raw.data), raw.len));
}

std::optional<HostValue> ConvertBytes(const AdapterState&, const HostValue& v) {
  HostValue form;
  switch (v.column) {
    case HostColumn::String:
      form.bytes = TextToUnits(v.text);
      break;
    case HostColumn::VarString:
      form.bytes = ToUtf8(v.text);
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
  return ByteStep(s, form.bytes, '\0', kMsgBytesTooLong);
}

}  // namespace

const TypeRules kByteRules{dtByteQM, ReadByte, ConvertBytes, LayoutFixedBytes};
const TypeRules kXStringRules{dtXStringQM, ReadXString, ConvertBytes, LayoutXString};

}  // namespace kavrel::detail
