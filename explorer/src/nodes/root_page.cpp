/*
 * Builds the alias storage node's page in code and passes its commands on to the root node. The
 * constructor makes four actions, connects each through gui::GuardedSlot to an Execute method, and
 * puts the same action objects on the page's buttons and in the popup menu, so a button and its
 * menu item share one action and its enabled state. LoadData fills the read-only file name field
 * from the node. UpdateControls chains to UpdateActions, which works out the four actions from the
 * node's default-file state and shows the hint panel together with Reset Default. Each Execute
 * method does nothing on the node when the page has none.
 */
#include "nodes/root_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "kavrel/components/gui_services.h"
#include "kavrel/core/environment.h"
#include "nodes/root_node.h"
#include "shell/images.h"

namespace kavrel {

using explorer::ExplorerIcon;
using explorer::Image;

namespace {
// The action is a Qt child of owner, which frees it; the one hint serves as both tooltip and
// status bar text.
QAction* MakeAction(QObject* owner, Image image, const QString& caption, const QString& hint) {
  auto* action = new QAction(ExplorerIcon(image), caption, owner);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

QPushButton* BoundButton(QWidget* parent, QAction* action) {
  auto* button = new QPushButton(parent);
  button->setMinimumWidth(142);
  TfrmKavrelBaseNodeQM::BindAction(button, action);
  return button;
}
}  // namespace

TfrmKavrelRootNodeQM::TfrmKavrelRootNodeQM(TKavrelRootNodeQM* ANode, QWidget* parent)
    : TfrmKavrelBaseNodeQM(ANode, parent) {
  // The actions come first, because the buttons and the popup menu below are built from them.
  actConnectionNew = MakeAction(this, Image::ConnectionNew, QStringLiteral("Add New Connection"),
                                QStringLiteral("Add a new connection alias"));
  acFileOpenDefault = MakeAction(this, Image::OpenDefault, QStringLiteral("Open Default"),
                                 QStringLiteral("Open default connection alias file"));
  acFileSetDefault = MakeAction(this, Image::SetDefault, QStringLiteral("Set As Default"),
                                QStringLiteral("Set the current alias connection file name as default"));
  acFileResetDefault = MakeAction(this, Image::ResetDefault, QStringLiteral("Reset Default"),
                                  QStringLiteral("Reset of default connection alias file"));
  // This page is the connection's context object, so Qt drops each connection when the page is
  // destroyed.
  connect(actConnectionNew, &QAction::triggered, this, gui::GuardedSlot([this] { actConnectionNewExecute(); }));
  connect(acFileOpenDefault, &QAction::triggered, this, gui::GuardedSlot([this] { acFileOpenDefaultExecute(); }));
  connect(acFileSetDefault, &QAction::triggered, this, gui::GuardedSlot([this] { acFileSetDefaultExecute(); }));
  connect(acFileResetDefault, &QAction::triggered, this,
          gui::GuardedSlot([this] { acFileResetDefaultExecute(); }));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);

  pnlFilename = new QWidget(this);
  auto* fileLayout = new QVBoxLayout(pnlFilename);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  auto* nameRow = new QHBoxLayout();
  auto* fileLabel = new QLabel(QStringLiteral("File name:"), pnlFilename);
  edtFileName = new QLineEdit(pnlFilename);
  edtFileName->setReadOnly(true);
  fileLabel->setBuddy(edtFileName);
  // textChanged also fires on setText, so a LoadData that brings a different file name reaches
  // OnChangeControl.
  connect(edtFileName, &QLineEdit::textChanged, this, [this] { OnChangeControl(); });
  nameRow->addWidget(fileLabel);
  nameRow->addWidget(edtFileName, 1);
  fileLayout->addLayout(nameRow);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(BoundButton(pnlFilename, acFileOpenDefault));
  buttons->addWidget(BoundButton(pnlFilename, acFileSetDefault));
  buttons->addWidget(BoundButton(pnlFilename, acFileResetDefault));
  buttons->addStretch(1);
  fileLayout->addLayout(buttons);
  layout->addWidget(pnlFilename);

  pnlDefaultHint = new QWidget(this);
  auto* hintLayout = new QHBoxLayout(pnlDefaultHint);
  hintLayout->setContentsMargins(0, 8, 0, 8);
  auto* imgIsDefault = new QLabel(pnlDefaultHint);
  imgIsDefault->setPixmap(ExplorerIcon(Image::Information).pixmap(32, 32));
  lblIsDefault = new QLabel(
      QStringLiteral("The current alias file name is default for all Ostrevia\u00ae applications.\n"
                     "To reset the value press Reset Default button."),
      pnlDefaultHint);
  hintLayout->addWidget(imgIsDefault);
  hintLayout->addWidget(lblIsDefault, 1);
  layout->addWidget(pnlDefaultHint);

  pnlConnection = new QWidget(this);
  auto* connLayout = new QVBoxLayout(pnlConnection);
  connLayout->setContentsMargins(0, 8, 0, 0);
  connLayout->addWidget(
      new QLabel(QStringLiteral("To add a new connection alias press Add New Connection button."), pnlConnection));
  auto* newRow = new QHBoxLayout();
  newRow->addWidget(BoundButton(pnlConnection, actConnectionNew));
  newRow->addStretch(1);
  connLayout->addLayout(newRow);
  layout->addWidget(pnlConnection);
  layout->addStretch(1);

  pmStorageMenu = new QMenu(this);
  pmStorageMenu->addAction(actConnectionNew);
  pmStorageMenu->addSeparator();
  pmStorageMenu->addAction(acFileOpenDefault);
  pmStorageMenu->addAction(acFileSetDefault);
  pmStorageMenu->addAction(acFileResetDefault);

  resize(555, 235);
}

TKavrelRootNodeQM* TfrmKavrelRootNodeQM::ObjectNode() const {
  return static_cast<TKavrelRootNodeQM*>(TfrmKavrelBaseNodeQM::ObjectNode());
}

void TfrmKavrelRootNodeQM::LoadData() {
  edtFileName->setText(ObjectNode() ? ObjectNode()->FileName() : QString());
  TfrmKavrelBaseNodeQM::LoadData();
}

void TfrmKavrelRootNodeQM::UpdateControls() {
  TfrmKavrelBaseNodeQM::UpdateControls();
  UpdateActions();
}

void TfrmKavrelRootNodeQM::UpdateActions() {
  TKavrelRootNodeQM* node = ObjectNode();
  // Without a node isDefault is false, so Reset Default is disabled and the other three actions
  // fail their node check.
  const bool isDefault = node && node->IsDefaultFileName();
  actConnectionNew->setEnabled(node && node->CanInsert());
  // Open Default needs a registered default that the current file is not; ReadCfgFileName is read
  // anew at every update. Example: a named file that is not the default, with nothing registered,
  // leaves Open Default disabled and Set As Default enabled.
  acFileOpenDefault->setEnabled(node && !isDefault && !TKavrelEnvironmentQM::ReadCfgFileName().empty());
  acFileSetDefault->setEnabled(node && !isDefault && !node->FileName().isEmpty());
  acFileResetDefault->setEnabled(isDefault);
  // The hint follows the action's state instead of asking the node again, so the two cannot
  // differ.
  pnlDefaultHint->setVisible(acFileResetDefault->isEnabled());
}

void TfrmKavrelRootNodeQM::actConnectionNewExecute() {
  // -1 asks for a new alias; the root attaches the new node itself, so the page keeps no pointer
  // to it.
  if (TKavrelRootNodeQM* node = ObjectNode()) node->CreateAliasNode(-1);
}

void TfrmKavrelRootNodeQM::acFileOpenDefaultExecute() {
  // The root only sets its file name, and with it the node's name; unlike the two handlers below,
  // this one does not refresh the controls itself.
  if (TKavrelRootNodeQM* node = ObjectNode()) node->OpenDefaultFile();
}

void TfrmKavrelRootNodeQM::acFileSetDefaultExecute() {
  if (TKavrelRootNodeQM* node = ObjectNode()) node->SetFileAsDefault();
  // Runs even without a node, so the actions and the hint panel match the new default state at
  // once.
  UpdateControls();
}

void TfrmKavrelRootNodeQM::acFileResetDefaultExecute() {
  if (TKavrelRootNodeQM* node = ObjectNode()) node->ResetDefaultFile();
  // Afterwards IsDefaultFileName is false, so UpdateActions disables Reset Default and hides the
  // hint panel.
  UpdateControls();
}

}  // namespace kavrel
