#include "nodes/function_container_node.h"

namespace kavrel {

TKavrelFunctionContainerNodeQM::TKavrelFunctionContainerNodeQM()
    : TKavrelBaseNodeQM(QStringLiteral("RFC Function List")), FCanContainGroup(true) {}

TKavrelFunctionContainerNodeQM::TKavrelFunctionContainerNodeQM(const QString& AName,
                                                               const QString& ADescription)
    : TKavrelBaseNodeQM(AName), FDescription(ADescription) {}

TKavrelFunctionContainerNodeQM::~TKavrelFunctionContainerNodeQM() { BeginDestroy(); }

void TKavrelFunctionContainerNodeQM::InternalOpen() {
  TKavrelBaseNodeQM::InternalOpen();
  FOpen = true;
}

void TKavrelFunctionContainerNodeQM::InternalClose() {
  TKavrelBaseNodeQM::InternalClose();
  FOpen = false;
}

}  // namespace kavrel
