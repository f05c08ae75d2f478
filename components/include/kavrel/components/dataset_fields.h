// Field definitions and fields of the dataset layer.
//
// FieldDefs describe the columns a dataset can show (name, number, type,
// size, precision, read-only, child definitions of a structure); a dataset
// builds them when it opens. Fields are the objects through which values are
// read and written: one per definition (default fields) plus the calculated
// and lookup fields an application adds before opening. A structure
// definition (ftADT with children) becomes a field with child fields, which
// are named "S.X" in the flat field list.
//
// A field reads and writes through its dataset (GetFieldData, SetFieldData,
// blob streams); it owns no value. Fields are owned by their dataset.
#ifndef KAVREL_COMPONENTS_DATASET_FIELDS_H
#define KAVREL_COMPONENTS_DATASET_FIELDS_H

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "kavrel/components/dataset_types.h"

namespace kavrel::data {

class FieldDefs;

class FieldDef {
 public:
  FieldDef(FieldDefs* owner, const QString& name, int fieldNo, FieldType type, int size,
           int precision);
  ~FieldDef();
  FieldDef(const FieldDef&) = delete;
  FieldDef& operator=(const FieldDef&) = delete;

  const QString& Name() const { return name_; }
  int FieldNo() const { return fieldNo_; }
  FieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  // The definitions of a structure's components.
  FieldDefs& ChildDefs();
  bool HasChildDefs() const;
  // The collection this definition is in.
  FieldDefs* Collection() const { return owner_; }
  // The definition whose children hold this one, or null.
  FieldDef* Parent() const;

 private:
  FieldDefs* owner_;
  QString name_;
  int fieldNo_;
  FieldType type_;
  int size_;
  int precision_;
  bool readOnly_ = false;
  std::unique_ptr<FieldDefs> children_;
};

class FieldDefs {
 public:
  // parentDef: the structure definition whose children these are, or null.
  explicit FieldDefs(FieldDef* parentDef = nullptr);
  ~FieldDefs();
  FieldDefs(const FieldDefs&) = delete;
  FieldDefs& operator=(const FieldDefs&) = delete;

  FieldDef* Add(const QString& name, int fieldNo, FieldType type, int size = 0, int precision = 0);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  FieldDef* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  // Names compare without regard to case; null when there is none.
  FieldDef* Find(const QString& name) const;
  int IndexOf(const QString& name) const;
  FieldDef* ParentDef() const { return parent_; }
  // Set by a dataset whenever its definitions no longer describe its rows.
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }

 private:
  FieldDef* parent_;
  std::vector<std::unique_ptr<FieldDef>> items_;
  bool updated_ = false;
};

// Why value does not fit a field of this type and size named name, or an
// empty text when it does: a text (ftWideString, ftString) with more
// characters (UTF-16 units) than size, bytes (ftVarBytes) with more bytes.
QString LengthRefusal(FieldType type, int size, const QString& name, const QVariant& value);
// The parts of that refusal: the value does not fit, given as its text (a
// byte string as its hexadecimal digits).
ValueRefusal LengthRefusalOf(const QString& name, const QVariant& value, int size);

class Field {
 public:
  using ValidateEvent = std::function<void(Field& field, const QVariant& value)>;

  // A field of dataset (not owned) of the given kind. fieldNo is the
  // definition's number for data fields, 0 for calculated and lookup fields.
  Field(DataSet* dataSet, const QString& name, FieldType type, int size, FieldKind kind,
        int fieldNo = 0);
  ~Field();
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  DataSet* Owner() const { return dataSet_; }
  const QString& FieldName() const { return name_; }
  // "S.X" for the child X of structure field S.
  QString FullName() const;
  // The display label when set, else the full name.
  QString DisplayName() const;
  void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
  int FieldNo() const { return fieldNo_; }
  FieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  FieldKind Kind() const { return kind_; }
  bool Calculated() const { return kind_ == fkCalculated || kind_ == fkLookup; }
  bool IsBlob() const { return IsBlobType(type_); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  // Set when a blob stream wrote a new value into the field.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  // Index of the field's slot in a record buffer's calculated values (-1 for
  // data fields).
  int CalcIndex() const { return calcIndex_; }

  // The structure field this one is a component of, and the components.
  Field* ParentField() const { return parent_; }
  const std::vector<Field*>& ChildFields() const { return children_; }

  // Lookup fields: KeyFields of this dataset are looked up as
  // LookupKeyFields in LookupDataSet; the value is its LookupResultField.
  DataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(DataSet* value) { lookupDataSet_ = value; }
  const QString& KeyFields() const { return keyFields_; }
  void SetKeyFields(const QString& value) { keyFields_ = value; }
  const QString& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const QString& value) { lookupKeyFields_ = value; }
  const QString& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const QString& value) { lookupResultField_ = value; }

  // LengthRefusal of value (in the field's kind) for this field.
  QString LengthRefusal(const QVariant& value) const;

  // Runs before a new value is written; throwing refuses the value.
  const ValidateEvent& OnValidate() const { return onValidate_; }
  void SetOnValidate(ValidateEvent handler) { onValidate_ = std::move(handler); }

  // --- values of the dataset's record for its state ----------------------
  // True when the record holds a value (a field holding its initial value
  // has none).
  bool IsNull() const;
  // The value in the field type's QVariant kind; an invalid QVariant when
  // the field has no value. Blob fields read through a blob stream.
  QVariant Value() const;
  // Converts value to the field's kind (an invalid or null QVariant clears
  // the field) and writes it. Raises EDatabaseError when the dataset is not
  // editing, the field is read-only or the value does not convert.
  void SetValue(const QVariant& value);
  // While SetValue writes a value given as text, that text (refusals of the
  // converted value quote what was typed); empty otherwise.
  const QString& GivenText() const { return givenText_; }
  // While SetValue writes a value, the value as the caller gave it (255.5
  // where the field is written 256); invalid otherwise.
  const QVariant& GivenValue() const { return givenValue_; }
  void Clear() { SetValue(QVariant()); }
  QString AsString() const;
  void SetAsString(const QString& value) { SetValue(value); }
  // A number of this (float) field as text that its SetAsString reads back
  // as the same number: a packed number's in fixed notation, never with an
  // exponent, which its text does not take.
  QString NumberText(double value) const;
  // A value written as its type writes it where the QVariant's own text
  // would lose what it holds: a whole number of a field written with its
  // digits (DataSet::NumberDigits, a NUMC) with its leading zeros, zeros
  // for no value. A null QString for any other value.
  QString OwnText(const QVariant& value) const;

  // The value converted to this field's kind; raises EDatabaseError naming
  // the field when it does not convert. An invalid QVariant stays invalid.
  QVariant Convert(const QVariant& value) const;
  // Called by the dataset before a value is written (OnValidate).
  void Validate(const QVariant& value);
  // A text as this field's blob stream holds it, and back: code page 1252
  // bytes for the 8-bit text types (ftString, ftMemo; a character the code
  // page cannot hold raises EDatabaseError naming the field), UTF-16 code
  // units for the others.
  QByteArray TextToStream(const QString& text) const;
  QString StreamToText(const QByteArray& bytes) const;

 private:
  friend class DataSet;

  // Value of a blob data field: its stream's content.
  QVariant BlobValue() const;

  DataSet* dataSet_;
  QString name_;
  QString displayLabel_;
  FieldType type_;
  int size_;
  int precision_ = 0;
  FieldKind kind_;
  int fieldNo_;
  bool readOnly_ = false;
  bool modified_ = false;
  int calcIndex_ = -1;
  Field* parent_ = nullptr;
  std::vector<Field*> children_;
  DataSet* lookupDataSet_ = nullptr;
  QString keyFields_;
  QString lookupKeyFields_;
  QString lookupResultField_;
  ValidateEvent onValidate_;
  QString givenText_;
  QVariant givenValue_;
};

// The names of a ';'-separated field list, trimmed, empty names dropped.
QStringList SplitFieldNames(const QString& names);

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_DATASET_FIELDS_H
