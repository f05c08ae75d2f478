// Detection of the partner's data formats through RFC_SYSTEM_INFO.
#include "kavrel/client/client_connection.h"
#include "kavrel/model/field.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"

namespace kavrel {

namespace {

// A resource count that makes sense only when read in the right byte order.
bool PlausibleCount(std::int32_t n) { return n != 0 && n <= 65535; }

}  // namespace

// The base version sets little-endian, IEEE and one byte per character; those values remain if the
// system info call below throws, and are otherwise replaced by the final SetDetectedFormats.
void TKavrelClientConnectionQM::DoDetectActualDataFormat() {
  TKavrelCustomConnectionQM::DoDetectActualDataFormat();
  TKavrelSystemInfoQM info;
  info.SetConnection(this);
  info.ExecFunction(true);

  TKavrelParameterQM* si = info.OutParameterByName(u"RFCSI_EXPORT");
  auto field = [si](const char16_t* AName) { return si->SubFields().FieldByName(AName)->AsString(); };

  const std::u16string charType = field(u"RFCCHARTYP");
  // Two bytes per character only for the two RFCCHARTYP codes listed; any other value, the empty
  // one included, gives one byte, and bcFour is never chosen here.
  const TKavrelBytesPerCharQM chars = (charType == u"4102" || charType == u"4103") ? bcTwo : bcOne;

  TKavrelIntTypeQM ints = itBigEndian;
  // Any one of the three tests is enough: RFCINTTYP matching LIT by SameText, or either resource
  // count being nonzero and at most 65535 (a CURRENT_RESOURCES of 12 passes). Otherwise big-endian
  // stays.
  if (SameText(field(u"RFCINTTYP"), u"LIT") ||
      PlausibleCount(info.OutParameterByName(u"CURRENT_RESOURCES")->AsInteger()) ||
      PlausibleCount(info.OutParameterByName(u"MAXIMAL_RESOURCES")->AsInteger())) {
    ints = itLittleEndian;
  }

  // Only IE3 gives IEEE; any other text, the empty one included, gives IBM370.
  const TKavrelFloatTypeQM floats = SameText(field(u"RFCFLOTYP"), u"IE3") ? ftIEEE : ftIBM370;
  SetDetectedFormats(ints, floats, chars);
}

}  // namespace kavrel
