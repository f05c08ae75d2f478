#include "nodes/alias_node.h"

#include <QApplication>
#include <algorithm>
#include <QTimer>

#include "kavrel/client/alias.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "nodes/alias_page.h"
#include "nodes/function_container_node.h"
#include "nodes/root_node.h"
#include "shell/modal.h"

namespace kavrel {

namespace {
// How often a dropped connection is offered to close its node while
// something still uses it.
constexpr int kDropRetryMs = 100;
}  // namespace

TKavrelAliasNodeQM::TKavrelAliasNodeQM(TKavrelAliasQM* AAlias)
    : TKavrelBaseNodeQM(AAlias ? QString::fromStdU16String(AAlias->Name()) : QString()), FAlias(AAlias) {}

TKavrelAliasNodeQM::TKavrelAliasNodeQM(const QString& ASection, int AIndex)
    : TKavrelBaseNodeQM(ASection), FSection(ASection), FIndex(AIndex) {}

TKavrelAliasQM* TKavrelAliasNodeQM::GetAlias() const {
  if (FAlias != nullptr || FSection.isEmpty()) return FAlias;
  TKavrelCustomAliasListQM* storage = Aliases();
  if (storage == nullptr) return nullptr;
  const std::u16string section = FSection.toStdU16String();
  int index = FIndex;
  if (index < 0 || index >= storage->Count() || storage->OriginalNames(index) != section) {
    index = -1;
    for (int i = 0; i < storage->Count() && index < 0; ++i) {
      if (storage->OriginalNames(i) == section) index = i;
    }
  }
  if (index < 0) return nullptr;
  FAlias = storage->Aliases(index);
  FSection.clear();
  return FAlias;
}

TKavrelAliasNodeQM::~TKavrelAliasNodeQM() {
  BeginDestroy();
  FDropTimer.reset();
  // The children's function components refer to the connection component:
  // they go before it.
  Clear();
  FConnection.reset();
}

TfrmKavrelBaseNodeQM* TKavrelAliasNodeQM::CreateFrame() { return new TfrmKavrelAliasNodeQM(this); }

void TKavrelAliasNodeQM::InternalOpen() {
  // The library would be handed text it cannot use as a code page and
  // connect all the same, with a code page of its own choosing.
  if (const TKavrelAliasQM* alias = Alias()) {
    if (const QString error = CodePageError(QString::fromStdU16String(alias->CODEPAGE())); !error.isEmpty()) {
      throw PlainError(Format(u"Connection alias %s is not opened: %s", Name().toStdU16String(),
                              error.toStdU16String()));
    }
  }
  TKavrelBaseNodeQM::InternalOpen();
  if (!FConnection) {
    FConnection = std::make_unique<TKavrelvClientConnectionQM>();
    FConnection->SetBeforeDisconnect([this](QObject*) { ConnectionBeforeDisconnect(); });
  }
  TKavrelCustomAliasListQM* storage = Aliases();
  const QString file = storage ? QString::fromStdU16String(storage->FileName()) : QString();
  if (file.isEmpty()) {
    // A storage that was never saved has no file to read the alias from
    // (an empty file name would mean the default alias file): connect with
    // the alias as it stands in memory.
    FConnection->SetAliasName(QString());
    FConnection->SetParams(Alias());
  } else {
    FConnection->SetParams(nullptr);
    FConnection->SetAliasFileName(file);
    FConnection->SetAliasName(Alias() ? QString::fromStdU16String(Alias()->Name()) : Name());
  }
  FConnection->SetActive(true);
  FConnectionActive = true;
  try {
    (new TKavrelFunctionContainerNodeQM())->SetParent(this);
  } catch (...) {
    FConnectionActive = false;
    FConnection->SetActive(false);
    throw;
  }
}

void TKavrelAliasNodeQM::InternalClose() {
  TKavrelBaseNodeQM::InternalClose();
  // Cleared first: the component's before-disconnect event then finds the
  // node already closing.
  FConnectionActive = false;
  FDropPending = false;
  if (FDropTimer) FDropTimer->stop();
  try {
    // Nothing when the connection dropped: it is closed already.
    if (FConnection) FConnection->SetActive(false);
  } catch (...) {
    // Refused (a call of this thread is still running on it): the node
    // stays what the connection is.
    FConnectionActive = FConnection && FConnection->Active();
    throw;
  }
}

void TKavrelAliasNodeQM::ConnectionBeforeDisconnect() {
  if (!FConnectionActive || FDropPending) return;
  // The component disconnects on its own (a system failure), always from
  // inside a call or another busy section of the connection: the node
  // closes once that and whatever ran it have returned.
  FDropPending = true;
  if (!FDropTimer) {
    FDropTimer = std::make_unique<QTimer>();
    FDropTimer->setInterval(kDropRetryMs);
    QObject::connect(FDropTimer.get(), &QTimer::timeout, FDropTimer.get(), [this] {
      gui::Guarded([this] { CloseDroppedConnection(); });
    });
  }
  FDropTimer->start();
}

bool TKavrelAliasNodeQM::ConnectionInUse() const {
  if (explorer::ModalRunning() || QApplication::activeModalWidget() != nullptr) return true;
  TKavrelClientConnectionQM* c = FConnection ? FConnection->RfcConnection() : nullptr;
  return c != nullptr && (c->Busy() || c->RunningCall());
}

void TKavrelAliasNodeQM::CloseDroppedConnection() {
  if (!FDropPending || ConnectionInUse()) return;
  FDropPending = false;
  FDropTimer->stop();
  SetActive(false);
  Clear();
}

QString TKavrelAliasNodeQM::CodePageError(const QString& ACodePage) {
  const QString text = ACodePage.trimmed();
  if (text.isEmpty()) return {};
  const bool digits =
      text.size() <= 4 && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (digits) return {};
  return QStringLiteral("The Code Page %1 is no code-page number: give the number of the code page, up to four "
                        "digits (such as 1100), or leave the field empty.")
      .arg(QString::fromStdU16String(QuotedText(ACodePage.toStdU16String())));
}

QString TKavrelAliasNodeQM::NameError(const QString& AName) {
  const std::u16string error = KavrelAliasNameError(AName.toStdU16String());
  if (error.empty()) return {};
  return QStringLiteral("The alias file cannot hold the name \"%1\": %2.").arg(AName, QString::fromStdU16String(error));
}

void TKavrelAliasNodeQM::ValidateName(const QString& AName) {
  TKavrelBaseNodeQM::ValidateName(AName);
  if (const QString error = NameError(AName); !error.isEmpty()) throw PlainError(error.toStdU16String());
  TKavrelCustomAliasListQM* storage = Aliases();
  if (storage == nullptr) return;
  const std::u16string name = AName.toStdU16String();
  for (int i = 0; i < storage->Count(); ++i) {
    // The node's own alias is no duplicate: a change of letter case only
    // renames it.
    if (SameText(storage->Names(i), name) && storage->Aliases(i) != Alias()) {
      // Named as it stands in the file, which may differ in case only.
      throw PlainError(Format(u"Connection alias %s already exists as %s: letter case does not count in alias names.",
                              name, QuotedText(storage->Names(i))));
    }
  }
}

void TKavrelAliasNodeQM::DoChangeName() {
  Update();
  TKavrelBaseNodeQM::DoChangeName();
}

void TKavrelAliasNodeQM::InternalSave() {
  TKavrelBaseNodeQM::InternalSave();
  if (Alias() == nullptr) return;
  FAlias->SetName(Name().toStdU16String());
  TKavrelCustomAliasListQM* storage = Aliases();
  // A storage without a file keeps its aliases in memory until its first
  // Save names one.
  if (storage == nullptr || storage->FileName().empty()) return;
  EnsureAliasFileFolder(QString::fromStdU16String(storage->FileName()));
  storage->Modify(FAlias);
}

void TKavrelAliasNodeQM::Delete() {
  if (TKavrelCustomAliasListQM* storage = Aliases(); storage != nullptr && Alias() != nullptr) storage->Delete(FAlias);
  if (FAlias == nullptr) Update();
}

}  // namespace kavrel
