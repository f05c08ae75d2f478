// The server components: TKavrelvServerConnectionQM over one engine server
// connection (registration values, data format, the transaction events) and
// TKavrelvServerFunctionQM over one engine server function (name,
// documentation, data format, OnExecute).
//
// Starting and stopping the server is the server application's business.
// While the server application runs a connection (its worker thread is
// alive, also paused), the server function components attached to it
// refuse every change that would reinstall, rename or free what the
// library calls back into (Prepared, ObjName, Connection, OnExecute, Docu,
// DataFormat, the parameter lists, and past the setters the published
// DataFormat face and the engine lists' own Add, Remove, Delete, Clear and
// Assign): "Server function '%s' cannot be changed while its server
// connection runs." A worker that ended by itself (a failed open, a
// registration the gateway dropped) no longer runs the connection: its
// functions can be changed and the connection started again. A server
// function component that is destroyed while its connection runs stops that
// connection's worker thread first.
//
// A stored Prepared true (a form written while its server ran) is applied
// when the connection opens, which prepares every function of the
// connection; setting Prepared true on an inactive connection raises the
// engine's error.
//
// Threads: the published events of both components and OnExecute run on
// the connection's worker thread and must not use GUI objects; the GUI work
// of the base handlers is queued to the GUI thread, never waited for.
// Everything else belongs to the GUI thread.
//
// Throws: the engine's EKavrelExceptionQM family; creating the engine
// server function propagates its failure also while designing.
#ifndef KAVREL_COMPONENTS_SERVER_COMPONENTS_H
#define KAVREL_COMPONENTS_SERVER_COMPONENTS_H

#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "kavrel/components/connection_component.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/persistents.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_connection.h"
#include "kavrel/server/server_function.h"

namespace kavrel {

// The registration values of a server connection as a component publishes
// them (CommandLine).
class ServerCommandLineProperties : public Persistent {
  Q_OBJECT
  Q_PROPERTY(QString IniDest READ IniDest WRITE SetIniDest)
  Q_PROPERTY(QString PROGID READ PROGID WRITE SetPROGID)
  Q_PROPERTY(QString GWHOST READ GWHOST WRITE SetGWHOST)
  Q_PROPERTY(QString GWSERV READ GWSERV WRITE SetGWSERV)
  Q_PROPERTY(bool RFC_TRACE READ RFC_TRACE WRITE SetRFC_TRACE)
  Q_PROPERTY(QString SNC_LIB READ SNC_LIB WRITE SetSNC_LIB)
  Q_PROPERTY(QString SNC_MYNAME READ SNC_MYNAME WRITE SetSNC_MYNAME)
  Q_CLASSINFO("Kavrel.Default.RFC_TRACE", "false")

 public:
  explicit ServerCommandLineProperties(QObject* parent = nullptr) : Persistent(parent) {}
  TKavrelServerCommandLineQM* CommandLine() const { return line_; }
  void SetCommandLine(TKavrelServerCommandLineQM* line) { line_ = line; }

  QString IniDest() const;
  void SetIniDest(const QString& v);
  QString PROGID() const;
  void SetPROGID(const QString& v);
  QString GWHOST() const;
  void SetGWHOST(const QString& v);
  QString GWSERV() const;
  void SetGWSERV(const QString& v);
  bool RFC_TRACE() const;
  void SetRFC_TRACE(bool v);
  QString SNC_LIB() const;
  void SetSNC_LIB(const QString& v);
  QString SNC_MYNAME() const;
  void SetSNC_MYNAME(const QString& v);

 private:
  TKavrelServerCommandLineQM* line_ = nullptr;
};

class TKavrelvCustomServerConnectionQM : public TKavrelvCustomConnectionQM {
  Q_OBJECT
 protected:
  using TKavrelvCustomConnectionQM::TKavrelvCustomConnectionQM;
};

using TKavrelvTxCheckTIDEventQM =
    std::function<void(QObject* Sender, const QString& ATID, TKavrelCheckTIDResultQM& AResult)>;
using TKavrelvTxTIDEventQM = std::function<void(QObject* Sender, const QString& ATID)>;

class TKavrelvServerConnectionQM : public TKavrelvCustomServerConnectionQM {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active)
  Q_PROPERTY(kavrel::ServerCommandLineProperties* CommandLine READ CommandLineProperties)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormatProperties)

 public:
  explicit TKavrelvServerConnectionQM(QObject* AOwner = nullptr);
  ~TKavrelvServerConnectionQM() override;

  static TKavrelConnectionClassQM GetRfcConnectionClass();

  // The engine server connection (null without one).
  TKavrelServerConnectionQM* RfcConnection() const;
  // Its worker thread, while the server application runs it; a thread that
  // ended by itself stays here until the next Start or Stop frees it.
  TKavrelSrvConnectionThreadQM* Thread() const;
  // True while the server application runs the connection: its worker
  // thread is alive (also paused).
  bool Running() const;

  TKavrelServerCommandLineQM* CommandLine() const;
  void SetCommandLine(const TKavrelServerCommandLineQM* Value);
  TKavrelDataFormatQM* DataFormat() const;
  void SetDataFormat(const TKavrelDataFormatQM* Value);
  kavrel::ServerCommandLineProperties* CommandLineProperties() const { return FCommandLine; }
  kavrel::DataFormatProperties* DataFormatProperties() const { return FDataFormat; }

  const TKavrelvTxCheckTIDEventQM& OnCheckTID() const { return FOnCheckTID; }
  void SetOnCheckTID(TKavrelvTxCheckTIDEventQM v) { FOnCheckTID = std::move(v); }
  const TKavrelvTxTIDEventQM& OnCommit() const { return FOnCommit; }
  void SetOnCommit(TKavrelvTxTIDEventQM v) { FOnCommit = std::move(v); }
  const TKavrelvTxTIDEventQM& OnRollback() const { return FOnRollback; }
  void SetOnRollback(TKavrelvTxTIDEventQM v) { FOnRollback = std::move(v); }
  const TKavrelvTxTIDEventQM& OnConfirm() const { return FOnConfirm; }
  void SetOnConfirm(TKavrelvTxTIDEventQM v) { FOnConfirm = std::move(v); }

 protected:
  // Worker thread.
  virtual void DoCheckTID(void* Sender, const std::u16string& ATID, TKavrelCheckTIDResultQM& AResult);
  virtual void DoCommit(void* Sender, const std::u16string& ATID);
  virtual void DoRollback(void* Sender, const std::u16string& ATID);
  virtual void DoConfirm(void* Sender, const std::u16string& ATID);
  // OnError gets the engine's own failures (EKavrelExceptionQM itself)
  // with the connection's name in front: "Server connection 'Name': ...".
  void DoRfcConnectionError(void* Sender, const std::exception& E, TKavrelErrorActionQM& AErrAction) override;

 private:
  kavrel::ServerCommandLineProperties* FCommandLine;
  kavrel::DataFormatProperties* FDataFormat;
  TKavrelvTxCheckTIDEventQM FOnCheckTID;
  TKavrelvTxTIDEventQM FOnCommit, FOnRollback, FOnConfirm;
};

class TKavrelvCustomServerFunctionQM : public TKavrelvCustomObjectQM {
  Q_OBJECT
 protected:
  using TKavrelvCustomObjectQM::TKavrelvCustomObjectQM;
};

class TKavrelvServerFunctionQM : public TKavrelvCustomServerFunctionQM {
  Q_OBJECT
  Q_PROPERTY(kavrel::TKavrelvServerConnectionQM* Connection READ Connection WRITE SetConnection)
  Q_PROPERTY(kavrel::DataFormatProperties* DataFormat READ DataFormatProperties)
  Q_PROPERTY(QStringList Docu READ Docu WRITE SetDocu)
  Q_PROPERTY(QString ObjName READ ObjName WRITE SetObjName)
  Q_PROPERTY(bool Prepared READ Prepared WRITE SetPrepared)

 public:
  explicit TKavrelvServerFunctionQM(QObject* AOwner = nullptr);
  ~TKavrelvServerFunctionQM() override;

  TKavrelServerFunctionQM* RfcServerFunction() const { return FRfcServerFunction.get(); }

  TKavrelvServerConnectionQM* Connection() const { return FConnection; }
  void SetConnection(TKavrelvServerConnectionQM* Value);
  QStringList Docu() const;
  void SetDocu(const QStringList& Value);
  QString ObjName() const;
  void SetObjName(const QString& Value);
  bool Prepared() const;
  void SetPrepared(bool Value);
  TKavrelDataFormatQM* DataFormat() const { return FRfcServerFunction->GetDataFormat(); }
  void SetDataFormat(const TKavrelDataFormatQM* Value);
  kavrel::DataFormatProperties* DataFormatProperties() const { return FDataFormat; }

  // The engine server function's own handler.
  const TKavrelServerFunctionExecuteEventQM& OnExecute() const { return FRfcServerFunction->OnExecute(); }
  void SetOnExecute(TKavrelServerFunctionExecuteEventQM Value);

  // The engine's lists; the setters assign into them.
  TKavrelParametersListQM& InParameters() const { return FRfcServerFunction->InParameters(); }
  TKavrelParametersListQM& OutParameters() const { return FRfcServerFunction->OutParameters(); }
  TKavrelTablesListQM& Tables() const { return FRfcServerFunction->Tables(); }
  void SetInParameters(const TKavrelParametersListQM& Value);
  void SetOutParameters(const TKavrelParametersListQM& Value);
  void SetTables(const TKavrelTablesListQM& Value);

  void loaded() override;

  const TNotifyEvent& BeforePrepare() const { return FBeforePrepare; }
  void SetBeforePrepare(TNotifyEvent v) { FBeforePrepare = std::move(v); }
  const TNotifyEvent& AfterPrepare() const { return FAfterPrepare; }
  void SetAfterPrepare(TNotifyEvent v) { FAfterPrepare = std::move(v); }
  const TNotifyEvent& BeforeUnPrepare() const { return FBeforeUnPrepare; }
  void SetBeforeUnPrepare(TNotifyEvent v) { FBeforeUnPrepare = std::move(v); }
  const TNotifyEvent& AfterUnPrepare() const { return FAfterUnPrepare; }
  void SetAfterUnPrepare(TNotifyEvent v) { FAfterUnPrepare = std::move(v); }
  const TKavrelvErrorEventQM& OnError() const { return FOnError; }
  void SetOnError(TKavrelvErrorEventQM v) { FOnError = std::move(v); }

 protected:
  virtual void DoAfterPrepare(void* Sender);
  virtual void DoAfterUnPrepare(void* Sender);
  virtual void DoBeforePrepare(void* Sender);
  virtual void DoBeforeUnPrepare(void* Sender);
  virtual void DoError(void* Sender, const std::exception& E, TKavrelErrorActionQM& AErrAction);
  void DoConnectionActiveChanged(QObject* Sender, bool Active);
  void Notification(Component* AComponent) override;

 private:
  // Raises while the connection runs (see the top of this file).
  void CheckNotRunning() const;

  TNotifyEvent FAfterPrepare, FAfterUnPrepare, FBeforePrepare, FBeforeUnPrepare;
  TKavrelvServerConnectionQM* FConnection = nullptr;
  TKavrelvErrorEventQM FOnError;
  std::unique_ptr<TKavrelServerFunctionQM> FRfcServerFunction;
  bool FStreamedPrepared = false;
  kavrel::DataFormatProperties* FDataFormat;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_SERVER_COMPONENTS_H
