// Describing structures through the SAP system: LookupStructure and its
// workers.
#include <algorithm>

#include "kavrel/conn/connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/conn/interface_reader.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "char_like.h"

namespace kavrel {

namespace {

#if KAVREL_SAP_UC_SIZE != 1
std::uint32_t AlignTo(std::uint32_t value, std::uint32_t multiple) {
  if (multiple <= 1) return value;
  const std::uint32_t rest = value % multiple;
  return rest == 0 ? value : value + (multiple - rest);
}

// The alignment a component needs: F, I and s their size, a nested
// structure that of its widest such component, everything else none.
std::uint32_t AlignmentOf(const TKavrelTypeElementQM& AElement, const TKavrelStructureCacheItemQM* ANested) {
  switch (AElement.DataType()) {
    case dtFloatQM:
    case dtIntQM:
    case dtInt2QM: return AElement.DataSize();
    default: break;
  }
  std::uint32_t result = 1;
  if (ANested != nullptr) {
    for (int i = 0; i < ANested->Elements().Count(); ++i) {
      const TKavrelTypeElementQM* inner = ANested->Elements().GetElement(i);
      const TKavrelDataTypeQM type = inner->DataType();
      if (type == dtFloatQM || type == dtIntQM || type == dtInt2QM) result = std::max(result, inner->DataSize());
    }
  }
  return result;
}
#endif

std::int32_t IntOf(const TKavrelTableQM& ATable, const char16_t* AField) {
  return ATable.FieldByName(AField)->AsInteger();
}

std::u16string TextOf(const TKavrelTableQM& ATable, const char16_t* AField) {
  return ATable.FieldByName(AField)->AsString();
}

}  // namespace

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::LookupStructure(const std::u16string& AName,
                                                                      TKavrelCustomConnectionQM* AConnection) {
  if (TKavrelStructureCacheItemQM* known = FindStructure(AName)) return known;
  // Described without the cache lock held: see the top of the header.
  std::unique_ptr<TKavrelStructureCacheItemQM> item;
#if KAVREL_SAP_UC_SIZE == 1
  // The 8-bit build has one description, so nothing to retry.
  item = DescribeStructure(AName, false, AConnection);
#else
  try {
    item = DescribeStructure(AName, true, AConnection);
  } catch (const EKavrelCustomExceptionQM& e) {
    if (e.ID() != u"TABLE_NOT_ACTIVE") throw;
    // Table types have no description of all layouts: the one-byte
    // description names their line type.
    std::unique_ptr<TKavrelStructureCacheItemQM> retry = DescribeStructure(AName, false, AConnection);
    TKavrelStructureCacheItemQM* line = ResolveLineType(*retry, AName, AConnection);
    if (line == nullptr) KavrelRaiseException(Format(u"Cannot get description for structure type %s.", ShortText(AName)));
    return line;
  }
#endif
  if (TKavrelStructureCacheItemQM* line = ResolveLineType(*item, AName, AConnection)) return line;
  return Publish(std::move(item));
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::ResolveLineType(const TKavrelStructureCacheItemQM& AItem,
                                                                      const std::u16string& AName,
                                                                      TKavrelCustomConnectionQM* AConnection) {
  if (AItem.Elements().Count() == 0 || AItem.Elements().GetElement(0)->ExID() != u'L') return nullptr;
  const std::u16string lineName = AItem.Elements().GetElement(0)->Name();
  TKavrelStructureCacheItemQM* line = LookupStructure(lineName, AConnection);
  // The table type gets an item of its own with the line type's layout and
  // type handle; the line type stays cached under its own name.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (SameText(line->StructName(), AName)) return line;
  auto alias = std::make_unique<TKavrelStructureCacheItemQM>();
  alias->SetStructName(AName);
  alias->SetTypeHandle(line->TypeHandle());
  for (int i = 0; i < line->Elements().Count(); ++i) {
    alias->Elements().AddElement()->AssignElement(*line->Elements().GetElement(i));
  }
  return Publish(std::move(alias));
}

std::unique_ptr<TKavrelStructureCacheItemQM> TKavrelStructureCacheQM::DescribeStructure(
    const std::u16string& AName, bool AUnicode, TKavrelCustomConnectionQM* AConnection) {
  bool unicode = AUnicode;
  std::unique_ptr<TKavrelFunctionQM> function = detail::KavrelInterfaceReader().CreateStructureDefinition(AConnection, unicode);
  if (AConnection == nullptr) {
    KavrelRaiseException(Format(u"Structure %s cannot be described: no connection is given.", QuotedText(AName)));
  }
  function->SetAsync(false);
  function->SetConnection(AConnection);
  function->InParameterByName(u"TABNAME")->SetAsString(AName);
  if (!function->ExecFunction(true)) {
    // A silenced failure leaves FIELDS empty; caching that as the
    // structure would give every later user a structure without components.
    KavrelRaiseException(Format(u"Cannot get description for structure type %s.", ShortText(AName)));
  }

  auto item = std::make_unique<TKavrelStructureCacheItemQM>();
  item->SetStructName(AName);
  TKavrelTableQM& rows = *function->TableByName(u"FIELDS");
  const TKavrelConnectionAttributesQM* attributes = &AConnection->Attributes();
  // Ends of the previous component in the one-byte layout the description
  // reports and in the two-byte layout built from it.
  [[maybe_unused]] std::uint32_t end1 = 0;
  [[maybe_unused]] std::uint32_t end2 = 0;
#if KAVREL_SAP_UC_SIZE == 1
  // Room the earlier character components lost from the partner's layout
  // to the one-byte layout of the buffers.
  std::uint32_t shrinkage = 0;
  TKavrelDataFormatQM* format = AConnection->GetDataFormat();
#endif
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TKavrelTypeElementQM* element = item->Elements().AddElement();
    element->SetName(TextOf(rows, u"FIELDNAME"));
    const std::u16string exid = TextOf(rows, u"EXID");
    const char16_t letter = exid.empty() ? u' ' : exid[0];
    if (letter == u'L') {
      element->SetExID(u'L');
      return item;
    }
    const TKavrelDataTypeQM type = KavrelExID2TypeHandle(std::u16string(1, letter), attributes, true);
    element->SetDataType(type);
    const TKavrelStructureCacheItemQM* nested = nullptr;
    if (type == dtStructureQM || type == dtLineTypeQM) nested = LookupStructure(TextOf(rows, u"TABNAME"), AConnection);

#if KAVREL_SAP_UC_SIZE == 1
    {
      const std::int32_t intLength = IntOf(rows, u"INTLENGTH");
      const std::int32_t length = format != nullptr ? format->AdjustIntLength(intLength, type) : intLength;
      const std::uint32_t offset = static_cast<std::uint32_t>(IntOf(rows, u"OFFSET"));
      element->SetDataSize(nested != nullptr ? nested->DataSize() : static_cast<std::uint32_t>(length));
      const std::uint32_t packed = offset - shrinkage;
      element->SetOffset(packed);
      // F, I and s align in the one-byte layout too: an integer that lands
      // on an odd place moves up, and every later component keeps its
      // distance to it, else the next one would overlap it.
      element->ArrangeOffsets();
      shrinkage -= std::min(shrinkage, element->Offset() - packed);
      const auto size = static_cast<std::int64_t>(element->DataSize());
      if (size < intLength) shrinkage += static_cast<std::uint32_t>(intLength - size);
    }
#else
    if (unicode) {
      element->SetDataSize1(static_cast<std::uint32_t>(IntOf(rows, u"LENGTH_B1")));
      element->SetOffset1(static_cast<std::uint32_t>(IntOf(rows, u"OFFSET_B1")));
      element->SetDataSize(static_cast<std::uint32_t>(IntOf(rows, u"LENGTH_B2")));
      element->SetOffset(static_cast<std::uint32_t>(IntOf(rows, u"OFFSET_B2")));
      element->SetDataSize4(static_cast<std::uint32_t>(IntOf(rows, u"LENGTH_B4")));
      element->SetOffset4(static_cast<std::uint32_t>(IntOf(rows, u"OFFSET_B4")));
    } else {
      // One-byte offsets and lengths. Characters take twice the room in
      // the two-byte layout, and the room they gain moves every later
      // component; F, I and s must then be aligned again. The gap the
      // one-byte layout left for its own alignment is not carried over
      // (the two-byte layout aligns by itself), any other gap is.
      const std::uint32_t offset1 = static_cast<std::uint32_t>(IntOf(rows, u"OFFSET"));
      const std::uint32_t length1 = static_cast<std::uint32_t>(IntOf(rows, u"INTLENGTH"));
      std::uint32_t length2 = length1;
      if (detail::IsCharLike(type) && length1 > 0) length2 = 2 * length1;
      // A nested structure takes its own two-byte size.
      if (nested != nullptr) length2 = nested->DataSize();
      element->SetDataSize(length2);
      const std::uint32_t align = AlignmentOf(*element, nested);
      const std::uint32_t natural1 = AlignTo(end1, align);
      const std::uint32_t extra = offset1 > natural1 ? offset1 - natural1 : 0;
      const std::uint32_t offset2 = AlignTo(end2 + extra, align);
      element->SetOffset(offset2);
      end1 = std::max(end1, offset1 + length1);
      end2 = offset2 + length2;
    }
#endif
    element->SetDecimals(static_cast<std::uint32_t>(IntOf(rows, u"DECIMALS")));
    element->SetExID(letter);
    element->ArrangeOffsets();
    if (nested != nullptr) element->SetTypeHandle(nested->TypeHandle());
  }
  item->Install();
  return item;
}

}  // namespace kavrel
