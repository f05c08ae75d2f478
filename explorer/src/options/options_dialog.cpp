/*
 * Builds the options dialog's controls in three titled sections above OK and Cancel, and moves
 * values between them and a TKavrelExplorerOptionsQM. LoadFrom fills the controls, and ApplyTo
 * writes them back inside one BeginUpdate/EndUpdate bracket. Execute ties the two together: it
 * loads, runs the dialog modally, applies on OK and, when applying throws, restores the options
 * and shows the dialog again. The trace file name and its label follow the trace check box through
 * chkTraceEnabledClick, which runs on every toggle and after each load.
 */
#include "options/options_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kavrel/components/gui_services.h"
#include "options/explorer_options.h"
#include "shell/modal.h"
#include "shell/widget_helpers.h"

namespace kavrel {

using explorer::SectionTitle;

TfrmKavrelExplorerOptionsQM::TfrmKavrelExplorerOptionsQM(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Explorer Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  explorer::MakeWhite(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(7, 7, 7, 7);

  layout->addWidget(SectionTitle(QStringLiteral("RFC Objects"), this));
  auto* objects = new QFormLayout();
  edtFuncGroupFilter = new QLineEdit(this);
  edtFuncGroupFilter->setPlaceholderText(QStringLiteral("*"));
  auto* groupLabel = new QLabel(QStringLiteral("Function &Group Filter:"), this);
  groupLabel->setBuddy(edtFuncGroupFilter);
  objects->addRow(groupLabel, edtFuncGroupFilter);
  // The function filter starts at "RFC*" only until LoadFrom overwrites it with the stored value.
  edtFuncFilter = new QLineEdit(QStringLiteral("RFC*"), this);
  edtFuncFilter->setPlaceholderText(QStringLiteral("*"));
  auto* funcLabel = new QLabel(QStringLiteral("&Function Filter:"), this);
  funcLabel->setBuddy(edtFuncFilter);
  objects->addRow(funcLabel, edtFuncFilter);
  chkShowFuncGroups = new QCheckBox(QStringLiteral("&Show Function Groups"), this);
  objects->addRow(QString(), chkShowFuncGroups);
  layout->addLayout(objects);

  layout->addWidget(SectionTitle(QStringLiteral("Tracing"), this));
  auto* tracing = new QFormLayout();
  chkTraceEnabled = new QCheckBox(QStringLiteral("&Tracing Enabled"), this);
  tracing->addRow(QString(), chkTraceEnabled);
  edtTraceFileName = new QLineEdit(this);
  lblTraceFileName = new QLabel(QStringLiteral("T&race File Name:"), this);
  lblTraceFileName->setBuddy(edtTraceFileName);
  tracing->addRow(lblTraceFileName, edtTraceFileName);
  layout->addLayout(tracing);
  // The toggled connection keeps the file name field in step with the box whether the user or code
  // (LoadFrom, Execute's retry) changes it.
  connect(chkTraceEnabled, &QCheckBox::toggled, this, [this] { chkTraceEnabledClick(); });

  layout->addWidget(SectionTitle(QStringLiteral("Miscellaneous"), this));
  auto* misc = new QFormLayout();
  chkShowConfirmations = new QCheckBox(QStringLiteral("Show &Confirmations"), this);
  misc->addRow(QString(), chkShowConfirmations);
  chkShowHints = new QCheckBox(QStringLiteral("Show &Hints"), this);
  misc->addRow(QString(), chkShowHints);
  layout->addLayout(misc);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("&OK"), this);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // Each size is the content size plus the 7-pixel margins on both sides: 369 + 2·7 = 383 wide,
  // 321 + 2·7 = 335 high.
  resize(369 + 14, 321 + 14);
  gui::FitWindowTitle(this);
  // The box starts unchecked and no toggled signal fires for that state, so the explicit call
  // disables the file name field at start.
  chkTraceEnabledClick();
}

void TfrmKavrelExplorerOptionsQM::chkTraceEnabledClick() {
  const bool on = chkTraceEnabled->isChecked();
  edtTraceFileName->setEnabled(on);
  lblTraceFileName->setEnabled(on);
}

void TfrmKavrelExplorerOptionsQM::LoadFrom(const TKavrelExplorerOptionsQM& options) {
  edtFuncGroupFilter->setText(options.GroupFilter());
  edtFuncFilter->setText(options.FunctionFilter());
  chkShowFuncGroups->setChecked(options.AllowFunctionGroups());
  chkShowConfirmations->setChecked(options.ShowConfirmations());
  chkShowHints->setChecked(options.ShowHints());
  chkTraceEnabled->setChecked(options.Tracing());
  edtTraceFileName->setText(options.TraceFileName());
  // setChecked emits toggled only on a real change, so this call makes the field match the box
  // even when the loaded value equals the old one.
  chkTraceEnabledClick();
}

void TfrmKavrelExplorerOptionsQM::ApplyTo(TKavrelExplorerOptionsQM& options) const {
  // Every setter runs inside one bracket, so EndUpdate raises a single change notice for all seven
  // values instead of one per setter.
  options.BeginUpdate();
  try {
    options.SetGroupFilter(edtFuncGroupFilter->text());
    options.SetFunctionFilter(edtFuncFilter->text());
    options.SetAllowFunctionGroups(chkShowFuncGroups->isChecked());
    options.SetShowConfirmations(chkShowConfirmations->isChecked());
    options.SetShowHints(chkShowHints->isChecked());
    options.SetTracing(chkTraceEnabled->isChecked());
    options.SetTraceFileName(edtTraceFileName->text());
  } catch (...) {
    // A throwing setter still gets its bracket closed before the exception passes on to Execute.
    options.EndUpdate();
    throw;
  }
  options.EndUpdate();  // the one change notice; its handlers may throw
}

bool TfrmKavrelExplorerOptionsQM::Execute(TKavrelExplorerOptionsQM& AOptions, QWidget* centreOn) {
  TfrmKavrelExplorerOptionsQM dialog;
  dialog.LoadFrom(AOptions);
  // What a failed attempt puts back.
  TKavrelExplorerOptionsQM before;
  // The copy is taken before the dialog runs, so every retry restores the values from when the
  // dialog opened, not those of a failed attempt.
  before.Assign(AOptions);
  if (centreOn != nullptr) {
    // adjustSize lays the dialog out first, so rect() gives its real size and the centre offset is
    // correct.
    dialog.adjustSize();
    dialog.move(centreOn->geometry().center() - dialog.rect().center());
  }
  for (;;) {
    const bool accepted = explorer::RunModal(dialog) == QDialog::Accepted;
    gui::Gui().ProcessEvents();
    // Cancel returns without touching AOptions; after a failed apply they were already restored,
    // so the caller sees the values from before the dialog.
    if (!accepted) return false;
    try {
      dialog.ApplyTo(AOptions);
      return true;
    } catch (...) {
      gui::ShowException(std::current_exception());
      // The options go back to what they were, so that what runs, what is
      // stored and what the dialog shows next agree, whether the user tries
      // again or cancels.
      gui::Guarded([&] { AOptions.Assign(before); });
      // Clearing the box emits toggled, which also disables the file name field. LoadFrom is not
      // called again, so the user's other edits stay in the controls and the next OK retries them
      // with tracing off.
      dialog.chkTraceEnabled->setChecked(false);
    }
  }
}

}  // namespace kavrel
