/*
 * Reads a function module's interface by calling the interface function on the given connection.
 * It sorts the PARAMS table into three row lists: import, export and changing parameters; table
 * parameters; and exceptions. The function object lives in a unique_ptr, so it is freed when the
 * call throws as well. Type letters are checked against the connection's types for display.
 */
#include "nodes/function_interface.h"

#include <memory>

#include "kavrel/conn/connection.h"
#include "kavrel/stdfunc/std_functions.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/data_types.h"
#include "qt_text.h"

namespace kavrel {

using explorer_text::Q;

namespace {
QString ClassText(char16_t AClass) {
  switch (AClass) {
    case u'I': return QStringLiteral("Import");
    case u'E': return QStringLiteral("Export");
    default: return QStringLiteral("Var");
  }
}
}  // namespace

QString TypeDisplayName(const QString& AExID, TKavrelCustomConnectionQM* AConnection) {
  const std::u16string exid = AExID.toStdU16String();
  const TKavrelConnectionAttributesQM* attributes = AConnection ? &AConnection->Attributes() : nullptr;
  // A letter the connection knows, or "h", is shown as it stands.
  if (KavrelExID2TypeHandle(exid, attributes, false) != dtNullQM || AExID == QStringLiteral("h")) return AExID;
  // A blank letter trims to empty and falls through to the bare marker.
  if (!AExID.trimmed().isEmpty()) return AExID + QStringLiteral(" <?\?\?>");
  return QStringLiteral("<?\?\?>");
}

TKavrelFunctionInterfaceQM ReadFunctionInterface(TKavrelCustomConnectionQM* AConnection, const QString& AName) {
  std::unique_ptr<TKavrelFunctionQM> function;
  const TKavrelDataFormatQM* format = AConnection ? AConnection->DataFormat() : nullptr;
  const TKavrelBytesPerCharQM bpc = format ? format->ActualBytesPerChar() : bcAutoDetect;
  // The variant ending in US is chosen only when the format reports two or four bytes per
  // character; auto-detect or no connection takes the plain one.
  if (bpc == bcTwo || bpc == bcFour) {
    function = std::make_unique<TKavrelGetFunctionInterfaceUSQM>();
    // One-byte lengths: what the module declares (C(10) is 10), where the
    // partner's own lengths would count two bytes per character.
    function->InParameterByName(u"NONE_UNICODE_LENGTH")->SetAsString(u"Y");
  } else {
    function = std::make_unique<TKavrelGetFunctionInterfaceQM>();
  }
  function->SetConnection(AConnection);
  function->SetPrepared(true);
  function->InParameterByName(u"FUNCNAME")->SetAsString(AName.toStdU16String());
  function->ExecFunction(true);

  TKavrelTableQM& params = *function->TableByName(u"PARAMS");
  auto text = [&params](const char16_t* field) { return Q(params.FieldByName(field)->AsString()); };
  auto paramClass = [&params]() -> char16_t {
    const std::u16string c = params.FieldByName(u"PARAMCLASS")->AsString();
    // An empty class reads as a blank, which matches none of the classes wanted below.
    return c.empty() ? u' ' : c[0];
  };

  TKavrelFunctionInterfaceQM result;
  int number = 0;
  // Three passes keep the classes grouped in this order, while rows within a class keep table
  // order.
  for (char16_t wanted : {u'I', u'E', u'C'}) {
    for (params.First(); !params.Eof(); params.Next()) {
      if (paramClass() != wanted) continue;
      const QString exid = text(u"EXID");
      // Example: two imports and one export are numbered 1, 2 and 3; a changing parameter then
      // gets 4.
      result.Params.push_back({QString::number(++number), ClassText(wanted), text(u"PARAMETER"),
                               TypeDisplayName(exid, AConnection), text(u"TABNAME"), text(u"FIELDNAME"),
                               text(u"POSITION"), text(u"INTLENGTH"), text(u"DECIMALS"), text(u"DEFAULT"),
                               text(u"PARAMTEXT")});
    }
  }
  // Rows of any class other than T or X appear in no list.
  for (params.First(); !params.Eof(); params.Next()) {
    if (paramClass() == u'T') {
      result.Tables.push_back({QString::number(result.Tables.size() + 1), text(u"PARAMETER"), text(u"TABNAME"),
                               text(u"INTLENGTH"), text(u"PARAMTEXT")});
    } else if (paramClass() == u'X') {
      result.Exceptions.push_back(
          {QString::number(result.Exceptions.size() + 1), text(u"PARAMETER"), text(u"PARAMTEXT")});
    }
  }
  return result;
}

}  // namespace kavrel
