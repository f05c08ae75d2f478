// TKavrelFunctionCodeGeneratorQM: writes C++ wrapper units for a function
// module of an SAP system and for the structures its interface uses.
//
// Gen drives one generation. The settings (a CustomIniFile, normally the
// dialog's TKavrelMemIniFileQM) hold one section per object, named object
// name + "_fnc" / "_tab" / "_str", with the keys Type, Class, BaseClass,
// Unit and Gen. For every section Gen creates one generator object, which
// (when Gen is "Y") asks the SAP system for the object's description and
// fills its eight buffers with the members of one class. Only when every
// object is done are the units assembled, each into its own text; nothing
// is written to a file here (see unit_files.h), so a failing generation
// loses nothing that was written before.
//
// The generated unit is one header: the declarations of its classes, then
// their definitions as inline functions, inside a namespace named after the
// unit, compiled against the engine's public headers
// (docs/code-generator.md shows the mapping and a unit).
//
// Buffers (each holds complete lines):
//   interface 0        lines before the class header
//   interface 1        private section (InstallStructure)
//   interface 2        protected section
//   interface 3        public section: the typed accessors
//   implementation 0   lines before the constructor
//   implementation 1   body of the constructor
//   implementation 2   body of the destructor
//   implementation 3   further member definitions, each after a separator
//
// The connection (an engine connection, or the connection component whose
// engine connection is used) is not owned; it must be open. Throws the SAP calls'
// exceptions, the type maps' messages (type_maps.h), "Unsupported parameter
// class '%s' in parameters description", and EKavrelExceptionQM for a
// missing connection, an empty class name, two classes of one unit whose
// names give one identifier, and partners older than 4.6D (whose structure
// descriptions lack the two-byte layout).
#ifndef KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_H
#define KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_H

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel/platform/ini_file.h"

namespace kavrel {

class TKavrelCustomConnectionQM;
class TKavrelConnectionAttributesQM;
class TKavrelvClientConnectionQM;
class TKavrelFieldQM;
class TKavrelFunctionQM;
class TKavrelTableQM;

// One unit of a generation: its name, and the text Gen assembles for it.
struct TKavrelGeneratedUnitQM {
  std::u16string Name;
  std::string Text;
  // What the unit's classes cannot do as the interface asks (a nested
  // structure field that comes out as bytes), one sentence each.
  std::vector<std::u16string> Warnings;
};

class TKavrelFunctionCodeGeneratorQM {
 public:
  // Runs a whole generation: every section of AParams, then every unit of
  // AUnits in list order (a unit that no section names gets the header and
  // no classes). AUnits' texts are replaced only when the whole generation
  // succeeded.
  static void Gen(TKavrelCustomConnectionQM* AConnection, CustomIniFile& AParams,
                  std::vector<TKavrelGeneratedUnitQM>& AUnits);
  // The same over the engine connection of a connection component.
  static void Gen(TKavrelvClientConnectionQM* AConnection, CustomIniFile& AParams,
                  std::vector<TKavrelGeneratedUnitQM>& AUnits);

  TKavrelFunctionCodeGeneratorQM();
  ~TKavrelFunctionCodeGeneratorQM();
  TKavrelFunctionCodeGeneratorQM(const TKavrelFunctionCodeGeneratorQM&) = delete;
  TKavrelFunctionCodeGeneratorQM& operator=(const TKavrelFunctionCodeGeneratorQM&) = delete;

  TKavrelCustomConnectionQM* Connection() const { return FConnection; }
  void SetConnection(TKavrelCustomConnectionQM* AValue) { FConnection = AValue; }
  const std::u16string& MyObjectName() const { return FObjectName; }
  void SetMyObjectName(const std::u16string& AValue) { FObjectName = AValue; }
  const std::u16string& MyClassName() const { return FClassName; }
  void SetMyClassName(const std::u16string& AValue) { FClassName = AValue; }
  const std::u16string& ParentClassName() const { return FParentName; }
  void SetParentClassName(const std::u16string& AValue) { FParentName = AValue; }
  const std::u16string& MyUnitName() const { return FUnitName; }
  void SetMyUnitName(const std::u16string& AValue) { FUnitName = AValue; }
  const std::u16string& MyType() const { return FMyType; }
  void SetMyType(const std::u16string& AValue) { FMyType = AValue; }
  CustomIniFile* Params() const { return FParams; }
  void SetParams(CustomIniFile* AValue) { FParams = AValue; }

  void AddIntf(int AIndex, std::u16string_view ALine);
  void AddImpl(int AIndex, std::u16string_view ALine);
  // A separator in implementation buffer 3.
  void AddImplSeparator();
  const std::string& IntfStream(int AIndex) const { return FIntfStreams.at(static_cast<std::size_t>(AIndex)); }
  const std::string& ImplStream(int AIndex) const { return FImplStreams.at(static_cast<std::size_t>(AIndex)); }

  // The members for MyType: "fnc", "tab" or "str"; anything else nothing.
  void GenType();

  // The type maps (type_maps.h) with the connection's partner type.
  std::u16string ExIDToPascalType(std::u16string_view AExID) const;
  std::u16string ExIDToDataTypeName(std::u16string_view AExID) const;
  int ExIDToSizeFlags(std::u16string_view AExID) const;
  std::u16string ExIDToAccessorSuffix(std::u16string_view AExID) const;

  // Class of a structure ("str") or table ("tab") type: key Class of its
  // section, else "TKavrel" + AName + "Str"/"Tab" + "QM"; always a valid
  // identifier (KavrelDistinctIdentifier), qualified with its unit's
  // namespace when its section puts it into another unit than this
  // generator's.
  std::u16string StructClassName(const std::u16string& AName, const std::u16string& AType) const;
  // See KavrelSafeIdentifier (code_text.h).
  static std::u16string SafeIdentifier(std::u16string_view AName);

  // --- the members of the three class kinds ------------------------------
  void GenFunctionType();
  // The parameters and tables of one PARAMS table (RFC_FUNINT rows), from
  // its first row: the constructor lines and the accessors.
  void GenFunctionParams(TKavrelTableQM& APARAMS);
  // One import, export or changing parameter from the current PARAMS row;
  // false when the row gives no parameter (type letter L).
  bool GenParameter(TKavrelTableQM& APARAMS, int AIndex, const std::u16string& AListName,
                    const std::u16string& AParameterType, bool AWithProperty);
  void GenTableParameter(TKavrelTableQM& APARAMS, int AIndex, const std::u16string& AListName);
  // Describes the object's structure; the function object (owned by the
  // caller) and its FIELDS table and length and offset fields.
  std::unique_ptr<TKavrelFunctionQM> ReadStructureFields(TKavrelTableQM*& AFIELDS, TKavrelFieldQM*& AOffsetField,
                                                        TKavrelFieldQM*& ALengthField);
  void GenTableType();
  void GenStructureType();
  // Accessors and structure registration from a FIELDS table (RFC_FLDS_U
  // rows), AListName "Fields" or "SubFields".
  void GenStructureFields(TKavrelTableQM& AFIELDS, TKavrelFieldQM& AOffsetField, TKavrelFieldQM& ALengthField,
                          const std::u16string& AListName);
  void GenFieldProperties(TKavrelTableQM& AFIELDS, const std::u16string& AListName);
  // The warnings of this object's class (see TKavrelGeneratedUnitQM).
  const std::vector<std::u16string>& Warnings() const { return FWarnings; }
  void GenInstallStructure(TKavrelTableQM& AFIELDS, TKavrelFieldQM& AOffsetField, TKavrelFieldQM& ALengthField);

 private:
  // The class header parts and definitions (layout of a unit).
  friend void WriteTypeDeclaration(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream);
  friend void WriteTypeImplementation(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream);

  const TKavrelConnectionAttributesQM* Attributes() const;
  TKavrelCustomConnectionQM& RequireConnection() const;
  // AName, or "_" + AName when Get or Set + AName is a member of the
  // engine classes above the generated class (a field Name has Get_Name);
  // then + "_2", "_3", ... when an earlier parameter, table or field of this
  // class already has accessors of that name (A-B and A_B both give A_B).
  // The name is taken.
  std::u16string TakeAccessorName(const std::u16string& AName);
  // Getter and setter of one scalar value: declarations in the public
  // section, definitions after separators.
  void GenScalarAccessors(const std::u16string& AName, const std::u16string& AItem, std::u16string_view AExID,
                          bool AField);

  TKavrelCustomConnectionQM* FConnection = nullptr;
  std::array<std::string, 4> FIntfStreams;
  std::array<std::string, 4> FImplStreams;
  std::u16string FObjectName;
  std::u16string FClassName;
  std::u16string FParentName;
  std::u16string FUnitName;
  std::u16string FMyType;
  CustomIniFile* FParams = nullptr;
  std::vector<std::u16string> FWarnings;
  // The names of the accessors written so far ("Get" / "Set" + name).
  std::set<std::u16string> FAccessorNames;
};

void WriteTypeDeclaration(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream);
void WriteTypeImplementation(const TKavrelFunctionCodeGeneratorQM& AGenerator, std::string& AStream);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_H
