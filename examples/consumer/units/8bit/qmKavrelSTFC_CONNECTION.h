/* -------------------------------------------------------------------------- */
/* Ostrevia® SAP R/3 type wrappers                                            */
/* Quillmont Visual Component Library                                         */

/*                                                                            */

/* -------------------------------------------------------------------------- */
/* This code generated automatically by                                       */
/* Do not change it manually !                                                */
/* -------------------------------------------------------------------------- */
/* SAP system: [DEMO/001/ 00/sapdemo]                                         */
/* Encoding: [BPC:2/Gen:ANSI]                                                 */
/* Time: [12/15/2026 18:49:55]                                                */
/* SAP functions:                                                             */
/*   [STFC_CONNECTION]                                                        */
/* SAP structures as tables:                                                  */
/*   *** none ***                                                             */
/* SAP structures as params:                                                  */
/*   *** none ***                                                             */
/* -------------------------------------------------------------------------- */

#pragma once

#include <cstdint>
#include <string>

#include <kavrel/qmKavrelUtil.h>
#include <kavrel/qmKavrelBase.h>
#include <kavrel/qmKavrelStdObj.h>

#if KAVREL_SAP_UC_SIZE != 1
  #error "Use KavrelExplorer, the Unicode version of the explorer, to generate wrapper unit for Unicode environment"
#endif

namespace qmKavrelSTFC_CONNECTION {

  /* ------------------------------------------------------------------------ */
  /* TKavrelSTFC_CONNECTIONFunctionQM                                         */
  /* ------------------------------------------------------------------------ */
  class TKavrelSTFC_CONNECTIONFunctionQM : public kavrel::TKavrelFunctionQM {
  public:
    // The constructor defines STFC_CONNECTION's interface locally: one 255-character import and
    // two 255-character exports. Each accessor below reaches its parameter by position, not by
    // name, so it depends on the order in which the constructor adds them.
    TKavrelSTFC_CONNECTIONFunctionQM();
    // REQUTEXT is the only import, so its accessors use index 0 of InParams.
    void SetREQUTEXT(const std::u16string& AValue);
    std::u16string GetREQUTEXT() const;
    // ECHOTEXT is the first export, index 0 of OutParams.
    void SetECHOTEXT(const std::u16string& AValue);
    std::u16string GetECHOTEXT() const;
    // RESPTEXT is the second export, index 1 of OutParams.
    void SetRESPTEXT(const std::u16string& AValue);
    std::u16string GetRESPTEXT() const;
  };


/* -------------------------------------------------------------------------- */
/* TKavrelSTFC_CONNECTIONFunctionQM                                           */
/* -------------------------------------------------------------------------- */
inline TKavrelSTFC_CONNECTIONFunctionQM::TKavrelSTFC_CONNECTIONFunctionQM() {
  // The name is set before any parameter is added.
  SetName(u"STFC_CONNECTION");
  {
    // As the only import, REQUTEXT lands at InParams index 0. Adding an import before it would
    // shift that index, and SetREQUTEXT and GetREQUTEXT would then reach another parameter.
    kavrel::TKavrelParameterQM& AParameter = *InParams().AddParameter();
    AParameter.SetName(u"REQUTEXT");
    AParameter.SetDataType(kavrel::dtCharQM);
    AParameter.SetCharacterSize(255);
    // The parameter type matches the list it is added to: imports go into InParams, exports into
    // OutParams.
    AParameter.SetParameterType(kavrel::ptImportQM);
  }
  {
    // Added first to OutParams, so ECHOTEXT is index 0 there, the index read by GetECHOTEXT.
    kavrel::TKavrelParameterQM& AParameter = *OutParams().AddParameter();
    AParameter.SetName(u"ECHOTEXT");
    AParameter.SetDataType(kavrel::dtCharQM);
    AParameter.SetCharacterSize(255);
    AParameter.SetParameterType(kavrel::ptExportQM);
  }
  {
    // Added second, so RESPTEXT is index 1. Moving this block above ECHOTEXT would swap the two
    // getters' results.
    kavrel::TKavrelParameterQM& AParameter = *OutParams().AddParameter();
    AParameter.SetName(u"RESPTEXT");
    AParameter.SetDataType(kavrel::dtCharQM);
    AParameter.SetCharacterSize(255);
    AParameter.SetParameterType(kavrel::ptExportQM);
  }
  // Called only after the name and all three parameters are in place.
  ObjectDefined();
}

/* -------------------------------------------------------------------------- */
inline void TKavrelSTFC_CONNECTIONFunctionQM::SetREQUTEXT(const std::u16string& AValue) {
  // Index 0 of InParams is REQUTEXT, the first parameter the constructor added to that list. The
  // text is passed as is, with no check against the 255-character size.
  InParams().Parameters(0)->SetAsString(AValue);
}

/* -------------------------------------------------------------------------- */
inline std::u16string TKavrelSTFC_CONNECTIONFunctionQM::GetREQUTEXT() const {
  // Returns whatever value the REQUTEXT import holds when it is called.
  return InParams().Parameters(0)->AsString();
}

/* -------------------------------------------------------------------------- */
inline void TKavrelSTFC_CONNECTIONFunctionQM::SetECHOTEXT(const std::u16string& AValue) {
  // This writes into the local export parameter; output values also end up in OutParams.
  OutParams().Parameters(0)->SetAsString(AValue);
}

/* -------------------------------------------------------------------------- */
inline std::u16string TKavrelSTFC_CONNECTIONFunctionQM::GetECHOTEXT() const {
  // Index 0 of OutParams is ECHOTEXT, as added first in the constructor.
  return OutParams().Parameters(0)->AsString();
}

/* -------------------------------------------------------------------------- */
inline void TKavrelSTFC_CONNECTIONFunctionQM::SetRESPTEXT(const std::u16string& AValue) {
  // Index 1 of OutParams is RESPTEXT, the second export added.
  OutParams().Parameters(1)->SetAsString(AValue);
}

/* -------------------------------------------------------------------------- */
inline std::u16string TKavrelSTFC_CONNECTIONFunctionQM::GetRESPTEXT() const {
  // Reads RESPTEXT by its position, index 1 in OutParams.
  return OutParams().Parameters(1)->AsString();
}

}  // namespace qmKavrelSTFC_CONNECTION
