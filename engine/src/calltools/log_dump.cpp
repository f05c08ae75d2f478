// The function dump of the application log: parameters and tables.
#include "kavrel/calltools/call_tools.h"
#include "kavrel/calltools/log_file.h"
#include "kavrel/conn/function.h"
#include "kavrel/platform/text.h"
#include "kavrel/types/data_types.h"

namespace kavrel {

namespace {

// Column width of a table dump by the field's type.
int ColumnWidth(const TKavrelFieldQM& AField) {
  switch (AField.DataType()) {
    case dtDateQM: return 10;
    case dtBCDQM: return 22;
    case dtTimeQM: return 8;
    case dtFloatQM: return 18;
    case dtIntQM: return 10;
    case dtInt2QM: return 6;
    case dtInt1QM: return 4;
    case dtStringQM:
    case dtXStringQM:
    case dtXMLDataQM: return 100;
    default: return static_cast<int>(AField.DataSize());
  }
}

// A value as one line of log text. Raw structure bytes and values from the
// partner may hold control characters; a line break among them would start
// a line that looks like a log entry of its own.
std::u16string LogText(std::u16string AValue) {
  for (char16_t& c : AValue)
    if (c < u' ' || c == u'\x7F') c = u'?';
  return AValue;
}

void DumpParameters(TKavrelLogFileQM& ALog, const TKavrelParametersListQM& AList) {
  for (int k = 0; k < AList.Count(); ++k) {
    TKavrelParameterQM& p = *AList.Parameters(k);
    ALog.LogMessage(u"");
    ALog.LogMessage(Format(u"Param: %d, name: '%s', type: %s", k, p.GetName(), KavrelDataType2Str(p.DataType())));
    ALog.LogMessage(u"value: " + LogText(p.AsString()));
  }
  ALog.LogMessage(u"");
}

void DumpTable(TKavrelLogFileQM& ALog, int AIndex, TKavrelTableQM& ATable) {
  ALog.LogMessage(u"");
  ALog.LogMessage(u"----------------");
  ALog.LogMessage(Format(u"Table: %d, name: '%s'", AIndex, ATable.GetName()));
  TKavrelTextTableQM text;
  const TKavrelFieldsListQM& fields = ATable.Fields();
  for (int i = 0; i < fields.Count(); ++i) text.AddColumn(fields.Fields(i)->GetName(), ColumnWidth(*fields.Fields(i)));
  ALog.LogMessage(text.Caption());
  // A table that was never opened has no rows to show.
  if (!ATable.Active()) return;
  for (ATable.First(); !ATable.Eof(); ATable.Next()) {
    text.NewLine();
    for (int i = 0; i < fields.Count(); ++i) text.SetColValue(i, LogText(fields.Fields(i)->AsString()));
    ALog.LogMessage(text.Line());
  }
}

}  // namespace

void TKavrelLogFileQM::DumpFunction(TKavrelFunctionQM& AFunction) {
  const std::u16string signs = u"===================";
  LogMessage(u"Imported parameters");
  LogMessage(signs);
  DumpParameters(*this, AFunction.InParams());
  LogMessage(u"Exported parameters");
  LogMessage(signs);
  DumpParameters(*this, AFunction.OutParams());
  LogMessage(u"Tables");
  LogMessage(signs);
  for (int k = 0; k < AFunction.Tables().Count(); ++k) DumpTable(*this, k, *AFunction.Tables().Tables(k));
  LogMessage(u"");
}

}  // namespace kavrel
