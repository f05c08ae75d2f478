// The dataset base: moving the active record and bookmarks.
#include "kavrel/components/dataset.h"

namespace kavrel::data {

bool DataSet::FetchActive(GetMode mode) {
  if (GetRecord(*active_, mode, true) != grOK) {
    // The cursor may have left the active record (past the end).
    cursorChanged_ = true;
    return false;
  }
  active_->Generation = ++generation_;
  cursorChanged_ = false;
  return true;
}

void DataSet::UpdateCursorPos() {
  // Views, searches and failed fetches move the cursor without the dataset:
  // editing, posting or deleting must act on the row the user sees.
  if (hasRecord_ && active_ && state_ != dsInsert) InternalSetToRecord(*active_);
  cursorChanged_ = false;
}

void DataSet::Resync() {
  if (!active_) return;
  // The row may have gone (deleted, table refreshed shorter): its
  // neighbours take its place.
  hasRecord_ = FetchActive(gmCurrent) || FetchActive(gmNext) || FetchActive(gmPrior);
  bof_ = eof_ = !hasRecord_;
  if (!hasRecord_) cursorChanged_ = true;
}

void DataSet::FirstRecord() {
  InternalFirst();
  hasRecord_ = FetchActive(gmNext);
  bof_ = true;
  eof_ = !hasRecord_;
}

void DataSet::First() {
  CheckBrowseMode();
  Fire(FBeforeScroll);
  FirstRecord();
  Fire(FAfterScroll);
}

void DataSet::Last() {
  CheckBrowseMode();
  Fire(FBeforeScroll);
  InternalLast();
  hasRecord_ = FetchActive(gmPrior);
  eof_ = true;
  bof_ = !hasRecord_;
  Fire(FAfterScroll);
}

int DataSet::MoveBy(int distance) {
  CheckBrowseMode();
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  Fire(FBeforeScroll);
  UpdateCursorPos();
  bof_ = eof_ = false;
  int moved = 0;
  while (distance > 0) {
    if (!FetchActive(gmNext)) {
      eof_ = true;
      break;
    }
    ++moved;
    --distance;
  }
  while (distance < 0) {
    if (!FetchActive(gmPrior)) {
      bof_ = true;
      break;
    }
    --moved;
    ++distance;
  }
  Fire(FAfterScroll);
  return moved;
}

Bookmark DataSet::GetBookmark() const {
  if (!Active() || !hasRecord_ || state_ == dsInsert) return {};
  return GetBookmarkData(*active_);
}

void DataSet::GotoBookmark(const Bookmark& bookmark) {
  CheckBrowseMode();
  // A bookmark of a deleted row, or bytes that are none, name no record:
  // refused before anything moves.
  if (!BookmarkValid(bookmark))
    DatabaseError(QStringLiteral("The bookmark names no record of this dataset: its record was deleted, or it is no bookmark."), this);
  Fire(FBeforeScroll);
  InternalGotoBookmark(bookmark);
  Resync();
  Fire(FAfterScroll);
}

}  // namespace kavrel::data
