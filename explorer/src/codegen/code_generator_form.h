// TfrmKavrelFunctionCodeGeneratorQM: the dialog that prepares and runs a
// generation of wrapper units for one function module.
//
// On its first activation it reads the module's interface once and lists
// the module and every structured type the interface uses in an editable
// grid (object, type, class name, base class, unit, generate flag), with
// class names from the name templates. Refresh fills the grid again from
// what was read (edits in the grid are lost); Generate writes the units
// into the output folder and closes the dialog with OK.
//
// Generation runs wholly in memory first; the files are then written
// together (unit_files.h), after asking before any existing file is
// replaced while confirmations are on. Rows whose different unit names
// would share one file or namespace (names that differ only in letter
// case) are refused before anything is generated, naming both rows. Every
// failure is shown through the GUI services' error display and leaves the
// dialog open; a refused overwrite ends the generation silently.
//
// The connection (the alias node's connection component, whose engine
// connection is used, or an engine connection) is not owned and must stay
// open while the dialog runs.
#ifndef KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_FORM_H
#define KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_FORM_H

#include <QDialog>
#include <functional>
#include <set>
#include <string>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kavrel {

class TKavrelCustomConnectionQM;
class TKavrelvClientConnectionQM;

class TfrmKavrelFunctionCodeGeneratorQM : public QDialog {
  Q_OBJECT

 public:
  using TWaitProcQM = std::function<void()>;

  // Creates the dialog without owner, runs it modally and frees it; true
  // when units were generated. AShowConfirmations: the explorer option that
  // asks before existing files are replaced.
  static bool Execute(TKavrelvClientConnectionQM* AConnection, const std::u16string& AFunctionName,
                      TWaitProcQM ABeginWait, TWaitProcQM AEndWait, bool AShowConfirmations = true);
  // The same over an engine connection.
  static bool Execute(TKavrelCustomConnectionQM* AConnection, const std::u16string& AFunctionName,
                      TWaitProcQM ABeginWait, TWaitProcQM AEndWait, bool AShowConfirmations = true);

  explicit TfrmKavrelFunctionCodeGeneratorQM(QWidget* AParent = nullptr);
  ~TfrmKavrelFunctionCodeGeneratorQM() override;

  // Stores the arguments, shows the dialog modally; true on OK.
  bool InternalExecute(TKavrelCustomConnectionQM* AConnection, const std::u16string& AFunctionName,
                       TWaitProcQM ABeginWait, TWaitProcQM AEndWait, bool AShowConfirmations = true);
  // InternalExecute without showing the dialog.
  void Setup(TKavrelCustomConnectionQM* AConnection, const std::u16string& AFunctionName, TWaitProcQM ABeginWait,
             TWaitProcQM AEndWait, bool AShowConfirmations = true);

  // Reads the interface and fills the grid on the first activation; a
  // failure (shown by the caller) leaves it to the next activation.
  void FormActivate();
  void LoadStructuredTypes();
  void FillTypeGrid();
  void GenerateSources();
  bool Initialized() const { return FInitalized; }
  // Object name + "_fnc" / "_tab" / "_str", sorted without regard to case.
  std::vector<std::u16string> Types() const { return {FTypes.begin(), FTypes.end()}; }

  QLineEdit* edtOutputDir;
  QLineEdit* edtFunctionName;
  QLineEdit* edtTableName;
  QLineEdit* edtStructureName;
  QLineEdit* edtFunctionClass;
  QLineEdit* edtTableClass;
  QLineEdit* edtStructureClass;
  QTableWidget* grdStructuredType;
  QPushButton* btnReloadMap;
  QPushButton* btnGenerate;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

 private:
  struct LessText {
    bool operator()(const std::u16string& A, const std::u16string& B) const;
  };
  // The template and base-class fields of a row's kind ("fnc", "tab",
  // "str") and how a message names them.
  struct KindFields {
    QLineEdit* Name;
    QLineEdit* Base;
    const char16_t* Title;
  };
  KindFields FieldsOf(std::u16string_view AKind) const;
  // Throws EKavrelExceptionQM, naming the field, for a name template that
  // does not make a C++ class name or a base class that is none.
  void CheckTemplates() const;
  // The grid's class names and base classes that are still those the
  // fields made follow the fields; names edited in the grid stay. A field
  // that is not valid (yet) changes nothing.
  void ApplyTemplates();
  // Runs FormActivate once for a burst of show and activation events.
  void QueueActivate();
  std::u16string Cell(int ARow, int AColumn) const;

  std::set<std::u16string, LessText> FTypes;
  std::u16string FFunctionName;
  TKavrelCustomConnectionQM* FConnection = nullptr;
  bool FInitalized = false;
  bool FActivatePending = false;
  bool FShowConfirmations = true;
  TWaitProcQM FBeginWait;
  TWaitProcQM FEndWait;
};

}  // namespace kavrel

#endif  // KAVREL_EXPLORER_CODEGEN_CODE_GENERATOR_FORM_H
