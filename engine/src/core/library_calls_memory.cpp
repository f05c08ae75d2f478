// Traced wrappers of the library's string memory and packed-number
// conversions.
#include <algorithm>

#include "core/library_calls_internal.h"
#include "core/loader_internal.h"
#include "kavrel/util/string_builder.h"

namespace kavrel {

using namespace detail;

namespace {

// Results 2 to 4 of both conversions name the argument that was wrong.
void CheckBCDResult(const char16_t* prefix, int rc) {
  switch (rc) {
    case RFC_BCD_OUT_LEN_TOO_SMALL:
      RaiseFixed(prefix + std::u16string(u"\"out_len\" too small."));
    case RFC_BCD_INVALID_CHAR:
      RaiseFixed(prefix + std::u16string(u"Invalid character in \"in\"."));
    case RFC_BCD_INVALID_IN_LEN:
      RaiseFixed(prefix + std::u16string(u"Invalid \"in_len\"."));
    default:
      break;
  }
}

}  // namespace

RFC_STRING TKavrelLibraryCallsQM::RfcAllocString(std::uint32_t size) {
  KAVREL_TRACE(Format(u"RfcAllocString(size=$%.8X)", size));
  CheckLibVersion(60, u"RfcAllocString");
  RFC_STRING text = kavrel::RfcAllocString(size);
  KAVREL_TRACE(ResultLine(HexPtr(text)));
  if (!text) KavrelRaiseException(u"No memory");
  return text;
}

void TKavrelLibraryCallsQM::RfcFreeString(RFC_STRING _string) {
  KAVREL_TRACE(u"RfcFreeString(string=$" + HexPtr(_string) + u")");
  CheckLibVersion(60, u"RfcFreeString");
  kavrel::RfcFreeString(_string);
  KAVREL_TRACE(ResultLine(u"0"));
}

void TKavrelLibraryCallsQM::RfcResizeXString(RFC_XSTRING& xstring, std::uint32_t length) {
  KAVREL_TRACE(u"RfcResizeXString(xstring=$" + HexPtr(&xstring) +
               Format(u", length=%d)", int(length)));
  CheckLibVersion(60, u"RfcResizeXString");
  const int rc = kavrel::RfcResizeXString(&xstring, length);
  TraceResult(rc);
  CheckCallReceiveResult(rc, nullptr);
}

// The packed conversions need no connection: a value of a program's own
// record converts before the first connection, or after the last one took
// an unloadable library away. Each call holds the library bound (a pin).

int TKavrelLibraryCallsQM::RfcConvertBCDToChar(const unsigned char* _in, std::uint32_t in_len,
                                               int decs, TKavrelStringBuilderQM& _out,
                                               std::uint32_t out_len) {
  const TKavrelLibraryPinQM library;
  KAVREL_TRACE(u"RfcConvertBCDToChar(_in=" + Bytes8(_in, in_len) +
               Format(u", in_len=%d, decs=%d, out_len=%d)", int(in_len), decs, int(out_len)));
  // The library writes up to out_len characters into the builder's buffer;
  // make room for them and the terminating zero.
  if (std::int64_t(_out.Capacity()) < std::int64_t(out_len) + 1) _out.SetCapacity(int(out_len) + 1);
  const int rc = kavrel::RfcConvertBCDToChar(const_cast<unsigned char*>(_in), in_len, decs,
                                             _out.ToBuffer(), out_len);
  KAVREL_TRACE(ResultLine(IntToStr(rc) + u", _out='" + _out.ToString() + u"'"));
  CheckBCDResult(u"RfcConvertBCDToChar: ", rc);
  return rc;
}

int TKavrelLibraryCallsQM::RfcConvertCharToBCD(const std::u16string& _in, std::uint32_t in_len,
                                               int& pdecs, RFC_BCD& _out, std::uint32_t out_len) {
  const TKavrelLibraryPinQM library;
  KAVREL_TRACE(u"RfcConvertCharToBCD(_in=" + _in +
               Format(u", in_len=%d, pdecs=$%.8X, out_len=%d)", int(in_len), unsigned(pdecs),
                      int(out_len)));
  // Neither length may let the library run past the host's buffers.
  in_len = std::min<std::uint32_t>(in_len, std::uint32_t(_in.size()));
  out_len = std::min<std::uint32_t>(out_len, sizeof(RFC_BCD));
  const KavrelApiString in = KavrelToApiText(_in, u"RfcConvertCharToBCD");
  const int rc = kavrel::RfcConvertCharToBCD(in.empty() ? nullptr : ApiText(in.c_str()), in_len,
                                             &pdecs, _out, out_len);
  KAVREL_TRACE(
      ResultLine(Format(u"%d, pdecs=%d, _out='", rc, pdecs) + Bytes8(_out, out_len) + u"'"));
  CheckBCDResult(u"RfcConvertCharToBCD: ", rc);
  return rc;
}

}  // namespace kavrel
