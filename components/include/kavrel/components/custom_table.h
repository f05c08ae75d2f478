// TKavrelvCustomTableQM: the dataset over one engine internal table, the
// base of the table, parameter and SAP-table datasets; and
// TKavrelvBlobStreamQM, the stream over its long fields.
//
// The dataset owns no rows: they live in the engine table, and its record
// buffers hold images of engine rows in the engine's own row layout. Values
// are converted straight between a record buffer and QVariant by pointing
// the engine fields list's ExternalRecordBuffer at the buffer for the one
// access (and clearing it afterwards, also when the access raises).
// Navigation and editing go through the engine table's cursor.
//
// Which engine table is shown is the descendants' matter: AllocateTable
// supplies an active table when the dataset opens (or, for field
// definitions of a closed dataset, a temporary one), FreeTable releases it.
// The dataset attaches to a remote-object component (IKavrelvTableHostQM),
// which posts it before and refreshes it after a call.
//
// Throws: EDatabaseError for the dataset's own checks; the engine's
// EKavrelExceptionQM (row does not exist, table read-only, wrong state,
// field not found, conversions) from the steps that reach the engine.
#ifndef KAVREL_COMPONENTS_CUSTOM_TABLE_H
#define KAVREL_COMPONENTS_CUSTOM_TABLE_H

#include <QMetaObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kavrel/components/dataset.h"
#include "kavrel/model/table.h"

namespace kavrel {

class TKavrelvCustomTableQM;

// What a dataset needs of the remote-object component it attaches to. The
// component keeps the list of its attached datasets; it posts them before a
// call, refreshes them after it and closes them when its connection goes.
class IKavrelvTableHostQM {
 public:
  virtual void AddTable(TKavrelvCustomTableQM* ATable) = 0;
  virtual void RemoveTable(TKavrelvCustomTableQM* ATable) = 0;
  // The component itself: the dataset asks it for free notification and
  // forgets it when it is destroyed (without leaving its list, which goes
  // with it).
  virtual Component* HostComponent() = 0;

 protected:
  ~IKavrelvTableHostQM() = default;
};

class TKavrelvCustomTableQM : public data::DataSet {
  Q_OBJECT
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_CLASSINFO("Kavrel.Default.ReadOnly", "false")

 public:
  explicit TKavrelvCustomTableQM(QObject* AOwner = nullptr);
  // Detaches from the remote object; descendants close the dataset in their
  // own destructors, while their FreeTable can still run.
  ~TKavrelvCustomTableQM() override;

  // The engine table shown while open (not owned here).
  TKavrelTableQM* RFCTable() const { return FTable; }
  IKavrelvTableHostQM* RemoteObject() const { return FRemoteObject; }
  // Closes the dataset (except while its properties are read from a
  // stored form) and moves it from the old component's attached list to the
  // new one's.
  void SetRemoteObject(IKavrelvTableHostQM* AObject);
  bool ReadOnly() const { return FReadOnly; }
  // Only while inactive.
  void SetReadOnly(bool AValue);
  // An Active read from a form waits for the remote object when that is
  // still loading (stored after the dataset): the table it shows exists
  // only once the remote object applied its own stored state.
  void loaded() override;
  // Called by the remote object at the end of its loaded(): opens the
  // dataset when its stored Active waited for it.
  void RemoteObjectLoaded();
  // The size of the engine row image of a record buffer.
  std::size_t RecordSize() const { return FRecordSize; }

  // The engine field behind a field number: the engine table's field of
  // that definition, or a component of a structure in it; null for 0 and
  // below or without a table.
  virtual TKavrelFieldQM* FieldIdToField(int AFieldID);

  // --- search ---------------------------------------------------------
  bool Locate(const QString& KeyFields, const QVariant& KeyValues, data::LocateOptions Options) override;
  QVariant Lookup(const QString& KeyFields, const QVariant& KeyValues, const QString& ResultFields) override;
  // Leaves the engine cursor on the first matching row; true when found.
  bool LocateRecord(const QString& KeyFields, const QVariant& KeyValues, data::LocateOptions Options);
  // Appends the engine field of each ';'-separated name to AList (when
  // given); a name the table does not have raises the engine's
  // "Field with name '%s' was not found.".
  void GetKavrelFieldList(std::vector<TKavrelFieldQM*>* AList, const QString& AFieldNames);
  // Raises EDatabaseError naming the fields and the values when the values
  // are not one for each field, or a text for a number field is no number.
  void CheckKeyValues(const QString& AKeyFields, const std::vector<TKavrelFieldQM*>& AFields,
                      const QVariantList& AValues);

  std::unique_ptr<data::BlobStream> CreateBlobStream(data::Field* Field, data::BlobStreamMode Mode) override;
  bool BookmarkValid(const data::Bookmark& B) override;
  int CompareBookmarks(const data::Bookmark& B1, const data::Bookmark& B2) const override;
  bool ReadRecord(int ARecNo, data::RecordBuffer& ABuffer) override;
  void SetFieldData(data::Field& Field, const QVariant* Value) override;
  // A packed number's text with more decimals than the field holds, or one
  // that reads as another number where the decimal separator is no point
  // ("1.500": 1,5 with SAP's point, 1500 grouped).
  void RefuseTypedNumber(const data::Field& Field, const QString& Text) override;
  // The fields of packed numbers.
  bool TakesPackedText(const data::Field& Field) override;
  int NumberDigits(const data::Field& Field) override;
  std::pair<QString, QString> NumberRange(const data::Field& Field) override;
  // A packed number's digits as the engine writes them.
  QString FieldText(const data::Field& Field) override;

  // Points the engine fields (and the components of the structures among
  // them, when given) at a record buffer while it lives.
  class ScopedRecordBuffer {
   public:
    ScopedRecordBuffer(TKavrelTableQM* ATable, data::RecordBuffer* ABuffer,
                       TKavrelFieldsListQM* AComponents = nullptr);
    ~ScopedRecordBuffer();
    ScopedRecordBuffer(const ScopedRecordBuffer&) = delete;
    ScopedRecordBuffer& operator=(const ScopedRecordBuffer&) = delete;

   private:
    TKavrelFieldsListQM* FFields;
    TKavrelFieldsListQM* FComponents;
  };

 protected:
  // Adds the definition of one engine field under a unique name (X, X_1,
  // X_2, ...) and advances AFieldNo. A structure whose type the structure
  // cache describes becomes an ftADT definition with its components as
  // child definitions (at every level), numbered right after it.
  // AFieldDefs may be replaced by a descendant that nests definitions.
  virtual data::FieldDef* AddFieldDesc(data::FieldDefs*& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo);
  // The components of a structure engine field of the table (or of such a
  // component), as fields over the same record image at their places in
  // it; empty for other fields and for a structure the cache does not
  // describe. Made once per field while the table stays.
  const std::vector<TKavrelFieldQM*>& Components(TKavrelFieldQM& AStructure);
  // Forgets the components (the table they lie in goes).
  void ClearComponents();
  // Releases a table AllocateTable supplied.
  virtual void FreeTable(TKavrelTableQM* ATable) = 0;
  // The engine table to show, active.
  virtual TKavrelTableQM* AllocateTable() = 0;

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalInitFieldDefs() override;
  std::size_t GetRecordSize() const override { return FRecordSize; }
  void InternalInitRecord(data::RecordBuffer& Buffer) override;
  void InitRecord(data::RecordBuffer& Buffer) override;
  void InternalFirst() override;
  void InternalLast() override;
  data::GetResult GetRecord(data::RecordBuffer& Buffer, data::GetMode GetMode, bool DoCheck) override;
  void InternalSetToRecord(data::RecordBuffer& Buffer) override;
  void InternalGotoBookmark(const data::Bookmark& Bookmark) override;
  int GetRecordCount() const override;
  int GetRecNo() const override;
  void DoSetRecNo(int Value) override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  bool GetCanModify() const override;
  void Notification(Component* AComponent) override;
  data::Bookmark GetBookmarkData(const data::RecordBuffer& Buffer) const override;
  void SetBookmarkData(data::RecordBuffer& Buffer, const data::Bookmark& Bookmark) override;
  bool GetDataFieldData(const data::Field& Field, QVariant* Value) override;
  QVariant FieldValue(const data::Field& Field) override;

  // Copies the engine table's current row into Buffer with its record
  // info.
  void CopyCurrentRow(data::RecordBuffer& Buffer);
  // Sets the engine table's row position (the engine clamps it).
  void SetTableRecNo(int AValue);

 private:
  friend class TKavrelvBlobStreamQM;

  // Where a field number's engine field lies in a record image: found at
  // the field's first read and kept while the engine table's layout stays
  // (its stamp). InRecord: the field lies wholly in the image.
  struct FieldSlice {
    TKavrelFieldQM* Field = nullptr;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    bool Known = false;
    bool InRecord = false;
  };
  // The slice of AFieldID; its Field is null where FieldIdToField gives none.
  const FieldSlice& SliceOf(int AFieldID) {
    const auto index = static_cast<std::size_t>(AFieldID);
    if (AFieldID > 0 && index < FSlices.size() && FSlices[index].Known &&
        FSlicesStamp == FTable->Fields().LayoutStamp()) {
      return FSlices[index];
    }
    return FindSlice(AFieldID);
  }
  const FieldSlice& FindSlice(int AFieldID);

  data::FieldDef* AddEngineFieldDesc(data::FieldDefs& AFieldDefs, TKavrelFieldQM* AField, int& AFieldNo);

  // Bookmarks follow their rows: a bookmark holds the row number and the
  // stamp of the row moves made through this dataset until it was taken
  // (FRowMoves, each at the stamp it made). The row of a bookmark is its
  // number moved by every later insert and delete; a deleted row has none.
  struct RowMove {
    std::uint32_t Stamp;
    std::int32_t Row;
    bool Inserted;
  };
  // The row ABookmark stands for now; nullopt for a deleted row or for
  // bytes that are no bookmark of this dataset.
  std::optional<std::int32_t> BookmarkRow(const data::Bookmark& ABookmark) const;
  void NoteRowMove(std::int32_t ARow, bool AInserted);
  // Forgets the moves (open, close, refresh): older bookmarks count by
  // their row numbers alone.
  void ForgetRowMoves();

  TKavrelTableQM* FTable = nullptr;
  IKavrelvTableHostQM* FRemoteObject = nullptr;
  // The engine field of each field number (index), from the definitions.
  std::vector<TKavrelFieldQM*> FFieldsByNo;
  // Components of nested structures: their fields (offsets in the record
  // image) and which belong to which structure field.
  std::unique_ptr<TKavrelFieldsListQM> FComponents;
  std::map<const TKavrelFieldQM*, std::vector<TKavrelFieldQM*>> FComponentsOf;
  std::size_t FRecordSize = 0;
  std::vector<FieldSlice> FSlices;
  std::uint64_t FSlicesStamp = 0;
  std::vector<RowMove> FRowMoves;
  std::uint32_t FRowMoveStamp = 0;
  std::uint32_t FRowMovesKnownFrom = 0;
  bool FReadOnly = false;
  bool FOpenWhenRemoteObjectLoaded = false;
};

// The stream over one long field of a TKavrelvCustomTableQM (long CHAR and
// STRING values, XML data, long byte strings, structures): texts as UTF-16
// code units without terminator, bytes as they are.
//
// Opening reads the value of the record for the dataset's state. A stream
// opened for writing remembers that record; Commit writes the content back
// into it and raises when it cannot: the dataset left edit or insert, went
// to another record, or closed (the value is then lost, and said so), or
// the engine refuses the value. The destructor commits a modified stream
// whose Commit was never called and shows a failure through the error
// display; it never throws.
class TKavrelvBlobStreamQM : public data::BlobStream {
 public:
  // Raises "Cannot access to field '%s' using TKavrelvBlobStreamQM." for
  // fields of other types, and for bmWrite / bmReadWrite the read-only and
  // not-editing errors.
  TKavrelvBlobStreamQM(data::Field* AField, data::BlobStreamMode AMode);
  ~TKavrelvBlobStreamQM() override;

  void Commit() override;

 protected:
  void CheckNotRO() const override;

 private:
  void CheckRecord() const;

  data::BlobStreamMode FMode;
  QPointer<TKavrelvCustomTableQM> FDataSet;
  TKavrelFieldQM* FSAPField = nullptr;
  data::Field* FField;
  QString FFieldName;
  data::RecordBuffer* FBuffer = nullptr;
  std::uint64_t FGeneration = 0;
  data::DataSetState FState = data::dsInactive;
  bool FOpened = false;
  bool FCommitCalled = false;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_CUSTOM_TABLE_H
