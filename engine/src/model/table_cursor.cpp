// Internal tables: the row cursor and editing.
#include <cstring>

#include "kavrel/core/environment.h"
#include "kavrel/model/table.h"

namespace kavrel {

// --- rows in place --------------------------------------------------------------

void TKavrelTableQM::FetchRow() {
  // Disabling is counted, so it nests: the fields stay as they are until the count is back to
  // zero, and FetchRowEnable fetches then.
  if (FFetchRowDisabledCount > 0) return;
  void* row = nullptr;
  const std::uint32_t size = RecordSize();
  // Only positions 1 to FRowCount name a row. Position 0 (before the first) and FRowCount + 1
  // (after the last) leave row null, so the fields show an initial, read-only record.
  if (FRowPosition >= 1 && FRowPosition <= FRowCount) {
    try {
      row = TKavrelEnvironmentQM::itGetLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition), size);
    } catch (...) {
      row = nullptr;  // no current row
    }
  }
  if (row != nullptr) {
    // The fields then read the library's row bytes in place. FRow, FRowLine and FRowSize record
    // which line and length that pointer belongs to, for CopyRecord.
    FFields->SetExternalRecordBuffer(row);
    FRow = row;
    FRowLine = FRowPosition;
    FRowSize = size;
  } else {
    ShowInitialRecord();
  }
}

void TKavrelTableQM::ShowInitialRecord() {
  InitBuffer();
  FFields->SetReadOnly(true);
}

void TKavrelTableQM::ReleaseRow() {
  if (FRow == nullptr) return;
  // FRow is cleared in any case, but the fields are moved off only while they still read this row;
  // a buffer of their own is left alone.
  const bool onRow = FFields->ExternalRecordBuffer() == FRow;
  FRow = nullptr;
  if (!onRow) return;
  FFields->SetExternalRecordBuffer(nullptr);
  try {
    ShowInitialRecord();
  } catch (...) {
    // The fields are off the row, which is what matters; their own record
    // merely keeps older values.
    FFields->SetReadOnly(true);
  }
}

void TKavrelTableQM::FetchRowEnable() {
  if (FFetchRowDisabledCount <= 0) return;
  // An enable at count zero does nothing, so an extra call cannot push the count below zero.
  if (--FFetchRowDisabledCount == 0) FetchRow();
}

// --- moving ---------------------------------------------------------------------

void TKavrelTableQM::First() {
  CheckBrowsing();
  FRowPosition = 1;
  // On an empty table the position is 1 > 0, so Eof and Bof are both true and FetchRow shows the
  // initial record.
  FEof = FRowCount <= 0;
  FBof = true;
  FetchRow();
}

void TKavrelTableQM::Prior() {
  CheckBrowsing();
  // At the first row Prior stays put. Eof is derived from the position: position 0 on an empty
  // table gives Eof true.
  if (FRowPosition < 2) {
    FBof = true;
  } else {
    --FRowPosition;
    FBof = false;
  }
  FEof = FRowPosition > FRowCount || FRowPosition <= 0;
  FetchRow();
}

void TKavrelTableQM::Next() {
  CheckBrowsing();
  // On the last row Next stays and sets Eof. Bof is derived from the position: row 3 of 3 gives
  // Bof false.
  if (FRowPosition < FRowCount) {
    ++FRowPosition;
    FEof = false;
  } else {
    FEof = true;
  }
  FBof = FRowPosition > FRowCount || FRowPosition <= 0;
  FetchRow();
}

void TKavrelTableQM::Last() {
  CheckBrowsing();
  if (FRowCount > 0) FRowPosition = FRowCount;
  FEof = true;
  FBof = FRowPosition > FRowCount || FRowPosition <= 0;
  FetchRow();
}

void TKavrelTableQM::SetRecNo(std::int32_t AValue) {
  if (AValue == FRowPosition) return;
  if (AValue < 0) AValue = 0;
  // Clamped to 0 to FRowCount + 1: with 5 rows, 9 becomes 6, so Eof is true. In edit or insert
  // state the buffer is kept and only the position changes.
  if (AValue > FRowCount) AValue = FRowCount + 1;
  FBof = AValue <= 0;
  FEof = AValue > FRowCount;
  FRowPosition = AValue;
  if (FState == rsBrowseQM) FetchRow();
}

void TKavrelTableQM::Refresh() {
  CheckBrowsing();
  // The fields come off the row before the table is refilled, so they do not keep reading the old
  // pointer.
  ReleaseRow();
  FRowCount = TKavrelEnvironmentQM::itFill(FTable.ithandle);
  // Example: position 4, refill gives 2 rows, so the position becomes 2 with Eof true. A position
  // of 0 becomes 1 with Bof true.
  if (FRowCount < FRowPosition) {
    FRowPosition = FRowCount;
    FEof = true;
  } else if (FRowPosition > 0) {
    FBof = false;
    FEof = false;
  } else {
    FRowPosition = 1;
    FBof = true;
  }
  FetchRow();
}

// --- editing --------------------------------------------------------------------

void TKavrelTableQM::InitBuffer() {
  // Detached first, so Erase clears the fields' own record, not a table row. On failure the fields
  // stay read-only.
  FFields->SetExternalRecordBuffer(nullptr);
  FRow = nullptr;
  FFields->SetReadOnly(false);
  try {
    FFields->Erase();
  } catch (...) {
    FFields->SetReadOnly(true);
    throw;
  }
}

void TKavrelTableQM::Edit() {
  CheckBrowsing();
  CheckRO();
  if (FRowCount <= 0) {
    Append();
    return;
  }
  // The row is copied into the fields' own record, so edits reach the table only through Post.
  FFields->SetExternalRecordBuffer(nullptr);
  FRow = nullptr;
  try {
    TKavrelEnvironmentQM::itCpyLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition), FFields->GetRfcData());
  } catch (...) {
    FetchRow();  // still browsing: back onto the row
    throw;
  }
  FFields->SetReadOnly(false);
  FState = rsEditQM;
}

void TKavrelTableQM::Append() {
  CheckBrowsing();
  CheckRO();
  InitBuffer();
  // Not through SetRecNo: fetching there would make the new record read
  // only again.
  FRowPosition = FRowCount + 1;
  FState = rsInsertQM;
}

void TKavrelTableQM::Insert() {
  CheckBrowsing();
  CheckRO();
  InitBuffer();
  FState = rsInsertQM;
}

void TKavrelTableQM::Post() {
  CheckEditing();
  CheckRO();
  const auto finish = [this] {
    FFields->SetReadOnly(true);
    FState = rsBrowseQM;
  };
  try {
    if (FState == rsInsertQM) {
      // Adding a row may move the others.
      ReleaseRow();
      // A position outside 1 to FRowCount appends and moves to the new last row. Otherwise the new
      // row is inserted at the position and takes it over.
      if (FRowPosition > FRowCount || FRowPosition <= 0) {
        TKavrelEnvironmentQM::itAppLine(FTable.ithandle);
        ++FRowCount;
        FRowPosition = FRowCount;
      } else {
        TKavrelEnvironmentQM::itInsLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition));
        ++FRowCount;
      }
    }
    void* row = TKavrelEnvironmentQM::itGupLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition));
    // The fields' whole record, RecordSize bytes, overwrites the row. No FetchRow follows, so the
    // fields keep their own equal copy until the next move.
    std::memcpy(row, FFields->GetRfcData(), RecordSize());
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TKavrelTableQM::Cancel() {
  CheckEditing();
  try {
    // The edited buffer is dropped by refetching the position. After Append it is FRowCount + 1,
    // which shows the initial record.
    FetchRow();
  } catch (...) {
    FFields->SetReadOnly(true);
    FState = rsBrowseQM;
    throw;
  }
  FFields->SetReadOnly(true);
  FState = rsBrowseQM;
}

void TKavrelTableQM::Delete() {
  CheckBrowsing();
  CheckRO();
  // The row goes away: the fields must not keep reading it, also while
  // fetching is disabled.
  ReleaseRow();
  try {
    TKavrelEnvironmentQM::itDelLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition));
  } catch (...) {
    FetchRow();
    throw;
  }
  --FRowCount;
  // Example: deleting row 5 of 5 gives position 4 with Eof. Deleting the only row gives position 0
  // with Bof and Eof.
  if (FRowCount < FRowPosition) {
    FRowPosition = FRowCount;
    FEof = true;
    if (FRowCount == 0) FBof = true;
  }
  FetchRow();
}

void TKavrelTableQM::Erase() {
  if (!Active()) return;
  // Deleting from the end shifts no remaining row. Fetching stays off so no row about to go is
  // fetched, and the final enable shows the initial record.
  FetchRowDisable();
  try {
    while (FRowCount > 0) {
      Last();
      Delete();
    }
  } catch (...) {
    FetchRowEnable();
    throw;
  }
  FetchRowEnable();
  FFields->FreeRfcData();
}

void TKavrelTableQM::CopyRecord(void* ABuffer) {
  CheckBrowsing();
  // The cursor's row is at hand while fetching is on: the same bytes as the
  // library's copy (the rows are RecordSize bytes long, checked at Open).
  if (FRow != nullptr && FRowLine == FRowPosition && FFetchRowDisabledCount == 0) {
    std::memcpy(ABuffer, FRow, FRowSize);
    return;
  }
  TKavrelEnvironmentQM::itCpyLine(FTable.ithandle, static_cast<std::uint32_t>(FRowPosition), ABuffer);
}

}  // namespace kavrel
