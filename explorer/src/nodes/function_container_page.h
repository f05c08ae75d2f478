// The page of a function list or function group node: its name and
// description, read only. The function page derives from it and puts its
// own rows into the same top panel.
#ifndef KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_PAGE_H
#define KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_PAGE_H

#include "nodes/base_page.h"

class QFormLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace kavrel {

class TKavrelFunctionContainerNodeQM;

class TfrmKavrelFunctionContainerNodeQM : public TfrmKavrelBaseNodeQM {
  Q_OBJECT

 public:
  // ANode must be a function list node (or a descendant).
  explicit TfrmKavrelFunctionContainerNodeQM(TKavrelFunctionContainerNodeQM* ANode, QWidget* parent = nullptr);

  // The node as a list node; null without node.
  TKavrelFunctionContainerNodeQM* ObjectNode() const;
  // Name, and the description without leading and trailing blanks.
  void LoadData() override;

  QWidget* pnlTop = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtDescription = nullptr;

 protected:
  // A read-only edit with its label added to the top panel's form.
  QLineEdit* AddTopEdit(const QString& ALabel);
  QFormLayout* TopForm() const { return FTopForm; }
  QVBoxLayout* PageLayout() const { return FPageLayout; }

 private:
  QFormLayout* FTopForm = nullptr;
  QVBoxLayout* FPageLayout = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_NODES_FUNCTION_CONTAINER_PAGE_H
