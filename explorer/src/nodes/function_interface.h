// The interface of a function module as the function page shows it: the
// rows of its Parameters, Tables and Exceptions grids, read from the SAP
// system through RFC_GET_FUNCTION_INTERFACE(_US), and the text of a type
// letter.
//
// Lengths are the interface's own lengths in one-byte characters (a C(10)
// is 10, a structure the length of its one-byte layout), the same in both
// grids.
//
// Throws the engine's exceptions of the call (closed connection, unknown
// function module, SAP errors); the function object it uses is freed in
// every case.
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_INTERFACE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_INTERFACE_H

#include <QString>
#include <QStringList>
#include <vector>

namespace kavrel {

class TKavrelCustomConnectionQM;

struct TKavrelFunctionInterfaceQM {
  // Cells of each grid row, the running number first: parameters (11
  // cells: number, class, name, type, table, field, position, length,
  // decimals, default, description), tables (5: number, name, table,
  // length, description), exceptions (3: number, name, description).
  std::vector<QStringList> Params;
  std::vector<QStringList> Tables;
  std::vector<QStringList> Exceptions;
};

// Import parameters, then export, then changing ones, each in interface
// order; the running number continues across them.
TKavrelFunctionInterfaceQM ReadFunctionInterface(TKavrelCustomConnectionQM* AConnection, const QString& AName);

// AExID itself when it names a type on AConnection (or is "h"); else
// AExID + " <???>", or "<???>" for a blank letter.
QString TypeDisplayName(const QString& AExID, TKavrelCustomConnectionQM* AConnection);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_INTERFACE_H
