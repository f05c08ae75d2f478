// The generator's four type maps.
#include "codegen/type_maps.h"

#include <array>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/connection_attributes.h"

namespace kavrel {

namespace {

// SizeFlags is a sum of the KavrelSizeFlag bits. For example, 5 is size (1) plus characters (4),
// and 3 is size plus decimals (2).
struct TypeRow {
  char16_t Letter;
  std::u16string_view HostType;
  std::u16string_view DataTypeName;
  int SizeFlags;
  std::u16string_view AccessorSuffix;
};

// The blank row comes first; Row() answers it for a blank letter.
constexpr std::array<TypeRow, 15> kTypeRows = {{
    {u' ', u"std::string", u"dtStructureQM", 1, u"Bytes"},
    {u'C', u"std::u16string", u"dtCharQM", 5, u"String"},
    {u'D', u"double", u"dtDateQM", 5, u"Date"},
    {u'F', u"double", u"dtFloatQM", 0, u"Double"},
    {u'I', u"std::int32_t", u"dtIntQM", 0, u"Integer"},
    {u'N', u"std::int64_t", u"dtNumQM", 5, u"Number"},
    {u'P', u"std::int64_t", u"dtBCDQM", 3, u"BCD"},
    {u'T', u"double", u"dtTimeQM", 5, u"Time"},
    {u'X', u"std::string", u"dtByteQM", 1, u"Bytes"},
    {u'b', u"std::uint8_t", u"dtInt1QM", 0, u"Byte"},
    {u'g', u"std::u16string", u"dtStringQM", 0, u"VarString"},
    {u's', u"std::int16_t", u"dtInt2QM", 0, u"Integer"},
    {u'u', u"std::string", u"dtStructureQM", 1, u"Bytes"},
    {u'v', u"std::u16string", u"dtXMLDataQM", 0, u"XMLString"},
    {u'y', u"std::string", u"dtXStringQM", 0, u"VarBytes"},
}};

// Only the first character of the EXID counts, so "P..." picks the BCD row. The comparison keeps
// case: 'C' is a row, but 'c' falls through to the unsupported-type message.
const TypeRow& Row(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes) {
  const char16_t letter = AExID.empty() ? u' ' : AExID[0];
  if (letter == u' ') {
    // With no attributes, a blank is always a structure. The partner type number is read only for
    // a blank.
    if (AAttributes != nullptr && AAttributes->PartnerTypeNumber() >= 6) {
      KavrelRaiseException(u"Unsupported data type '<not exists>' in description");
    }
    return kTypeRows[0];
  }
  for (const TypeRow& row : kTypeRows) {
    if (row.Letter == letter) return row;
  }
  // 'h' has no row, so it is checked only after the table scan fails.
  if (letter == u'h') {
    KavrelRaiseException(Format(
        u"Table type (%s) parameters are not supported.\r\nAs a workaround, wrap the RFC function into another "
        u"RFC one\r\nthat forwards table type parameters through tables.",
        QuotedText(std::u16string(AExID))));
  }
  KavrelRaiseException(Format(u"Unsupported data type %s in description", QuotedText(std::u16string(AExID))));
}

}  // namespace

// Each of the four maps calls Row on its own, so each can raise the same messages for the same
// EXID.
std::u16string KavrelExIDToHostType(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes) {
  return std::u16string(Row(AExID, AAttributes).HostType);
}

std::u16string KavrelExIDToDataTypeName(std::u16string_view AExID,
                                        const TKavrelConnectionAttributesQM* AAttributes) {
  return std::u16string(Row(AExID, AAttributes).DataTypeName);
}

int KavrelExIDToSizeFlags(std::u16string_view AExID, const TKavrelConnectionAttributesQM* AAttributes) {
  return Row(AExID, AAttributes).SizeFlags;
}

std::u16string KavrelExIDToAccessorSuffix(std::u16string_view AExID,
                                          const TKavrelConnectionAttributesQM* AAttributes) {
  return std::u16string(Row(AExID, AAttributes).AccessorSuffix);
}

// Goes by suffix, not by letter, and can differ from the row's host type. "Byte" gives
// std::int8_t, while the 'b' row says std::uint8_t. An unknown suffix gives an empty string.
std::u16string KavrelAccessorHostType(std::u16string_view ASuffix, bool AField) {
  if (ASuffix == u"String" || ASuffix == u"VarString" || ASuffix == u"XMLString") return u"std::u16string";
  if (ASuffix == u"Bytes" || ASuffix == u"VarBytes") return u"std::string";
  if (ASuffix == u"Date" || ASuffix == u"Time" || ASuffix == u"Double") return u"double";
  if (ASuffix == u"Integer") return u"std::int32_t";
  // For example, "Number" gives std::int64_t on a field and std::uint64_t on a parameter.
  if (ASuffix == u"Number") return AField ? u"std::int64_t" : u"std::uint64_t";
  if (ASuffix == u"BCD") return u"std::int64_t";
  if (ASuffix == u"Byte") return u"std::int8_t";
  return {};
}

}  // namespace kavrel
