// The main window's alias file: new, open, save, save as, close.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "kavrel/client/alias_list.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/errors.h"
#include "nodes/base_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "shell/main_window.h"
#include "shell/main_window_scopes.h"

namespace kavrel {

namespace {

const QString kFileFilter = QStringLiteral("Ini Files (*.ini);;All Files (*)");

[[noreturn]] void FileError(const QString& text) { throw PlainError(text.toStdU16String()); }

// Replaces target with the content of source (empty when source does not
// exist) in one atomic step: Save As starts the new file from what the old
// one holds, so aliases saved before are not lost.
void CopyStorageFile(const QString& source, const QString& target) {
  QByteArray content;
  if (!source.isEmpty() && QFileInfo::exists(source)) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) FileError(QStringLiteral("Cannot read \"%1\". %2").arg(source, in.errorString()));
    content = in.readAll();
  }
  EnsureAliasFileFolder(target);
  QSaveFile out(target);
  // An alias file may hold protected passwords: it stays private to its
  // owner whatever the umask says.
  if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.commit()) {
    FileError(QStringLiteral("Cannot write \"%1\". %2").arg(target, out.errorString()));
  }
}

bool SameFile(const QString& a, const QString& b) {
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

void TfrmKavrelExplorerQM::ResetStorage(bool AExpand, bool ANewFile) {
  WaitScope wait(this);
  TreeUpdate update(this);
  struct ClearRaise {
    bool& flag;
    ~ClearRaise() { flag = false; }
  } clearRaise{FRaiseOpenNodeException};

  CloseStorage();
  FRootNode = std::make_unique<TKavrelRootNodeQM>(FOptions.get());
  if (ANewFile) {
    // A new storage has no file until its first save asks for one.
    FRootNode->SetFileName(QString());
  } else if (AExpand && FRootNode->FileName().isEmpty()) {
    FRootNode->SetFileName(DefaultAliasFileName());
  }
  QTreeWidgetItem* item = AddTreeNode(nullptr, FRootNode.get());
  if (!AExpand) return;
  FRaiseOpenNodeException = true;
  try {
    // A storage without aliases makes no engine object: the trace file
    // would only fail with the first connection.
    CheckRememberedTraceFile();
    ExpandItem(item);
  } catch (const StreamError& e) {
    // The first engine object could not create the trace file: go on
    // without tracing (the options are not saved, so the next start tries
    // again).
    const QString message = QString::fromStdU16String(e.Message());
    FOptions->SetTracing(false);
    gui::Gui().ShowError(
        QStringLiteral("Tracing mode cannot be enabled due to the error:\n\n") + message +
        QStringLiteral("\n\nPlease, try to fix the problem and enable Tracing mode again with Options."));
    FRaiseOpenNodeException = false;
    if (QTreeWidgetItem* again = ItemOf(FRootNode.get())) ExpandItem(again);
  }
}

void TfrmKavrelExplorerQM::CloseStorage() {
  WaitScope wait(this);
  ShowPage(nullptr);
  {
    TreeUpdate update(this);
    ++FQuietSelect;
    tvLeft->clear();
    --FQuietSelect;
  }
  FNodeDictionary.clear();
  std::unique_ptr<TKavrelRootNodeQM> old = std::move(FRootNode);
  if (old) old->ClearEvents();
  old.reset();
}

TfrmKavrelExplorerQM::TSaveAnswer TfrmKavrelExplorerQM::QuerySaveStorage() {
  // Only a question when saving would write something.
  if (!FRootNode || !FRootNode->HasChangesToWrite()) return TSaveAnswer::Declined;
  TSaveAnswer answer = TSaveAnswer::Saved;
  if (FOptions->ShowConfirmations()) {
    switch (gui::Gui().Ask(
        gui::Severity::Question, QStringLiteral("Confirm"),
        QStringLiteral("One or more connection aliases in %1 have been modified.\n\nPress Yes if you want to save the "
                       "changes, No to ignore them and Cancel to continue working with the connection alias file.")
            .arg(FRootNode->FileName().isEmpty() ? FRootNode->Name() : FRootNode->FileName()),
        gui::Buttons::YesNoCancel, gui::Answer::Yes)) {
      case gui::Answer::Yes: answer = TSaveAnswer::Saved; break;
      case gui::Answer::No: answer = TSaveAnswer::Declined; break;
      default: answer = TSaveAnswer::Cancelled; break;
    }
  }
  if (answer == TSaveAnswer::Saved && !SaveStorage(QString())) answer = TSaveAnswer::Cancelled;
  return answer;
}

QString TfrmKavrelExplorerQM::AskSaveAsFileName() {
  const QString start = FRootNode && !FRootNode->FileName().isEmpty() ? FRootNode->FileName() : DefaultAliasFileName();
  QString name = gui::Gui().SaveFileName(this, QStringLiteral("Save Connection Alias Storage File As"), start, kFileFilter);
  if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".ini");
  return name;
}

bool TfrmKavrelExplorerQM::SaveStorage(const QString& AFileName) {
  if (!FRootNode) return true;
  if (!AFileName.isEmpty()) return SaveStorageAs(AFileName);
  if (FRootNode->FileName().isEmpty()) {
    const QString name = AskSaveAsFileName();
    return !name.isEmpty() && SaveStorageAs(name);
  }
  SavePage();
  FRootNode->Save();
  return true;
}

bool TfrmKavrelExplorerQM::SaveStorageAs(const QString& AFileName) {
  SavePage();  // a refused edit stops here, before any file changes
  const QString old = FRootNode->FileName();
  if (!old.isEmpty() && SameFile(old, AFileName)) {
    FRootNode->Save();
    return true;
  }
  WaitScope wait(this);
  // The new file starts as a copy of the old one; the storage then writes
  // the changed aliases into it and the tree shows what it holds.
  CopyStorageFile(old, AFileName);
  if (old.isEmpty()) {
    // Without a file the aliases lived in memory only (connecting keeps
    // them there): the first file takes them all.
    for (int i = 0; i < FRootNode->Count(); ++i) FRootNode->GetNode(i)->Update();
  }
  {
    StateScope opening(this, esOpening);  // the rename must not re-read yet
    FRootNode->SetFileName(AFileName);
    FRootNode->Aliases()->SetFileName(AFileName.toStdU16String());
    FRootNode->Save();
  }
  Open(false);
  return true;
}

void TfrmKavrelExplorerQM::Open(bool AShowDialog) {
  if (HasState(esOpening) || QuerySaveStorage() == TSaveAnswer::Cancelled) return;
  WaitScope wait(this);
  StateScope opening(this, esOpening);
  const bool hadNoRoot = !FRootNode;
  TreeUpdate update(this);
  if (hadNoRoot) ResetStorage(false, false);

  QTreeWidgetItem* item = tvLeft->topLevelItem(0);
  QString fileName = FRootNode->FileName();
  bool confirmed = true;
  if (AShowDialog) {
    fileName = gui::Gui().OpenFileName(this, QStringLiteral("Select Connection Alias Storage File"),
                                       fileName.isEmpty() ? QFileInfo(DefaultAliasFileName()).absolutePath() : fileName,
                                       kFileFilter);
    confirmed = !fileName.isEmpty();
  }
  if (confirmed) {
    const QString previous = FRootNode->FileName();
    const bool wasOpen = FRootNode->Active();
    ReadStorage(item, fileName);
    // A file that cannot be read leaves the window on the storage it had.
    if (!FRootNode->Active() && wasOpen && fileName != previous) ReadStorage(item, previous);
    // The storage's page names the file the tree names.
    if (QTreeWidgetItem* current = tvLeft->currentItem()) ShowPage(NodeOf(current));
  } else if (hadNoRoot) {
    CloseStorage();
  }
}

void TfrmKavrelExplorerQM::ReadStorage(QTreeWidgetItem* item, const QString& AFileName) {
  FRootNode->SetActive(false);
  FRootNode->Clear();
  while (item->childCount() > 0) DeleteItem(item->child(0));
  SetHasChildren(item, FRootNode->CanExpand());
  SetExpandedQuietly(item, false);
  FRootNode->SetFileName(AFileName);
  item->setText(0, FRootNode->Name());
  ExpandItem(item);
}

// --- commands ---------------------------------------------------------------

void TfrmKavrelExplorerQM::actFileNewExecute() {
  SavePage();
  if (QuerySaveStorage() == TSaveAnswer::Cancelled) return;
  ResetStorage(true, true);
  if (QTreeWidgetItem* first = tvLeft->topLevelItem(0)) tvLeft->setCurrentItem(first);
}

void TfrmKavrelExplorerQM::actFileOpenExecute() {
  SavePage();
  Open(true);
}

void TfrmKavrelExplorerQM::actFileCloseExecute() {
  SavePage();
  if (QuerySaveStorage() == TSaveAnswer::Cancelled) return;
  CloseStorage();
}

void TfrmKavrelExplorerQM::actFileSaveExecute() { SaveStorage(QString()); }

void TfrmKavrelExplorerQM::actFileSaveAsExecute() {
  if (!FRootNode) return;
  const QString name = AskSaveAsFileName();
  if (!name.isEmpty()) SaveStorage(name);
}

}  // namespace kavrel
