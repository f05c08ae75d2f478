#include "kavrel/components/client_connection_component.h"

#include <QMetaProperty>
#include <cstring>

#include "base/own_thread.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"

namespace kavrel {

KAVREL_REGISTER_COMPONENT(TKavrelvClientConnectionQM);

TKavrelvClientConnectionQM::TKavrelvClientConnectionQM(QObject* AOwner)
    : TKavrelvCustomClientConnectionQM(AOwner, GetRfcConnectionClass()), FParams(new AliasProperties(this)) {
  if (TKavrelClientConnectionQM* c = RfcConnection()) FParams->SetAlias(c->Params());
  FLoginPrompt = true;
}

TKavrelvClientConnectionQM::~TKavrelvClientConnectionQM() {
  BeginDestroy();
  // The engine closes the connection when it goes, after the handlers are
  // removed: the attached components close their datasets now, while the
  // parameters and tables of their functions still exist.
  if (Active()) {
    try {
      NotifyActiveChange(false);
    } catch (...) {
      // A destructor goes on; the engine still detaches every function.
    }
  }
  // The face must not outlive the alias it shows.
  FParams->SetAlias(nullptr);
}

TKavrelConnectionClassQM TKavrelvClientConnectionQM::GetRfcConnectionClass() {
  return []() -> std::unique_ptr<TKavrelCustomConnectionQM> { return TKavrelClientConnectionQM::Create(); };
}

TKavrelClientConnectionQM* TKavrelvClientConnectionQM::RfcConnection() const {
  return static_cast<TKavrelClientConnectionQM*>(EngineConnection());
}

// --- properties ---------------------------------------------------------------------

QString TKavrelvClientConnectionQM::AliasFileName() const {
  const TKavrelClientConnectionQM* c = RfcConnection();
  return c ? QString::fromStdU16String(c->AliasFileName()) : QString();
}

void TKavrelvClientConnectionQM::SetAliasFileName(const QString& Value) {
  // The engine closes an open connection on a change; the attached
  // components hear of it from the before-disconnect handler.
  if (TKavrelClientConnectionQM* c = RfcConnection()) c->SetAliasFileName(Value.toStdU16String());
}

QString TKavrelvClientConnectionQM::AliasName() const {
  const TKavrelClientConnectionQM* c = RfcConnection();
  return c ? QString::fromStdU16String(c->AliasName()) : QString();
}

void TKavrelvClientConnectionQM::SetAliasName(const QString& Value) {
  if (TKavrelClientConnectionQM* c = RfcConnection()) c->SetAliasName(Value.toStdU16String());
}

TKavrelAliasQM* TKavrelvClientConnectionQM::Params() const {
  const TKavrelClientConnectionQM* c = RfcConnection();
  return c ? c->Params() : nullptr;
}

void TKavrelvClientConnectionQM::SetParams(const TKavrelAliasQM* Value) {
  if (TKavrelClientConnectionQM* c = RfcConnection()) c->Params()->Assign(Value);
}

TKavrelConnectionLoginEventQM TKavrelvClientConnectionQM::OnLogin() const {
  const TKavrelClientConnectionQM* c = RfcConnection();
  return c ? c->OnLogin() : TKavrelConnectionLoginEventQM();
}

void TKavrelvClientConnectionQM::SetOnLogin(TKavrelConnectionLoginEventQM Value) {
  if (TKavrelClientConnectionQM* c = RfcConnection()) c->SetOnLogin(std::move(Value));
}

// --- activation ---------------------------------------------------------------------------

void TKavrelvClientConnectionQM::SetActive(bool Value) {
  if (IsLoading()) {
    FStreamedActive = Value;
    return;
  }
  TKavrelClientConnectionQM* c = RfcConnection();
  if (!c || Value == Active()) return;
  // Closing from another thread would close datasets that a view of this
  // thread shows.
  if (!IsDestroying()) detail::CheckOwnThread(*this, Value ? "SetActive(true)" : "SetActive(false)");
  try {
    if (Value) c->SetLoginPrompt(FLoginPrompt);
    c->SetActive(Value);
    // Closing told the attached components already, before the engine
    // unprepared their functions.
    if (Value) NotifyActiveChange(true);
  } catch (...) {
    if (!IsDesigning()) throw;
    // In a form designer nothing may escape, but every failure shows in a
    // message box, a cancelled logon too; the connection stays inactive.
    try {
      throw;
    } catch (const EKavrelAbortQM&) {
      gui::ShowException(std::make_exception_ptr(EKavrelExceptionQM(
          QStringLiteral("%1: the logon was cancelled; the connection stays inactive.").arg(objectName()).toStdU16String())));
    } catch (...) {
      gui::ShowException(std::current_exception());
    }
  }
}

void TKavrelvClientConnectionQM::ApplyOldConnected(bool Value) { SetActive(Value); }

void TKavrelvClientConnectionQM::loaded() {
  TKavrelvCustomClientConnectionQM::loaded();
  SetActive(FStreamedActive);
}

void TKavrelvClientConnectionQM::DoRfcConnectionBeforeDisconnect(void* Sender) {
  TKavrelvCustomClientConnectionQM::DoRfcConnectionBeforeDisconnect(Sender);
  // Every road that closes the connection passes here before the engine
  // frees the parameters and tables of its functions: the datasets over
  // them close first.
  NotifyActiveChange(false);
}

// --- transactions -------------------------------------------------------------------------

template <class F>
void TKavrelvClientConnectionQM::Transaction(F&& step) {
  TKavrelClientConnectionQM* c = RfcConnection();
  if (!c) return;
  try {
    step(*c);
  } catch (const EKavrelNativeExceptionQM& e) {
    if (e.RFCCode() == RFC_SYS_EXCEPTION) NotifyActiveChange(false);
    throw;
  }
}

void TKavrelvClientConnectionQM::StartTransaction() {
  Transaction([](TKavrelClientConnectionQM& c) { c.StartTransaction(); });
}

void TKavrelvClientConnectionQM::EndTransaction() {
  Transaction([](TKavrelClientConnectionQM& c) { c.EndTransaction(); });
}

void TKavrelvClientConnectionQM::RestoreTransaction(const std::u16string& ATID) {
  Transaction([&ATID](TKavrelClientConnectionQM& c) { c.RestoreTransaction(ATID); });
}

// --- aliases -----------------------------------------------------------------------------------

TKavrelCustomAliasListClassQM TKavrelvClientConnectionQM::GetAliasStorageClass() const {
  return TKavrelClientConnectionQM::DefaultAliasStorageClass();
}

std::unique_ptr<TKavrelCustomAliasListQM> TKavrelvClientConnectionQM::GetAliasList() const {
  std::unique_ptr<TKavrelCustomAliasListQM> storage = GetAliasStorageClass()();
  const QString file = AliasFileName();
  if (!file.isEmpty()) storage->SetFileName(file.toStdU16String());
  return storage;
}

bool TKavrelvClientConnectionQM::IsAFNS() const {
  return AliasFileName().toStdU16String() != TKavrelEnvironmentQM::ReadCfgFileName();
}

bool TKavrelvClientConnectionQM::IsStored(const QMetaProperty& property) const {
  if (std::strcmp(property.name(), "AliasFileName") == 0) return IsAFNS();
  return TKavrelvCustomClientConnectionQM::IsStored(property);
}

}  // namespace kavrel
