#include "nodes/alias_page.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "kavrel/components/gui_services.h"
#include "nodes/alias_node.h"
#include "options/explorer_options.h"
#include "shell/images.h"

namespace kavrel {

using explorer::ExplorerIcon;
using explorer::Image;

TfrmKavrelAliasNodeQM::TfrmKavrelAliasNodeQM(TKavrelAliasNodeQM* ANode, QWidget* parent)
    : TfrmKavrelBaseNodeQM(ANode, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  edtName = new QLineEdit(this);
  edtName->setReadOnly(true);
  auto* nameLabel = new QLabel(QStringLiteral("Alias &Name:"), this);
  nameLabel->setBuddy(edtName);
  form->addRow(nameLabel, edtName);
  layout->addLayout(form);
  auto* note = new QLabel(
      QStringLiteral("Connecting and editing the connection parameters are not available in this build."), this);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch(1);

  actConnectionDelete = new QAction(ExplorerIcon(Image::Delete), QStringLiteral("Delete"), this);
  actConnectionDelete->setToolTip(QStringLiteral("Delete selected connection alias"));
  actConnectionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  actConnectionDelete->setShortcutContext(Qt::WidgetShortcut);
  connect(actConnectionDelete, &QAction::triggered, this, gui::GuardedSlot([this] { actConnectionDeleteExecute(); }));
  actConnectionRename = new QAction(ExplorerIcon(Image::Rename), QStringLiteral("Rename"), this);
  actConnectionRename->setToolTip(QStringLiteral("Rename selected connection alias"));
  actConnectionRename->setShortcut(QKeySequence(Qt::Key_F2));
  actConnectionRename->setShortcutContext(Qt::WidgetShortcut);
  connect(actConnectionRename, &QAction::triggered, this, gui::GuardedSlot([this] { actConnectionRenameExecute(); }));

  pmConnectionMenu = new QMenu(this);
  pmConnectionMenu->addAction(actConnectionDelete);
  pmConnectionMenu->addAction(actConnectionRename);
}

void TfrmKavrelAliasNodeQM::LoadData() {
  edtName->setText(ObjectNode() ? ObjectNode()->Name() : QString());
  TfrmKavrelBaseNodeQM::LoadData();
}

void TfrmKavrelAliasNodeQM::UpdateActions() {
  TKavrelBaseNodeQM* node = ObjectNode();
  actConnectionDelete->setEnabled(node && node->CanDelete());
  actConnectionRename->setEnabled(node && node->CanRename());
}

void TfrmKavrelAliasNodeQM::actConnectionDeleteExecute() {
  TKavrelBaseNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  TKavrelExplorerOptionsQM* options = node->ExplorerOptions();
  if (options == nullptr || options->ShowConfirmations()) {
    if (gui::Gui().Ask(gui::Severity::Question, QStringLiteral("Confirm"),
                       QStringLiteral("Do you want to delete %1?").arg(node->Name()), gui::Buttons::YesNo,
                       gui::Answer::No) != gui::Answer::Yes) {
      return;
    }
  }
  node->Delete();
  // This page and its action are still running: both go only after the
  // handler has returned.
  FreeNodeLater(node);
}

void TfrmKavrelAliasNodeQM::actConnectionRenameExecute() {
  if (TKavrelBaseNodeQM* node = ObjectNode()) node->Rename();
}

}  // namespace kavrel
