// TKavrelEasyDataMoveQM: reads rows of an SAP database table through
// RFC_READ_TABLE.
//
// Name is the table to read; Select names the fields wanted (none: all),
// Where holds the row conditions in ABAP syntax (one OPTIONS line each),
// RowSkips and RowCount say how many matching rows to skip and to read (0:
// all). Preparing asks the SAP system to describe the selected fields and
// lays the result table DATA out as one text field per selected field;
// opening reads the rows into DATA, which the caller then browses like any
// internal table (Table()).
//
// A DATA that the application laid out itself before the first prepare
// (its first field not named "WA") is used as it stands: nothing is
// described, and the rows arrive in that layout.
//
// Every Open sends the table name, RowCount, RowSkips and Where as they
// are at that moment; Select, Name and the connection take effect at the
// next prepare.
//
// Ownership: the reader owns its RFC_READ_TABLE function (and through it
// DATA) and its two line lists. One thread at a time.
//
// Throws EKavrelExceptionQM: "must be active" / "must be inactive" (Open,
// Close), the row-length limit, a binary read-table format for described
// rows; the read function's failures (connection, SAP exceptions such as
// TABLE_NOT_AVAILABLE or FIELD_NOT_VALID, conversions) after its error
// handlers, the reader's and the connection's, had their say.
#ifndef KAVREL_DATAMOVE_EASY_DATA_MOVE_H
#define KAVREL_DATAMOVE_EASY_DATA_MOVE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kavrel/conn/connected_object.h"
#include "kavrel/model/table.h"
#include "kavrel/rfc_api.h"

namespace kavrel {

class TKavrelReadTableQM;

class TKavrelEasyDataMoveQM : public TKavrelRemoteObjectQM {
 public:
  // Longest text row RFC_READ_TABLE returns (TAB512: 512 characters), in
  // bytes of the library's width.
  static constexpr std::uint32_t KavrelMaxRowBytes = 512 * KAVREL_SAP_UC_SIZE;

  // Needs the RFC library (the read function opens its tables).
  TKavrelEasyDataMoveQM();
  // Closes, leaves the connection (which unprepares), frees the function.
  ~TKavrelEasyDataMoveQM() override;

  // The "virtual constructor" of a class reference.
  static std::unique_ptr<TKavrelEasyDataMoveQM> Create() { return std::make_unique<TKavrelEasyDataMoveQM>(); }

  bool Active() const { return FActive; }
  // True opens, false closes; nothing when unchanged.
  void SetActive(bool AValue);
  std::int32_t RowCount() const { return FRowCount; }
  void SetRowCount(std::int32_t AValue) { FRowCount = AValue; }
  std::int32_t RowSkips() const { return FRowSkips; }
  void SetRowSkips(std::int32_t AValue) { FRowSkips = AValue; }
  // The read function's table DATA: the rows after Open.
  TKavrelTableQM& Table() const;
  // Field names, one per line, in the order wanted.
  std::vector<std::u16string>& Select() { return FSelect; }
  const std::vector<std::u16string>& Select() const { return FSelect; }
  // Row conditions, one OPTIONS line per line, passed as they stand.
  std::vector<std::u16string>& Where() { return FWhere; }
  const std::vector<std::u16string>& Where() const { return FWhere; }

  // Prepares when needed and reads the rows. The reader counts as active
  // from the call on, also when preparing or reading fails: Close ends a
  // failed Open, and another Open before it raises "must be inactive".
  void Open();
  void Close();

  // "RFC object '<Name>' must be active." / "... must be inactive."
  void CheckActive() const;
  void CheckInactive() const;

 protected:
  void InternalPrepare() override;
  void InternalUnprepare() override;

 private:
  // The import parameters of one call: NO_DATA is "X" for the description
  // only, " " for rows.
  void SetImports(const std::u16string& ANoData);
  // Fills the function's table ATable with one row per line, in order.
  void FillLines(const std::u16string& ATable, const std::u16string& AField,
                 const std::vector<std::u16string>& ALines);
  // Asks for the description and lays DATA out from the returned FIELDS.
  void Describe();
  void BuildLayout(TKavrelTableQM& AFields, TKavrelTableQM& AData);
  // DATA back to one 1024-byte text field "WA" of structure TAB512.
  void RestoreGenericLayout();
  bool HasGenericLayout() const;

  // Relays of the read function's events to this reader.
  void ReadFunctionIdle(void* ASender);
  void ReadFunctionBeforeCall(void* ASender);
  void ReadFunctionAfterCall(void* ASender);
  void ReadFunctionError(void* ASender, const std::exception& E, TKavrelErrorActionQM& AErrAction);

  std::unique_ptr<TKavrelReadTableQM> FReadTable;
  bool FActive = false;
  std::int32_t FRowCount = 0;
  std::int32_t FRowSkips = 0;
  std::vector<std::u16string> FSelect;
  std::vector<std::u16string> FWhere;
};

}  // namespace kavrel

#endif  // KAVREL_DATAMOVE_EASY_DATA_MOVE_H
