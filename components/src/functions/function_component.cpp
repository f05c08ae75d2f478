// TKavrelvRemoteObjectQM and TKavrelvFunctionQM: the engine object, the
// connection component, the forwarded events and the attached datasets.
#include "kavrel/components/function_component.h"

#include "base/own_thread.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"

namespace kavrel {

KAVREL_REGISTER_COMPONENT(TKavrelvRemoteObjectQM);
KAVREL_REGISTER_COMPONENT(TKavrelvFunctionQM);

namespace {

// A dataset's handler may detach or free a dataset of the list: each step
// walks a snapshot and skips what went meanwhile.
template <class F>
void ForEachTable(const QList<TKavrelvCustomTableQM*>& AList, F&& step) {
  QList<QPointer<TKavrelvCustomTableQM>> snapshot;
  for (TKavrelvCustomTableQM* table : AList) snapshot << table;
  for (const QPointer<TKavrelvCustomTableQM>& table : snapshot)
    if (table && AList.contains(table.data())) step(*table);
}

}  // namespace

TKavrelvRemoteObjectQM::TKavrelvRemoteObjectQM(QObject* AOwner)
    : TKavrelvRemoteObjectQM(AOwner, GetRemoteObjectClass()) {}

TKavrelvRemoteObjectQM::TKavrelvRemoteObjectQM(QObject* AOwner, TKavrelRemoteObjectClassQM AClass)
    : TKavrelvCustomRemoteObjectQM(AOwner), FDataFormat(new kavrel::DataFormatProperties(this)) {
  if (AClass) {
    if (IsDesigning()) {
      // In a designer the component stays, without engine object, so that
      // it can still be inspected, deleted and saved.
      try {
        FRemoteObject = AClass();
      } catch (...) {
        gui::ShowExceptionOnce(std::current_exception());
      }
    } else {
      FRemoteObject = AClass();
    }
  }
  if (FRemoteObject) {
    RegisterHandlers();
    FDataFormat->SetFormat(FRemoteObject->GetDataFormat());
  }
}

TKavrelvRemoteObjectQM::~TKavrelvRemoteObjectQM() {
  BeginDestroy();
  // The datasets close and forget this component before the engine object
  // goes: closing must not reach the tables and parameters it frees.
  SendFreeNotifications();
  FTablesList.clear();
  try {
    SetPrepared(false);
  } catch (...) {
    // A destructor goes on; leaving the connection unprepares all the same.
  }
  try {
    SetConnection(nullptr);
  } catch (...) {
  }
  FDataFormat->SetFormat(nullptr);
  FRemoteObject.reset();
}

// The handlers run the virtual methods when called, so a descendant's
// override is what the engine calls.
void TKavrelvRemoteObjectQM::RegisterHandlers() {
  TKavrelRemoteObjectQM& o = *FRemoteObject;
  using Self = TKavrelvRemoteObjectQM;
  o.AfterPrepareEvent().Add(this, &Self::DoAfterPrepare);
  o.AfterUnprepareEvent().Add(this, &Self::DoAfterUnPrepare);
  o.BeforePrepareEvent().Add(this, &Self::DoBeforePrepare);
  o.BeforeUnprepareEvent().Add(this, &Self::DoBeforeUnPrepare);
  o.AfterCallEvent().Add(this, &Self::DoAfterCall);
  o.BeforeCallEvent().Add(this, &Self::DoBeforeCall);
  o.OnIdleEvent().Add(this, &Self::DoIdle);
  o.OnErrorEvent().Add(this, &Self::DoError);
}

// --- properties ----------------------------------------------------------------------

QString TKavrelvRemoteObjectQM::ObjName() const {
  return FRemoteObject ? QString::fromStdU16String(FRemoteObject->Name()) : QString();
}

void TKavrelvRemoteObjectQM::SetObjName(const QString& Value) {
  if (FRemoteObject) FRemoteObject->SetName(Value.toStdU16String());
}

bool TKavrelvRemoteObjectQM::Prepared() const {
  if (IsLoading()) return FStreamedPrepared;
  return FRemoteObject && FRemoteObject->Prepared();
}

void TKavrelvRemoteObjectQM::SetPrepared(bool Value) {
  if (IsLoading()) {
    FStreamedPrepared = Value;
  } else if (FRemoteObject) {
    FRemoteObject->SetPrepared(Value);
  }
}

void TKavrelvRemoteObjectQM::SetConnection(TKavrelvClientConnectionQM* Value) {
  if (Value == FConnection) return;
  if (FConnection) {
    FConnection->UnregisterActiveChangeHandler(this, &TKavrelvRemoteObjectQM::DoConnectionActiveChanged);
    RemoveFreeNotification(FConnection);
  }
  if (!IsReading()) SetPrepared(false);
  FConnection = Value;
  if (!Value) {
    if (FRemoteObject) FRemoteObject->SetConnection(nullptr);
    return;
  }
  FreeNotification(Value);
  if (FRemoteObject) FRemoteObject->SetConnection(Value->RfcConnection());
  Value->RegisterActiveChangeHandler(this, &TKavrelvRemoteObjectQM::DoConnectionActiveChanged);
}

bool TKavrelvRemoteObjectQM::Async() const { return FRemoteObject && FRemoteObject->Async(); }

void TKavrelvRemoteObjectQM::SetAsync(bool Value) {
  if (FRemoteObject) FRemoteObject->SetAsync(Value);
}

TKavrelDataFormatQM* TKavrelvRemoteObjectQM::DataFormat() const {
  return FRemoteObject ? FRemoteObject->GetDataFormat() : nullptr;
}

void TKavrelvRemoteObjectQM::SetDataFormat(const TKavrelDataFormatQM* Value) {
  if (FRemoteObject && Value) FRemoteObject->GetDataFormat()->Assign(*Value);
}

void TKavrelvRemoteObjectQM::loaded() {
  TKavrelvCustomRemoteObjectQM::loaded();
  SetPrepared(FStreamedPrepared);
  // Datasets stored before this component waited with their opening.
  ForEachTable(FTablesList, [](TKavrelvCustomTableQM& t) { t.RemoteObjectLoaded(); });
}

void TKavrelvRemoteObjectQM::Notification(Component* AComponent) {
  TKavrelvCustomRemoteObjectQM::Notification(AComponent);
  if (AComponent && AComponent == FConnection) SetConnection(nullptr);
}

// --- prepare -------------------------------------------------------------------------------

void TKavrelvRemoteObjectQM::Prepare() {
  if (!FRemoteObject) return;
  if (FConnection) FConnection->SetActive(true);
  FRemoteObject->Prepare();
}

void TKavrelvRemoteObjectQM::Unprepare() {
  if (FRemoteObject) FRemoteObject->Unprepare();
}

// --- attached datasets ----------------------------------------------------------------

void TKavrelvRemoteObjectQM::AddTable(TKavrelvCustomTableQM* ATable) {
  if (ATable && !FTablesList.contains(ATable)) FTablesList.append(ATable);
}

void TKavrelvRemoteObjectQM::RemoveTable(TKavrelvCustomTableQM* ATable) { FTablesList.removeAll(ATable); }


void TKavrelvRemoteObjectQM::RefreshTables() {
  ForEachTable(FTablesList, [](TKavrelvCustomTableQM& t) {
    if (t.Active()) t.Refresh();
  });
}

void TKavrelvRemoteObjectQM::CloseTables() {
  ForEachTable(FTablesList, [](TKavrelvCustomTableQM& t) { t.Close(); });
}

void TKavrelvRemoteObjectQM::PostTables() {
  ForEachTable(FTablesList, [](TKavrelvCustomTableQM& t) {
    if (t.Active()) t.CheckBrowseMode();
  });
}

// --- forwarded events -------------------------------------------------------------------

void TKavrelvRemoteObjectQM::DoAfterPrepare(void*) {
  if (FAfterPrepare) FAfterPrepare(this);
}

void TKavrelvRemoteObjectQM::DoAfterUnPrepare(void*) {
  if (FAfterUnPrepare) FAfterUnPrepare(this);
}

void TKavrelvRemoteObjectQM::DoBeforePrepare(void*) {
  if (FBeforePrepare) FBeforePrepare(this);
}

void TKavrelvRemoteObjectQM::DoBeforeUnPrepare(void*) {
  if (FBeforeUnPrepare) FBeforeUnPrepare(this);
  // Unpreparing frees the tables and parameters of an interface read from
  // the system: the datasets over them close while they still exist.
  CloseTables();
}

void TKavrelvRemoteObjectQM::DoAfterCall(void*) {
  if (FAfterCall) FAfterCall(this);
}

void TKavrelvRemoteObjectQM::DoBeforeCall(void*) {
  if (FBeforeCall) FBeforeCall(this);
}

void TKavrelvRemoteObjectQM::DoIdle(void*) {
  if (IsDestroying()) return;
  if (FOnIdle) FOnIdle(this);
}

void TKavrelvRemoteObjectQM::DoError(void*, const std::exception& E, TKavrelErrorActionQM& AErrAction) {
  if (FOnError) FOnError(this, E, AErrAction);
}

void TKavrelvRemoteObjectQM::DoConnectionActiveChanged(QObject*, bool AActive) {
  if (AActive) return;
  // The datasets first: they close while the tables they show exist.
  CloseTables();
  SetPrepared(false);
}

// --- the function component ------------------------------------------------------------

TKavrelvFunctionQM::TKavrelvFunctionQM(QObject* AOwner) : TKavrelvRemoteObjectQM(AOwner, GetRemoteObjectClass()) {}

TKavrelRemoteObjectClassQM TKavrelvFunctionQM::GetRemoteObjectClass() {
  return []() -> std::unique_ptr<TKavrelRemoteObjectQM> { return TKavrelFunctionQM::Create(); };
}

TKavrelFunctionQM* TKavrelvFunctionQM::RFCFunction() const {
  return static_cast<TKavrelFunctionQM*>(RFCRemoteObject());
}

TKavrelParametersListQM* TKavrelvFunctionQM::InParams() const {
  return RFCFunction() ? &RFCFunction()->InParams() : nullptr;
}

TKavrelParametersListQM* TKavrelvFunctionQM::OutParams() const {
  return RFCFunction() ? &RFCFunction()->OutParams() : nullptr;
}

TKavrelTablesListQM* TKavrelvFunctionQM::Tables() const { return RFCFunction() ? &RFCFunction()->Tables() : nullptr; }

TKavrelvFunctionQM::CallType TKavrelvFunctionQM::GetCallType() const {
  return RFCFunction() ? static_cast<CallType>(RFCFunction()->CallType()) : ftNonTransactionalQM;
}

void TKavrelvFunctionQM::SetCallType(CallType Value) {
  if (RFCFunction()) RFCFunction()->SetCallType(static_cast<TKavrelFunctionCallTypeQM>(Value));
}

bool TKavrelvFunctionQM::ExecFunction(bool AWaitForCompletion) {
  detail::CheckOwnThread(*this, "ExecFunction");
  TKavrelFunctionQM* function = RFCFunction();
  if (!function) return false;
  PostTables();
  bool result = false;
  try {
    result = function->ExecFunction(AWaitForCompletion);
  } catch (const EKavrelNativeExceptionQM& e) {
    // The engine dropped the connection: every component on it hears of it.
    if ((e.RFCCode() == RFC_SYS_EXCEPTION || e.RFCCode() == RFC_CLOSED) && Connection()) {
      Connection()->NotifyActiveChange(false);
    }
    throw;
  }
  // After a silenced system failure the connection is gone and its
  // datasets were closed before their tables went: only open ones refresh.
  RefreshTables();
  return result;
}

}  // namespace kavrel
