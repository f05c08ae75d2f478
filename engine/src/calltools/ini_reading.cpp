// Reading the connection and the function setup from a call-tools ini file.
#include <cstdint>
#include <functional>

#include "kavrel/calltools/call_tools.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/format_settings.h"
#include "kavrel/platform/ini_file.h"
#include "kavrel/platform/number_text.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

const char16_t kCommon[] = u"Common";

// Bytes of a value given as text: each character one byte of the ANSI code
// page. A character the code page cannot hold would silently become "?",
// so such text is refused.
std::string AnsiBytes(const std::u16string& AText) {
  std::string bytes = UnicodeToAnsi(AText);
  if (AnsiToUnicode(bytes) != AText) {
    throw ConvertError(Format(u"%s holds characters that cannot be sent as bytes", QuotedText(AText)));
  }
  return bytes;
}

std::int32_t IntInRange(const std::u16string& AText, std::int32_t ALow, std::int32_t AHigh) {
  const std::int32_t value = TextToInt32(AText);
  if (value < ALow || value > AHigh) {
    throw ConvertError(Format(u"%s is not between %d and %d", QuotedText(AText), ALow, AHigh));
  }
  return value;
}

// A packed number's text as every path reads it (plain digits, the
// locale's decimal separator or a point, a sign before or after the
// digits), or empty text, the initial value: its digits with a point, for
// the parameter's own conversion to round and to fit to the field.
std::u16string PackedText(const std::u16string& AText) {
  if (AText.find_first_not_of(u" \t\n\r") == std::u16string::npos) return {};
  std::string ascii;
  if (!ReadNumberText(AText, *CurrentFormatSettings(), NumberForm::Packed, ascii)) {
    throw ConvertError(Format(u"%s is not a packed number: it takes %s", QuotedText(AText),
                              NumberTextForms(*CurrentFormatSettings(), NumberForm::Packed)));
  }
  return std::u16string(ascii.begin(), ascii.end());
}

// The text converted for the parameter's type, as a setter to run later.
std::function<void()> Conversion(TKavrelParameterQM& P, const std::u16string& T) {
  switch (P.DataType()) {
    case dtCharQM: return [&P, T] { P.SetAsString(T); };
    case dtDateQM: return [&P, v = TextToDate(T, *CurrentFormatSettings())] { P.SetAsDate(v); };
    case dtBCDQM: return [&P, v = PackedText(T)] { P.SetAsString(v); };
    case dtTimeQM: return [&P, v = TextToTime(T, *CurrentFormatSettings())] { P.SetAsTime(v); };
    case dtByteQM: return [&P, v = AnsiBytes(T)] { P.SetAsBytes(v); };
    case dtNumQM: return [&P, v = TextToUInt64(T)] { P.SetAsNumber(v); };
    case dtFloatQM: return [&P, v = TextToFloat(T)] { P.SetAsDouble(v); };
    case dtIntQM: return [&P, v = TextToInt32(T)] { P.SetAsInteger(v); };
    case dtInt2QM:
      return [&P, v = IntInRange(T, -32768, 32767)] { P.SetAsWord(static_cast<std::int16_t>(v)); };
    case dtInt1QM:
      // INT1 is unsigned: 0 to 255.
      return [&P, v = IntInRange(T, 0, 255)] { P.SetAsByte(static_cast<std::int8_t>(v)); };
    case dtStructureQM: return [&P, v = AnsiBytes(T)] { P.SetAsStruct(v); };
    case dtStringQM: return [&P, T] { P.SetAsVarString(T); };
    case dtXStringQM: return [&P, v = AnsiBytes(T)] { P.SetAsVarBytes(v); };
    case dtXMLDataQM: return [&P, T] { P.SetAsXMLString(T); };
    case dtNullQM:
    case dtLineTypeQM: break;
  }
  return [] {};
}

}  // namespace

void TKavrelIniFileQM::ReadConnection(const std::u16string& AIniFile, TKavrelClientConnectionQM& AConnection) {
  IniFile ini(AIniFile);
  if (!ini.SectionExists(kCommon)) {
    KavrelRaiseException(u"Description of connection does not exists in file " + QuotedText(AIniFile, kQuotedPathLength));
  }
  const std::u16string aliasFile = ini.ReadString(kCommon, u"AliasFileName", AConnection.AliasFileName());
  const std::u16string aliasName = ini.ReadString(kCommon, u"AliasName", u"Default");
  std::u16string library = ini.ReadString(kCommon, u"SapLib", FKavrelDllFileName);
  // An empty entry would name no library at all; it keeps the current one.
  if (library.empty()) library = FKavrelDllFileName;
  // A name with a folder would be opened from there (a relative one from
  // the current folder), past the library search and its checks.
  if (library.find_first_of(u"/\\") != std::u16string::npos) {
    KavrelRaiseException(Format(u"SapLib %s in file %s must be a library file name without a folder; "
                                u"the library is searched along LD_LIBRARY_PATH.",
                                QuotedText(library), QuotedText(AIniFile, kQuotedPathLength)));
  }
  AConnection.SetAliasFileName(aliasFile);
  AConnection.SetAliasName(aliasName);
  FKavrelDllFileName = library;
}

void TKavrelIniFileQM::ReadFunction(const std::u16string& AIniFile, const std::u16string& AFctName,
                                    TKavrelFunctionQM& AFunction) {
  IniFile ini(AIniFile);
  if (!ini.SectionExists(AFctName)) {
    KavrelRaiseException(u"Description of function " + QuotedText(AFctName) + u" does not exists in file " +
                         QuotedText(AIniFile, kQuotedPathLength));
  }
  // A count that is not a number must not read as 0 and skip every value.
  const std::u16string countText = ini.ReadString(AFctName, u"ParamCount", u"0");
  std::int32_t count = 0;
  if (!TryTextToInt32(countText, count) || count < 0) {
    KavrelRaiseException(Format(u"ParamCount %s in section %s of file %s is not a number of parameters.",
                                QuotedText(countText), QuotedText(AFctName), QuotedText(AIniFile, kQuotedPathLength)));
  }

  AFunction.SetName(ini.ReadString(AFctName, u"RFCFctName", AFctName));
  AFunction.SetPrepared(true);

  // Every name is looked up and every value converted before the first
  // one is set.
  std::vector<std::function<void()>> setters;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::u16string nameKey = Format(u"Param%dName", i);
    const std::u16string valueKey = Format(u"Param%dValue", i);
    const std::u16string name = ini.ReadString(AFctName, nameKey, u"");
    TKavrelParameterQM& param = *AFunction.InParams().ParameterByName(name);
    try {
      // A value is a program's text: bytes that are not UTF-8 are refused.
      setters.push_back(Conversion(param, ini.ReadText(AFctName, valueKey, u"")));
    } catch (const ConvertError& e) {
      throw ConvertError(Format(u"%s of parameter %s in section %s of file %s: %s", valueKey, QuotedText(name), QuotedText(AFctName),
                                QuotedText(AIniFile, kQuotedPathLength), e.Message()));
    }
  }
  for (const auto& set : setters) set();
}

}  // namespace kavrel
