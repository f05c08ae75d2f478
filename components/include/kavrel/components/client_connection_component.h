// TKavrelvClientConnectionQM: the client connection component over one
// engine TKavrelClientConnectionQM: alias, alias file, parameters, login
// prompting, activation and transactions.
//
// Active read from a form (or the older "Connected") is applied in
// loaded(). Closing the connection by any road (Active false, a changed
// alias or alias file, a forced disconnect after a system failure, also a
// silenced one) tells the attached components before the engine frees the
// parameters and tables of its functions: the notification runs from the
// engine's before-disconnect handlers.
//
// Throws: at run time, the engine's exceptions of opening (EKavrelAbortQM
// when the login is refused) and of the transactions; while designing,
// activation failures are swallowed.
#ifndef KAVREL_COMPONENTS_CLIENT_CONNECTION_COMPONENT_H
#define KAVREL_COMPONENTS_CLIENT_CONNECTION_COMPONENT_H

#include <functional>
#include <memory>

#include "kavrel/client/client_connection.h"
#include "kavrel/components/connection_component.h"
#include "kavrel/components/persistents.h"

namespace kavrel {

class TKavrelvCustomClientConnectionQM : public TKavrelvCustomConnectionQM {
  Q_OBJECT
 protected:
  using TKavrelvCustomConnectionQM::TKavrelvCustomConnectionQM;
};

class TKavrelvClientConnectionQM : public TKavrelvCustomClientConnectionQM {
  Q_OBJECT
  Q_PROPERTY(QString AliasFileName READ AliasFileName WRITE SetAliasFileName)
  Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
  Q_PROPERTY(kavrel::AliasProperties* Params READ ParamsProperties)
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
  Q_CLASSINFO("Kavrel.Default.Active", "false")
  Q_CLASSINFO("Kavrel.Default.LoginPrompt", "true")

 public:
  explicit TKavrelvClientConnectionQM(QObject* AOwner = nullptr);
  ~TKavrelvClientConnectionQM() override;

  static TKavrelConnectionClassQM GetRfcConnectionClass();

  // The engine connection; null when its creation failed while designing.
  TKavrelClientConnectionQM* RfcConnection() const;

  QString AliasFileName() const;
  void SetAliasFileName(const QString& Value);
  QString AliasName() const;
  void SetAliasName(const QString& Value);
  // The engine connection's parameter alias (null without engine
  // connection); SetParams assigns lines and data format, not the name.
  TKavrelAliasQM* Params() const;
  void SetParams(const TKavrelAliasQM* Value);
  AliasProperties* ParamsProperties() const { return FParams; }

  void SetActive(bool Value);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }

  TKavrelConnectionLoginEventQM OnLogin() const;
  void SetOnLogin(TKavrelConnectionLoginEventQM Value);

  void StartTransaction();
  void EndTransaction();
  void RestoreTransaction(const std::u16string& ATID);

  // The storage class of the aliases. Decided by the class, not by an
  // engine connection, so that a designer's alias list works also for a
  // component whose engine connection could not be created.
  virtual TKavrelCustomAliasListClassQM GetAliasStorageClass() const;
  // A new, unopened storage for AliasFileName (the default alias file when
  // it is empty). The caller owns it.
  std::unique_ptr<TKavrelCustomAliasListQM> GetAliasList() const;

  // Stored function of AliasFileName: true when it differs from the
  // default alias file (registry value "CfgFile").
  bool IsAFNS() const;
  bool IsStored(const QMetaProperty& property) const override;

  void ApplyOldConnected(bool Value) override;
  void loaded() override;

 protected:
  void DoRfcConnectionBeforeDisconnect(void* Sender) override;

 private:
  // Runs a transaction step; a lost connection (C_RFC_SYS_EXCEPTION) is
  // told to the attached components before the failure is raised again.
  template <class F>
  void Transaction(F&& step);

  bool FLoginPrompt = true;
  bool FStreamedActive = false;
  AliasProperties* FParams;
};

}  // namespace kavrel

#endif  // KAVREL_COMPONENTS_CLIENT_CONNECTION_COMPONENT_H
