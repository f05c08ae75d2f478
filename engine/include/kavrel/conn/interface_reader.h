// How a function reads its interface and the structure cache a structure's
// definition from the SAP system: by calling standard function modules. Those
// are functions themselves, defined in the layer above this one (stdfunc/),
// which registers their makers here before main runs (in every program that
// links the engine: cmake/KavrelEngine.cmake keeps the registering file).
#ifndef KAVREL_CONN_INTERFACE_READER_H
#define KAVREL_CONN_INTERFACE_READER_H

#include <memory>

namespace kavrel {

class TKavrelCustomConnectionQM;
class TKavrelFunctionQM;

namespace detail {

struct TKavrelInterfaceReaderQM {
  // RFC_GET_FUNCTION_INTERFACE; with ACharLengths its variant that gives
  // lengths in characters (NONE_UNICODE_LENGTH).
  std::unique_ptr<TKavrelFunctionQM> (*CreateFunctionInterface)(bool ACharLengths);
  // The structure description function for the connection's partner; see
  // TKavrelFunctionFactoryQM::CreateGetStructureFunction.
  std::unique_ptr<TKavrelFunctionQM> (*CreateStructureDefinition)(TKavrelCustomConnectionQM* AConnection,
                                                                  bool& AUnicode);
};

// AReader must live for the whole process.
void KavrelRegisterInterfaceReader(const TKavrelInterfaceReaderQM* AReader) noexcept;
// The registered reader; raises EKavrelExceptionQM when the standard
// functions are not part of the program.
const TKavrelInterfaceReaderQM& KavrelInterfaceReader();

}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CONN_INTERFACE_READER_H
