/*
 * Wraps a server function for the RFC library: its in- and out-parameter lists and its table list,
 * its installation, and the handling of one incoming call. Preparing checks the definition and,
 * without transaction control, installs the callback on the connection's handle. Under transaction
 * control the install is process-wide. Unpreparing or destruction removes the installation: a
 * handle installation is replaced by a stub that answers with a failure. On a call, ExecuteThunk
 * reaches ExecuteHandler, which reads the data, opens the tables and runs DoExecute. It then
 * either sends the out data back or reports the failure to the caller and marks the connection.
 */
#include "kavrel/server/server_function.h"

#include <typeinfo>

#include "kavrel/conn/function.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/server/server_application.h"
#include "kavrel/server/server_connection.h"
#include "kavrel/util/utils.h"

namespace kavrel {

namespace detail {

// The library's two exception types give their own UTF-16 message; any other exception falls back
// to what(), converted from UTF-8.
std::u16string KavrelExceptionMessage(const std::exception& E) {
  if (const auto* k = dynamic_cast<const EKavrelExceptionQM*>(&E)) return k->Message();
  if (const auto* p = dynamic_cast<const PlainError*>(&E)) return p->Message();
  return FromUtf8(E.what());
}

// An EKavrelExceptionQM names its class itself; for any other exception the name comes from its
// runtime type.
std::u16string KavrelExceptionClassName(const std::exception& E) {
  if (const auto* k = dynamic_cast<const EKavrelExceptionQM*>(&E)) return FromUtf8(k->ClassName());
  return KavrelClassNameOf(typeid(E));
}

}  // namespace detail

namespace {

// Stands in for a function that was unprepared while its connection's
// handle is still open: the library keeps calling whatever was installed
// last on the handle, and this answers the caller instead of a callback
// that has been given back.
RFC_RC KavrelServerFunctionUnavailable(RFC_HANDLE AHandle) {
  try {
    TKavrelEnvironmentQM::RfcRaise(AHandle, KavrelToApiText(u"FUNCTION_NOT_AVAILABLE", u"Exception").c_str());
    // Reported to the caller like any failure of a server function, so the
    // dispatch does not end the connection (this runs on its worker thread).
    if (TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists()) {
      // Scans the application's connections and marks each active one on this handle.
      for (int i = 0; i < app->ConnectionCount(); ++i) {
        TKavrelServerConnectionQM* c = app->Connections(i);
        if (c->Active() && c->Handle() == AHandle) c->MarkFailureReported();
      }
    }
  } catch (...) {
  }
  // Failure is returned even when raising failed, since the catch above swallows everything.
  return RFC_FAILURE;
}

bool TransactionControlOn() {
  TKavrelServerApplicationQM* app = detail::KavrelServerApplicationIfExists();
  // Without an application object, transaction control counts as off and functions install per
  // handle.
  return app != nullptr && app->UseTransactionControl();
}

}  // namespace

// The execute wrapper binds this object to ExecuteThunk, giving the plain callback address that
// Install hands to the library.
TKavrelServerFunctionQM::TKavrelServerFunctionQM()
    : FInParameters(std::make_unique<TKavrelParametersListQM>(this)),
      FOutParameters(std::make_unique<TKavrelParametersListQM>(this)),
      FTables(std::make_unique<TKavrelTablesListQM>(this)),
      FExecuteWrapper(this, &TKavrelServerFunctionQM::ExecuteThunk) {}

IKavrelErrorHandlerQM* TKavrelServerFunctionQM::GetErrorHandler() const {
  return const_cast<TKavrelServerFunctionQM*>(this);
}

bool TKavrelServerFunctionQM::OnError(const std::exception& E, TKavrelObjectsListQM* ASender) {
  // Returns false for errors that no list raised.
  if (ASender == nullptr) return false;
  std::u16string listName;
  if (ASender == FInParameters.get()) {
    listName = u"InParameters";
  } else if (ASender == FOutParameters.get()) {
    listName = u"OutParameters";
  } else if (ASender == FTables.get()) {
    listName = u"Tables";
  }
  // listName stays empty for a sender that is none of the three lists.
  return detail::RaiseListAccessError(E, ASender, listName, Prepared());
}

TKavrelServerFunctionQM::~TKavrelServerFunctionQM() {
  // Out of the library before anything of this object goes away; the base
  // destructor could only detach, without uninstalling.
  try {
    SetConnection(nullptr);
  } catch (...) {
  }
  try {
    if (Prepared()) Unprepare();
  } catch (...) {
  }
  // Runs even if Unprepare failed; with nothing installed it only resets the fields.
  RemoveInstallation();
  // Cleared only after the library no longer holds the callback.
  FExecuteWrapper.Clear();
}

TKavrelServerConnectionQM* TKavrelServerFunctionQM::GetConnection() const {
  // Null when the connection is not a server connection.
  return dynamic_cast<TKavrelServerConnectionQM*>(TKavrelConnectedObjectQM::Connection());
}

void TKavrelServerFunctionQM::SetConnection(TKavrelServerConnectionQM* AValue) {
  TKavrelConnectedObjectQM::SetConnection(AValue);
}

std::u16string TKavrelServerFunctionQM::DocuText() const {
  std::u16string text;
  // Every line gets CRLF, then the last one is trimmed: {"a","b"} gives "a\r\nb\r\n", then
  // "a\r\nb"; an empty FDocu gives "".
  for (const auto& line : FDocu) text += line + u"\r\n";
  if (text.size() > 1 && text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
    text.erase(text.size() - 2);
  return text;
}

void TKavrelServerFunctionQM::CheckDefinition() {
  if (Name().empty()) KavrelRaiseException(KavrelMsgServerFunctionNameEmpty);
  // Only the base type itself needs OnExecute; a derived type passes without one.
  if (!FOnExecute && typeid(*this) == typeid(TKavrelServerFunctionQM))
    KavrelRaiseException(KavrelMsgServerFunctionNotImplemented);
  FInParameters->CheckDefinition();
  FOutParameters->CheckDefinition();
  FTables->CheckDefinition();
}

void TKavrelServerFunctionQM::Install() {
  const std::u16string docu = DocuText();
  RFC_ONCALL callback = FExecuteWrapper.CallAddress();
  if (TransactionControlOn()) {
    // Installed for the whole process, so no handle is recorded.
    TKavrelEnvironmentQM::RfcInstallFunction(KavrelStrToAPIStr(Name(), u"Function name"), callback,
                                             KavrelStrToAPIStr(docu, u"Function documentation"));
    FInstallKind = InstallKind::Process;
    FInstalledHandle = 0;
  } else {
    TKavrelServerConnectionQM* connection = GetConnection();
    // Without a connection, handle 0 is passed to the library.
    const RFC_HANDLE handle = connection != nullptr ? connection->Handle() : 0;
    TKavrelEnvironmentQM::RfcInstallFunctionExt(handle, KavrelStrToAPIStr(Name(), u"Function name"), callback,
                                                KavrelStrToAPIStr(docu, u"Function documentation"));
    FInstallKind = InstallKind::Handle;
    // Remembered so that removal touches only this same handle.
    FInstalledHandle = handle;
  }
}

void TKavrelServerFunctionQM::Uninstall() {
  TKavrelEnvironmentQM::RfcUninstallFunction(KavrelStrToAPIStr(Name(), u"Function name"));
  // A handle installation stays recorded, so RemoveInstallation can still put the stub in its
  // place.
  if (FInstallKind == InstallKind::Process) FInstallKind = InstallKind::None;
}

void TKavrelServerFunctionQM::RemoveInstallation() {
  try {
    if (FInstallKind == InstallKind::Process) {
      TKavrelEnvironmentQM::RfcUninstallFunction(KavrelStrToAPIStr(Name(), u"Function name"));
    } else if (FInstallKind == InstallKind::Handle) {
      TKavrelCustomConnectionQM* connection = TKavrelConnectedObjectQM::Connection();
      // A closed handle took its installations with it.
      if (connection != nullptr && connection->Active() && connection->Handle() == FInstalledHandle)
        TKavrelEnvironmentQM::RfcInstallFunctionExt(FInstalledHandle, KavrelStrToAPIStr(Name(), u"Function name"),
                                                    &KavrelServerFunctionUnavailable, nullptr);
    }
  } catch (...) {
    // The callback is given back in any case; a library that could not be
    // told keeps at most a trampoline that answers with a failure.
  }
  // Reset even when the library call failed, so removal is never attempted twice.
  FInstallKind = InstallKind::None;
  FInstalledHandle = 0;
}

void TKavrelServerFunctionQM::InternalPrepare() {
  CheckDefinition();
  // Under transaction control, nothing is installed while preparing.
  if (!TransactionControlOn()) Install();
  SetPreparedState(true);
}

void TKavrelServerFunctionQM::InternalUnprepare() {
  RemoveInstallation();
  FExecuteWrapper.Clear();
  SetPreparedState(false);
}

void TKavrelServerFunctionQM::DoExecute() {
  // Without OnExecute the call does nothing and the out data go back unchanged.
  if (FOnExecute) FOnExecute(this);
}

RFC_RC TKavrelServerFunctionQM::ExecuteThunk(void* ASelf, RFC_HANDLE AHandle) {
  // ASelf is the object that the constructor bound into the wrapper.
  return static_cast<TKavrelServerFunctionQM*>(ASelf)->ExecuteHandler(AHandle);
}

void TKavrelServerFunctionQM::ReportFailure(RFC_HANDLE AHandle, const std::exception& E) {
  const std::u16string message = detail::KavrelExceptionMessage(E);
  try {
    // With tables, the failure carries the table data back with it.
    if (FTables->Count() > 0) {
      TKavrelEnvironmentQM::RfcRaiseTables(AHandle, KavrelMessageToAPIStr(message),
                                           static_cast<RFC_TABLE*>(FTables->RfcData()));
    } else {
      TKavrelEnvironmentQM::RfcRaise(AHandle, KavrelMessageToAPIStr(message));
    }
  } catch (...) {
    // Nothing more can be told to the caller; the dispatch still ends.
  }
  // The marking happens even if the raise itself failed.
  if (TKavrelServerConnectionQM* connection = GetConnection()) connection->MarkFailureReported();
}

// Nothing may leave into the library, so every path ends in a return code.
RFC_RC TKavrelServerFunctionQM::ExecuteHandler(RFC_HANDLE AHandle) noexcept {
  RFC_RC result = RFC_OK;
  bool reported = false;
  try {
    // Tables are deactivated before RfcGetData fills their buffers, then refreshed and reopened.
    for (int i = 0; i < FTables->Count(); ++i) FTables->Tables(i)->SetActive(false);
    TKavrelEnvironmentQM::RfcGetData(AHandle, static_cast<RFC_PARAMETER*>(FInParameters->RfcData()),
                                     static_cast<RFC_TABLE*>(FTables->RfcData()));
    FInParameters->Refresh();
    FTables->Refresh();
    for (int i = 0; i < FTables->Count(); ++i) FTables->Tables(i)->Open();
    try {
      DoExecute();
    } catch (const std::exception& E) {
      // A handler answering eaSilence swallows the failure: nothing is reported, the out data are
      // sent and RFC_OK is returned.
      TKavrelErrorActionQM action = eaDefault;
      try {
        DoError(E, action);
      } catch (...) {
        // A failing handler leaves the failure to be reported.
        action = eaDefault;
      }
      if (action != eaSilence) {
        ReportFailure(AHandle, E);
        reported = true;
        result = RFC_FAILURE;
      }
    }
    // A reported failure already answered the caller, so the out data go only after success or
    // silence.
    if (!reported)
      TKavrelEnvironmentQM::RfcSendData(AHandle,
                                        static_cast<RFC_PARAMETER*>(FOutParameters->RfcData()),
                                        static_cast<RFC_TABLE*>(FTables->RfcData()));
  } catch (const std::exception& E) {
    // Failures while reading, opening or sending land here; a failure already reported is not
    // raised twice.
    if (!reported) ReportFailure(AHandle, E);
    result = RFC_FAILURE;
  } catch (...) {
    // Anything not derived from std::exception is reported with a generic message.
    if (!reported) ReportFailure(AHandle, PlainError(u"Unknown failure."));
    result = RFC_FAILURE;
  }
  return result;
}

}  // namespace kavrel
