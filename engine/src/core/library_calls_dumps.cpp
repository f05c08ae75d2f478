// Trace dumps of the records that calls hand to the library.
#include <cstring>

#include "core/library_calls_internal.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/types/data_types.h"
#include "kavrel/util/utils.h"

namespace kavrel {

using namespace detail;

namespace {

template <class T>
T ReadValue(const void* addr) {
  T value;
  // Copying bytes instead of dereferencing a typed pointer also keeps the read within sizeof(T) of
  // addr.
  std::memcpy(&value, addr, sizeof(T));  // the library's buffers need not be aligned
  return value;
}

// The value text of one parameter record; leng is the effective length.
std::u16string ValueText(TKavrelDataTypeQM type, const void* addr, std::uint32_t leng) {
  // A missing address or zero length gives NULL for every type, before any read.
  if (!addr || leng == 0) return u"NULL";
  switch (type) {
    case dtCharQM:
    case dtDateQM:
    case dtBCDQM:
    case dtTimeQM:
    case dtNumQM:
#if KAVREL_SAP_UC_SIZE == 1
      // Single-byte builds hold the text in the ANSI code page; leng counts characters.
      return u"\"" + AnsiToUnicode(std::string_view(static_cast<const char*>(addr), leng)) + u"\"";
#else
      // In two-byte builds leng counts bytes, so 10 bytes give 5 UTF-16 characters.
      return u"\"" + std::u16string(static_cast<const char16_t*>(addr), leng / 2) + u"\"";
#endif
    case dtByteQM:
    case dtStructureQM:
      return u"\"" + Bytes8(addr, leng) + u"\"";
    case dtFloatQM:
      // Fixed-width numbers are read only when leng covers their width; a shorter record gives
      // NULL. For example, dtIntQM with leng 2 is NULL, with leng 4 it reads one int32.
      return leng >= sizeof(double) ? FloatToText(ReadValue<double>(addr)) : u"NULL";
    case dtIntQM:
      return leng >= 4 ? IntToStr(ReadValue<std::int32_t>(addr)) : u"NULL";
    case dtInt2QM:
      return leng >= 2 ? IntToStr(ReadValue<std::int16_t>(addr)) : u"NULL";
    case dtInt1QM:
      // One byte is always available here, because leng 0 returned above.
      return IntToStr(ReadValue<std::int8_t>(addr));
    case dtStringQM:
    case dtXMLDataQM: {
      // addr holds a pointer to the text, not the text itself; leng is the text length that
      // DumpParams measured.
      const RFC_STRING text = ReadValue<RFC_STRING>(addr);
      return u"\"" + KavrelUtf8ToAnsi(std::string_view(text, leng)) + u"\"";
    }
    case dtXStringQM: {
      // The record carries its own content pointer and length; each byte becomes two upper-case
      // hex digits, so bytes 0x0A and 0xFF give "0AFF".
      const auto xstring = ReadValue<RFC_XSTRING>(addr);
      if (!xstring.content) return u"NULL";
      std::u16string hex;
      hex.reserve(2 * xstring.length);
      for (std::uint32_t i = 0; i < xstring.length; ++i)
        hex += Format(u"%.2X", unsigned(xstring.content[i]));
      return u"\"" + hex + u"\"";
    }
    default:
      // Unlisted types are shown as raw bytes, without quotes.
      return Bytes8(addr, leng);
  }
}

}  // namespace

void TKavrelLibraryCallsQM::DumpParams(const std::u16string& title, const RFC_PARAMETER* params) {
  if (!TraceOn()) return;
  TraceCall(title);
  // The list ends at the first record whose name is null; a null list or an unnamed first record
  // is traced as "none".
  if (!params || !params->name) {
    TraceCall(u"  none");
    return;
  }
  for (const RFC_PARAMETER* p = params; p->name; ++p) {
    TraceCall(u"*****");
    TraceCall(u"  Name: " + BoundedText(static_cast<const SAP_UC*>(p->name), p->nlen));
    TraceCall(u"  type: " + DumpDataType(p->type));
    const TKavrelDataTypeQM type = KavrelTypeHandle2DataType(p->type);
    std::uint32_t leng = p->leng;
    // For strings the record's leng is replaced, so the value text stops where the pointed-to text
    // ends. For example, a cell pointing to "ABC" is traced as value[3].
    if (type == dtStringQM || type == dtXMLDataQM) {
      // addr is the cell that holds the library string, not the text: the
      // length is that of the text the cell points to (0 for no text).
      const RFC_STRING text = p->addr ? ReadValue<RFC_STRING>(p->addr) : nullptr;
      leng = text ? std::uint32_t(std::strlen(text)) : 0;
    }
    TraceCall(u"  value[" + IntToStr(leng) + u"]: " + ValueText(type, p->addr, leng));
  }
}

void TKavrelLibraryCallsQM::DumpTables(const std::u16string&, const RFC_TABLE*) {
  // Table contents are never traced: they can be large and hold business data.
}

void TKavrelLibraryCallsQM::DumpUnicodeElements(const RFC_UNICODE_TYPE_ELEMENT* elements,
                                                std::size_t maxCount) {
  if (!TraceOn()) return;
  if (!elements || maxCount == 0 || !elements->name) {
    TraceCall(u"  none");
    return;
  }
  // Stops at maxCount or at the first unnamed element, whichever comes first, so a list without a
  // terminating element is still bounded.
  for (std::size_t i = 0; i < maxCount && elements[i].name; ++i) {
    const RFC_UNICODE_TYPE_ELEMENT& e = elements[i];
    TraceCall(u"*****");
    TraceCall(u"  Name     : " + Text(e.name));
    TraceCall(u"  type     : " + DumpDataType(e.type));
    TraceCall(u"  decimal  : " + IntToStr(e.decimals));
    TraceCall(u"  c1_length: " + IntToStr(e.c1_length));
    TraceCall(u"  c1_offset: " + IntToStr(e.c1_offset));
    TraceCall(u"  c2_length: " + IntToStr(e.c2_length));
    TraceCall(u"  c2_offset: " + IntToStr(e.c2_offset));
    TraceCall(u"  c4_length: " + IntToStr(e.c4_length));
    TraceCall(u"  c4_offset: " + IntToStr(e.c4_offset));
  }
}

#if KAVREL_SAP_UC_SIZE == 1
// Exists only in single-byte builds and follows the same stop rules as DumpUnicodeElements.
void TKavrelLibraryCallsQM::DumpElements(const RFC_TYPE_ELEMENT* elements, std::size_t maxCount) {
  if (!TraceOn()) return;
  if (!elements || maxCount == 0 || !elements->name) {
    TraceCall(u"  none");
    return;
  }
  for (std::size_t i = 0; i < maxCount && elements[i].name; ++i) {
    const RFC_TYPE_ELEMENT& e = elements[i];
    TraceCall(u"*****");
    TraceCall(u"  Name   : " + Text(e.name));
    TraceCall(u"  type   : " + DumpDataType(e.type));
    TraceCall(u"  length : " + IntToStr(e.length));
    TraceCall(u"  decimal: " + IntToStr(e.decimals));
    TraceCall(u"  offset : " + IntToStr(e.offset));
  }
}
#endif

std::u16string TKavrelLibraryCallsQM::DumpDataType(RFC_TYPEHANDLE code) {
  switch (KavrelTypeHandle2DataType(code)) {
    case dtCharQM: return u"RFCTYPE_CHAR";
    case dtDateQM: return u"RFCTYPE_DATE";
    case dtBCDQM: return u"RFCTYPE_BCD";
    case dtTimeQM: return u"RFCTYPE_TIME";
    case dtByteQM: return u"RFCTYPE_BYTE";
    case dtNumQM: return u"RFCTYPE_NUM";
    case dtFloatQM: return u"RFCTYPE_FLOAT";
    case dtIntQM: return u"RFCTYPE_INT";
    case dtInt2QM: return u"RFCTYPE_INT2";
    case dtInt1QM: return u"RFCTYPE_INT1";
    case dtStringQM: return u"RFCTYPE_STRING";
    case dtXStringQM: return u"RFCTYPE_XSTRING";
    case dtXMLDataQM: return u"RFCTYPE_XMLDATA";
    // Structures add the type handle as eight hex digits.
    case dtStructureQM: return Format(u"RFCTYPE_STRUCTURE[$%.8X]", unsigned(code));
    // An unknown type names its handle in decimal.
    default: return u"*** unknown[ " + IntToStr(code) + u"] ***";
  }
}

}  // namespace kavrel
