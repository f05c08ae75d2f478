// Tools for small programs that call one function module from a
// description in an ini file and keep a log of what happened.
//
// TKavrelIniFileQM reads a call-tools ini file: the section "Common" names
// the alias file, the alias ("Default" when missing) and the RFC library
// file; one section per function names the function module ("RFCFctName",
// default: the section's name) and its import values ("ParamCount",
// "Param<i>Name", "Param<i>Value"), each converted by the parameter's
// data type.
//
// TKavrelTextTableQM lays out one line of fixed-width, right-aligned text
// columns, each followed by two blanks.
//
// Throws EKavrelExceptionQM for a missing section, a malformed count, a
// library name with a folder, an unknown parameter (KavrelMsgParameterNotFound); ConvertError
// (naming the key, parameter and section) for a value that does not parse;
// the value adapter's messages for a value that does not fit. ReadFunction
// checks and converts every value before it sets any, so a bad entry leaves
// the parameters as they were.
#ifndef KAVREL_CALLTOOLS_CALL_TOOLS_H
#define KAVREL_CALLTOOLS_CALL_TOOLS_H

#include <string>
#include <vector>

namespace kavrel {

class TKavrelClientConnectionQM;
class TKavrelFunctionQM;

class TKavrelIniFileQM {
 public:
  // Alias file, alias name and the RFC library file name (taking effect at
  // the library's next load) from the section "Common". The library is
  // named by its file name only: it is searched as every load searches it,
  // never in a folder the ini file points at.
  void ReadConnection(const std::u16string& AIniFile, TKavrelClientConnectionQM& AConnection);
  // Names and prepares AFunction (its connection must be set and active),
  // then sets its import parameters from the section AFctName.
  void ReadFunction(const std::u16string& AIniFile, const std::u16string& AFctName, TKavrelFunctionQM& AFunction);
};

class TKavrelTextTableQM {
 public:
  void AddColumn(const std::u16string& ACaption, int AWidth);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  // Blanks over every column and its two trailing blanks.
  void NewLine();
  // The value right-aligned in its column, cut to the column's width.
  void SetColValue(int AColIndex, const std::u16string& AValue);
  // Captions line, CR LF, dashes line; Line() then holds the dashes.
  std::u16string Caption();
  const std::u16string& Line() const { return FStr; }

 private:
  struct Column {
    std::u16string Caption;
    int Width;
  };
  std::vector<Column> FColumns;
  std::u16string FStr;
};

}  // namespace kavrel

#endif  // KAVREL_CALLTOOLS_CALL_TOOLS_H
