// Ready-made calls of the SAP standard function modules the engine uses
// itself: reading a function's interface, describing a structure, searching
// functions and groups, reading a table and asking for system information.
//
// Each class fixes its parameters and tables in its constructor and marks
// the definition as fixed, so it is called without being described first.
// The caller sets the connection, fills the imports and calls ExecFunction.
// Constructing one needs the RFC library (its tables are opened at once);
// a library that cannot be loaded fails the construction.
#ifndef KAVREL_STDFUNC_STD_FUNCTIONS_H
#define KAVREL_STDFUNC_STD_FUNCTIONS_H

#include <memory>

#include "kavrel/conn/function.h"

namespace kavrel {

// RFC_GET_FUNCTION_INTERFACE: FUNCNAME, LANGUAGE; table PARAMS (RFC_FUNINT).
class TKavrelGetFunctionInterfaceQM : public TKavrelFunctionQM {
 public:
  TKavrelGetFunctionInterfaceQM();
};

// RFC_GET_FUNCTION_INTERFACE_US: as above plus NONE_UNICODE_LENGTH.
class TKavrelGetFunctionInterfaceUSQM : public TKavrelFunctionQM {
 public:
  TKavrelGetFunctionInterfaceUSQM();
};

// RFC_GET_STRUCTURE_DEFINITION: TABNAME; TABLENGTH; table FIELDS (RFC_FIELDS).
class TKavrelGetStructureDefinitionQM : public TKavrelFunctionQM {
 public:
  TKavrelGetStructureDefinitionQM();
};

// RFC_GET_UNICODE_STRUCTURE: lengths in all three character widths; table
// FIELDS (RFC_FLDS_U).
class TKavrelGetUnicodeStructureQM : public TKavrelFunctionQM {
 public:
  TKavrelGetUnicodeStructureQM();
};

// RFC_FUNCTION_SEARCH: table FUNCTIONS (RFCFUNC).
class TKavrelFunctionSearchQM : public TKavrelFunctionQM {
 public:
  TKavrelFunctionSearchQM();
};

// RFC_GROUP_SEARCH: table GROUPS (RFCGROUP).
class TKavrelGroupSearchQM : public TKavrelFunctionQM {
 public:
  TKavrelGroupSearchQM();
};

// RFC_READ_TABLE: tables DATA (TAB512), FIELDS (RFC_DB_FLD), OPTIONS
// (RFC_DB_OPT).
class TKavrelReadTableQM : public TKavrelFunctionQM {
 public:
  TKavrelReadTableQM();
};

// RFC_SYSTEM_INFO: exports, among them RFCSI_EXPORT (structure RFCSI).
class TKavrelSystemInfoQM : public TKavrelFunctionQM {
 public:
  TKavrelSystemInfoQM();
};

// The structure parameter RFCSI_EXPORT: installs the structure RFCSI in
// the environment's structure cache once per environment lifetime.
class TKavrelSIStrQM : public TKavrelParameterQM {
 public:
  TKavrelSIStrQM();
  // Installs RFCSI unless the cache holds it (under the cache's lock).
  static void InstallStructure();
};

class TKavrelFunctionFactoryQM {
 public:
  // RFC_GET_UNICODE_STRUCTURE when AUnicode is true and the partner of
  // AConnection is not older than 4.6D, else RFC_GET_STRUCTURE_DEFINITION
  // (AUnicode then becomes false). The connection is needed only when
  // AUnicode is true; without one that raises EKavrelExceptionQM.
  static std::unique_ptr<TKavrelFunctionQM> CreateGetStructureFunction(TKavrelCustomConnectionQM* AConnection,
                                                                      bool& AUnicode);
};

}  // namespace kavrel

#endif  // KAVREL_STDFUNC_STD_FUNCTIONS_H
