// The modal dialog that edits the explorer options.
//
// Execute shows it for an options object and, on OK, moves the controls
// into the object inside one update bracket (one change notice). When
// applying fails (typically the trace file cannot be created when tracing
// is switched on by a change handler), the error is shown, the object gets
// back the values it had when the dialog opened, the trace check box is
// cleared and the dialog comes back; Cancel then leaves the object as it
// was before. Execute never saves.
#ifndef KAVREL_EXPLORER_OPTIONS_OPTIONS_DIALOG_H
#define KAVREL_EXPLORER_OPTIONS_OPTIONS_DIALOG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kavrel {

class TKavrelExplorerOptionsQM;

class TfrmKavrelExplorerOptionsQM : public QDialog {
  Q_OBJECT

 public:
  // True when the options were changed through OK.
  static bool Execute(TKavrelExplorerOptionsQM& AOptions, QWidget* centreOn = nullptr);

  explicit TfrmKavrelExplorerOptionsQM(QWidget* parent = nullptr);

  // Copies the options into the controls.
  void LoadFrom(const TKavrelExplorerOptionsQM& options);
  // Copies the controls into the options inside one update bracket; change
  // handlers' exceptions pass out.
  void ApplyTo(TKavrelExplorerOptionsQM& options) const;

  // Enables the trace file name and its label exactly while tracing is
  // checked.
  void chkTraceEnabledClick();

  QLineEdit* edtFuncGroupFilter = nullptr;
  QLineEdit* edtFuncFilter = nullptr;
  QCheckBox* chkShowFuncGroups = nullptr;
  QCheckBox* chkTraceEnabled = nullptr;
  QLabel* lblTraceFileName = nullptr;
  QLineEdit* edtTraceFileName = nullptr;
  QCheckBox* chkShowConfirmations = nullptr;
  QCheckBox* chkShowHints = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_OPTIONS_OPTIONS_DIALOG_H
