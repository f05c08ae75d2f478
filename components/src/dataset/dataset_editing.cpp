// The dataset base: edit, insert, append, post, cancel, delete, refresh,
// with their events in order.
#include "kavrel/components/dataset.h"
#include "kavrel/components/gui_services.h"

namespace kavrel::data {

// Runs step until it returns. ESilentAbort passes straight through. Any other exception goes to
// the event with the action preset to daFail, so with no handler, or one that leaves it, the
// exception is rethrown. daAbort hands over to gui::Abort. Any other action runs step again.
void DataSet::WithErrorEvent(const ErrorEvent& event, const std::function<void()>& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (const gui::ESilentAbort&) {
      throw;
    } catch (const std::exception& e) {
      DataAction action = daFail;
      if (event) event(*this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) gui::Abort();
    }
  }
}

void DataSet::Edit() {
  CheckThread("Edit");
  // An edit or insert already under way is kept as it is. A dataset with no record starts an
  // insert instead.
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (!hasRecord_) {
    Insert();
    return;
  }
  if (!CanModify()) DatabaseError(QString::fromLatin1(msg::kDataSetReadOnly), this);
  Fire(FBeforeEdit);
  // Both calls are inside the retried step, so a retry repositions the cursor on the shown row
  // again before InternalEdit.
  WithErrorEvent(FOnEditError, [this] {
    UpdateCursorPos();
    InternalEdit();
  });
  GetCalcFields(*active_);
  SetState(dsEdit);
  Fire(FAfterEdit);
}

// Shared start of Insert and Append. It remembers the active row's bookmark, or an empty one when
// there is no record, so a cancel or a failing new-record handler can go back to it.
void DataSet::BeginInsertAppend() {
  CheckThread("Insert");
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(QString::fromLatin1(msg::kDataSetReadOnly), this);
  DoBeforeInsert();
  Fire(FBeforeScroll);
  insertReturn_ = hasRecord_ ? GetBookmarkData(*active_) : Bookmark();
}

void DataSet::ReturnFromInsert() {
  if (!insertReturn_.isEmpty()) InternalGotoBookmark(insertReturn_);
  insertReturn_.clear();
}

// If DoOnNewRecord throws, errors from InternalCancel are swallowed so that its exception is the
// one rethrown. The dataset is then back in browse on the remembered row.
void DataSet::FinishInsertAppend() {
  active_->Generation = ++generation_;
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    try {
      InternalCancel();
    } catch (...) {
    }
    SetState(dsBrowse);
    ReturnFromInsert();
    Resync();
    throw;
  }
  // Cleared after DoOnNewRecord, so values it set leave the new record unmodified.
  modified_ = false;
  Fire(FAfterInsert);
  Fire(FAfterScroll);
}

void DataSet::Insert() {
  BeginInsertAppend();
  // The new row goes before the row the user sees.
  UpdateCursorPos();
  InternalInsert();
  InitRecord(*active_);
  FinishInsertAppend();
}

void DataSet::Append() {
  BeginInsertAppend();
  InternalLast();
  // The cursor has left the shown row for the end.
  cursorChanged_ = true;
  InternalInsert();
  InitRecord(*active_);
  // Set after InitRecord, which sets bfInserted.
  active_->Info.Flag = bfEOF;
  FinishInsertAppend();
}

void DataSet::InitRecord(RecordBuffer& buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  buffer.Info.Flag = bfInserted;
}

void DataSet::AddRecord(const QVariantList& values, bool append) {
  if (append) {
    Append();
  } else {
    Insert();
  }
  try {
    int i = 0;
    // Only data fields without child fields take values, in order. Skipped fields use none.
    // Example: fields [calc, A, B] with values [1] set A to 1 and leave B as initialised. Extra
    // values are ignored.
    for (Field* field : fieldList_) {
      if (i >= values.size()) break;
      if (field->Kind() != fkData || !field->ChildFields().empty()) continue;
      field->SetValue(values[i++]);
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void DataSet::Post() {
  CheckThread("Post");
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(FBeforePost);
  const bool inserting = state_ == dsInsert;
  WithErrorEvent(FOnPostError, [this, inserting] {
    if (!inserting) UpdateCursorPos();
    InternalPost();
  });
  SetState(dsBrowse);
  Resync();
  Fire(FAfterPost);
  // A new row changes the set, while an edit changes only the current record.
  if (inserting) {
    emit DataSetChanged();
  } else {
    NotifyRecord();
  }
}

void DataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  Fire(FBeforeCancel);
  const bool inserting = state_ == dsInsert;
  InternalCancel();
  SetState(dsBrowse);
  // Only an insert goes back to the remembered row; an edit stays where it is.
  if (inserting) ReturnFromInsert();
  Resync();
  Fire(FAfterCancel);
  NotifyRecord();
}

void DataSet::Delete() {
  CheckThread("Delete");
  CheckActive();
  // Deleting an unposted new row just discards it.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (!hasRecord_) DatabaseError(QString::fromLatin1(msg::kDataSetEmpty), this);
  if (!CanModify()) DatabaseError(QString::fromLatin1(msg::kDataSetReadOnly), this);
  // The row goes with its pending changes; the cursor deletes from browse.
  if (state_ == dsEdit) Cancel();
  DoBeforeDelete();
  Fire(FBeforeScroll);
  WithErrorEvent(FOnDeleteError, [this] {
    UpdateCursorPos();
    InternalDelete();
  });
  Resync();
  Fire(FAfterDelete);
  Fire(FAfterScroll);
  emit DataSetChanged();
}

void DataSet::Refresh() {
  CheckBrowseMode();
  Fire(FBeforeRefresh);
  UpdateCursorPos();
  InternalRefresh();
  Resync();
  Fire(FAfterRefresh);
  emit DataSetChanged();
}

}  // namespace kavrel::data
