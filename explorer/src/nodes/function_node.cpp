/*
 * Function module leaf node: it stores the group, application and host from its search row next to
 * the inherited name and description, and makes a function page as its frame.
 */
#include "nodes/function_node.h"

#include "nodes/function_page.h"

namespace kavrel {

TKavrelFunctionNodeQM::TKavrelFunctionNodeQM(const QString& AName, const QString& ADescription,
                                             const QString& AGroup, const QString& AApplication,
                                             const QString& AHost)
    : TKavrelFunctionContainerNodeQM(AName, ADescription), FGroup(AGroup), FApplication(AApplication), FHost(AHost) {}

TfrmKavrelBaseNodeQM* TKavrelFunctionNodeQM::CreateFrame() { return new TfrmKavrelFunctionNodeQM(this); }

}  // namespace kavrel
