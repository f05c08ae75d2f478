// The page of a node: the frame that the main window shows right of the
// tree for the selected node.
//
// Protocol: a node's CreateFrame makes its page for it (without owner);
// LoadData copies the node into the controls, SaveData moves edits back into
// the node (which then counts as modified), UpdateControls enables and shows
// controls, UpdateActions refreshes the enabled state of the page's actions
// (the main window calls it when the application is idle and before the tree
// menu opens), GetPopup offers the page's context menu, whose actions the
// main window puts into the tree's menu. Descendants copy their data first
// and then call the inherited LoadData / SaveData.
//
// The page does not own its node; the main window frees a page after the
// handler that replaced it has returned (a page's command may free the page
// it runs on). SaveData of a descendant may throw; the page keeps its edits.
#ifndef KAVREL_EXPLORER_NODES_BASE_PAGE_H
#define KAVREL_EXPLORER_NODES_BASE_PAGE_H

#include <QFrame>

class QAbstractButton;
class QAction;
class QMenu;

namespace kavrel {

class TKavrelBaseNodeQM;

class TfrmKavrelBaseNodeQM : public QFrame {
  Q_OBJECT

 public:
  // CreateForNode: a page for the node, without owner, not modified.
  explicit TfrmKavrelBaseNodeQM(TKavrelBaseNodeQM* ANode, QWidget* parent = nullptr);
  ~TfrmKavrelBaseNodeQM() override;

  TKavrelBaseNodeQM* ObjectNode() const { return FObjectNode; }
  // The window no longer shows the page: it forgets its node, which may go
  // before the page itself is freed.
  void ReleaseNode() { FObjectNode = nullptr; }
  bool Modified() const { return FModified; }
  // True without node or while the node is active; else not CanEdit.
  bool ReadOnly() const;

  virtual void UpdateControls() {}
  virtual void LoadData();
  virtual void SaveData();
  virtual QMenu* GetPopup() { return nullptr; }
  // The action update handlers of the page (enabled states).
  virtual void UpdateActions() {}
  void UpdateState() { UpdateControls(); }

  // Change handlers for the controls of descendants.
  void OnChangeControl() { FModified = true; }
  void OnChangeAndUpdateControl() {
    OnChangeControl();
    UpdateControls();
  }

  // Enables or disables a control and everything inside it. A control bound
  // to an action (BindAction) is left alone with what it holds: its action
  // decides. Contained controls follow the effective state of their parent.
  static void SetControlsEnabled(bool AEnabled, QWidget* AControl, bool ASkipSelf);
  // Binds a button to an action: text, tooltip, icon and enabled state
  // follow the action, a click triggers it.
  static void BindAction(QAbstractButton* button, QAction* action);
  static bool IsActionBound(const QWidget* control);

 private:
  bool FModified = false;
  TKavrelBaseNodeQM* FObjectNode = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_BASE_PAGE_H
