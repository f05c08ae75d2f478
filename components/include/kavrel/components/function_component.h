// The remote-object components: TKavrelvRemoteObjectQM, the form-level face
// of one engine remote object that calls the SAP system over a client
// connection component, and TKavrelvFunctionQM, the function module
// component.
//
// Owns exactly one engine object, created from the class reference of its
// class (GetRemoteObjectClass); null only when creating it failed while the
// component was designed (the message was shown; every property and method
// then answers defaults and does nothing). Forwards the engine object's
// event lists to single events with the component as Sender. Keeps the list
// of attached datasets (not owned): posts them before a call, refreshes
// them after it and closes them before the engine frees the tables and
// parameters they show (the connection going inactive, an unprepare, the
// component's destruction).
//
// Prepared read from a form is applied in loaded(); setting Prepared does
// not open the connection component, Prepare does.
//
// Threads: the GUI thread. An asynchronous call pumps events without user
// input while it waits (the connection component's idle handler).
//
// Throws: at run time, what creating the engine object throws (from the
// constructor); the engine's EKavrelExceptionQM family from Prepare,
// Unprepare, ExecFunction and the setters that unprepare.
#ifndef KAVREL_COMPONENTS_FUNCTION_COMPONENT_H
#define KAVREL_COMPONENTS_FUNCTION_COMPONENT_H

#include <QList>
#include <QPointer>
#include <memory>

#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/custom_table.h"
#include "kavrel/components/persistents.h"
#include "kavrel/conn/function.h"

namespace kavrel {

// Class reference of engine remote objects: the "virtual constructor".
using TKavrelRemoteObjectClassQM = std::unique_ptr<TKavrelRemoteObjectQM> (*)();

// The base of the remote-object and server function components.
class TKavrelvCustomObjectQM : public Component {
  Q_OBJECT
 protected:
  using Component::Component;
};

class TKavrelvCustomRemoteObjectQM : public TKavrelvCustomObjectQM {
  Q_OBJECT
 protected:
  using TKavrelvCustomObjectQM::TKavrelvCustomObjectQM;
};

class TKavrelvRemoteObjectQM : public TKavrelvCustomRemoteObjectQM, public IKavrelvTableHostQM {
  Q_OBJECT
  Q_PROPERTY(QString ObjName READ ObjName WRITE SetObjName)
  Q_PROPERTY(bool Prepared READ Prepared WRITE SetPrepared)
  Q_PROPERTY(kavrel::TKavrelvClientConnectionQM* Connection READ Connection WRITE SetConnection)
  Q_PROPERTY(bool Async READ Async WRITE SetAsync)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormatProperties)
  Q_CLASSINFO("Kavrel.Default.Prepared", "false")
  Q_CLASSINFO("Kavrel.Default.Async", "false")

 public:
  // A remote object without engine class (the base): no engine object.
  explicit TKavrelvRemoteObjectQM(QObject* AOwner = nullptr);
  ~TKavrelvRemoteObjectQM() override;

  // Null in the base; the descendants hide it with their engine class.
  static TKavrelRemoteObjectClassQM GetRemoteObjectClass() { return nullptr; }

  // The engine object (null: see above).
  TKavrelRemoteObjectQM* RFCRemoteObject() const { return FRemoteObject.get(); }

  QString ObjName() const;
  // A changed name unprepares first.
  void SetObjName(const QString& Value);
  bool Prepared() const;
  void SetPrepared(bool Value);
  TKavrelvClientConnectionQM* Connection() const { return FConnection; }
  void SetConnection(TKavrelvClientConnectionQM* Value);
  bool Async() const;
  void SetAsync(bool Value);
  // The engine object's own format (null without engine object); the
  // setter assigns into it.
  TKavrelDataFormatQM* DataFormat() const;
  void SetDataFormat(const TKavrelDataFormatQM* Value);
  kavrel::DataFormatProperties* DataFormatProperties() const { return FDataFormat; }

  // Opens the connection component (which may ask for a login), then
  // prepares; raises when already prepared.
  void Prepare();
  // Raises when not prepared.
  void Unprepare();

  // --- attached datasets, in the order they attached --------------------------
  void AddTable(TKavrelvCustomTableQM* ATable) override;
  void RemoveTable(TKavrelvCustomTableQM* ATable) override;
  Component* HostComponent() override { return this; }
  const QList<TKavrelvCustomTableQM*>& AttachedTables() const { return FTablesList; }
  // The active ones refreshed.
  void RefreshTables();
  // All closed.
  void CloseTables();
  // The active ones brought to browse mode (a modified record posted).
  void PostTables();

  void loaded() override;

  // --- events (Sender: the component) -----------------------------------------
  const TNotifyEvent& BeforePrepare() const { return FBeforePrepare; }
  void SetBeforePrepare(TNotifyEvent v) { FBeforePrepare = std::move(v); }
  const TNotifyEvent& AfterPrepare() const { return FAfterPrepare; }
  void SetAfterPrepare(TNotifyEvent v) { FAfterPrepare = std::move(v); }
  const TNotifyEvent& BeforeUnPrepare() const { return FBeforeUnPrepare; }
  void SetBeforeUnPrepare(TNotifyEvent v) { FBeforeUnPrepare = std::move(v); }
  const TNotifyEvent& AfterUnPrepare() const { return FAfterUnPrepare; }
  void SetAfterUnPrepare(TNotifyEvent v) { FAfterUnPrepare = std::move(v); }
  const TNotifyEvent& OnIdle() const { return FOnIdle; }
  void SetOnIdle(TNotifyEvent v) { FOnIdle = std::move(v); }
  const TNotifyEvent& BeforeCall() const { return FBeforeCall; }
  void SetBeforeCall(TNotifyEvent v) { FBeforeCall = std::move(v); }
  const TNotifyEvent& AfterCall() const { return FAfterCall; }
  void SetAfterCall(TNotifyEvent v) { FAfterCall = std::move(v); }
  const TKavrelvErrorEventQM& OnError() const { return FOnError; }
  void SetOnError(TKavrelvErrorEventQM v) { FOnError = std::move(v); }

 protected:
  // Creates the engine object from AClass and registers the handlers.
  TKavrelvRemoteObjectQM(QObject* AOwner, TKavrelRemoteObjectClassQM AClass);

  // Handlers of the engine object's lists (Sender: the engine object).
  virtual void DoAfterPrepare(void* Sender);
  virtual void DoAfterUnPrepare(void* Sender);
  virtual void DoBeforePrepare(void* Sender);
  virtual void DoBeforeUnPrepare(void* Sender);
  virtual void DoAfterCall(void* Sender);
  virtual void DoBeforeCall(void* Sender);
  virtual void DoIdle(void* Sender);
  virtual void DoError(void* Sender, const std::exception& E, TKavrelErrorActionQM& AErrAction);
  // The connection component's active-change handler.
  void DoConnectionActiveChanged(QObject* Sender, bool Active);

  void Notification(Component* AComponent) override;

 private:
  void RegisterHandlers();

  std::unique_ptr<TKavrelRemoteObjectQM> FRemoteObject;
  TKavrelvClientConnectionQM* FConnection = nullptr;
  QList<TKavrelvCustomTableQM*> FTablesList;
  bool FStreamedPrepared = false;
  kavrel::DataFormatProperties* FDataFormat;
  TNotifyEvent FAfterPrepare, FAfterUnPrepare, FBeforePrepare, FBeforeUnPrepare, FOnIdle, FAfterCall, FBeforeCall;
  TKavrelvErrorEventQM FOnError;
};

class TKavrelvFunctionQM : public TKavrelvRemoteObjectQM {
  Q_OBJECT
  Q_PROPERTY(CallType CallType READ GetCallType WRITE SetCallType)
  Q_CLASSINFO("Kavrel.Default.CallType", "\"ftNonTransactionalQM\"")

 public:
  enum CallType { ftTransactionalQM = kavrel::ftTransactionalQM, ftNonTransactionalQM = kavrel::ftNonTransactionalQM };
  Q_ENUM(CallType)

  explicit TKavrelvFunctionQM(QObject* AOwner = nullptr);

  static TKavrelRemoteObjectClassQM GetRemoteObjectClass();

  // The engine function (null without engine object).
  TKavrelFunctionQM* RFCFunction() const;
  // The engine function's lists (null without engine object).
  TKavrelParametersListQM* InParams() const;
  TKavrelParametersListQM* OutParams() const;
  TKavrelTablesListQM* Tables() const;

  CallType GetCallType() const;
  void SetCallType(CallType Value);

  // Posts the attached datasets, runs the function module, refreshes the
  // datasets. False when the call was skipped (AWaitForCompletion false and
  // the call lock taken) or its failure silenced; false without engine
  // object. A lost connection (C_RFC_SYS_EXCEPTION, C_RFC_CLOSED) is told to the
  // connection's other components before it is raised again.
  bool ExecFunction(bool AWaitForCompletion = true);
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_FUNCTION_COMPONENT_H
