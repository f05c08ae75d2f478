// DataSet: the base of the datasets - records over rows that live
// elsewhere, one active record at a time.
//
// The dataset owns its field definitions, its fields and the active
// record's buffer (calculated fields are computed into whichever buffer a
// record is read into). The rows and the cursor over them belong to the
// descendant, which implements the Internal... steps (open, fetch a record
// into a buffer, edit, post, ...). The public operations bring the dataset
// from state to state, fire the events in order and keep the active record
// in step with the cursor (Resync after every change of the rows).
//
// Views read rows without moving the active record through ReadRecord and
// FieldValueIn, so that showing a screen of rows costs the same whatever
// the number of rows.
//
// Errors: state and field checks raise EDatabaseError through DatabaseError
// (with the dataset's objectName in front); the descendant's steps raise
// their own exceptions; a refused operation may end with gui::ESilentAbort.
// A component: an Active read from a stored form is applied in loaded().
// Single-threaded: a dataset belongs to the thread that made it.
#ifndef KAVREL_COMPONENTS_DATASET_H
#define KAVREL_COMPONENTS_DATASET_H

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kavrel/components/component.h"
#include "kavrel/components/dataset_fields.h"
#include "kavrel/components/dataset_types.h"

namespace kavrel::data {

#define KAVREL_DATASET_EVENT(Type, Name)                            \
 public:                                                            \
  const Type& Name() const { return F##Name; }                      \
  void Set##Name(Type handler) { F##Name = std::move(handler); }    \
                                                                    \
 private:                                                           \
  Type F##Name;

class DataSet : public Component {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE SetAutoCalcFields)
  Q_CLASSINFO("Kavrel.Default.Active", "false")
  Q_CLASSINFO("Kavrel.Default.AutoCalcFields", "true")

 public:
  using NotifyEvent = std::function<void(DataSet& dataSet)>;
  using ErrorEvent = std::function<void(DataSet& dataSet, const std::exception& error, DataAction& action)>;

  explicit DataSet(QObject* owner = nullptr);
  // Descendants close the dataset in their own destructors (closing runs
  // their steps).
  ~DataSet() override;

  // --- state ----------------------------------------------------------
  DataSetState State() const { return state_; }
  bool Active() const { return state_ != dsInactive; }
  // While the dataset is loaded from a form, the value waits for loaded().
  void SetActive(bool value);
  void loaded() override;
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // True when there is no record (also while inactive).
  bool IsEmpty() const { return !Active() || (!hasRecord_ && state_ != dsInsert); }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // True once a field of the active record was changed in edit or insert.
  bool Modified() const { return modified_; }
  bool CanModify() const { return GetCanModify(); }
  // Whether calculated fields follow every change of a field while a
  // record is edited (they are always computed when a record is read).
  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
  // Raises when the dataset is not active.
  void CheckActive() const;
  void CheckInactive() const;
  // Raises EDatabaseError when called off the thread that made the
  // dataset, naming the call and both threads.
  void CheckThread(const char* call) const;
  // Posts (when modified) or cancels a pending edit.
  void CheckBrowseMode();

  // --- fields ---------------------------------------------------------
  // Updated from the rows when the dataset opens, and on request while
  // closed (the descendant may then look at its rows' layout only).
  FieldDefs& FieldDefinitions() { return fieldDefs_; }
  void UpdateFieldDefs();
  // The top-level fields (a structure field once, with its children); with
  // ObjectView off, the children also stand among them (flattened).
  const std::vector<Field*>& Fields() const { return fields_; }
  bool ObjectView() const { return objectView_; }
  // Only while inactive.
  void SetObjectView(bool value);
  // Every field, children of structures included.
  const std::vector<Field*>& FieldList() const { return fieldList_; }
  // By full name ("S.X" for a child), without regard to case.
  Field* FindField(const QString& name) const;
  // The same; raises "Field '<name>' not found." when there is none.
  Field* FieldByName(const QString& name) const;
  // Calculated and lookup fields, added while the dataset is inactive.
  Field* AddCalculatedField(const QString& name, FieldType type, int size = 0);
  Field* AddLookupField(const QString& name, FieldType type, int size, DataSet* lookupDataSet,
                        const QString& keyFields, const QString& lookupKeyFields,
                        const QString& lookupResultField);
  // The values of the named fields of the record for the state: one value,
  // or a QVariantList for several names.
  QVariant FieldValues(const QString& names) const;

  // --- navigation -----------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns how many records the dataset moved (negative: backwards).
  int MoveBy(int distance);
  int RecordCount() const { return GetRecordCount(); }
  int RecNo() const { return GetRecNo(); }
  void SetRecNo(int value) { DoSetRecNo(value); }

  // --- bookmarks ------------------------------------------------------
  // The active record's bookmark; empty when there is none.
  // A bookmark follows its row through the inserts and deletes made
  // through the dataset. GotoBookmark raises EDatabaseError, and moves
  // nothing, for a bookmark BookmarkValid refuses: one of a deleted row,
  // or bytes that are no bookmark.
  Bookmark GetBookmark() const;
  void GotoBookmark(const Bookmark& bookmark);
  virtual bool BookmarkValid(const Bookmark& bookmark) = 0;
  // -1, 0 or 1; an empty bookmark compares greater than any other.
  virtual int CompareBookmarks(const Bookmark& a, const Bookmark& b) const = 0;

  // --- editing --------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // A new record with the given values (field order; missing values stay
  // initial), posted at once.
  void InsertRecord(const QVariantList& values) { AddRecord(values, false); }
  void AppendRecord(const QVariantList& values) { AddRecord(values, true); }

  // --- search and blobs -----------------------------------------------
  virtual bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options) = 0;
  virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues,
                          const QString& resultFields) = 0;
  virtual std::unique_ptr<BlobStream> CreateBlobStream(Field* field, BlobStreamMode mode) = 0;

  // --- reading rows without moving ------------------------------------
  // A buffer for ReadRecord, sized for this dataset while it is open.
  std::unique_ptr<RecordBuffer> NewRecordBuffer() const;
  // Fills buffer with record recNo (1-based) and its calculated fields,
  // leaving the active record and the cursor where they are. False when
  // there is no such record.
  virtual bool ReadRecord(int recNo, RecordBuffer& buffer) = 0;
  // The value of field in buffer (filled by ReadRecord).
  QVariant FieldValueIn(RecordBuffer& buffer, const Field& field);
  // Whether every data field of record recNo (1-based) holds the value a
  // new record starts with (a NUMC its zeros, for instance). False when
  // there is no such record.
  bool RecordIsInitial(int recNo);
  // The record buffer fields read and write in the current state; null
  // when there is none (an empty dataset in browse state).
  virtual RecordBuffer* GetActiveRecBuf();

  // --- field access (called by Field) ---------------------------------
  // True when the field has a value; the value goes to *value when given.
  virtual bool GetFieldData(const Field& field, QVariant* value);
  // The value of a field that is no blob data field (invalid: none), as
  // GetFieldData gives it, built in the caller's place.
  virtual QVariant FieldValue(const Field& field);
  // Writes *value (null: clears the field).
  virtual void SetFieldData(Field& field, const QVariant* value) = 0;
  // Refuses a number given to a grid for field that would not be stored
  // as typed (a fixed-point field would round its decimals), raising
  // EDatabaseError with the refusal's parts; returns when it would be, or
  // when the text is no number (the field says so as it converts it). A
  // program's write keeps rounding.
  virtual void RefuseTypedNumber(const Field& field, const QString& text);
  // Whether text written to field is a packed number's, read as the engine
  // reads it (plain digits, the decimal separator or SAP's point, a sign
  // before or after the digits) and handed on as its digits; otherwise a
  // float field reads its text as a float.
  virtual bool TakesPackedText(const Field& field);
  // The digits a whole number of field is written with, its leading zeros
  // included (a NUMC's, 000000 its initial value); 0 for a number written
  // as it is.
  virtual int NumberDigits(const Field& field);
  // True while a value a person typed (a grid's cell editor, the execution
  // dialog) is written: its number text may group digits as the locale
  // does. A program's text never groups (docs/value-conversions.md).
  bool TypedInput() const { return typedInput_; }
  void SetTypedInput(bool typed) { typedInput_ = typed; }
  // The lowest and highest number field holds, as text, where they are not
  // those of its field type (an INT1's 0 and 255, a NUMC's all nines);
  // empty otherwise.
  virtual std::pair<QString, QString> NumberRange(const Field& field);
  // The text of field's value as the library writes it where the value
  // would lose digits on its way through a double (a packed number of more
  // than 15 digits); a null QString otherwise.
  virtual QString FieldText(const Field& field);
  // FieldText of field in buffer (filled by ReadRecord).
  QString FieldTextIn(RecordBuffer& buffer, const Field& field);

  // --- events, called in this order around each operation --------------
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeOpen)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterOpen)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeClose)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterClose)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeInsert)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterInsert)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeEdit)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterEdit)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforePost)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterPost)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeCancel)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterCancel)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeDelete)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterDelete)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeScroll)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterScroll)
  KAVREL_DATASET_EVENT(NotifyEvent, BeforeRefresh)
  KAVREL_DATASET_EVENT(NotifyEvent, AfterRefresh)
  KAVREL_DATASET_EVENT(NotifyEvent, OnCalcFields)
  KAVREL_DATASET_EVENT(NotifyEvent, OnNewRecord)
  KAVREL_DATASET_EVENT(ErrorEvent, OnDeleteError)
  KAVREL_DATASET_EVENT(ErrorEvent, OnEditError)
  KAVREL_DATASET_EVENT(ErrorEvent, OnPostError)

 signals:
  // The records or the fields may all have changed (opened, closed,
  // refreshed, a record added or deleted): views start over.
  void DataSetChanged();
  // The values of record recNo changed (a posted or cancelled edit, a field
  // of the active record); views repaint that row.
  void RecordChanged(int recNo);
  void StateChanged(kavrel::data::DataSetState state);

 protected:
  // --- steps of the descendants ---------------------------------------
  // Opens the cursor: infoQuery asks for the field definitions only.
  virtual void OpenCursor(bool infoQuery);
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  // An exception that must not propagate (a failed close, a fetch without
  // checking): shown through the error display.
  virtual void InternalHandleException();

  virtual std::size_t GetRecordSize() const = 0;
  virtual void ClearCalcFields(RecordBuffer& buffer);
  virtual void InternalInitRecord(RecordBuffer& buffer) = 0;
  virtual void InitRecord(RecordBuffer& buffer);

  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual GetResult GetRecord(RecordBuffer& buffer, GetMode mode, bool doCheck) = 0;
  virtual void InternalSetToRecord(RecordBuffer& buffer) = 0;
  virtual void InternalGotoBookmark(const Bookmark& bookmark) = 0;
  virtual int GetRecordCount() const = 0;
  virtual int GetRecNo() const = 0;
  virtual void DoSetRecNo(int value) = 0;

  virtual void InternalEdit() = 0;
  virtual void InternalInsert() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalCancel() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() = 0;
  virtual bool GetCanModify() const { return true; }

  virtual Bookmark GetBookmarkData(const RecordBuffer& buffer) const = 0;
  virtual void SetBookmarkData(RecordBuffer& buffer, const Bookmark& bookmark) = 0;
  // The value of a data field (FieldNo above 0).
  virtual bool GetDataFieldData(const Field& field, QVariant* value) = 0;

  // Event steps; descendants may refuse an operation here (silent abort).
  virtual void DoBeforeInsert() { Fire(FBeforeInsert); }
  virtual void DoBeforeDelete() { Fire(FBeforeDelete); }
  virtual void DoOnNewRecord() { Fire(FOnNewRecord); }

  // --- helpers for the descendants --------------------------------------
  DataSetState SetTempState(DataSetState state);
  void RestoreState(DataSetState state);
  // Computes the calculated and lookup fields of buffer.
  void GetCalcFields(RecordBuffer& buffer);
  // Calculated and lookup fields: their values in the buffer for the state.
  bool GetCalcFieldData(const Field& field, QVariant* value);
  void SetCalcFieldData(Field& field, const QVariant* value);
  // The cursor was moved without the dataset: put it back on the active
  // record before the next move.
  void CursorPosChanged() { cursorChanged_ = true; }
  void UpdateCursorPos();
  // Reads the active record anew at the cursor (or its neighbours).
  void Resync();
  // A field of the active record changed.
  void DataEventFieldChange(Field& field);
  // FieldValues of the record in buffer.
  QVariant FieldValuesIn(RecordBuffer& buffer, const QString& names);
  RecordBuffer* ActiveBuffer() const { return active_.get(); }
  RecordBuffer* CalcBuffer() const { return calcBuffer_; }
  bool HasRecord() const { return hasRecord_; }
  // The Active read from a form, waiting for loaded().
  bool StreamedActive() const { return streamedActive_; }
  int CalcFieldCount() const { return calcFieldCount_; }
  static void Fire(const NotifyEvent& event, DataSet& dataSet) {
    if (event) event(dataSet);
  }
  void Fire(const NotifyEvent& event) { Fire(event, *this); }

 private:
  bool typedInput_ = false;
  void SetState(DataSetState state);
  void DoOpen();
  void DoClose();
  void CreateFields();
  void DestroyDataFields();
  void BindFields();
  Field* AddField(std::unique_ptr<Field> field);
  void CreateFieldsOf(FieldDefs& defs, Field* parent);
  void AllocateBuffers();
  void FreeBuffers();
  void FirstRecord();
  void BeginInsertAppend();
  void FinishInsertAppend();
  void ReturnFromInsert();
  void AddRecord(const QVariantList& values, bool append);
  bool FetchActive(GetMode mode);
  // Runs step with the error event's Retry / Abort / Fail protocol.
  void WithErrorEvent(const ErrorEvent& event, const std::function<void()>& step);
  void NotifyRecord();

  DataSetState state_ = dsInactive;
  bool bof_ = true;
  bool eof_ = true;
  bool hasRecord_ = false;
  bool modified_ = false;
  bool cursorChanged_ = false;
  bool autoCalcFields_ = true;
  bool streamedActive_ = false;
  bool defaultFields_ = false;
  bool objectView_ = true;
  int calcFieldCount_ = 0;
  data::FieldDefs fieldDefs_;
  std::vector<std::unique_ptr<Field>> owned_;
  std::vector<Field*> fields_;
  std::vector<Field*> fieldList_;
  std::unique_ptr<RecordBuffer> active_;
  RecordBuffer* calcBuffer_ = nullptr;
  RecordBuffer* readBuffer_ = nullptr;
  std::uint64_t generation_ = 0;
  // The record shown before an insert or append, shown again on cancel.
  Bookmark insertReturn_;
};

#undef KAVREL_DATASET_EVENT

}  // namespace kavrel::data

#endif  // KAVREL_COMPONENTS_DATASET_H
