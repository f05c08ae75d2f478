// The connection information report.
#include <string>
#include <vector>

#include "kavrel/client/client_connection.h"
#include "kavrel/core/loader.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace {

constexpr const char16_t* kSeparator = u"=======================";

// Each section title stands between two separator lines, so every heading adds three entries to
// the list.
void Heading(std::vector<std::u16string>& AList, const char16_t* ATitle) {
  AList.emplace_back(kSeparator);
  AList.emplace_back(ATitle);
  AList.emplace_back(kSeparator);
}

// Every value other than itBigEndian, itAutoDetect included, prints as Little-endian.
std::u16string IntTypeText(TKavrelIntTypeQM AValue) {
  return AValue == itBigEndian ? u"Big-endian" : u"Little-endian";
}

// Every value other than ftIBM370 prints as IEEE.
std::u16string FloatTypeText(TKavrelFloatTypeQM AValue) {
  return AValue == ftIBM370 ? u"IBM370" : u"IEEE";
}

// The default branch covers bcOne and every other value, such as bcAutoDetect, so those all print
// as One.
std::u16string BytesPerCharText(TKavrelBytesPerCharQM AValue) {
  switch (AValue) {
    case bcTwo:
      return u"Two";
    case bcFour:
      return u"Four";
    default:
      return u"One";
  }
}

}  // namespace

void TKavrelClientConnectionQM::GetInfo(std::vector<std::u16string>& AList) const {
  // Whatever the caller had in the list is discarded, and the report is rebuilt from the start.
  AList.clear();
  Heading(AList, u"OSTREVIA(r) INFO");
  AList.emplace_back(u"Library version = 3.0.29");
  AList.push_back(u"Tool version = " + KavrelToolVer());
  // A build with KAVREL_SAP_UC_SIZE of 1 is the 8-bit one and reports No.
  AList.emplace_back(KAVREL_SAP_UC_SIZE == 1 ? u"Tool Unicode = No" : u"Tool Unicode = Yes");

  // The library section appears only once the library has been initialized; the report then goes
  // on to the connection check either way.
  if (FKavrelInitialized) {
    Heading(AList, u"RFC LIBRARY INFO");
    AList.push_back(u"File name = " + FKavrelDllFileName);
    std::u16string description, version, versionText, legal, comments;
    // With no module name the version call is skipped, so the four lines below still appear but
    // carry empty values.
    const std::u16string moduleName = KavrelGetModuleName(FKavrelhDll);
    if (!moduleName.empty())
      KavrelGetVersionInfo(moduleName, description, version, versionText, legal, comments);
    AList.push_back(u"Product name = " + description);
    AList.push_back(u"Version = " + versionText);
    AList.push_back(u"Copyright = " + legal);
    AList.push_back(u"Other info = " + comments);
  }

  // An inactive connection ends the report after the tool and library sections.
  if (!Active()) return;
  const TKavrelConnectionAttributesQM& a = Attributes();
  Heading(AList, u"CONNECTION ATTRIBUTES");
  AList.push_back(u"Destination = " + a.Destination());
  AList.push_back(u"Own Host = " + a.OwnHost());
  AList.push_back(u"Partner Host = " + a.PartnerHost());
  AList.push_back(u"System Number = " + a.SystemNumber());
  AList.push_back(u"System ID = " + a.SystemID());
  AList.push_back(u"Client = " + a.Client());
  AList.push_back(u"User = " + a.User());
  AList.push_back(u"Language = " + a.Language());
  AList.push_back(u"Trace = " + a.Trace());
  AList.push_back(u"ISO Language = " + a.ISOLanguage());
  AList.push_back(u"Own Code Page = " + a.OwnCodePage());
  AList.push_back(u"Partner Code Page = " + a.PartnerCodepage());
  AList.push_back(u"RFC Role = " + a.RfcRole());
  AList.push_back(u"Own Type = " + a.OwnType());
  AList.push_back(u"Own Release = " + a.OwnRel());
  AList.push_back(u"Partner Type = " + a.PartnerType());
  AList.push_back(u"Partner Release = " + a.PartnerRel());
  AList.push_back(u"Kernel Release = " + a.KernelRel());
  AList.push_back(u"CPIC Conv-ID = " + a.CPICConvID());
  // These five attributes are listed only when FKavrelLibVersion is above 70, so a value of
  // exactly 70 leaves them out.
  if (FKavrelLibVersion > 70) {
    AList.push_back(u"Password State = " + a.PasswordState());
    AList.push_back(u"Own Code Page PCS = " + a.OwnCodepagePCS());
    AList.push_back(u"Partners Char Size = " + a.PCS());
    AList.push_back(u"Real Partner Code Page = " + a.RealPartnerCodepage());
    AList.push_back(u"Name of the Calling Program = " + a.ProgName());
  }
  // The last section shows the detected formats through the text helpers above.
  Heading(AList, u"CONNECTION OTHER INFO");
  AList.push_back(u"Integer representation = " + IntTypeText(DetectedIntType()));
  AList.push_back(u"Float representation = " + FloatTypeText(DetectedFloatType()));
  AList.push_back(u"Bytes per char = " + BytesPerCharText(DetectedBytesPerChar()));
}

}  // namespace kavrel
