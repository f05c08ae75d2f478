// TKavrelvServerConnectionQM and TKavrelvServerFunctionQM.
#include "kavrel/components/server_components.h"

#include <QMetaProperty>
#include <typeinfo>

#include "kavrel/components/form_store.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

KAVREL_REGISTER_COMPONENT(TKavrelvServerConnectionQM);
KAVREL_REGISTER_COMPONENT(TKavrelvServerFunctionQM);

namespace {
// Converts engine UTF-16 text to QString; every text passed from the engine to the Qt side, such
// as a TID or a name, goes through it.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

// --- the command line face ----------------------------------------------------------------

#define KAVREL_LINE_TEXT(Name)                                                            \
  QString ServerCommandLineProperties::Name() const { return line_ ? Q(line_->Name()) : QString(); } \
  void ServerCommandLineProperties::Set##Name(const QString& v) {                       \
    if (line_) line_->Set##Name(v.toStdU16String());                                    \
  }
// Each expansion defines a getter that returns an empty QString while no command line is attached
// (line_ null) and a setter that is then a no-op, so the face stays usable after the connection
// component detaches it.
KAVREL_LINE_TEXT(IniDest)
KAVREL_LINE_TEXT(PROGID)
KAVREL_LINE_TEXT(GWHOST)
KAVREL_LINE_TEXT(GWSERV)
KAVREL_LINE_TEXT(SNC_LIB)
KAVREL_LINE_TEXT(SNC_MYNAME)
#undef KAVREL_LINE_TEXT

bool ServerCommandLineProperties::RFC_TRACE() const { return line_ && line_->RFC_TRACE(); }
// As with the text properties, the value is dropped without an attached command line, and the
// getter reports false.
void ServerCommandLineProperties::SetRFC_TRACE(bool v) {
  if (line_) line_->SetRFC_TRACE(v);
}

// --- the server connection component ---------------------------------------------------

TKavrelvServerConnectionQM::TKavrelvServerConnectionQM(QObject* AOwner)
    : TKavrelvCustomServerConnectionQM(AOwner, GetRfcConnectionClass()),
      FCommandLine(new kavrel::ServerCommandLineProperties(this)),
      FDataFormat(new kavrel::DataFormatProperties(this)) {
  // If the engine connection was not created, the constructor returns early: the faces stay
  // unattached and no engine events are wired, so every getter reports a default.
  TKavrelServerConnectionQM* c = RfcConnection();
  if (!c) return;
  FCommandLine->SetCommandLine(&c->CommandLine());
  FDataFormat->SetFormat(c->DataFormat());
  using Self = TKavrelvServerConnectionQM;
  // These four handler pairs must match the Remove calls in the destructor exactly, since removal
  // is by object and method.
  c->OnCheckTIDEvent().Add(this, &Self::DoCheckTID);
  c->OnConfirmEvent().Add(this, &Self::DoConfirm);
  c->OnCommitEvent().Add(this, &Self::DoCommit);
  c->OnRollbackEvent().Add(this, &Self::DoRollback);
}

TKavrelvServerConnectionQM::~TKavrelvServerConnectionQM() {
  // Teardown order is: mark destroying, stop a running worker, detach the faces, then remove the
  // handlers, so nothing reaches a part that is already gone.
  BeginDestroy();
  // A running worker thread would still call the handlers of this
  // component while its parts are destroyed: it is stopped first (the stop
  // returns once the thread has acknowledged).
  if (Running()) {
    if (TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists()) {
      try {
        // Failures of the stop are swallowed because a destructor must not throw; teardown
        // continues either way.
        app->Stop(std::vector<TKavrelServerConnectionQM*>{RfcConnection()});
      } catch (...) {
      }
    }
  }
  // Detaching the faces makes any later access through them yield defaults instead of reaching
  // engine objects during teardown.
  FCommandLine->SetCommandLine(nullptr);
  FDataFormat->SetFormat(nullptr);
  if (TKavrelServerConnectionQM* c = RfcConnection()) {
    // Removing waits for a handler running on the worker thread, so none
    // runs on a half-destroyed component.
    using Self = TKavrelvServerConnectionQM;
    c->OnCheckTIDEvent().Remove(this, &Self::DoCheckTID);
    c->OnConfirmEvent().Remove(this, &Self::DoConfirm);
    c->OnCommitEvent().Remove(this, &Self::DoCommit);
    c->OnRollbackEvent().Remove(this, &Self::DoRollback);
  }
}

TKavrelConnectionClassQM TKavrelvServerConnectionQM::GetRfcConnectionClass() {
  // The base class calls this factory to create its engine connection, which is why RfcConnection
  // can downcast EngineConnection.
  return []() -> std::unique_ptr<TKavrelCustomConnectionQM> { return TKavrelServerConnectionQM::Create(); };
}

TKavrelServerConnectionQM* TKavrelvServerConnectionQM::RfcConnection() const {
  // The static_cast relies on the engine connection having come from GetRfcConnectionClass; it is
  // null when creation failed.
  return static_cast<TKavrelServerConnectionQM*>(EngineConnection());
}

TKavrelSrvConnectionThreadQM* TKavrelvServerConnectionQM::Thread() const {
  return RfcConnection() ? RfcConnection()->Thread() : nullptr;
}

bool TKavrelvServerConnectionQM::Running() const {
  // True only when an engine connection exists and the connection list reports it in ssActiveQM;
  // any other state counts as not running.
  const TKavrelServerConnectionQM* c = RfcConnection();
  return c && TKavrelServerConnectionListQM::InState(*c, ssActiveQM);
}

TKavrelServerCommandLineQM* TKavrelvServerConnectionQM::CommandLine() const {
  // Returns a pointer into the engine connection, so it is valid only as long as that connection;
  // null without one.
  return RfcConnection() ? &RfcConnection()->CommandLine() : nullptr;
}

void TKavrelvServerConnectionQM::SetCommandLine(const TKavrelServerCommandLineQM* Value) {
  // Copies the values of Value by Assign; a null Value or a missing engine connection leaves
  // everything unchanged.
  if (RfcConnection() && Value) RfcConnection()->CommandLine().Assign(*Value);
}

TKavrelDataFormatQM* TKavrelvServerConnectionQM::DataFormat() const {
  return RfcConnection() ? RfcConnection()->DataFormat() : nullptr;
}

void TKavrelvServerConnectionQM::SetDataFormat(const TKavrelDataFormatQM* Value) {
  if (RfcConnection() && Value) RfcConnection()->DataFormat()->Assign(*Value);
}

// Forwards the engine's TID check to the published handler with the TID as QString; without a
// handler, AResult keeps whatever the engine put in it.
void TKavrelvServerConnectionQM::DoCheckTID(void*, const std::u16string& ATID, TKavrelCheckTIDResultQM& AResult) {
  if (FOnCheckTID) FOnCheckTID(this, Q(ATID), AResult);
}

void TKavrelvServerConnectionQM::DoCommit(void*, const std::u16string& ATID) {
  if (FOnCommit) FOnCommit(this, Q(ATID));
}

void TKavrelvServerConnectionQM::DoRollback(void*, const std::u16string& ATID) {
  if (FOnRollback) FOnRollback(this, Q(ATID));
}

void TKavrelvServerConnectionQM::DoConfirm(void*, const std::u16string& ATID) {
  if (FOnConfirm) FOnConfirm(this, Q(ATID));
}

void TKavrelvServerConnectionQM::DoRfcConnectionError(void* Sender, const std::exception& E,
                                                      TKavrelErrorActionQM& AErrAction) {
  // Only an exception whose dynamic type is exactly EKavrelExceptionQM, on a component with an
  // object name, gets the name prefix; derived types pass unchanged, because rebuilding one as the
  // base type would lose its type. For object "Srv1" and message "gateway down", the text becomes
  // "Server connection " plus the quoted "Srv1", then ": gateway down".
  const auto* engine = dynamic_cast<const EKavrelExceptionQM*>(&E);
  if (engine == nullptr || typeid(*engine) != typeid(EKavrelExceptionQM) || objectName().isEmpty()) {
    TKavrelvCustomServerConnectionQM::DoRfcConnectionError(Sender, E, AErrAction);
    return;
  }
  const EKavrelExceptionQM named(Format(u"Server connection %s: %s", QuotedText(objectName().toStdU16String()),
                                        engine->Message()));
  TKavrelvCustomServerConnectionQM::DoRfcConnectionError(Sender, named, AErrAction);
}

// --- the server function component ------------------------------------------------------

TKavrelvServerFunctionQM::TKavrelvServerFunctionQM(QObject* AOwner)
    : TKavrelvCustomServerFunctionQM(AOwner),
      FRfcServerFunction(TKavrelServerFunctionQM::Create()),
      FDataFormat(new kavrel::DataFormatProperties(this)) {
  // The format face edits the engine function's own data format, and the change check installed
  // next refuses edits made through it while the connection runs.
  FDataFormat->SetFormat(FRfcServerFunction->GetDataFormat());
  // The published format and the engine lists refuse changes while the
  // connection runs, as the setters do.
  FDataFormat->SetChangeCheck([this] { CheckNotRunning(); });
  // The same check is installed on the three engine lists, so edits that bypass this component's
  // setters are refused too; the lambdas capture this and are cleared in the destructor.
  const auto check = [this] { CheckNotRunning(); };
  FRfcServerFunction->InParameters().SetChangeCheck(check);
  FRfcServerFunction->OutParameters().SetChangeCheck(check);
  FRfcServerFunction->Tables().SetChangeCheck(check);
  TKavrelServerFunctionQM& f = *FRfcServerFunction;
  using Self = TKavrelvServerFunctionQM;
  f.AfterPrepareEvent().Add(this, &Self::DoAfterPrepare);
  f.AfterUnprepareEvent().Add(this, &Self::DoAfterUnPrepare);
  f.BeforePrepareEvent().Add(this, &Self::DoBeforePrepare);
  f.BeforeUnprepareEvent().Add(this, &Self::DoBeforeUnPrepare);
  f.OnErrorEvent().Add(this, &Self::DoError);
}

TKavrelvServerFunctionQM::~TKavrelvServerFunctionQM() {
  // Order: stop a running connection, unprepare, detach from the connection, clear the captured
  // checks, and only then free the engine function.
  BeginDestroy();
  // The library must not call back into a function that goes: a running
  // connection is stopped first (the stop waits for its worker thread).
  if (FConnection && FConnection->Running()) {
    if (TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists()) {
      try {
        app->Stop(std::vector<TKavrelServerConnectionQM*>{FConnection->RfcConnection()});
      } catch (...) {
      }
    }
  }
  try {
    // While destroying, SetPrepared skips the running check; any remaining failure is swallowed so
    // teardown goes on.
    SetPrepared(false);
  } catch (...) {
  }
  try {
    SetConnection(nullptr);
  } catch (...) {
  }
  FDataFormat->SetFormat(nullptr);
  // The change checks capture this, so they are cleared before the engine function and its lists
  // can outlive this object.
  FDataFormat->SetChangeCheck(nullptr);
  FRfcServerFunction->InParameters().SetChangeCheck(nullptr);
  FRfcServerFunction->OutParameters().SetChangeCheck(nullptr);
  FRfcServerFunction->Tables().SetChangeCheck(nullptr);
  FRfcServerFunction.reset();
}

void TKavrelvServerFunctionQM::CheckNotRunning() const {
  // Raises through KavrelRaiseException, naming the engine function; it does nothing without a
  // connection or while the connection is not running.
  if (FConnection && FConnection->Running())
    KavrelRaiseException(
        Format(u"Server function %s cannot be changed while its server connection runs.",
               QuotedText(FRfcServerFunction->Name())));
}

void TKavrelvServerFunctionQM::SetConnection(TKavrelvServerConnectionQM* Value) {
  // Setting the same connection again is a no-op and runs no check.
  if (Value == FConnection) return;
  // Outside destruction, a change is refused when either the current or the new connection is
  // running.
  if (!IsDestroying()) {
    CheckNotRunning();
    if (Value && Value->Running()) {
      KavrelRaiseException(Format(u"Server function %s cannot be changed while its server connection runs.",
                                  QuotedText(FRfcServerFunction->Name())));
    }
  }
  if (FConnection) {
    FConnection->UnregisterActiveChangeHandler(this, &TKavrelvServerFunctionQM::DoConnectionActiveChanged);
    RemoveFreeNotification(FConnection);
  }
  // While reading, the prepared state is left alone so that a stored Prepared waits for loaded();
  // otherwise the function is unprepared before it moves to a new connection.
  if (!IsReading()) SetPrepared(false);
  FConnection = Value;
  if (!Value) {
    FRfcServerFunction->SetConnection(nullptr);
    return;
  }
  // Free notification makes Notification clear FConnection if Value is destroyed first.
  FreeNotification(Value);
  FRfcServerFunction->SetConnection(Value->RfcConnection());
  Value->RegisterActiveChangeHandler(this, &TKavrelvServerFunctionQM::DoConnectionActiveChanged);
}

QStringList TKavrelvServerFunctionQM::Docu() const {
  QStringList lines;
  for (const std::u16string& line : FRfcServerFunction->Docu()) lines << Q(line);
  return lines;
}

void TKavrelvServerFunctionQM::SetDocu(const QStringList& Value) {
  CheckNotRunning();
  std::vector<std::u16string> lines;
  for (const QString& line : Value) lines.push_back(line.toStdU16String());
  FRfcServerFunction->SetDocu(lines);
}

QString TKavrelvServerFunctionQM::ObjName() const { return Q(FRfcServerFunction->Name()); }

void TKavrelvServerFunctionQM::SetObjName(const QString& Value) {
  // An unchanged name returns before the running check, so assigning the same name while the
  // connection runs does not throw.
  if (Value.toStdU16String() == FRfcServerFunction->Name()) return;
  CheckNotRunning();
  FRfcServerFunction->SetName(Value.toStdU16String());
}

bool TKavrelvServerFunctionQM::Prepared() const {
  // While loading, the streamed value is reported, because the engine has not been asked to
  // prepare yet.
  if (IsLoading()) return FStreamedPrepared;
  return FRfcServerFunction->Prepared();
}

void TKavrelvServerFunctionQM::SetPrepared(bool Value) {
  if (IsLoading()) {
    // Only remembered; loaded() applies it.
    FStreamedPrepared = Value;
    return;
  }
  if (Value == FRfcServerFunction->Prepared()) return;
  // During destruction the check is skipped, so the destructor can unprepare even though its stop
  // attempt may have failed.
  if (!IsDestroying()) CheckNotRunning();
  FRfcServerFunction->SetPrepared(Value);
}

void TKavrelvServerFunctionQM::SetDataFormat(const TKavrelDataFormatQM* Value) {
  CheckNotRunning();
  // A null Value still runs the running check but changes nothing.
  if (Value) FRfcServerFunction->GetDataFormat()->Assign(*Value);
}

void TKavrelvServerFunctionQM::SetOnExecute(TKavrelServerFunctionExecuteEventQM Value) {
  CheckNotRunning();
  FRfcServerFunction->SetOnExecute(std::move(Value));
}

void TKavrelvServerFunctionQM::SetInParameters(const TKavrelParametersListQM& Value) {
  CheckNotRunning();
  FRfcServerFunction->InParameters().Assign(&Value);
}

void TKavrelvServerFunctionQM::SetOutParameters(const TKavrelParametersListQM& Value) {
  CheckNotRunning();
  FRfcServerFunction->OutParameters().Assign(&Value);
}

void TKavrelvServerFunctionQM::SetTables(const TKavrelTablesListQM& Value) {
  CheckNotRunning();
  FRfcServerFunction->Tables().Assign(&Value);
}

void TKavrelvServerFunctionQM::loaded() {
  // Example: a stored true with no connection or an inactive one returns here and waits for the
  // application to prepare; a stored false calls SetPrepared(false), which does nothing when the
  // engine is already unprepared.
  TKavrelvCustomServerFunctionQM::loaded();
  // The engine prepares only on an active connection, and a server
  // connection opens only when the server application starts it, which
  // prepares every function on it: a stored true waits for that.
  const TKavrelCustomConnectionQM* c = FRfcServerFunction->Connection();
  if (FStreamedPrepared && !(c && c->Active())) return;
  SetPrepared(FStreamedPrepared);
}

void TKavrelvServerFunctionQM::Notification(Component* AComponent) {
  TKavrelvCustomServerFunctionQM::Notification(AComponent);
  // Only the notification about this function's own connection is handled; the handler is
  // unregistered before the pointer is cleared, so no stale callback remains.
  if (AComponent && AComponent == FConnection) {
    // The connection goes: its engine connection stopped its thread already.
    FConnection->UnregisterActiveChangeHandler(this, &TKavrelvServerFunctionQM::DoConnectionActiveChanged);
    FConnection = nullptr;
    FRfcServerFunction->SetConnection(nullptr);
  }
}

// Each Do handler forwards an engine event to the published handler with this component as sender,
// and does nothing when no handler is set.
void TKavrelvServerFunctionQM::DoAfterPrepare(void*) {
  if (FAfterPrepare) FAfterPrepare(this);
}
void TKavrelvServerFunctionQM::DoAfterUnPrepare(void*) {
  if (FAfterUnPrepare) FAfterUnPrepare(this);
}
void TKavrelvServerFunctionQM::DoBeforePrepare(void*) {
  if (FBeforePrepare) FBeforePrepare(this);
}
void TKavrelvServerFunctionQM::DoBeforeUnPrepare(void*) {
  if (FBeforeUnPrepare) FBeforeUnPrepare(this);
}
void TKavrelvServerFunctionQM::DoError(void*, const std::exception& E, TKavrelErrorActionQM& AErrAction) {
  if (FOnError) FOnError(this, E, AErrAction);
}

void TKavrelvServerFunctionQM::DoConnectionActiveChanged(QObject*, bool Active) {
  // A connection that turns inactive unprepares the function; turning active does not prepare it
  // here.
  if (!Active) SetPrepared(false);
}

}  // namespace kavrel
