// The alias page's data: loading and saving the alias, enabling the
// controls, the Info report and the actions.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#include "kavrel/client/alias.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/errors.h"
#include "kavrel/types/data_format.h"
#include "nodes/alias_node.h"
#include "nodes/alias_page.h"
#include "options/explorer_options.h"
#include "qt_text.h"

namespace kavrel {

using explorer_text::Q;

namespace {

// The largest SAPRFC.INI the page reads.
constexpr off_t kMaxIniFileSize = 1024 * 1024;

// Combo items carry the value they stand for; the item order is the
// user's, not the order of the values.
void SelectValue(QComboBox* combo, int value) {
  // findData gives -1 when no item carries the value, and setCurrentIndex(-1) then leaves the
  // combo with nothing selected. For example, with items "A" carrying 2 and "B" carrying 0,
  // SelectValue(combo, 0) selects index 1.
  const int index = combo->findData(value);
  combo->setCurrentIndex(index);
}

// With no current item, currentData() is an invalid QVariant and toInt() gives 0, so an empty
// selection reads as the value 0.
int Value(const QComboBox* combo) { return combo->currentData().toInt(); }

// Spaces around a value are dropped before it reaches the alias, so an entry of spaces only is
// saved as empty.
std::u16string Trimmed(const QString& text) { return text.trimmed().toStdU16String(); }
std::u16string Trimmed(const QLineEdit* edit) { return Trimmed(edit->text()); }

}  // namespace

// The cast is unchecked: it relies on the page having been built for an alias node, which the
// constructor's parameter type requires.
TKavrelAliasNodeQM* TfrmKavrelAliasNodeQM::ObjectNode() const {
  return static_cast<TKavrelAliasNodeQM*>(TfrmKavrelBaseNodeQM::ObjectNode());
}

QStringList TfrmKavrelAliasNodeQM::ReadDestinations() {
  QStringList result;
  const QString fileName = QString::fromStdU16String(KavrelGetSAPRFCINIFileName());
  // Without an ini file name the list is empty, which is not an error.
  if (fileName.isEmpty()) return result;
  // The stand-in reads the same file only when it is a regular file of at
  // most 1 MiB; anything else lists no destination. It is opened without
  // blocking, so a FIFO put in its place cannot stall the window, and only
  // then looked at, so what is looked at is what is read.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file that is missing or cannot be opened gives an empty list.
  if (fd < 0) return result;
  QFile file;
  // Once the QFile has taken the descriptor with AutoCloseHandle, it closes it on every later
  // return. The descriptor is closed here by hand only when taking it failed.
  if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxIniFileSize) return result;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // A line without '=' is skipped. The key is trimmed and compared without regard to case, so "
    // dest = PRD " yields "PRD", while "DESTINATION=X" is skipped.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (line.left(eq).trimmed().compare(QLatin1String("DEST"), Qt::CaseInsensitive) != 0) continue;
    const QString value = line.mid(eq + 1).trimmed();
    // Empty values are dropped, but a destination listed twice appears twice.
    if (!value.isEmpty()) result << value;
  }
  // The sort ignores case: "prd", "DEV" and "qas" come out as "DEV", "prd", "qas".
  std::sort(result.begin(), result.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return result;
}

void TfrmKavrelAliasNodeQM::LoadData() {
  TKavrelAliasNodeQM* node = ObjectNode();
  edtName->setText(node ? node->Name() : QString());

  // Signals are blocked while the list is refilled, so clearing and adding items does not count as
  // an edit of the page.
  cbDestination->blockSignals(true);
  cbDestination->clear();
  cbDestination->addItems(ReadDestinations());
  cbDestination->blockSignals(false);

  if (TKavrelAliasQM* alias = node ? node->Alias() : nullptr) {
    // Set as edit text after the refill, so the alias's destination shows even when the ini file
    // lists no such name.
    cbDestination->setEditText(Q(alias->DEST()));
    edtClient->setText(Q(alias->CLIENT()));
    edtUser->setText(Q(alias->USER()));
    cbLanguage->setEditText(Q(alias->LANG()));

    const TKavrelSapTypeQM type = alias->SAPTYPE();
    SelectValue(cbType, type);
    // An alias type that no item carries would leave the combo empty, so the type item falls back
    // to stR3_3QM. The switch below still uses the alias's own type.
    if (cbType->currentIndex() < 0) SelectValue(cbType, stR3_3QM);
    // Only the fields of the alias's type are loaded; the edits of the other types keep whatever
    // they already held.
    switch (type) {
      case stLoadBalancing_BQM:
        edtR3Name->setText(Q(alias->R3NAME()));
        edtMSHost->setText(Q(alias->MSHOST()));
        edtGroup->setText(Q(alias->GROUP()));
        break;
      case stExternalRFCProgram_EQM:
        edtGWHost->setText(Q(alias->GWHOST()));
        edtGWService->setText(Q(alias->GWSERV()));
        edtTPName->setText(Q(alias->TPNAME()));
        break;
      default:
        edtASHost->setText(Q(alias->ASHOST()));
        edtSysNr->setText(Q(alias->SYSNR()));
        // The application-server page and the external-program page both show the alias's GWHOST
        // and GWSERV, each in its own pair of edits.
        edtASGWHost->setText(Q(alias->GWHOST()));
        edtASGWService->setText(Q(alias->GWSERV()));
        break;
    }

    SelectValue(cbUseSAPGUI, alias->USE_SAPGUI());
    // The tracing items carry 1 for on and 0 for off.
    SelectValue(cbTracing, alias->RFC_TRACE() ? 1 : 0);
    edtCodepage->setText(Q(alias->CODEPAGE()));
    cbxABAPDebug->setChecked(alias->ABAP_DEBUG());
    cbxNoCompression->setChecked(alias->WAN_CONN());
    cbxSNCEnabled->setChecked(alias->SNC_MODE());
    // With SNC off, the SNC edits keep their earlier text and the protection level shows
    // qopDefaultQM.
    if (alias->SNC_MODE()) {
      SelectValue(cbSNCQop, alias->SNC_QOP());
      edtSNCMyName->setText(Q(alias->SNC_MYNAME()));
      edtSNCPartnerName->setText(Q(alias->SNC_PARTNERNAME()));
      edtSNCLib->setText(Q(alias->SNC_LIB()));
    } else {
      SelectValue(cbSNCQop, qopDefaultQM);
    }

    const TKavrelDataFormatQM* format = alias->DataFormat();
    SelectValue(cbIntegerType, format->IntType());
    SelectValue(cbFloatType, format->FloatType());
    SelectValue(cbBytesPerChar, format->BytesPerChar());
    SelectValue(cbMapBCD, format->MapBCDToType());
  }
  TfrmKavrelBaseNodeQM::LoadData();
}

void TfrmKavrelAliasNodeQM::SaveData() {
  TKavrelAliasNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  // Checked before anything is taken: the page keeps the typed text, the
  // alias what it had.
  if (const QString error = TKavrelAliasNodeQM::CodePageError(edtCodepage->text()); !error.isEmpty()) {
    throw PlainError(error.toStdU16String());
  }
  // A name that SetName refuses throws here, before any alias field is written.
  node->SetName(edtName->text());
  if (TKavrelAliasQM* alias = node->Alias()) {
    alias->SetDEST(Trimmed(cbDestination->currentText()));
    alias->SetCLIENT(Trimmed(edtClient));
    alias->SetUSER(Trimmed(edtUser));
    alias->SetLANG(Trimmed(cbLanguage->currentText()));

    // The type comes from the item's data, not its position; with nothing selected it reads as 0
    // and falls into the default branch.
    const auto type = static_cast<TKavrelSapTypeQM>(Value(cbType));
    alias->SetSAPTYPE(type);
    // Only the selected type's fields are written; the alias keeps its stored values for the other
    // types.
    switch (type) {
      case stLoadBalancing_BQM:
        alias->SetR3NAME(Trimmed(edtR3Name));
        alias->SetMSHOST(Trimmed(edtMSHost));
        alias->SetGROUP(Trimmed(edtGroup));
        break;
      case stExternalRFCProgram_EQM:
        alias->SetGWHOST(Trimmed(edtGWHost));
        alias->SetGWSERV(Trimmed(edtGWService));
        alias->SetTPNAME(Trimmed(edtTPName));
        break;
      default:
        alias->SetASHOST(Trimmed(edtASHost));
        alias->SetSYSNR(Trimmed(edtSysNr));
        alias->SetGWHOST(Trimmed(edtASGWHost));
        alias->SetGWSERV(Trimmed(edtASGWService));
        break;
    }

    alias->SetUSE_SAPGUI(static_cast<TKavrelUseSapGUIQM>(Value(cbUseSAPGUI)));
    alias->SetRFC_TRACE(Value(cbTracing) != 0);
    alias->SetCODEPAGE(Trimmed(edtCodepage));
    alias->SetABAP_DEBUG(cbxABAPDebug->isChecked());
    alias->SetWAN_CONN(cbxNoCompression->isChecked());
    alias->SetSNC_MODE(cbxSNCEnabled->isChecked());
    // With SNC unchecked, only SNC_MODE changes; the alias keeps its stored protection level,
    // names and library.
    if (cbxSNCEnabled->isChecked()) {
      alias->SetSNC_QOP(static_cast<TKavrelSncQopQM>(Value(cbSNCQop)));
      alias->SetSNC_MYNAME(Trimmed(edtSNCMyName));
      alias->SetSNC_PARTNERNAME(Trimmed(edtSNCPartnerName));
      alias->SetSNC_LIB(Trimmed(edtSNCLib));
    }

    TKavrelDataFormatQM* format = alias->DataFormat();
    format->SetIntType(static_cast<TKavrelIntTypeQM>(Value(cbIntegerType)));
    format->SetFloatType(static_cast<TKavrelFloatTypeQM>(Value(cbFloatType)));
    format->SetBytesPerChar(static_cast<TKavrelBytesPerCharQM>(Value(cbBytesPerChar)));
    format->SetMapBCDToType(static_cast<TKavrelMapBCDToTypeQM>(Value(cbMapBCD)));
  }
  TfrmKavrelBaseNodeQM::SaveData();
}

void TfrmKavrelAliasNodeQM::UpdateControls() {
  TfrmKavrelBaseNodeQM::UpdateControls();
  const bool readOnly = ReadOnly();
  cbDestination->setEnabled(!readOnly);
  SetControlsEnabled(!readOnly, sbxGeneral, true);
  SetControlsEnabled(!readOnly, sbxAdvanced, true);

  // The visible server page follows the selected type item, not the stored alias, so changing the
  // combo switches the fields at once. Any type other than these two, including 0 from an empty
  // combo, shows the application-server fields.
  switch (Value(cbType)) {
    case stLoadBalancing_BQM:
      pcConnectionTypes->setCurrentWidget(tsLoadBalance);
      break;
    case stExternalRFCProgram_EQM:
      pcConnectionTypes->setCurrentWidget(tsExternalServer);
      break;
    default:
      pcConnectionTypes->setCurrentWidget(tsAppServer);
      break;
  }
  // The SNC fields can be edited only while the page is writable and SNC is checked.
  SetControlsEnabled(!readOnly && cbxSNCEnabled->isChecked(), pnlSNCContent, false);

  TKavrelAliasNodeQM* node = ObjectNode();
  const TKavrelExplorerOptionsQM* options = node ? node->ExplorerOptions() : nullptr;
  // Hints show when no options are reachable, and never while the page is read only (connected).
  const bool hints = !readOnly && (options == nullptr || options->ShowHints());
  // The hidden state of imgClient stands for all hint icons: the widget tree is walked only when
  // it differs from the wanted state. imgDestination is set on every call.
  if (hints == imgClient->isHidden()) SetHintImagesVisible(this, hints);
  imgDestination->setVisible(hints);

  const TKavrelvClientConnectionQM* connection = node ? node->Connection() : nullptr;
  // The Info tab exists only while the node's connection is active.
  pcMainPages->setTabVisible(pcMainPages->indexOf(tsConnectionInfo), connection && connection->Active());
  UpdateActions();
}

void TfrmKavrelAliasNodeQM::UpdateActions() {
  TKavrelAliasNodeQM* node = ObjectNode();
  // Open and Close depend on the node's Active state, so at most one of them is enabled.
  actConnectionOpen->setEnabled(node && !node->Active());
  actConnectionClose->setEnabled(node && node->Active());
  actConnectionDelete->setEnabled(node && node->CanDelete());
  actConnectionRename->setEnabled(node && node->CanRename());
}

void TfrmKavrelAliasNodeQM::pcMainPageChange(int index) {
  // Only the Info tab triggers this. The report is read again each time that tab becomes current;
  // without an active connection the text is cleared.
  if (pcMainPages->widget(index) != tsConnectionInfo) return;
  TKavrelAliasNodeQM* node = ObjectNode();
  TKavrelvClientConnectionQM* connection = node ? node->Connection() : nullptr;
  QStringList lines;
  if (connection && connection->Active() && connection->RfcConnection()) {
    std::vector<std::u16string> report;
    connection->RfcConnection()->GetInfo(report);
    for (const std::u16string& line : report) lines << Q(line);
  }
  mmConnectionInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmKavrelAliasNodeQM::actConnectionOpenExecute() {
  TKavrelAliasNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  // The connection reads the alias from the file: what the page shows is
  // written there first, so that it is what gets used.
  if (Modified()) SaveData();
  if (node->Modified()) node->Save();
  node->SetActive(true);
  UpdateControls();
}

void TfrmKavrelAliasNodeQM::actConnectionCloseExecute() {
  TKavrelAliasNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  // After deactivating, Clear frees the children that were created while the node was open.
  node->SetActive(false);
  node->Clear();
  UpdateControls();
}

void TfrmKavrelAliasNodeQM::actConnectionDeleteExecute() {
  TKavrelAliasNodeQM* node = ObjectNode();
  if (node == nullptr) return;
  TKavrelExplorerOptionsQM* options = node->ExplorerOptions();
  // Without options the question is always asked. The default answer is No, and any answer other
  // than Yes keeps the alias.
  if (options == nullptr || options->ShowConfirmations()) {
    if (gui::Gui().Ask(gui::Severity::Question, QStringLiteral("Confirm"),
                       QStringLiteral("Do you want to delete %1?").arg(node->Name()), gui::Buttons::YesNo,
                       gui::Answer::No) != gui::Answer::Yes) {
      return;
    }
  }
  // The stored alias is removed first; the node itself is only detached and freed later.
  node->Delete();
  // This page and its action are still running: both go only after the
  // handler has returned.
  FreeNodeLater(node);
}

void TfrmKavrelAliasNodeQM::actConnectionRenameExecute() {
  // Rename only asks the tree, through OnRenaming, to start editing the name; nothing is changed
  // here.
  if (TKavrelAliasNodeQM* node = ObjectNode()) node->Rename();
}

}  // namespace kavrel
