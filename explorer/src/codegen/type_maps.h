// The generator's four type maps: from the ABAP type letter of an EXID to
// the host type, data type name, size flags and accessor suffix that
// generated code uses.
//
// The letter is the first character of the EXID (an empty EXID counts as a
// blank). A blank is a structure while the partner type is below 6 (or no
// connection is known); from 6 on it raises "Unsupported data type
// '<not exists>' in description". The letter h raises the table-type
// message, every other unknown letter "Unsupported data type '%s' in
// description"; all through KavrelRaiseException. A partner type that is
// not a number throws the platform's ConvertError.
#ifndef KAVREL_EXPLORER_CODEGEN_TYPE_MAPS_H
#define KAVREL_EXPLORER_CODEGEN_TYPE_MAPS_H

#include <string>
#include <string_view>

namespace kavrel {

class TKavrelConnectionAttributesQM;

// Size flags: a size is written, decimals are written, the size counts
// characters.
inline constexpr int KavrelSizeFlagSize = 1;
inline constexpr int KavrelSizeFlagDecimals = 2;
inline constexpr int KavrelSizeFlagCharacters = 4;

// The C++ host type of a generated accessor ("std::u16string",
// "std::int32_t", ...); INT1 is "std::uint8_t" (0 to 255, as SAP holds it)
// over the engine's signed AsByte.
std::u16string KavrelExIDToHostType(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes);
// "dtCharQM", ...
std::u16string KavrelExIDToDataTypeName(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes);
int KavrelExIDToSizeFlags(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes);
// "String", "Date", ... (the accessor is "As" + suffix).
std::u16string KavrelExIDToAccessorSuffix(std::u16string_view AExID,
                                          const TKavrelConnectionAttributesQM* AAttributes);

// The type the engine's accessor "As" + ASuffix reads and writes, on a
// field (AField) or a parameter: the two differ only for Number.
std::u16string KavrelAccessorHostType(std::u16string_view ASuffix, bool AField);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_TYPE_MAPS_H
