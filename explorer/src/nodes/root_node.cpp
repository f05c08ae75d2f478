#include "nodes/root_node.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "kavrel/client/alias_list.h"
#include "kavrel/core/environment.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "nodes/alias_node.h"
#include "nodes/root_page.h"

namespace kavrel {

namespace {
const QString kStorageName = QStringLiteral("Connection Storage");

QString RegisteredDefault() { return QString::fromStdU16String(TKavrelEnvironmentQM::ReadCfgFileName()); }
}  // namespace

TKavrelRootNodeQM::TKavrelRootNodeQM(TKavrelExplorerOptionsQM* AExplorerOptions)
    : TKavrelBaseNodeQM(kStorageName),
      FExplorerOptions(AExplorerOptions),
      FAliases(TKavrelFileAliasListQM::NewInstance()) {
  SetFileName(QString::fromStdU16String(FAliases->FileName()));
}

TKavrelRootNodeQM::~TKavrelRootNodeQM() {
  // Closed and emptied while the storage still exists: the alias nodes
  // refer to aliases the storage owns.
  BeginDestroy();
  Clear();
  FAliases.reset();
  FExplorerOptions = nullptr;
}

void TKavrelRootNodeQM::SetFileName(const QString& value) {
  if (value == FFileName) return;
  FFileName = value;
  FIsDefaultFileName = !value.isEmpty() && value == RegisteredDefault();
  SetName(value.isEmpty() ? kStorageName : value);
}

bool TKavrelRootNodeQM::GetActive() const { return FAliases && FAliases->Active(); }

void TKavrelRootNodeQM::InternalOpen() {
  TKavrelBaseNodeQM::InternalOpen();
  FAliases->SetFileName(FFileName.toStdU16String());
  FAliases->SetActive(true);
  try {
    for (int i = 0; i < FAliases->Count(); ++i) CreateAliasNode(i);
  } catch (...) {
    // Half opened: nothing of it stays, so the next opening starts clean.
    Clear();
    FAliases->SetActive(false);
    throw;
  }
}

void TKavrelRootNodeQM::InternalClose() {
  TKavrelBaseNodeQM::InternalClose();
  // Closing the storage frees its aliases: the alias nodes that refer to
  // them go first, so no node is ever left with a freed alias and the next
  // opening does not list them twice.
  Clear();
  FAliases->SetActive(false);
}

void TKavrelRootNodeQM::InternalSave() {
  TKavrelBaseNodeQM::InternalSave();
  FAliases->SetFileName(FFileName.toStdU16String());
}

TfrmKavrelBaseNodeQM* TKavrelRootNodeQM::CreateFrame() { return new TfrmKavrelRootNodeQM(this); }

QString TKavrelRootNodeQM::UniqueAliasName(const QString& AKindName) {
  // Count already includes the new alias, so an empty file starts at #1.
  for (int n = FAliases->Count();; ++n) {
    const QString candidate = QStringLiteral("%1 #%2").arg(AKindName).arg(n);
    if (FAliases->FindAlias(candidate.toStdU16String()) == nullptr) return candidate;
  }
}

TKavrelAliasNodeQM* TKavrelRootNodeQM::CreateAliasNode(int AAliasIndex) {
  std::unique_ptr<TKavrelAliasNodeQM> node;
  if (AAliasIndex < 0 || AAliasIndex >= FAliases->Count()) {
    TKavrelAliasQM* alias = FAliases->Add();
    try {
      node = std::make_unique<TKavrelAliasNodeQM>(alias);
      const QString name = UniqueAliasName(node->KindName());
      alias->SetName(name.toStdU16String());
      alias->SetSAPTYPE(stR3_3QM);
      alias->SetLANG(u"EN");
      node->SetName(name);
    } catch (...) {
      FAliases->Cancel(alias);  // never stored: drop it from the list again
      throw;
    }
  } else {
    // Read when first needed: opening a file of many aliases reads none.
    node = std::make_unique<TKavrelAliasNodeQM>(QString::fromStdU16String(FAliases->OriginalNames(AAliasIndex)),
                                                AAliasIndex);
  }
  TKavrelAliasNodeQM* result = node.get();
  node.release()->SetParent(this);
  return result;
}

void TKavrelRootNodeQM::OpenDefaultFile() {
  if (FIsDefaultFileName) return;
  SetFileName(RegisteredDefault());
}

void TKavrelRootNodeQM::SetFileAsDefault() {
  if (FIsDefaultFileName) return;
  TKavrelEnvironmentQM::WriteCfgFileName(FFileName.toStdU16String());
  FIsDefaultFileName = true;
  Update();
}

void TKavrelRootNodeQM::ResetDefaultFile() {
  if (!FIsDefaultFileName) return;
  TKavrelEnvironmentQM::WriteCfgFileName(std::u16string());
  FIsDefaultFileName = false;
  Update();
}

bool TKavrelRootNodeQM::HasChangesToWrite() const {
  if (!Modified()) return false;
  if (FFileName.isEmpty() && Count() > 0) return true;
  for (int i = 0; i < Count(); ++i) {
    if (GetNode(i)->Modified()) return true;
  }
  return false;
}

void EnsureAliasFileFolder(const QString& AFileName) {
  const QString folder = QFileInfo(AFileName).absolutePath();
  // The system's reason is named: a folder under /proc, one without the
  // right to write, a file where a folder should be.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
  if (error && !QFileInfo(folder).isDir()) {
    throw PlainError(u"Cannot create folder " + QuotedText(folder.toStdU16String(), kQuotedPathLength) + u": " +
                     FromUtf8(error.message()) + u".");
  }
}

}  // namespace kavrel
