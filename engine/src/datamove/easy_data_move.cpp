// The table reader: construction, the event relays, opening and closing.
#include "kavrel/datamove/easy_data_move.h"

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"

namespace kavrel {

TKavrelEasyDataMoveQM::TKavrelEasyDataMoveQM() : FReadTable(std::make_unique<TKavrelReadTableQM>()) {
  FReadTable->OnIdleEvent().Add(this, &TKavrelEasyDataMoveQM::ReadFunctionIdle);
  FReadTable->BeforeCallEvent().Add(this, &TKavrelEasyDataMoveQM::ReadFunctionBeforeCall);
  FReadTable->AfterCallEvent().Add(this, &TKavrelEasyDataMoveQM::ReadFunctionAfterCall);
  FReadTable->OnErrorEvent().Add(this, &TKavrelEasyDataMoveQM::ReadFunctionError);
}

TKavrelEasyDataMoveQM::~TKavrelEasyDataMoveQM() {
  // Our InternalUnprepare must run while this part of the object still
  // exists; the base destructor would only detach.
  try {
    SetActive(false);
  } catch (...) {
    // Destruction goes on: closing only drops rows.
  }
  try {
    SetConnection(nullptr);
  } catch (...) {
    // The connection let go of us either way.
  }
  if (FReadTable) {
    FReadTable->OnIdleEvent().Remove(this, &TKavrelEasyDataMoveQM::ReadFunctionIdle);
    FReadTable->BeforeCallEvent().Remove(this, &TKavrelEasyDataMoveQM::ReadFunctionBeforeCall);
    FReadTable->AfterCallEvent().Remove(this, &TKavrelEasyDataMoveQM::ReadFunctionAfterCall);
    FReadTable->OnErrorEvent().Remove(this, &TKavrelEasyDataMoveQM::ReadFunctionError);
  }
}

TKavrelTableQM& TKavrelEasyDataMoveQM::Table() const { return *FReadTable->TableByName(u"DATA"); }

// --- relays ---------------------------------------------------------------------

// The read function's own DoIdle goes on to the connection's idle handlers
// and its DoError to the connection's error handlers; relaying to this
// reader's full DoIdle / DoError would run the connection's handlers a
// second time for the same wait or failure. Only the reader's own lists
// are added.
void TKavrelEasyDataMoveQM::ReadFunctionIdle(void*) {
  if (!OnIdleEvent().IsEmpty()) OnIdleEvent().Call(this);
}

void TKavrelEasyDataMoveQM::ReadFunctionBeforeCall(void*) { EnterBusyState(); }

void TKavrelEasyDataMoveQM::ReadFunctionAfterCall(void*) { ExitBusyState(); }

void TKavrelEasyDataMoveQM::ReadFunctionError(void*, const std::exception& E, TKavrelErrorActionQM& AErrAction) {
  if (AErrAction == eaDefault && !OnErrorEvent().IsEmpty()) OnErrorEvent().Call(this, E, AErrAction);
}

// --- state ----------------------------------------------------------------------

void TKavrelEasyDataMoveQM::CheckActive() const {
  if (!FActive) KavrelRaiseException(Format(u"RFC object %s must be active.", QuotedText(Name())));
}

void TKavrelEasyDataMoveQM::CheckInactive() const {
  if (FActive) KavrelRaiseException(Format(u"RFC object %s must be inactive.", QuotedText(Name())));
}

void TKavrelEasyDataMoveQM::SetActive(bool AValue) {
  if (AValue == FActive) return;
  if (AValue) {
    Open();
  } else {
    Close();
  }
}

void TKavrelEasyDataMoveQM::Open() {
  CheckInactive();
  // Active from here on, also when preparing or reading fails: Close ends
  // a failed Open as it ends a good one. A description that fails
  // unprepares the reader, which closes it; it counts as active again.
  FActive = true;
  try {
    SetPrepared(true);
  } catch (...) {
    FActive = true;
    throw;
  }
  // A layout the application gave DATA is not described, so preparing did
  // not connect the read function: it always gets the reader's connection
  // here. The table name and the row window are sent at every read, so
  // that changes made since the last one count.
  FReadTable->SetConnection(Connection());
  FReadTable->SetAsync(Async());
  SetImports(u" ");
  FillLines(u"OPTIONS", u"TEXT", FWhere);
  FReadTable->ExecFunction(true);
}

void TKavrelEasyDataMoveQM::Close() {
  CheckActive();
  FActive = false;
  Table().SetActive(false);
}

// --- calls ----------------------------------------------------------------------

void TKavrelEasyDataMoveQM::SetImports(const std::u16string& ANoData) {
  FReadTable->InParameterByName(u"QUERY_TABLE")->SetAsString(Name());
  FReadTable->InParameterByName(u"DELIMITER")->SetAsString(u" ");
  FReadTable->InParameterByName(u"NO_DATA")->SetAsString(ANoData);
  FReadTable->InParameterByName(u"ROWCOUNT")->SetAsInteger(FRowCount);
  FReadTable->InParameterByName(u"ROWSKIPS")->SetAsInteger(FRowSkips);
}

void TKavrelEasyDataMoveQM::FillLines(const std::u16string& ATable, const std::u16string& AField,
                                      const std::vector<std::u16string>& ALines) {
  TKavrelTableQM& table = *FReadTable->TableByName(ATable);
  if (!table.Active()) table.Open();
  table.Erase();
  for (const std::u16string& line : ALines) {
    table.Append();
    try {
      table.FieldByName(AField)->SetAsString(line);
      table.Post();
    } catch (...) {
      table.Cancel();
      throw;
    }
  }
}

}  // namespace kavrel
