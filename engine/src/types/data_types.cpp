/*
 * Converts between the engine's data types, the RFC library's type codes and the one-letter exid
 * codes of interface descriptions. It uses one table row per type, plus switches for the reverse
 * directions. Partners of type 6 or above mark structures with "u" and leave a blank for unknown
 * types, while other partners use the blank for structures. The string letters g, y and v count
 * only from library version 60 on. Decoding a type code depends on the library's highest
 * elementary code.
 */
#include "kavrel/types/data_types.h"

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/connection_attributes.h"
#include "kavrel/types/library_level.h"

namespace kavrel {
namespace {

struct TypeRow {
  TKavrelDataTypeQM type;
  const char16_t* name;
  RFC_TYPEHANDLE code;
  // The structure row's 'u' is overridden by KavrelTypeHandle2ExID according to the partner.
  char16_t exid;    // letter of TypeHandle2ExID (structures: see there)
  int fieldSize;    // 0: the definition's size stays
};

// One row per data type, in enumeration order. Dates and times are
// characters: their size follows the library's width.
constexpr TypeRow kTypes[KavrelDataTypeCount] = {
    {dtNullQM, u"dtNullQM", RFCTYPE_NULL, u' ', 0},
    {dtCharQM, u"dtCharQM", RFCTYPE_CHAR, u'C', 0},
    {dtDateQM, u"dtDateQM", RFCTYPE_DATE, u'D', 8 * KAVREL_SAP_UC_SIZE},
    {dtBCDQM, u"dtBCDQM", RFCTYPE_BCD, u'P', 0},
    {dtTimeQM, u"dtTimeQM", RFCTYPE_TIME, u'T', 6 * KAVREL_SAP_UC_SIZE},
    {dtByteQM, u"dtByteQM", RFCTYPE_BYTE, u'X', 0},
    {dtNumQM, u"dtNumQM", RFCTYPE_NUM, u'N', 0},
    {dtFloatQM, u"dtFloatQM", RFCTYPE_FLOAT, u'F', 8},
    {dtIntQM, u"dtIntQM", RFCTYPE_INT, u'I', 4},
    {dtInt2QM, u"dtInt2QM", RFCTYPE_INT2, u's', 2},
    {dtInt1QM, u"dtInt1QM", RFCTYPE_INT1, u'b', 1},
    {dtStructureQM, u"dtStructureQM", RFCTYPE_STRUCTURE, u'u', 0},
    {dtStringQM, u"dtStringQM", RFCTYPE_STRING, u'g', 1024},
    {dtXStringQM, u"dtXStringQM", RFCTYPE_XSTRING, u'y', 1024},
    {dtXMLDataQM, u"dtXMLDataQM", RFCTYPE_XMLDATA, u'v', 1024},
    {dtLineTypeQM, u"dtLineTypeQM", RFCTYPE_NULL, u'L', 0},
};

// Letters from library version 60 on.
constexpr int kLongTypesVersion = 60;
// Partners from this type on describe structures with "u" and leave the
// blank letter to unknown types.
constexpr int kUnicodePartnerType = 6;

// Indexing by enum value relies on kTypes being in enumeration order. Out-of-range values get the
// dtNullQM row instead of reading past the array.
const TypeRow& Row(TKavrelDataTypeQM type) {
  const unsigned i = type;
  return kTypes[i < KavrelDataTypeCount ? i : 0];
}

bool PartnerUsesU(const TKavrelConnectionAttributesQM* attributes) {
  // Null attributes mean a blank letter stands for a structure. A non-numeric partner type makes
  // PartnerTypeNumber throw ConvertError, and that propagates through every caller here.
  return attributes && attributes->PartnerTypeNumber() >= kUnicodePartnerType;
}

}  // namespace

std::u16string KavrelDataType2Str(TKavrelDataTypeQM type) { return Row(type).name; }

std::u16string KavrelParameterType2Str(TKavrelParameterTypeQM type) {
  switch (type) {
    case ptExportQM: return u"ptExportQM";
    case ptImportQM: return u"ptImportQM";
    case ptImportExportQM: return u"ptImportExportQM";
  }
  // Values outside the three listed cases give an empty string.
  return {};
}

RFC_TYPEHANDLE KavrelDataType2TypeHandle(TKavrelDataTypeQM type) { return Row(type).code; }

TKavrelDataTypeQM KavrelTypeHandle2DataType(RFC_TYPEHANDLE code) {
  int maxValue = _RFCTYPE_max_value;
  // Zero means no library is bound. Codes outside [RFCTYPE_MAX_ELEMENTARY_46,
  // RFCTYPE_MAX_ELEMENTARY) are decoded against RFCTYPE_MAX_ELEMENTARY. Codes inside that range
  // ask the library-level callback and raise if none is set.
  if (maxValue == 0) {
    // No library bound yet (a program's own record before its first
    // connection). Only the codes 28 to 30 mean something else below
    // version 60; every other code means the same to every library.
    if (code < RFCTYPE_MAX_ELEMENTARY_46 || code >= RFCTYPE_MAX_ELEMENTARY) {
      maxValue = RFCTYPE_MAX_ELEMENTARY;
    } else if (TKavrelLibraryLevelProcQM proc = FKavrelLibraryLevelProc.load()) {
      maxValue = proc();
    } else {
      detail::RaiseEngineError(Format(u"The RFC library is not loaded: the type code %d cannot be told.", int(code)));
    }
  }
  return KavrelTypeHandle2DataType(code, maxValue);
}

TKavrelDataTypeQM KavrelTypeHandle2DataType(RFC_TYPEHANDLE code, int maxValue) {
  // A negative maxValue turns off the bound check. Otherwise any code at or above maxValue is
  // treated as a structure, before the switch is reached.
  if ((maxValue >= 0 && code >= static_cast<RFC_TYPEHANDLE>(maxValue)) || code == RFCTYPE_STRUCTURE)
    return dtStructureQM;
  switch (code) {
    case RFCTYPE_CHAR: return dtCharQM;
    case RFCTYPE_DATE: return dtDateQM;
    case RFCTYPE_BCD: return dtBCDQM;
    case RFCTYPE_TIME: return dtTimeQM;
    case RFCTYPE_BYTE: return dtByteQM;
    case RFCTYPE_NUM: return dtNumQM;
    case RFCTYPE_FLOAT: return dtFloatQM;
    case RFCTYPE_INT: return dtIntQM;
    case RFCTYPE_INT2: return dtInt2QM;
    case RFCTYPE_INT1: return dtInt1QM;
    case RFCTYPE_XMLDATA: return dtXMLDataQM;
    case RFCTYPE_STRING: return dtStringQM;
    case RFCTYPE_XSTRING: return dtXStringQM;
    // Unknown codes give dtNullQM without raising.
    default: return dtNullQM;
  }
}

int KavrelDataTypeFieldSize(TKavrelDataTypeQM type) { return Row(type).fieldSize; }

char16_t KavrelDataTypeExIDLetter(TKavrelDataTypeQM type) { return Row(type).exid; }

TKavrelDataTypeQM KavrelExID2TypeHandle(std::u16string_view exid,
                                        const TKavrelConnectionAttributesQM* attributes,
                                        bool raise) {
  return KavrelExID2TypeHandle(exid, attributes, raise, FKavrelLibVersion);
}

TKavrelDataTypeQM KavrelExID2TypeHandle(std::u16string_view exid,
                                        const TKavrelConnectionAttributesQM* attributes,
                                        bool raise, int libVersion) {
  // An empty exid is read as a blank, which means a structure or dtNullQM depending on the
  // partner.
  const char16_t letter = exid.empty() ? u' ' : exid[0];
  switch (letter) {
    case u' ': return PartnerUsesU(attributes) ? dtNullQM : dtStructureQM;
    case u'u': return dtStructureQM;
    case u'C': return dtCharQM;
    case u'D': return dtDateQM;
    case u'P': return dtBCDQM;
    case u'T': return dtTimeQM;
    case u'X': return dtByteQM;
    case u'N': return dtNumQM;
    case u'F': return dtFloatQM;
    case u'I': return dtIntQM;
    case u's': return dtInt2QM;
    case u'b': return dtInt1QM;
    case u'L': return dtLineTypeQM;
    // Below version 60 these letters give dtNullQM without raising, even when raise is true.
    case u'g': return libVersion >= kLongTypesVersion ? dtStringQM : dtNullQM;
    case u'y': return libVersion >= kLongTypesVersion ? dtXStringQM : dtNullQM;
    case u'v': return libVersion >= kLongTypesVersion ? dtXMLDataQM : dtNullQM;
    case u'h':
      // With raise false, table types silently give dtNullQM.
      if (raise)
        detail::RaiseEngineError(Format(
            u"Table type ('%s') parameters are not supported.\r\n"
            u"As workaround, wrap the RFC function module into another RFC\r\n"
            u"function module that forwards table type parameters through tables.",
            std::u16string(exid)));
      return dtNullQM;
    default:
      if (raise)
        detail::RaiseEngineError(Format(u"Data type '%s' is unsupported .", std::u16string(exid)));
      return dtNullQM;
  }
}

char16_t KavrelTypeHandle2ExID(TKavrelDataTypeQM type,
                               const TKavrelConnectionAttributesQM* attributes) {
  // The structure letter follows the partner: 'u' for partner type 6 or above, a blank for other
  // partners or null attributes.
  if (type == dtStructureQM) return PartnerUsesU(attributes) ? u'u' : u' ';
  return Row(type).exid;
}

bool KavrelIsStructType(std::u16string_view exid, const TKavrelConnectionAttributesQM* attributes) {
  // Unknown letters never raise here, because raise is false, but PartnerTypeNumber can still
  // throw.
  return KavrelExID2TypeHandle(exid, attributes, false) == dtStructureQM;
}

}  // namespace kavrel
