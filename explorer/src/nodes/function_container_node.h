// The "RFC Function List" node under a connected alias, and the base of the
// function group and function nodes.
//
// The top list node (default constructor) lists the function groups or the
// function modules of the connected system, following the explorer options;
// a node made with a name and description is a group or function node.
// Opening searches the system; until that search exists here the node opens
// without children.
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H

#include "nodes/base_node.h"

namespace kavrel {

class TKavrelFunctionContainerNodeQM : public TKavrelBaseNodeQM {
 public:
  // The top list node, named "RFC Function List".
  TKavrelFunctionContainerNodeQM();
  TKavrelFunctionContainerNodeQM(const QString& AName, const QString& ADescription);
  ~TKavrelFunctionContainerNodeQM() override;

  const QString& Description() const { return FDescription; }

 protected:
  bool GetActive() const override { return FOpen; }
  int GetImageIndex() const override { return 3; }
  void InternalOpen() override;
  void InternalClose() override;

  bool CanContainGroup() const { return FCanContainGroup; }

 private:
  QString FDescription;
  bool FCanContainGroup = false;
  bool FOpen = false;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_NODE_H
