/*
 * Base page for a node: it holds the node pointer and a modified flag. The change handlers set the
 * flag, and SaveData clears it after pushing the edits into the node. Static helpers enable widget
 * trees recursively and bind buttons to actions. A button bound by BindAction carries its action
 * in a dynamic property, and SetControlsEnabled checks that property so it leaves such a button to
 * its action.
 */
#include "nodes/base_page.h"

#include <QAbstractButton>
#include <QAction>

#include "nodes/base_node.h"

namespace kavrel {

namespace {
// Dynamic property name under which BindAction stores the action; IsActionBound reads it back as a
// QObject pointer.
constexpr char kBoundAction[] = "kavrelBoundAction";

// Copies text, tooltip, icon and the enabled and visible state; it runs once at binding and again
// on each change of the action.
void SyncButton(QAbstractButton* button, const QAction* action) {
  button->setText(action->text());
  button->setToolTip(action->toolTip());
  button->setIcon(action->icon());
  button->setEnabled(action->isEnabled());
  button->setVisible(action->isVisible());
}
}  // namespace

TfrmKavrelBaseNodeQM::TfrmKavrelBaseNodeQM(TKavrelBaseNodeQM* ANode, QWidget* parent)
    : QFrame(parent), FObjectNode(ANode) {
  resize(320, 240);
}

TfrmKavrelBaseNodeQM::~TfrmKavrelBaseNodeQM() = default;

bool TfrmKavrelBaseNodeQM::ReadOnly() const {
  if (FObjectNode == nullptr || FObjectNode->Active()) return true;
  return !FObjectNode->CanEdit();
}

void TfrmKavrelBaseNodeQM::LoadData() {
  FModified = false;
  UpdateControls();
}

void TfrmKavrelBaseNodeQM::SaveData() {
  // If Update throws, the line below is not reached, so the edits still count as modified.
  if (FModified && FObjectNode != nullptr) FObjectNode->Update();
  FModified = false;
}

bool TfrmKavrelBaseNodeQM::IsActionBound(const QWidget* control) {
  return control->property(kBoundAction).value<QObject*>() != nullptr;
}

void TfrmKavrelBaseNodeQM::SetControlsEnabled(bool AEnabled, QWidget* AControl, bool ASkipSelf) {
  if (AControl == nullptr || IsActionBound(AControl)) return;
  const QWidget* parent = AControl->parentWidget();
  // Example: with AEnabled true under a disabled parent, the effective state is false. With
  // ASkipSelf the control keeps its own state, but its children still get the computed state.
  const bool effective = AEnabled && (parent == nullptr || parent->isEnabled());
  if (!ASkipSelf) AControl->setEnabled(effective);
  for (QObject* child : AControl->children()) {
    // Top-level windows parented to the control are skipped, so their state is left alone.
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
      SetControlsEnabled(effective, widget, false);
    }
  }
}

void TfrmKavrelBaseNodeQM::BindAction(QAbstractButton* button, QAction* action) {
  button->setProperty(kBoundAction, QVariant::fromValue<QObject*>(action));
  SyncButton(button, action);
  // The button is the context of this connection, so the connection ends when the button is
  // destroyed.
  QObject::connect(action, &QAction::changed, button, [button, action] { SyncButton(button, action); });
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

}  // namespace kavrel
