/*
 * Page that shows a function list or group node's name and description in read-only edits. The
 * constructor builds a vertical page layout holding a top panel with a form and a closing stretch.
 * Subclasses add their rows through AddTopEdit and may replace the stretch.
 */
#include "nodes/function_container_page.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "nodes/function_container_node.h"

namespace kavrel {

TfrmKavrelFunctionContainerNodeQM::TfrmKavrelFunctionContainerNodeQM(TKavrelFunctionContainerNodeQM* ANode,
                                                                     QWidget* parent)
    : TfrmKavrelBaseNodeQM(ANode, parent) {
  FPageLayout = new QVBoxLayout(this);
  FPageLayout->setContentsMargins(8, 8, 8, 8);
  pnlTop = new QWidget(this);
  FTopForm = new QFormLayout(pnlTop);
  FTopForm->setContentsMargins(0, 0, 0, 0);
  edtName = AddTopEdit(QStringLiteral("&Name:"));
  edtDescription = AddTopEdit(QStringLiteral("&Description:"));
  FPageLayout->addWidget(pnlTop);
  // Keeps the top panel at the top; it is the last item of the page layout.
  FPageLayout->addStretch(1);
}

QLineEdit* TfrmKavrelFunctionContainerNodeQM::AddTopEdit(const QString& ALabel) {
  auto* edit = new QLineEdit(pnlTop);
  edit->setReadOnly(true);
  auto* label = new QLabel(ALabel, pnlTop);
  // The buddy lets the label's ampersand shortcut move focus to the edit.
  label->setBuddy(edit);
  FTopForm->addRow(label, edit);
  return edit;
}

TKavrelFunctionContainerNodeQM* TfrmKavrelFunctionContainerNodeQM::ObjectNode() const {
  // Holds because the constructor takes only list nodes; a released node stays null.
  return static_cast<TKavrelFunctionContainerNodeQM*>(TfrmKavrelBaseNodeQM::ObjectNode());
}

void TfrmKavrelFunctionContainerNodeQM::LoadData() {
  if (TKavrelFunctionContainerNodeQM* node = ObjectNode()) {
    edtName->setText(node->Name());
    edtDescription->setText(node->Description().trimmed());
  }
  TfrmKavrelBaseNodeQM::LoadData();
}

}  // namespace kavrel
