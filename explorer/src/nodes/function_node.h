// One function module of a connected system as a leaf of the tree, made by
// the function list and group nodes from a row of RFC_FUNCTION_SEARCH.
//
// It holds what the search said (name, short text, group, application,
// host) and nothing of the interface: its page reads the interface anew at
// every load. It never expands, so the search it inherits never runs.
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_NODE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_NODE_H

#include "nodes/function_container_node.h"

namespace kavrel {

class TKavrelFunctionNodeQM : public TKavrelFunctionContainerNodeQM {
 public:
  TKavrelFunctionNodeQM(const QString& AName, const QString& ADescription, const QString& AGroup,
                        const QString& AApplication, const QString& AHost);

  const QString& Group() const { return FGroup; }
  const QString& Appl() const { return FApplication; }
  const QString& Host() const { return FHost; }

  TfrmKavrelBaseNodeQM* CreateFrame() override;
  bool CanExpand() const override { return false; }

 protected:
  QString GetKindName() const override { return QStringLiteral("RFC Function"); }
  int GetImageIndex() const override { return 4; }

 private:
  QString FGroup;
  QString FApplication;
  QString FHost;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_NODE_H
