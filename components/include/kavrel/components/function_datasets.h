// The datasets over a function component: TKavrelvTableQM shows one table
// parameter of the function, TKavrelvParamsQM its import and/or export
// parameters as one record.
//
// TKavrelvTableQM owns nothing: the engine table belongs to the engine
// function and stays active after the dataset closes. Its ReadOnly is the
// dataset's own; the engine table is not touched, so two datasets over one
// table parameter may differ.
//
// TKavrelvParamsQM builds, at every opening, an engine table of its own (one
// row, one field per scalar parameter and per component of a structure
// parameter) and the map from its field numbers to the parameters; closing
// frees both. Structure parameters become structure fields (ftADT) with
// their components as child fields, a structure among the components
// likewise (at every level); export fields are read-only. STRING, XMLDATA
// and XSTRING values keep their length in the table (an import whatever it
// holds, an export up to what the field shows). Posting writes the record
// into the import parameters (exports stay as the call returned them),
// refreshing reads them again (the function component refreshes after
// every call). Records are neither
// inserted nor deleted: those operations end silently (gui::ESilentAbort).
// A function without parameters of the chosen kinds gives an open, empty,
// unmodifiable dataset; its published ReadOnly stays as it was set.
//
// Both close with their function component: before it unprepares (also
// when its connection goes) and when it is destroyed.
//
// Throws: EDatabaseError "RFC Function or TableName properties is not
// defined." / "RFC Function property is not defined."; the engine's
// EKavrelExceptionQM from preparing the function and from TableByName; the
// map lookups' "FieldNo %d was not found in map." and the like.
#ifndef KAVREL_COMPONENTS_FUNCTION_DATASETS_H
#define KAVREL_COMPONENTS_FUNCTION_DATASETS_H

#include <QFlags>
#include <QString>
#include <memory>
#include <vector>

#include "kavrel/components/custom_table.h"
#include "kavrel/components/function_component.h"

namespace kavrel {

class TKavrelvTableQM : public TKavrelvCustomTableQM {
  Q_OBJECT
  Q_PROPERTY(kavrel::TKavrelvFunctionQM* Func READ Func WRITE SetFunc)
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)

 public:
  explicit TKavrelvTableQM(QObject* AOwner = nullptr);
  ~TKavrelvTableQM() override;

  TKavrelvFunctionQM* Func() const;
  // Closes (unless a form is being read) and attaches to AValue.
  void SetFunc(TKavrelvFunctionQM* AValue);
  QString TableName() const { return FTableName; }
  // A change closes the dataset, unless a form is being read.
  void SetTableName(const QString& AValue);

 protected:
  // Prepares the function and gives its table parameter TableName, active.
  TKavrelTableQM* AllocateTable() override;
  // The table stays with the function, active.
  void FreeTable(TKavrelTableQM* ATable) override;

 private:
  QString FTableName;
};

class TKavrelvParamsMapQM;

class TKavrelvParamsQM : public TKavrelvCustomTableQM {
  Q_OBJECT
 public:
  // Bits follow the ordinal values: ipNone 0, ipIn 1, ipOut 2. ipNone has
  // no effect; it is kept as it was stored.
  enum TKavrelvParamKindQM { ipNone = 0x1, ipIn = 0x2, ipOut = 0x4 };
  Q_DECLARE_FLAGS(TKavrelvParamKindsQM, TKavrelvParamKindQM)
  Q_FLAG(TKavrelvParamKindsQM)

 private:
  Q_PROPERTY(kavrel::TKavrelvFunctionQM* Func READ Func WRITE SetFunc)
  Q_PROPERTY(TKavrelvParamKindsQM ParamKinds READ ParamKinds WRITE SetParamKinds)
  Q_PROPERTY(bool ObjectView READ ObjectView WRITE SetObjectView)
  Q_CLASSINFO("Kavrel.Default.ParamKinds", "[\"ipIn\",\"ipOut\"]")

 public:
  explicit TKavrelvParamsQM(QObject* AOwner = nullptr);
  ~TKavrelvParamsQM() override;

  TKavrelvFunctionQM* Func() const;
  // Closes (unless a form is being read) and attaches to AValue.
  void SetFunc(TKavrelvFunctionQM* AValue);
  TKavrelvParamKindsQM ParamKinds() const { return FParamKinds; }
  // A change closes the dataset, unless a form is being read.
  void SetParamKinds(TKavrelvParamKindsQM AValue);
  // The map of the open dataset (empty while closed).
  const TKavrelvParamsMapQM& Map() const { return *FMap; }

  // The engine field of a field number: null for the entry of a structure
  // itself; raises "FieldNo %d was not found in map." for an unknown one.
  TKavrelFieldQM* FieldIdToField(int AFieldID) override;
  // The parameter and sub-field (or null) behind a field number, and its
  // kind (ipIn or ipOut).
  TKavrelvParamKindQM FieldIdToParam(int AFieldID, TKavrelParameterQM*& AParam, TKavrelFieldQM*& ASubField);

 protected:
  TKavrelTableQM* AllocateTable() override;
  void FreeTable(TKavrelTableQM* ATable) override;
  data::FieldDef* AddFieldDesc(data::FieldDefs*& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo) override;
  bool IsCursorOpen() const override;
  bool GetCanModify() const override;
  void InternalRefresh() override;
  void InternalPost() override;
  void DoBeforeInsert() override;
  void DoBeforeDelete() override;

  // The parameters' values into the one row of ATable (appended when
  // missing); a failing step cancels the row's edit and propagates.
  void LoadParamValues(TKavrelTableQM* ATable);
  // The row's values into the parameters.
  void SaveParamValues(TKavrelTableQM* ATable);

 private:
  void AddParams(TKavrelTableQM& ATable, TKavrelParametersListQM& AList, TKavrelvParamKindQM AKind, int& AFieldNo);
  // Map items for the components of a structure in a structure parameter,
  // at every level.
  void AddComponents(TKavrelFieldQM& AStructure, TKavrelParameterQM* AParam, TKavrelFieldQM* ASubField,
                     TKavrelvParamKindQM AKind, int& AFieldNo);

  TKavrelvParamKindsQM FParamKinds;
  // The open table has no fields: the dataset is empty and cannot be
  // modified, whatever ReadOnly says.
  bool FOpenedWithoutFields = false;
  std::unique_ptr<TKavrelvParamsMapQM> FMap;
  std::unique_ptr<TKavrelTableQM> FParamsTable;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TKavrelvParamsQM::TKavrelvParamKindsQM)

using TKavrelvParamSetKindQM = TKavrelvParamsQM::TKavrelvParamKindQM;

// One dataset field number of a TKavrelvParamsQM: the parameter (and
// component) it shows and the engine field that holds it in the dataset's
// table; a structure's own entry has no engine field.
class TKavrelvParamsMapItemQM {
 public:
  TKavrelvParamsMapItemQM(int AFieldNo, TKavrelParameterQM* AParam, TKavrelFieldQM* ASubField,
                          TKavrelFieldQM* AField, TKavrelvParamSetKindQM AKind)
      : FFieldNo(AFieldNo), FParam(AParam), FSubField(ASubField), FField(AField), FKind(AKind) {}

  int DestFieldNo() const { return FFieldNo; }
  TKavrelParameterQM* SrcParam() const { return FParam; }
  TKavrelFieldQM* SrcSubField() const { return FSubField; }
  TKavrelFieldQM* DestField() const { return FField; }
  TKavrelvParamSetKindQM Kind() const { return FKind; }

 private:
  int FFieldNo;
  TKavrelParameterQM* FParam;
  TKavrelFieldQM* FSubField;
  TKavrelFieldQM* FField;
  TKavrelvParamSetKindQM FKind;
};

// The items in field-number order. Lookups raise through
// KavrelRaiseException when nothing matches.
class TKavrelvParamsMapQM {
 public:
  TKavrelvParamsMapItemQM& Add(int AFieldNo, TKavrelParameterQM* AParam, TKavrelFieldQM* ASubField,
                               TKavrelFieldQM* AField, TKavrelvParamSetKindQM AKind);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TKavrelvParamsMapItemQM& Items(int AIndex) const { return FItems.at(static_cast<std::size_t>(AIndex)); }
  void Clear() { FItems.clear(); }

  // "Field '%s' was not found in map."
  const TKavrelvParamsMapItemQM& FindByField(const TKavrelFieldQM* AField) const;
  // "FieldNo %d was not found in map."
  const TKavrelvParamsMapItemQM& FindByFieldNo(int AFieldNo) const;
  // "Param '%s' with sub field '%s' was not found in map." or, without
  // ASubField, "Param '%s' was not found in map."
  const TKavrelvParamsMapItemQM& FindByParam(const TKavrelParameterQM* AParam, const TKavrelFieldQM* ASubField) const;

 private:
  std::vector<TKavrelvParamsMapItemQM> FItems;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_FUNCTION_DATASETS_H
