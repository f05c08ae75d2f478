// The "RFC Function List" node under a connected alias, the "RFC Function
// Group" node, and the base of the function node.
//
// The top list node (default constructor) lists the function groups or the
// function modules of the connected system through RFC_GROUP_SEARCH or
// RFC_FUNCTION_SEARCH, with the filters and grouping mode of the explorer
// options at the moment it opens. While attached below a node that offers
// the options it follows their changes: when the mode or a filter that its
// last search used changes, an open list closes and drops its children, so
// that the next expansion searches anew. A group node lists the function
// modules of its group (the options' function filter applies).
//
// Owns, while open, the search function object; its result table stays
// open as long as the node is. The subscription to the options is held on
// the options object it was made on and dropped on detaching and
// destruction, so the options never call a freed node.
//
// Throws from opening: PlainError "No function found for the following
// conditions: ..." when nothing matches (naming the filters the search
// used); the engine's exceptions of the connection and the call. A failed
// search leaves the node closed. Opening without a connection is a
// programming error (PlainError "Assertion failure").
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H

#include <memory>

#include "nodes/base_node.h"

namespace kavrel {

class TKavrelFunctionQM;
class TKavrelTableQM;

class TKavrelFunctionContainerNodeQM : public TKavrelBaseNodeQM {
 public:
  // The top list node, named "RFC Function List".
  TKavrelFunctionContainerNodeQM();
  // A group node or a function node.
  TKavrelFunctionContainerNodeQM(const QString& AName, const QString& ADescription);
  ~TKavrelFunctionContainerNodeQM() override;

  const QString& Description() const { return FDescription; }
  TfrmKavrelBaseNodeQM* CreateFrame() override;

  // Handler on the options' OnChangeEvent (top list node only).
  void OptionsChanged(void* Sender);
  // True for the top list node.
  bool CanContainGroup() const { return FCanContainGroup; }
  // The mode of the last opening: groups (true) or function modules.
  bool AllowGroups() const { return FAllowGroups; }

 protected:
  bool GetActive() const override;
  int GetImageIndex() const override { return 3; }
  void InternalOpen() override;
  void InternalClose() override;
  void ParentChanging() override;
  void ParentChanged() override;

 private:
  // The import value of the search function, "" when it has none.
  QString SearchImport(const char16_t* AName) const;
  // Frees the search function and throws the no-function-found message.
  [[noreturn]] void RaiseNothingFound();
  void AddChildren();
  // Leaves the change event of the options subscribed to, if any.
  void Unsubscribe();

  QString FDescription;
  std::unique_ptr<TKavrelFunctionQM> FFunction;
  TKavrelTableQM* FTable = nullptr;
  bool FCanContainGroup = false;
  bool FAllowGroups = false;
  // The options whose change event this node is subscribed to.
  TKavrelExplorerOptionsQM* FSubscribed = nullptr;
};

class TKavrelFunctionGroupNodeQM : public TKavrelFunctionContainerNodeQM {
 public:
  // AName: the group's name (GROUPNAME), ADescription its short text.
  using TKavrelFunctionContainerNodeQM::TKavrelFunctionContainerNodeQM;

 protected:
  QString GetKindName() const override { return QStringLiteral("RFC Function Group"); }
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H
