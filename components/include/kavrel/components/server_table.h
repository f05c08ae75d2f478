// The SAP-table dataset: TKavrelvServerTableQM shows the rows of an SAP
// database table read through the engine's table reader, which lives in
// TKavrelvEasyDataMoveQM, a remote-object component the dataset owns.
//
// TKavrelvEasyDataMoveQM is a remote object, not a function: the engine
// reader describes its own result table and has no import or export
// parameters, so the component offers only what a remote object has
// (Connection, ObjName as the table name, Prepared, Async, DataFormat, the
// attached datasets). It is made without owner by the dataset.
//
// TKavrelvServerTableQM keeps its settings in the reader: Connection and
// DataFormat in the reader component, TableName, RowCount, RowSkips, Select
// and Where in the engine reader. Every setter closes the dataset first
// (except while a form is read); a new table name or field selection
// unprepares the reader. Opening opens the connection component (which may
// ask for a login) and reads the rows; asking a closed dataset for its
// field definitions only prepares the reader (the system describes the
// fields, no rows are read). The rows stay in the reader's result table,
// which the dataset shows in place (no copy); closing drops them. While the
// rows are read the GUI services show the wait cursor, and the read runs
// asynchronously so that the connection keeps the window painted (events
// without user input) until the rows are there. ReadOnly makes the dataset
// read-only; edits of the rows stay in memory.
//
// When the reader cannot be created while the dataset is designed, the
// message is shown and the dataset stays without reader: its properties
// answer defaults and opening raises "The table reader is not available.".
//
// Throws: at run time, what creating the reader throws (constructor); the
// engine's EKavrelExceptionQM family from opening (login, connection,
// TABLE_NOT_AVAILABLE, FIELD_NOT_VALID, ...).
#ifndef KAVREL_COMPONENTS_SERVER_TABLE_H
#define KAVREL_COMPONENTS_SERVER_TABLE_H

#include <QString>
#include <QStringList>
#include <memory>

#include "kavrel/components/custom_table.h"
#include "kavrel/components/function_component.h"
#include "kavrel/datamove/easy_data_move.h"

namespace kavrel {

class TKavrelvEasyDataMoveQM : public TKavrelvRemoteObjectQM {
  Q_OBJECT
 public:
  explicit TKavrelvEasyDataMoveQM(QObject* AOwner = nullptr);

  static TKavrelRemoteObjectClassQM GetRemoteObjectClass();

  // The engine reader (null without engine object).
  TKavrelEasyDataMoveQM* RFCEasyDataMove() const;
};

class TKavrelvServerTableQM : public TKavrelvCustomTableQM {
  Q_OBJECT
  Q_PROPERTY(kavrel::TKavrelvClientConnectionQM* Connection READ Connection WRITE SetConnection)
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
  Q_PROPERTY(int RowSkips READ RowSkips WRITE SetRowSkips)
  Q_PROPERTY(QStringList Select READ Select WRITE SetSelect)
  Q_PROPERTY(QStringList Where READ Where WRITE SetWhere)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormatProperties)

 public:
  explicit TKavrelvServerTableQM(QObject* AOwner = nullptr);
  ~TKavrelvServerTableQM() override;

  // The reader component (null: see above).
  TKavrelvEasyDataMoveQM* DataMoveFunc() const { return FDataMoveFunc.get(); }
  // The engine reader (null without reader).
  TKavrelEasyDataMoveQM* RFCEasyDataMove() const;

  TKavrelvClientConnectionQM* Connection() const;
  void SetConnection(TKavrelvClientConnectionQM* AValue);
  QString TableName() const;
  void SetTableName(const QString& AValue);
  int RowCount() const;
  void SetRowCount(int AValue);
  int RowSkips() const;
  void SetRowSkips(int AValue);
  // Field names, one per line; none: every field.
  QStringList Select() const;
  // Assigned into the reader's list; unprepares the reader.
  void SetSelect(const QStringList& AValue);
  // Row conditions in ABAP syntax, one line each.
  QStringList Where() const;
  void SetWhere(const QStringList& AValue);
  // The reader component's own format (null without reader); the setter
  // assigns into it.
  TKavrelDataFormatQM* DataFormat() const;
  void SetDataFormat(const TKavrelDataFormatQM* AValue);
  kavrel::DataFormatProperties* DataFormatProperties() const;

 protected:
  // An opening for field definitions only (while the reader is not
  // active) prepares the reader instead of reading rows.
  void OpenCursor(bool InfoQuery) override;
  TKavrelTableQM* AllocateTable() override;
  // Drops the rows; the reader stays prepared.
  void FreeTable(TKavrelTableQM* ATable) override;

 private:
  // Closes the dataset unless a form is being read; false without reader.
  bool BeforeChange();

  std::unique_ptr<TKavrelvEasyDataMoveQM> FDataMoveFunc;
  bool FGetFields = false;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_SERVER_TABLE_H
