// Scope helpers of the main window: each undoes what it did when it ends,
// also on an exception.
#ifndef KAVREL_EXPLORER_SHELL_MAIN_WINDOW_SCOPES_H
#define KAVREL_EXPLORER_SHELL_MAIN_WINDOW_SCOPES_H

#include "shell/explorer_tree.h"
#include "shell/main_window.h"

namespace kavrel {

class TfrmKavrelExplorerQM::WaitScope {
 public:
  explicit WaitScope(TfrmKavrelExplorerQM* window) : window_(window) { window_->BeginWait(); }
  ~WaitScope() { window_->EndWait(); }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  TfrmKavrelExplorerQM* window_;
};

// The tree items' update bracket: the tree repaints once at the end.
class TfrmKavrelExplorerQM::TreeUpdate {
 public:
  explicit TreeUpdate(TfrmKavrelExplorerQM* window) : window_(window) {
    if (window_->FTreeUpdates++ == 0) window_->tvLeft->setUpdatesEnabled(false);
  }
  ~TreeUpdate() {
    if (--window_->FTreeUpdates == 0) window_->tvLeft->setUpdatesEnabled(true);
  }
  TreeUpdate(const TreeUpdate&) = delete;
  TreeUpdate& operator=(const TreeUpdate&) = delete;

 private:
  TfrmKavrelExplorerQM* window_;
};

// Sets a state flag and clears it at the end, unless it was set before.
class TfrmKavrelExplorerQM::StateScope {
 public:
  StateScope(TfrmKavrelExplorerQM* window, TStateFlag flag)
      : window_(window), flag_(flag), owner_(!window->HasState(flag)) {
    window_->FState |= flag_;
  }
  ~StateScope() {
    if (owner_) window_->FState &= ~flag_;
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  TfrmKavrelExplorerQM* window_;
  TStateFlag flag_;
  bool owner_;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_SHELL_MAIN_WINDOW_SCOPES_H
