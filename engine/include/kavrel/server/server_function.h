// TKavrelServerFunctionQM: a function module that this program implements
// and offers to SAP callers over a server connection.
//
// The application fills the import, export and table lists and gives an
// OnExecute handler (or derives a class that overrides DoExecute). When a
// caller calls the module, the RFC library calls ExecuteHandler on the
// server connection's worker thread: the import values and tables are
// received, the handler runs, and the results are sent back; a failure is
// reported to the caller as an ABAP exception named by its message.
//
// Installation: when the server connection opens, every prepared function
// installs itself on the new handle (RfcInstallFunctionExt); with the
// server application's transaction control on, the connection installs
// them for the process around each dispatch instead (RfcInstallFunction).
// Unpreparing (and so destroying) a function takes it out of the library
// first: a process-wide installation is removed, a handle's installation is
// replaced by a stand-in that refuses the call; only then is its callback
// given back, so the library never calls into a released callback.
//
// Throws EKavrelExceptionQM: KavrelMsgServerFunctionNameEmpty (no name),
// KavrelMsgServerFunctionNotImplemented (no implementation), the lists' definition errors, the
// library wrappers' failures.
#ifndef KAVREL_SERVER_SERVER_FUNCTION_H
#define KAVREL_SERVER_SERVER_FUNCTION_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavrel/conn/connected_object.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"
#include "kavrel/rfc_api.h"
#include "kavrel/util/func_wrapper.h"

namespace kavrel {

class TKavrelServerConnectionQM;
class TKavrelServerFunctionQM;

using TKavrelServerFunctionExecuteEventQM = std::function<void(TKavrelServerFunctionQM* AFunction)>;

class TKavrelServerFunctionQM : public TKavrelConnectedObjectQM, public IKavrelErrorHandlerQM {
 public:
  TKavrelServerFunctionQM();
  // Unprepares (uninstalling) first; a failure there is swallowed.
  ~TKavrelServerFunctionQM() override;

  // The "virtual constructor" of a class reference.
  static std::unique_ptr<TKavrelServerFunctionQM> Create() {
    return std::make_unique<TKavrelServerFunctionQM>();
  }

  TKavrelServerConnectionQM* Connection() const { return GetConnection(); }
  TKavrelServerConnectionQM* GetConnection() const;
  void SetConnection(TKavrelServerConnectionQM* AValue);

  const std::vector<std::u16string>& Docu() const { return FDocu; }
  void SetDocu(const std::vector<std::u16string>& AValue) { FDocu = AValue; }
  TKavrelParametersListQM& InParameters() const { return *FInParameters; }
  TKavrelParametersListQM& OutParameters() const { return *FOutParameters; }
  TKavrelTablesListQM& Tables() const { return *FTables; }
  const TKavrelServerFunctionExecuteEventQM& OnExecute() const { return FOnExecute; }
  void SetOnExecute(TKavrelServerFunctionExecuteEventQM AValue) { FOnExecute = std::move(AValue); }

  // KavrelMsgServerFunctionNameEmpty without a name, KavrelMsgServerFunctionNotImplemented without
  // OnExecute in a class that does not override DoExecute (every class derived from this one counts
  // as overriding it), then the lists' definitions.
  void CheckDefinition();
  // Process-wide with transaction control on, else on the connection's
  // handle. An empty name or documentation is passed as null.
  void Install();
  void Uninstall();
  // The documentation lines joined with CR LF, without a final one.
  std::u16string DocuText() const;

  // What the RFC library calls for one request (through the callback).
  RFC_RC ExecuteHandler(RFC_HANDLE AHandle) noexcept;

  // An index outside InParameters(), OutParameters(), Tables() or the
  // fields of their parameters and tables raises EKavrelExceptionQM naming
  // the list, as a client function's lists do.
  IKavrelErrorHandlerQM* GetErrorHandler() const override;
  bool OnError(const std::exception& E, TKavrelObjectsListQM* ASender) override;

 protected:
  void InternalPrepare() override;
  void InternalUnprepare() override;
  // Calls OnExecute when assigned; descendants may override it instead.
  virtual void DoExecute();

 private:
  enum class InstallKind { None, Process, Handle };
  static RFC_RC ExecuteThunk(void* ASelf, RFC_HANDLE AHandle);
  void ReportFailure(RFC_HANDLE AHandle, const std::exception& E);
  void RemoveInstallation();

  std::vector<std::u16string> FDocu;
  std::unique_ptr<TKavrelParametersListQM> FInParameters;
  std::unique_ptr<TKavrelParametersListQM> FOutParameters;
  std::unique_ptr<TKavrelTablesListQM> FTables;
  TKavrelServerFunctionExecuteEventQM FOnExecute;
  TKavrelOnCallWrapperQM FExecuteWrapper;
  InstallKind FInstallKind = InstallKind::None;
  RFC_HANDLE FInstalledHandle = 0;
};

namespace detail {
// The message of any exception as engine text, and its class name as the
// engine reports it ("EKavrelExceptionQM", "PlainError", ...).
std::u16string KavrelExceptionMessage(const std::exception& E);
std::u16string KavrelExceptionClassName(const std::exception& E);
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_SERVER_SERVER_FUNCTION_H
