// The explorer's main window: the tree of nodes on the left, the page of
// the selected node on the right, File / Tools / Help commands.
//
// The window owns the options, the root node (the open alias file), the
// page and the tree, and mirrors the nodes' events in the tree. Expanding an
// item (mouse or keyboard) saves the page, asks to save a modified node,
// and opens the node; a failure is shown and the item stays collapsed. The
// wait cursor nests across all nodes.
//
// Pages are freed, and nodes freed through FreeNodeLater, only after the
// handler that replaced them has returned, so a page's own command may free
// its page and node. No exception leaves a slot: failures go to the GUI
// services' error display. Everything runs on the GUI thread.
#ifndef KAVREL_EXPLORER_SHELL_MAIN_WINDOW_H
#define KAVREL_EXPLORER_SHELL_MAIN_WINDOW_H

#include <QMainWindow>
#include <memory>
#include <unordered_map>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidgetItem;
class QWidget;

namespace kavrel {

class TKavrelBaseNodeQM;
struct TKavrelNodeEventsQM;
class TKavrelExplorerOptionsQM;
class TKavrelRootNodeQM;
class TfrmKavrelBaseNodeQM;

namespace explorer {
class ExplorerTree;
}

class TfrmKavrelExplorerQM : public QMainWindow {
  Q_OBJECT

 public:
  enum TStateFlag : unsigned { esExpanding = 1u, esOpening = 2u, esEditing = 4u };
  enum class TSaveAnswer { Saved, Declined, Cancelled };

  // FormCreate: options (loaded, tracing applied), then the storage of the
  // default alias file, expanded.
  explicit TfrmKavrelExplorerQM(QWidget* parent = nullptr);
  ~TfrmKavrelExplorerQM() override;

  TKavrelExplorerOptionsQM& Options() const { return *FOptions; }
  // Re-reads the storage; with the dialog the user chooses the file first.
  void Open(bool AShowDialog);
  void BeginWait();
  void EndWait();

  // The alias file that a start without a registered default and the
  // storage's default location use.
  static QString DefaultAliasFileName();

  // Commands (what the menu, tool bar and shortcuts run).
  void actFileNewExecute();
  void actFileOpenExecute();
  void actFileCloseExecute();
  void actFileSaveExecute();
  void actFileSaveAsExecute();
  void actToolsOptionsExecute();
  void actHelpAboutClick();
  // The actions' update handlers and the shown page's.
  void UpdateActions();
  // Fills the tree menu for the item at pos (viewport coordinates; selects
  // it when there is one) and pops it up.
  void ShowTreeMenu(const QPoint& pos);
  // The same for the current item, by keyboard (Menu key, Shift+F10).
  void ShowTreeMenuForCurrent();

  // What tests and the rest of the program look at.
  TKavrelRootNodeQM* RootNode() const { return FRootNode.get(); }
  TfrmKavrelBaseNodeQM* Page() const { return FPage; }
  explorer::ExplorerTree* Tree() const { return tvLeft; }
  QMenu* TreeMenu() const { return pmTree; }
  QTreeWidgetItem* ItemOf(TKavrelBaseNodeQM* node) const;
  static TKavrelBaseNodeQM* NodeOf(const QTreeWidgetItem* item);
  bool HasState(TStateFlag flag) const { return (FState & flag) != 0; }
  int WaitCount() const { return FWaitCount; }
  QString StatusText() const;
  QString PageTitle() const;

  QAction* actFileNew = nullptr;
  QAction* actFileOpen = nullptr;
  QAction* actFileClose = nullptr;
  QAction* actFileSave = nullptr;
  QAction* actFileSaveAs = nullptr;
  QAction* actToolsOptions = nullptr;
  QAction* actHelpAbout = nullptr;
  QAction* actFileExit = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Exit and the close box ask about unsaved aliases as Close does; Cancel
  // (or a refused page edit) keeps the window open.
  void closeEvent(QCloseEvent* event) override;

 private:
  class WaitScope;
  class TreeUpdate;
  class StateScope;

  void CreateActions();
  void CreateLayout();
  void ApplyHints();

  QTreeWidgetItem* AddTreeNode(QTreeWidgetItem* AParentItem, TKavrelBaseNodeQM* ANode);
  void ResetStorage(bool AExpand, bool ANewFile);
  void CloseStorage();
  bool IsPageModified() const;
  void SaveSelectedNode();
  void ShowPage(TKavrelBaseNodeQM* ANode);
  void DisposePage();
  void SavePage();
  void UpdatePageState();
  TSaveAnswer QuerySaveStorage();
  // False when the user cancelled the choice of a file name.
  bool SaveStorage(const QString& AFileName);
  bool SaveStorageAs(const QString& AFileName);
  QString AskSaveAsFileName();
  // Every tree item stands for a live node: a node lets go of its item when
  // it is destroyed (NodeDestroying), before any part of it is freed, and
  // items go only through DeleteItem. DeleteItem drops the item's subtree
  // with the dictionary entries, events and page of its nodes; when the
  // current item is inside, the parent item becomes current (never a
  // sibling Qt would pick) and the page follows it.
  void DeleteItem(QTreeWidgetItem* item);
  void ForgetSubtree(QTreeWidgetItem* item);
  // Clears, re-reads and expands the storage under its item from a file.
  void ReadStorage(QTreeWidgetItem* item, const QString& AFileName);
  void SetHasChildren(QTreeWidgetItem* item, bool value);
  // Expands without running the opening logic (the node is open already).
  void SetExpandedQuietly(QTreeWidgetItem* item, bool value);
  void SelectQuietly(QTreeWidgetItem* item);

  void NodeAdded(TKavrelBaseNodeQM* ANode);
  void NodeDeleted(TKavrelBaseNodeQM* ANode);
  void NodeRenaming(TKavrelBaseNodeQM* ANode);
  void NodeActiveChanged(TKavrelBaseNodeQM* ANode);
  void NodeNameChanged(TKavrelBaseNodeQM* ANode);
  void NodeBeginWait(TKavrelBaseNodeQM*) { BeginWait(); }
  void NodeEndWait(TKavrelBaseNodeQM*) { EndWait(); }
  void NodeDestroying(TKavrelBaseNodeQM* ANode);
  void OptionsChanged(void* Sender);
  // While tracing is on but no engine object exists (so that the engine
  // only remembers it): raises the engine's file error when the trace file
  // cannot be created, and switches tracing off.
  void CheckRememberedTraceFile();

  // tvLeftExpanding: the AllowExpansion answer. Throws only while
  // FRaiseOpenNodeException is set.
  bool tvLeftExpanding(QTreeWidgetItem* item);
  // Runs tvLeftExpanding and expands the item when it is allowed.
  void ExpandItem(QTreeWidgetItem* item);
  void ItemExpandedByUser(QTreeWidgetItem* item);
  // Asked before the user moves the current item: the page's edits go into
  // its node first; a refusal is shown and the selection stays.
  bool tvLeftChanging();
  void CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void PopupTreeMenu(const QPoint& pos);
  bool tvLeftEditing(QTreeWidgetItem* item);
  void tvLeftEdited(QTreeWidgetItem* item, const QString& S);
  bool tvLeftKeyDown(QKeyEvent* event);

  std::unique_ptr<TKavrelExplorerOptionsQM> FOptions;
  bool FRaiseOpenNodeException = false;
  unsigned FState = 0;
  int FWaitCount = 0;
  TfrmKavrelBaseNodeQM* FPage = nullptr;
  std::unordered_map<TKavrelBaseNodeQM*, QTreeWidgetItem*> FNodeDictionary;
  // The events every node of the tree reports through (one set, shared).
  std::shared_ptr<const TKavrelNodeEventsQM> FNodeEvents;
  std::unique_ptr<TKavrelRootNodeQM> FRootNode;

  int FTreeUpdates = 0;
  int FQuietExpand = 0;
  int FQuietSelect = 0;
  bool FShowHints = true;

  explorer::ExplorerTree* tvLeft = nullptr;
  QWidget* pnlPageTitle = nullptr;
  QLabel* lblPageTitle = nullptr;
  QWidget* pnlPageContainer = nullptr;
  QLabel* stbVersion = nullptr;
  QMenu* pmTree = nullptr;
  QTimer* FUpdateTimer = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_SHELL_MAIN_WINDOW_H
