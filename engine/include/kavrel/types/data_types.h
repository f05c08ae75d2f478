// The engine's type vocabulary: data types, their RFC type codes, their
// one-letter ABAP codes (EXID) and the byte sizes a field takes for them.
//
// One table (data_types.cpp) holds every row; the maps below read it. The
// EXID maps are class operations of the environment in the object model;
// they live here as free functions so that nothing in this layer needs an
// environment or a connection object: the caller hands over the
// connection's attributes (or null).
#ifndef KAVREL_TYPES_DATA_TYPES_H
#define KAVREL_TYPES_DATA_TYPES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelConnectionAttributesQM;

// The numeric values are stored by components and written by the code
// generator: keep them.
enum TKavrelDataTypeQM : std::uint8_t {
  dtNullQM,
  dtCharQM,
  dtDateQM,
  dtBCDQM,
  dtTimeQM,
  dtByteQM,
  dtNumQM,
  dtFloatQM,
  dtIntQM,
  dtInt2QM,
  dtInt1QM,
  dtStructureQM,
  dtStringQM,
  dtXStringQM,
  dtXMLDataQM,
  dtLineTypeQM,
};
inline constexpr int KavrelDataTypeCount = 16;

enum TKavrelParameterTypeQM : std::uint8_t { ptExportQM, ptImportQM, ptImportExportQM };

// A cached Boolean: not computed yet, false, true.
enum TKavrelTreeStateQM : std::uint8_t { tsUndefinedQM, tsFalseQM, tsTrueQM };

// "dtCharQM", ... / "ptExportQM", ...
std::u16string KavrelDataType2Str(TKavrelDataTypeQM type);
std::u16string KavrelParameterType2Str(TKavrelParameterTypeQM type);

// Data type -> RFC type code (dtNullQM and dtLineTypeQM both give 14).
RFC_TYPEHANDLE KavrelDataType2TypeHandle(TKavrelDataTypeQM type);

// RFC type code -> data type. Codes at or above the loader's
// _RFCTYPE_max_value, and 17, are structures; unknown codes give dtNullQM.
// Before any library is bound, the codes 28 to 30 (whose kind depends on the
// library's version) bind it first (FKavrelLibraryLevelProc) and throw
// EKavrelExceptionQM when none loads; the others need no library.
TKavrelDataTypeQM KavrelTypeHandle2DataType(RFC_TYPEHANDLE code);
// The same with an explicit highest elementary code (28 or 31).
TKavrelDataTypeQM KavrelTypeHandle2DataType(RFC_TYPEHANDLE code, int maxValue);

// The byte size a field takes on for the type; 0 when the size stays the
// definition's (C, P, X, N, structures, ...).
int KavrelDataTypeFieldSize(TKavrelDataTypeQM type);

// The EXID letter of the type table (blank for dtNullQM and, without a
// newer partner, for structures; see KavrelTypeHandle2ExID).
char16_t KavrelDataTypeExIDLetter(TKavrelDataTypeQM type);

// EXID -> data type (ExID2TypeHandle of the environment). Only the first
// character counts; empty text counts as a blank. A blank asks the partner
// type of the connection's attributes (null: no connection): 6 or more gives
// dtNullQM, else dtStructureQM. "g", "y", "v" need library version 60 (the
// loader's FKavrelLibVersion). With raise, "h" raises "Table type ('%s')
// parameters are not supported. ..." and an unknown letter "Data type '%s'
// is unsupported ." as the engine's errors (detail::RaiseEngineError);
// without, dtNullQM.
// A partner type that is not a decimal number throws ConvertError.
TKavrelDataTypeQM KavrelExID2TypeHandle(std::u16string_view exid,
                                        const TKavrelConnectionAttributesQM* attributes,
                                        bool raise);
// The same with an explicit library version.
TKavrelDataTypeQM KavrelExID2TypeHandle(std::u16string_view exid,
                                        const TKavrelConnectionAttributesQM* attributes,
                                        bool raise, int libVersion);

// Data type -> EXID letter (TypeHandle2ExID of the environment):
// dtStructureQM gives "u" when the partner type is 6 or more, else a blank.
char16_t KavrelTypeHandle2ExID(TKavrelDataTypeQM type,
                               const TKavrelConnectionAttributesQM* attributes);

// True when KavrelExID2TypeHandle (without raising) gives dtStructureQM.
bool KavrelIsStructType(std::u16string_view exid, const TKavrelConnectionAttributesQM* attributes);

}  // namespace kavrel

#endif  // KAVREL_TYPES_DATA_TYPES_H
