// The code generator dialog.
#include "codegen/code_generator_form.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "codegen/code_generator.h"
#include "codegen/code_text.h"
#include "codegen/mem_ini_file.h"
#include "codegen/unit_files.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/conn/connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "kavrel/types/data_types.h"
#include "qt_text.h"
#include "shell/wait_scope.h"

namespace kavrel {

namespace {

using explorer_text::Q;
// Converts dialog text to the engine's UTF-16 strings.
std::u16string U(const QString& AText) { return explorer_text::U16(AText); }

// A panel title: a bold label over a one-pixel line.
void AddTitle(QVBoxLayout* ALayout, const QString& ATitle) {
  // The label takes the panel's font in bold, and the line below it is one pixel high.
  auto* label = new QLabel(ATitle);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  ALayout->addWidget(label);
  ALayout->addWidget(line);
}

// Three labelled edits of a titled panel.
QWidget* EditPanel(const QString& ATitle, const QStringList& ALabels, const QList<QLineEdit*>& AEdits) {
  // Labels pair with edits by index, so ALabels needs at least as many entries as AEdits. Each
  // label is the buddy of its edit, so its mnemonic focuses that edit.
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  AddTitle(layout, ATitle);
  auto* grid = new QGridLayout;
  for (int i = 0; i < AEdits.size(); ++i) {
    auto* label = new QLabel(ALabels[i]);
    label->setBuddy(AEdits[i]);
    grid->addWidget(label, i, 0);
    grid->addWidget(AEdits[i], i, 1);
  }
  layout->addLayout(grid);
  return panel;
}

// Two unit names that differ but would give one file (file names are
// compared without regard to case) or one namespace.
bool UnitsClash(const std::u16string& A, const std::u16string& B) {
  // File names are compared with SameText, ignoring case. Namespaces are compared exactly.
  return SameText(KavrelUnitFileName(A), KavrelUnitFileName(B)) || KavrelUnitNamespace(A) == KavrelUnitNamespace(B);
}

// The temporary folder: TEMP, TMP, then /tmp.
QString TemporaryFolder() {
  // The first non-empty variable wins. /tmp is used only when both are unset or empty.
  for (const char* name : {"TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return QString::fromLocal8Bit(value);
  }
  return QStringLiteral("/tmp");
}

}  // namespace

bool TfrmKavrelFunctionCodeGeneratorQM::LessText::operator()(const std::u16string& A, const std::u16string& B) const {
  // Texts that differ only in case compare as equivalent, because both sides are uppercased before
  // comparing.
  return UpperCase(A) < UpperCase(B);
}

// Builds the dialog's widgets and wires its signals. Loading data waits for the first activation.
TfrmKavrelFunctionCodeGeneratorQM::TfrmKavrelFunctionCodeGeneratorQM(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(tr("Generate Source Code"));
  setMinimumSize(415, 455);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  edtOutputDir = new QLineEdit;
  edtOutputDir->setObjectName(QStringLiteral("edtOutputDir"));
  edtOutputDir->setPlaceholderText(tr("<specify directory>"));
  auto makeEdit = [](const char* AName, const QString& AText) {
    auto* edit = new QLineEdit(AText);
    edit->setObjectName(QLatin1String(AName));
    return edit;
  };
  // Each name template holds %s, which KavrelFormatNameTemplate replaces with an object's name to
  // make a class name.
  edtFunctionName = makeEdit("edtFunctionName", QStringLiteral("TKavrel%sFunctionQM"));
  edtTableName = makeEdit("edtTableName", QStringLiteral("TKavrel%sTableQM"));
  edtStructureName = makeEdit("edtStructureName", QStringLiteral("TKavrel%sStructureQM"));
  edtFunctionClass = makeEdit("edtFunctionClass", QStringLiteral("TKavrelFunctionQM"));
  edtTableClass = makeEdit("edtTableClass", QStringLiteral("TKavrelTableQM"));
  edtStructureClass = makeEdit("edtStructureClass", QStringLiteral("TKavrelParameterQM"));

  // The six columns are Object, Type, Class Name, Base Class Name, Unit and Generate. Cell and
  // GenerateSources read them by these indexes, 0 to 5.
  grdStructuredType = new QTableWidget(0, 6);
  grdStructuredType->setObjectName(QStringLiteral("grdStructuredType"));
  grdStructuredType->setHorizontalHeaderLabels(
      {tr("Object"), tr("Type"), tr("Class Name"), tr("Base Class Name"), tr("Unit"), tr("Generate")});
  const int widths[] = {100, 35, 100, 100, 100, 100};
  for (int i = 0; i < 6; ++i) grdStructuredType->setColumnWidth(i, widths[i]);
  grdStructuredType->verticalHeader()->hide();
  grdStructuredType->verticalHeader()->setDefaultSectionSize(18);
  grdStructuredType->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grdStructuredType->setSelectionMode(QAbstractItemView::ContiguousSelection);

  btnReloadMap = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), tr("&Refresh Structured Data Types"));
  btnGenerate = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), tr("&Generate"));
  btnCancel = new QPushButton(tr("&Cancel"));
  btnReloadMap->setObjectName(QStringLiteral("btnReloadMap"));
  btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Only Generate answers Enter. The other two buttons are kept from becoming the default when
  // they take focus.
  btnGenerate->setDefault(true);
  btnReloadMap->setAutoDefault(false);
  btnCancel->setAutoDefault(false);

  auto* pnlOutputDir = new QWidget;
  auto* outputLayout = new QVBoxLayout(pnlOutputDir);
  outputLayout->setContentsMargins(0, 0, 0, 0);
  auto* outputLabel = new QLabel(tr("&Output Directory:"));
  outputLabel->setBuddy(edtOutputDir);
  outputLayout->addWidget(outputLabel);
  outputLayout->addWidget(edtOutputDir);

  auto* pnlName = EditPanel(tr("Name Templates"), {tr("&Function:"), tr("Ta&ble:"), tr("&Structure:")},
                            {edtFunctionName, edtTableName, edtStructureName});
  auto* pnlClass = EditPanel(tr("Base Classes"), {tr("F&unction:"), tr("T&able:"), tr("S&tructure:")},
                             {edtFunctionClass, edtTableClass, edtStructureClass});
  auto* pnlStructuredTypes = new QWidget;
  auto* typesLayout = new QVBoxLayout(pnlStructuredTypes);
  typesLayout->setContentsMargins(0, 0, 0, 0);
  AddTitle(typesLayout, tr("Structured Data Types"));
  typesLayout->addWidget(grdStructuredType);

  auto* pnlControl = new QWidget;
  auto* controlLayout = new QHBoxLayout(pnlControl);
  controlLayout->setContentsMargins(0, 0, 0, 0);
  controlLayout->addWidget(btnReloadMap);
  controlLayout->addStretch();
  controlLayout->addWidget(btnGenerate);
  controlLayout->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(7, 7, 7, 7);
  layout->addWidget(pnlOutputDir);
  layout->addWidget(pnlName);
  layout->addWidget(pnlClass);
  layout->addWidget(pnlStructuredTypes, 1);
  layout->addWidget(pnlControl);

  // What Generate uses is what the fields show: the grid follows them as
  // they are typed.
  for (QLineEdit* edit : {edtFunctionName, edtTableName, edtStructureName, edtFunctionClass, edtTableClass,
                          edtStructureClass}) {
    connect(edit, &QLineEdit::textChanged, this, gui::GuardedSlot([this] { ApplyTemplates(); }));
  }
  connect(btnGenerate, &QPushButton::clicked, this, gui::GuardedSlot([this] { GenerateSources(); }));
  connect(btnReloadMap, &QPushButton::clicked, this, gui::GuardedSlot([this] { FillTypeGrid(); }));
  // Cancel rejects the dialog, so Execute returns false.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmKavrelFunctionCodeGeneratorQM::~TfrmKavrelFunctionCodeGeneratorQM() = default;

bool TfrmKavrelFunctionCodeGeneratorQM::Execute(TKavrelCustomConnectionQM* AConnection,
                                                const std::u16string& AFunctionName, TWaitProcQM ABeginWait,
                                                TWaitProcQM AEndWait, bool AShowConfirmations) {
  // The form exists only for this call. Execute returns true only when GenerateSources reached
  // accept.
  auto form = std::make_unique<TfrmKavrelFunctionCodeGeneratorQM>();
  return form->InternalExecute(AConnection, AFunctionName, std::move(ABeginWait), std::move(AEndWait),
                               AShowConfirmations);
}

bool TfrmKavrelFunctionCodeGeneratorQM::Execute(TKavrelvClientConnectionQM* AConnection,
                                                const std::u16string& AFunctionName, TWaitProcQM ABeginWait,
                                                TWaitProcQM AEndWait, bool AShowConfirmations) {
  // A missing client connection is passed on as null, which LoadStructuredTypes refuses.
  return Execute(AConnection != nullptr ? static_cast<TKavrelCustomConnectionQM*>(AConnection->RfcConnection()) : nullptr,
                 AFunctionName, std::move(ABeginWait), std::move(AEndWait), AShowConfirmations);
}

void TfrmKavrelFunctionCodeGeneratorQM::Setup(TKavrelCustomConnectionQM* AConnection,
                                              const std::u16string& AFunctionName, TWaitProcQM ABeginWait,
                                              TWaitProcQM AEndWait, bool AShowConfirmations) {
  // Setup only stores its arguments. The connection is first used when the dialog is activated.
  setWindowTitle(tr("Generate Source Code - %1").arg(Q(UpperCase(AFunctionName))));
  FConnection = AConnection;
  FBeginWait = std::move(ABeginWait);
  FEndWait = std::move(AEndWait);
  FFunctionName = AFunctionName;
  FShowConfirmations = AShowConfirmations;
}

bool TfrmKavrelFunctionCodeGeneratorQM::InternalExecute(TKavrelCustomConnectionQM* AConnection,
                                                        const std::u16string& AFunctionName,
                                                        TWaitProcQM ABeginWait, TWaitProcQM AEndWait,
                                                        bool AShowConfirmations) {
  Setup(AConnection, AFunctionName, std::move(ABeginWait), std::move(AEndWait), AShowConfirmations);
  return exec() == QDialog::Accepted;
}

void TfrmKavrelFunctionCodeGeneratorQM::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  QueueActivate();
}

void TfrmKavrelFunctionCodeGeneratorQM::changeEvent(QEvent* AEvent) {
  QDialog::changeEvent(AEvent);
  // Every gain of focus queues an activation. FormActivate loads data only once.
  if (AEvent->type() == QEvent::ActivationChange && isActiveWindow()) QueueActivate();
}

void TfrmKavrelFunctionCodeGeneratorQM::QueueActivate() {
  // Several show and activation events before the timer fires lead to a single FormActivate.
  if (FActivatePending) return;
  FActivatePending = true;
  // After the window is on screen, so that the wait shows over it.
  QTimer::singleShot(0, this, gui::GuardedSlot([this] {
                       FActivatePending = false;
                       FormActivate();
                     }));
}

void TfrmKavrelFunctionCodeGeneratorQM::FormActivate() {
  gui::Gui().ProcessEvents();
  // FInitalized is set only after loading and filling succeed. If either raises, the next
  // activation tries again.
  if (FInitalized) return;
  edtOutputDir->setText(TemporaryFolder());
  LoadStructuredTypes();
  FillTypeGrid();
  FInitalized = true;
}

void TfrmKavrelFunctionCodeGeneratorQM::LoadStructuredTypes() {
  // The wait indication lasts until this method returns or raises.
  explorer::WaitScope wait(FBeginWait, FEndWait);
  if (FConnection == nullptr) KavrelRaiseException(u"Source code cannot be generated: no connection is given.");
  std::unique_ptr<TKavrelFunctionQM> function;
  const TKavrelDataFormatQM* format = FConnection->DataFormat();
  const TKavrelBytesPerCharQM bpc = format != nullptr ? format->ActualBytesPerChar() : bcAutoDetect;
  // The interface is read the same way InterfaceFunction does it for generation, so the grid
  // offers the structures the generator will see.
  if (bpc == bcTwo || bpc == bcFour) {
    function = std::make_unique<TKavrelGetFunctionInterfaceUSQM>();
    function->InParameterByName(u"NONE_UNICODE_LENGTH")->SetAsString(u"Y");
  } else {
    function = std::make_unique<TKavrelGetFunctionInterfaceQM>();
  }
  grdStructuredType->setRowCount(0);
  function->SetConnection(FConnection);
  // Each entry is an object name plus _fnc, _tab or _str. FillTypeGrid splits the last four
  // characters off again.
  FTypes.insert(FFunctionName + u"_fnc");
  function->InParameterByName(u"FUNCNAME")->SetAsString(FFunctionName);
  if (!function->ExecFunction(true)) {
    KavrelRaiseException(Format(u"Cannot get the interface of function module %s.", FFunctionName));
  }
  TKavrelTableQM& params = *function->TableByName(u"PARAMS");
  for (params.First(); !params.Eof(); params.Next()) {
    const std::u16string paramClass = params.FieldByName(u"PARAMCLASS")->AsString();
    const std::u16string exid = params.FieldByName(u"EXID")->AsString();
    const std::u16string tabName = params.FieldByName(u"TABNAME")->AsString();
    switch (paramClass.empty() ? u' ' : paramClass[0]) {
      case u'C':
      case u'E':
      case u'I':
        // Only structured scalar parameters with a TABNAME add a structure class. Table parameters
        // add their TABNAME as a table class.
        if (KavrelIsStructType(exid, &FConnection->Attributes()) && !tabName.empty()) FTypes.insert(tabName + u"_str");
        break;
      case u'T': FTypes.insert(tabName + u"_tab"); break;
      default: break;
    }
  }
}

namespace {

// A cell's text as the dialog made it from a field; a cell whose text
// differs from it was edited in the grid.
constexpr int kMadeRole = Qt::UserRole;
// The kind of a row's object ("fnc", "tab", "str"), on its class cell.
constexpr int kKindRole = Qt::UserRole + 1;

// A name the template of a kind makes a class name of; "Z" is no word any
// identifier rule sets apart.
constexpr std::u16string_view kSampleName = u"Z";

// A name counts as an identifier only if it is non-empty and KavrelSafeIdentifier returns it
// unchanged.
bool IsIdentifier(std::u16string_view AName) { return !AName.empty() && KavrelSafeIdentifier(AName) == AName; }

// A base class as the generator takes it: a name, or names joined by "::".
bool IsClassName(std::u16string_view AName) {
  // One leading "::" is allowed. After that, every part between separators must be an identifier.
  // For example, ::A::B passes, while A:: and A::::B fail on their empty part.
  if (AName.substr(0, 2) == u"::") AName.remove_prefix(2);
  for (;;) {
    const std::size_t sep = AName.find(u"::");
    if (!IsIdentifier(AName.substr(0, sep))) return false;
    if (sep == std::u16string_view::npos) return true;
    AName.remove_prefix(sep + 2);
  }
}

}  // namespace

TfrmKavrelFunctionCodeGeneratorQM::KindFields TfrmKavrelFunctionCodeGeneratorQM::FieldsOf(
    std::u16string_view AKind) const {
  // Any kind other than fnc or tab is treated as a structure.
  if (AKind == u"fnc") return {edtFunctionName, edtFunctionClass, u"Function"};
  if (AKind == u"tab") return {edtTableName, edtTableClass, u"Table"};
  return {edtStructureName, edtStructureClass, u"Structure"};
}

void TfrmKavrelFunctionCodeGeneratorQM::CheckTemplates() const {
  // Each template is tried with the sample name and each non-empty base class is checked. The
  // first failure stops everything with an exception.
  for (const std::u16string_view kind : {u"fnc", u"tab", u"str"}) {
    const KindFields fields = FieldsOf(kind);
    const std::u16string name = U(fields.Name->text());
    const std::u16string made = KavrelFormatNameTemplate(name, kSampleName);
    if (!IsIdentifier(made)) {
      KavrelRaiseException(Format(
          u"The %s name template %s does not make a C++ class name: with an object's name for %%s, it must give "
          u"ASCII letters, digits and \"_\" only, not starting with a digit, and no C++ keyword. Nothing is generated.",
          fields.Title, QuotedText(name)));
    }
    // The base class is trimmed before the check, and an empty base class is allowed.
    const std::u16string base = U(fields.Base->text().trimmed());
    if (!base.empty() && !IsClassName(base)) {
      KavrelRaiseException(Format(
          u"The %s base class %s is no C++ class name: ASCII letters, digits and \"_\" only, not starting with a digit, "
          u"parts of a qualified name joined by \"::\". Nothing is generated.",
          fields.Title, QuotedText(base)));
    }
  }
}

void TfrmKavrelFunctionCodeGeneratorQM::ApplyTemplates() {
  // Follow a cell only where its new text is known: a template still being
  // typed ("T%") leaves it as it is, Generate refuses it.
  auto follow = [](QTableWidgetItem* AItem, const std::optional<QString>& AText) {
    // A cell follows only while it still shows the text the dialog made for it. This keeps edits
    // made in the grid, and leaves the cell alone when the new text is unknown.
    if (AItem == nullptr || !AText || AItem->text() != AItem->data(kMadeRole).toString()) return;
    AItem->setText(*AText);
    AItem->setData(kMadeRole, *AText);
  };
  for (int row = 0; row < grdStructuredType->rowCount(); ++row) {
    QTableWidgetItem* classItem = grdStructuredType->item(row, 2);
    if (classItem == nullptr) continue;
    const KindFields fields = FieldsOf(U(classItem->data(kKindRole).toString()));
    std::optional<QString> className;
    try {
      // A template that cannot be formatted yet leaves className empty.
      className = Q(KavrelFormatNameTemplate(U(fields.Name->text()), Cell(row, 0)));
    } catch (const EKavrelExceptionQM&) {
    }
    follow(classItem, className);
    // The base class cell takes the field text as typed, without trimming.
    follow(grdStructuredType->item(row, 3), fields.Base->text());
  }
}

void TfrmKavrelFunctionCodeGeneratorQM::FillTypeGrid() {
  // An invalid template raises here, before the grid is rebuilt.
  CheckTemplates();
  grdStructuredType->setRowCount(static_cast<int>(FTypes.size()));
  int row = 0;
  for (const std::u16string& entry : FTypes) {
    // For example, ABC_tab gives the name ABC and the kind tab.
    const std::u16string name = entry.substr(0, entry.size() - 4);
    const std::u16string kind = LowerCase(entry.substr(entry.size() - 3));
    QString type, className, baseClass;
    if (kind == u"fnc") {
      type = QStringLiteral("Fnc");
      className = Q(KavrelFormatNameTemplate(U(edtFunctionName->text()), name));
      baseClass = edtFunctionClass->text();
    } else if (kind == u"tab") {
      type = QStringLiteral("Tab");
      className = Q(KavrelFormatNameTemplate(U(edtTableName->text()), name));
      baseClass = edtTableClass->text();
    } else {
      type = QStringLiteral("Str");
      className = Q(KavrelFormatNameTemplate(U(edtStructureName->text()), name));
      baseClass = edtStructureClass->text();
    }
    // The unit defaults to qmKavrel plus the function name, and Generate defaults to Y.
    const QString cells[] = {Q(name), type, className, baseClass, Q(u"qmKavrel" + FFunctionName),
                             QStringLiteral("Y")};
    for (int column = 0; column < 6; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      // The made text is stored on each cell, so ApplyTemplates can tell edited cells apart.
      item->setData(kMadeRole, cells[column]);
      if (column == 2) item->setData(kKindRole, Q(kind));
      grdStructuredType->setItem(row, column, item);
    }
    ++row;
  }
}

std::u16string TfrmKavrelFunctionCodeGeneratorQM::Cell(int ARow, int AColumn) const {
  // A missing cell reads as empty text.
  const QTableWidgetItem* item = grdStructuredType->item(ARow, AColumn);
  return item != nullptr ? U(item->text()) : std::u16string();
}

void TfrmKavrelFunctionCodeGeneratorQM::GenerateSources() {
  // The check runs before the grid is updated, so the grid is never filled from a template that
  // Generate would refuse.
  CheckTemplates();
  ApplyTemplates();
  explorer::WaitScope wait(FBeginWait, FEndWait);
  TKavrelMemIniFileQM settings;
  std::vector<TKavrelGeneratedUnitQM> units;
  std::vector<int> unitRows;  // the first row of each unit
  std::vector<TKavrelUnitFileQM> files;
  const std::u16string folder = U(edtOutputDir->text());
  for (int row = 0; row < grdStructuredType->rowCount(); ++row) {
    // Each row becomes one settings section named after its object and lowercased type. For
    // example, object ABC with type Tab gives section ABC_tab.
    const std::u16string section = Cell(row, 0) + u"_" + LowerCase(Cell(row, 1));
    settings.WriteString(section, u"Type", Cell(row, 1));
    settings.WriteString(section, u"Class", Cell(row, 2));
    settings.WriteString(section, u"BaseClass", Cell(row, 3));
    settings.WriteString(section, u"Unit", Cell(row, 4));
    settings.WriteString(section, u"Gen", UpperCase(Cell(row, 5)));
    const std::u16string unit = Cell(row, 4);
    // Rows with the same unit name share one unit. A different name that UnitsClash matches is
    // refused below.
    const auto same = std::find_if(units.begin(), units.end(), [&](const TKavrelGeneratedUnitQM& AUnit) {
      return AUnit.Name == unit || UnitsClash(AUnit.Name, unit);
    });
    // units, unitRows and files grow together, so index i refers to the same unit in all three.
    if (same == units.end()) {
      units.push_back({unit, {}, {}});
      unitRows.push_back(row);
      files.push_back({KavrelUnitFilePath(folder, unit), {}});
    } else if (same->Name != unit) {
      // Two units that would share one file or one namespace: the classes
      // of the second would be written nowhere.
      const int first = unitRows[static_cast<std::size_t>(same - units.begin())];
      // Row numbers are shown counting from 1.
      KavrelRaiseException(Format(
          u"The units \"%s\" of row %d (%s %s) and \"%s\" of row %d (%s %s) would share one file or namespace. Give "
          u"both rows the same unit name or clearly different ones.",
          same->Name, first + 1, Cell(first, 0), Cell(first, 1), unit, row + 1, Cell(row, 0), Cell(row, 1)));
    }
  }
  if (FShowConfirmations) {
    for (const TKavrelUnitFileQM& file : files) {
      std::error_code ignored;
      // If the existence check itself fails, the file is treated as absent and no question is
      // asked.
      if (!std::filesystem::exists(file.FileName, ignored)) continue;
      const QString text =
          tr("File %1 already exists. Do you want to replace it?").arg(QString::fromStdString(file.FileName.string()));
      if (gui::Gui().Ask(gui::Severity::Question, windowTitle(), text, gui::Buttons::YesNo, gui::Answer::No) !=
          gui::Answer::Yes) {
        gui::Abort();
      }
    }
  }
  // Gen fills each unit's Text and Warnings from the settings.
  TKavrelFunctionCodeGeneratorQM::Gen(FConnection, settings, units);
  KavrelEnsureOutputFolder(folder);
  // Each text goes to the file at the same index as its unit.
  for (std::size_t i = 0; i < files.size(); ++i) files[i].Text = std::move(units[i].Text);
  KavrelWriteUnitFiles(files);
  QStringList warnings;
  for (const TKavrelGeneratedUnitQM& unit : units)
    for (const std::u16string& warning : unit.Warnings) warnings << Q(warning);
  warnings.removeDuplicates();  // a structure and its table class say it alike
  if (!warnings.isEmpty()) {
    gui::Gui().Ask(gui::Severity::Warning, windowTitle(),
                   tr("The units are written. %1\nSee Known limits in the code generator's guide.")
                       .arg(warnings.join(QLatin1Char('\n'))),
                   gui::Buttons::Ok, gui::Answer::Ok);
  }
  // The dialog closes as accepted only after all files are written.
  accept();
}

}  // namespace kavrel
