// Marshalling between the caller's records (RFC_PARAMETER / RFC_TABLE arrays,
// installed structures, internal tables) and the simulated values. Matching
// is by name: components the other side does not know keep their initial
// value. Integers and floats inside records follow the partner's number
// format. Failures throw ConversionError.
#ifndef RFCSIM_MARSHAL_H
#define RFCSIM_MARSHAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "kavrel/rfc_api.h"
#include "repository.h"
#include "types.h"

namespace rfcsim {

// A place in the caller's memory: its type code (elementary code or the
// handle of an installed structure) and length in bytes.
struct Slot {
  RFC_TYPEHANDLE type = RFCTYPE_CHAR;
  std::uint32_t length = 0;
  std::uint32_t decimals = 0;
};

void EncodeSlot(const Type& type, const Value& value, const Slot& slot, unsigned char* dst,
                const NumberFormat& format);
void DecodeSlot(const Slot& slot, const unsigned char* src, const Type& type, Value* value,
                const NumberFormat& format);

// The simulated value in the caller's own character layout (untyped rows):
// two bytes per character, one in the 8-bit flavour.
std::string EncodeOwn(const Type& type, const Value& value, const NumberFormat& format);

// Finds a record by name (case-insensitive) in a zero-terminated array.
RFC_PARAMETER* FindParameter(RFC_PARAMETER* params, const std::string& name);
RFC_TABLE* FindTable(RFC_TABLE* tables, const std::string& name);

void DecodeParameter(const RFC_PARAMETER& param, const Type& type, Value* value,
                     const NumberFormat& format);
void EncodeParameter(const Type& type, const Value& value, RFC_PARAMETER* param,
                     const NumberFormat& format);
void DecodeTable(const RFC_TABLE& table, const Type& line, Value* rows,
                 const NumberFormat& format);
// Replaces the caller's rows. `raw_rows`, when given, are copied as bytes.
void EncodeTable(const Type& line, const Value& rows, RFC_TABLE* table,
                 const NumberFormat& format, const std::vector<std::string>* raw_rows = nullptr);

// Checks that every record names something and that its buffers are usable.
bool ValidParameters(const RFC_PARAMETER* params, std::string* error);
bool ValidTables(const RFC_TABLE* tables, std::string* error);

}  // namespace rfcsim

#endif  // RFCSIM_MARSHAL_H
