// The model behind every item of the explorer's tree.
//
// A node owns its children (in insertion order), knows its parent, carries
// a name, a Modified flag that rises to the root, and an Active state whose
// opening creates the children. Seven events let the main window mirror
// every change in its tree. Context (options, connection component, alias,
// alias storage) is reached through the ancestors.
//
// Ownership: setting Parent to a node hands this node to that parent, which
// frees it with itself. Setting Parent to null detaches the node and hands
// it back to the caller, who frees it (or attaches it elsewhere).
// FreeNodeLater detaches a node at once and frees it once the handler that
// asked for it has returned to the event loop, so a page command may free
// the node (and the page) it runs for.
//
// Destruction, in this order: nsDestroying, OnDestroying, Active := false,
// Parent := null (the parent announces OnDeleteNode), then the children are
// freed. OnDestroying comes before anything of the node or its children is
// freed, also while the parent opens or closes: whoever shows the node (the
// tree item, the page) lets go of it there, so nothing shown outlives its
// node. A concrete node whose InternalClose or GetActive needs its own
// members calls BeginDestroy() first thing in its destructor, while they
// still exist; the base destructor then finds that work done.
//
// Throws PlainError: an empty name ("Name of %s cannot be empty."), Open of
// an active and Close of an inactive node, GetNode outside the list.
// Exceptions of InternalOpen / InternalClose pass out of SetActive without
// OnChangeActive.
#ifndef KAVREL_EXPLORER_NODES_BASE_NODE_H
#define KAVREL_EXPLORER_NODES_BASE_NODE_H

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kavrel {

class TKavrelAliasQM;
class TKavrelCustomAliasListQM;
class TKavrelExplorerOptionsQM;
class TKavrelvClientConnectionQM;
class TKavrelBaseNodeQM;
class TfrmKavrelBaseNodeQM;

using TKavrelNodeEventQM = std::function<void(TKavrelBaseNodeQM* ANode)>;

// The events of a node. One set may be shared by many nodes (the main
// window hands the same set to every node it shows, so a node holds one
// pointer instead of eight handlers); a setter of one node then changes
// only that node's own copy.
struct TKavrelNodeEventsQM {
  TKavrelNodeEventQM OnAddNode, OnDeleteNode, OnRenaming, OnChangeName, OnChangeActive, OnBeginWait, OnEndWait,
      OnDestroying;
};

class TKavrelBaseNodeQM {
 public:
  enum TStateFlag : unsigned { nsActiveChanging = 1u, nsDestroying = 2u };

  explicit TKavrelBaseNodeQM(const QString& AName);
  virtual ~TKavrelBaseNodeQM();
  TKavrelBaseNodeQM(const TKavrelBaseNodeQM&) = delete;
  TKavrelBaseNodeQM& operator=(const TKavrelBaseNodeQM&) = delete;

  int Count() const { return FList ? static_cast<int>(FList->size()) : 0; }
  QString KindName() const { return GetKindName(); }
  bool Active() const { return GetActive(); }
  void SetActive(bool value);
  int ImageIndex() const { return GetImageIndex(); }
  bool Modified() const { return FModified; }
  const QString& Name() const { return FName; }
  void SetName(const QString& value);
  TKavrelBaseNodeQM* Parent() const { return FParent; }
  void SetParent(TKavrelBaseNodeQM* value);
  bool HasState(TStateFlag flag) const { return (FState & flag) != 0; }

  TKavrelExplorerOptionsQM* ExplorerOptions() const { return GetExplorerOptions(); }
  TKavrelvClientConnectionQM* Connection() const { return GetConnection(); }
  TKavrelCustomAliasListQM* Aliases() const { return GetAliases(); }
  TKavrelAliasQM* Alias() const { return GetAlias(); }

  void Open();
  void Close();
  // When modified: InternalSave, then clear Modified.
  void Save();
  // Asks the tree (OnRenaming) to start editing this node's name.
  void Rename();
  // Frees all children.
  void Clear();
  // Marks the node and its ancestors modified (not while opening, closing
  // or being destroyed).
  void Update();
  void BeginWait();
  void EndWait();
  // Null when the node never had children; PlainError outside the list.
  TKavrelBaseNodeQM* GetNode(int AIndex) const;
  void DoChangeActive();

  // The page of this node, created without owner; null when it has none.
  virtual TfrmKavrelBaseNodeQM* CreateFrame();
  virtual bool CanEdit() const { return true; }
  virtual bool CanDelete() const { return false; }
  virtual bool CanInsert() const { return false; }
  virtual bool CanRename() const { return false; }
  virtual bool CanExpand() const { return true; }
  // Removes the node's stored object (the alias of an alias node).
  virtual void Delete() {}

  const TKavrelNodeEventQM& OnAddNode() const { return Events().OnAddNode; }
  void SetOnAddNode(TKavrelNodeEventQM e) { OwnEvents().OnAddNode = std::move(e); }
  const TKavrelNodeEventQM& OnDeleteNode() const { return Events().OnDeleteNode; }
  void SetOnDeleteNode(TKavrelNodeEventQM e) { OwnEvents().OnDeleteNode = std::move(e); }
  const TKavrelNodeEventQM& OnRenaming() const { return Events().OnRenaming; }
  void SetOnRenaming(TKavrelNodeEventQM e) { OwnEvents().OnRenaming = std::move(e); }
  const TKavrelNodeEventQM& OnChangeName() const { return Events().OnChangeName; }
  void SetOnChangeName(TKavrelNodeEventQM e) { OwnEvents().OnChangeName = std::move(e); }
  const TKavrelNodeEventQM& OnChangeActive() const { return Events().OnChangeActive; }
  void SetOnChangeActive(TKavrelNodeEventQM e) { OwnEvents().OnChangeActive = std::move(e); }
  const TKavrelNodeEventQM& OnBeginWait() const { return Events().OnBeginWait; }
  void SetOnBeginWait(TKavrelNodeEventQM e) { OwnEvents().OnBeginWait = std::move(e); }
  const TKavrelNodeEventQM& OnEndWait() const { return Events().OnEndWait; }
  void SetOnEndWait(TKavrelNodeEventQM e) { OwnEvents().OnEndWait = std::move(e); }
  const TKavrelNodeEventQM& OnDestroying() const { return Events().OnDestroying; }
  void SetOnDestroying(TKavrelNodeEventQM e) { OwnEvents().OnDestroying = std::move(e); }
  // Sets all events at once to a set that other nodes may share.
  void SetEvents(std::shared_ptr<const TKavrelNodeEventsQM> events) { FEvents = std::move(events); }
  // Unhooks all events (the tree no longer mirrors this node).
  void ClearEvents();

 protected:
  virtual TKavrelExplorerOptionsQM* GetExplorerOptions() const;
  virtual TKavrelvClientConnectionQM* GetConnection() const;
  virtual TKavrelCustomAliasListQM* GetAliases() const;
  virtual TKavrelAliasQM* GetAlias() const;
  virtual QString GetKindName() const { return FName; }
  virtual bool GetActive() const { return false; }
  virtual int GetImageIndex() const { return -1; }
  virtual void InternalOpen() {}
  // Sets every child inactive, then clears Modified.
  virtual void InternalClose();
  // Saves every child in list order.
  virtual void InternalSave();
  virtual void ValidateName(const QString& AName);
  virtual void DoChangeName();
  virtual void ParentChanging() {}
  virtual void ParentChanged() {}

  // The first steps of destruction (see above); safe to call twice.
  void BeginDestroy() noexcept;

 private:
  const TKavrelNodeEventsQM& Events() const;
  // This node's own copy of its events, made when they are shared.
  TKavrelNodeEventsQM& OwnEvents();
  // Calls the event; the set stays alive while a handler replaces or
  // clears the node's events.
  void Fire(TKavrelNodeEventQM TKavrelNodeEventsQM::*event, TKavrelBaseNodeQM* ANode) const;
  void AddNode(TKavrelBaseNodeQM* ANode);
  // Takes the child out of the list; the caller owns it afterwards.
  void RemoveNode(TKavrelBaseNodeQM* ANode);

  std::unique_ptr<std::vector<std::unique_ptr<TKavrelBaseNodeQM>>> FList;
  TKavrelBaseNodeQM* FParent = nullptr;
  bool FModified = false;
  QString FName;
  unsigned FState = 0;
  std::shared_ptr<const TKavrelNodeEventsQM> FEvents;
};

// Detaches the node now (its parent announces OnDeleteNode) and frees it
// once control is back in the event loop that runs the current handler.
void FreeNodeLater(TKavrelBaseNodeQM* node);

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_BASE_NODE_H
