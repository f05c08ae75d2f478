// Traced wrappers of the library's internal tables.
#include <cstring>

#include "core/library_calls_internal.h"
#include "kavrel/platform/ansi_codepage.h"

namespace kavrel {

using namespace detail;

namespace {

// Only the opening part of the line is built here: each caller appends its own arguments and the
// closing parenthesis.
std::u16string ItabCall(const char16_t* name, ITAB_H itab) {
  return std::u16string(name) + u"(itab=$" + HexPtr(itab);
}

// A row as the trace shows it: its bytes as characters of the library's
// width (code page 1252 in the 8-bit build).
std::u16string RowText(const void* row, std::uint32_t recordSize) {
#if KAVREL_SAP_UC_SIZE == 1
  return AnsiToUnicode(std::string_view(static_cast<const char*>(row), recordSize));
#else
  // In the 16-bit build the row becomes recordSize / 2 characters copied byte for byte. An odd
  // last byte is left out, so a recordSize of 7 shows 3 characters from the first 6 bytes.
  std::u16string text(recordSize / 2, u'\0');
  std::memcpy(text.data(), row, text.size() * 2);
  return text;
#endif
}

}  // namespace

ITAB_H TKavrelLibraryCallsQM::itCreate(const SAP_UC* Name, std::uint32_t leng, std::uint32_t occu,
                                       std::uint32_t memo) {
  KAVREL_TRACE(u"itCreate(Name='" + Text(Name) +
               Format(u"', leng=%u, occu=%u, memo=%u)", leng, occu, memo));
  ITAB_H itab = kavrel::itCreate(ApiText(Name), leng, occu, memo);
  TraceResultPtr(itab);
  // A null handle means the table was not made. It becomes a native exception with RFC_FAILURE and
  // a fixed message.
  if (!itab) RaiseFixed(u"itCreate: Cannot create table.");
  return itab;
}

void TKavrelLibraryCallsQM::itDelete(ITAB_H itab) {
  KAVREL_TRACE(ItabCall(u"itDelete", itab) + u")");
  const int rc = kavrel::itDelete(itab);
  TraceResult(rc);
  // Any nonzero code counts as a failure.
  if (rc != 0) RaiseFixed(u"itDelete: Cannot destroy table.");
}

void* TKavrelLibraryCallsQM::itGetLine(ITAB_H itab, std::uint32_t Line,
                                       std::uint32_t recordSize) {
  KAVREL_TRACE(ItabCall(u"itGetLine", itab) + Format(u", Line=%u)", Line));
  void* row = kavrel::itGetLine(itab, Line);
  // A missing row shows as an empty text: it must not be read. The row's
  // text is made only for the trace: every read of a row comes here.
  KAVREL_TRACE(ResultLine(u"$" + HexPtr(row) + u" [" + (row ? RowText(row, recordSize) : std::u16string()) + u"]"));
  // The null check comes after the trace, so a missing row is still logged, with the address
  // 00000000.
  if (!row) RaiseFixed(u"itGetLine: Row does not exists.");
  return row;
}

void TKavrelLibraryCallsQM::itCpyLine(ITAB_H itab, std::uint32_t Line, void* Dest) {
  KAVREL_TRACE(ItabCall(u"itCpyLine", itab) + Format(u", Line=%u, Dest=$", Line) + HexPtr(Dest) +
               u")");
  const int rc = kavrel::itCpyLine(itab, Line, Dest);
  TraceResult(rc);
  // Only -1 is read as a missing row; the result is otherwise passed over.
  if (rc == -1) RaiseFixed(u"itCpyLine: Row does not exists.");
}

void* TKavrelLibraryCallsQM::itAppLine(ITAB_H itab) {
  KAVREL_TRACE(ItabCall(u"itAppLine", itab) + u")");
  void* row = kavrel::itAppLine(itab);
  TraceResultPtr(row);
  // A null row from append raises; otherwise the caller gets the library's pointer to the new row
  // to fill.
  if (!row) RaiseFixed(u"itAppLine: Cannot append row to table.");
  return row;
}

void* TKavrelLibraryCallsQM::itInsLine(ITAB_H itab, std::uint32_t Line) {
  KAVREL_TRACE(ItabCall(u"itInsLine", itab) + Format(u", Line=%u)", Line));
  void* row = kavrel::itInsLine(itab, Line);
  TraceResultPtr(row);
  if (!row) RaiseFixed(u"itInsLine: Cannot insert Line.");
  return row;
}

void* TKavrelLibraryCallsQM::itGupLine(ITAB_H itab, std::uint32_t Line) {
  KAVREL_TRACE(ItabCall(u"itGupLine", itab) + Format(u", Line=%u)", Line));
  void* row = kavrel::itGupLine(itab, Line);
  TraceResultPtr(row);
  if (!row) RaiseFixed(u"itGupLine: Row does not exists.");
  return row;
}

void TKavrelLibraryCallsQM::itDelLine(ITAB_H itab, std::uint32_t Line) {
  KAVREL_TRACE(ItabCall(u"itDelLine", itab) + Format(u", Line=%u)", Line));
  const int rc = kavrel::itDelLine(itab, Line);
  TraceResult(rc);
  // The sign of the code picks the message: positive means the row is not there, negative means
  // the delete failed, and zero returns quietly.
  if (rc > 0) RaiseFixed(u"itDelLine: Row does not exists.");
  if (rc < 0) RaiseFixed(u"itDelLine: Cannot delete Line.");
}

int TKavrelLibraryCallsQM::itFill(ITAB_H itab) {
  KAVREL_TRACE(ItabCall(u"itFill", itab) + u")");
  // The count is narrowed to int, traced and returned with no check, since no result here is
  // treated as a failure.
  const int count = int(kavrel::itFill(itab));
  TraceResult(count);
  return count;
}

}  // namespace kavrel
