#include "kavrel/client/client_connection.h"

#include <algorithm>
#include <exception>

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/messages.h"
#include "kavrel/platform/api_text.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {

std::atomic<TKavrelLoginCallBackQM> FKavrelLoginCallBack{nullptr};

namespace {

// The connection string in the library's characters. It may hold a
// password, so a character the 8-bit code page cannot hold is not named.
KavrelApiString ConnectStringForLibrary(const std::u16string& AConnectString) {
  try {
    return KavrelToApiText(AConnectString, u"Connection string");
  } catch (const ConvertError&) {
    throw ConvertError(u"Connection string: a character of a value has no place in code page 1252.");
  }
}

}  // namespace

TKavrelClientConnectionQM::TKavrelClientConnectionQM()
    : FParams(std::make_unique<TKavrelAliasQM>(this)),
      FResultAlias(std::make_unique<TKavrelAliasQM>(this)) {
  FParams->DataFormat()->RestoreDefaults();
  FParams->SetOnChanging([this](void*) { DoParamsChanging(); });
  FAliasFileName = TKavrelEnvironmentQM::ReadCfgFileName();
}

TKavrelClientConnectionQM::~TKavrelClientConnectionQM() {
  try {
    SetActive(false);
  } catch (...) {
    // A failing disconnect handler must not keep the connection alive; the
    // base destructor still detaches every object.
  }
  // The handle may be left when a disconnect handler failed before the
  // library was told; it goes with the connection.
  if (Handle() != 0) {
    try {
      TKavrelEnvironmentQM::RfcClose(Handle());
    } catch (...) {
    }
    SetHandle(0);
    SetActiveState(false);
  }
  ForgetPassword();
}

std::unique_ptr<TKavrelClientConnectionQM> TKavrelClientConnectionQM::Create() {
  return std::make_unique<TKavrelClientConnectionQM>();
}

// --- properties -----------------------------------------------------------------

void TKavrelClientConnectionQM::SetAliasFileName(const std::u16string& Value) {
  if (Value == FAliasFileName) return;
  SetActive(false);
  FAliasFileName = Value;
}

void TKavrelClientConnectionQM::SetAliasName(const std::u16string& Value) {
  if (Value == FAliasName) return;
  SetActive(false);
  FAliasName = Value;
}

void TKavrelClientConnectionQM::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    Open();
  } else {
    Close();
  }
}

void TKavrelClientConnectionQM::DoParamsChanging() { SetActive(false); }

TKavrelDataFormatQM* TKavrelClientConnectionQM::GetDataFormat() const {
  return Active() ? FResultAlias->DataFormat() : FParams->DataFormat();
}

// --- alias storage ------------------------------------------------------------------

TKavrelCustomAliasListClassQM TKavrelClientConnectionQM::GetAliasStorageClass() const {
  return DefaultAliasStorageClass();
}

TKavrelCustomAliasListClassQM TKavrelClientConnectionQM::DefaultAliasStorageClass() {
  return &TKavrelFileAliasListQM::NewInstance;
}

std::unique_ptr<TKavrelCustomAliasListQM> TKavrelClientConnectionQM::CreateAliasStorage() const {
  return GetAliasStorageClass()();
}

// --- opening and closing ---------------------------------------------------------------

void TKavrelClientConnectionQM::Open() {
  CheckInactive();
  DoBeforeConnect();
  FResultAlias->Clear();
  MergeAlias();
  if (!AskLogin()) {
    ForgetPassword();
    throw EKavrelAbortQM();
  }

  EnterBusyState();
  struct BusyExit {
    TKavrelClientConnectionQM* self;
    ~BusyExit() {
      try {
        self->ExitBusyState();
      } catch (...) {
        // An exit handler's failure must not replace the failure that
        // ended the open.
      }
    }
  } busyExit{this};

  OpenHandle();
  SetActiveState(true);
  ClearTransaction();
  DoDetectActualDataFormat();
  TraceInfo();
  DoAfterConnect();
}

void TKavrelClientConnectionQM::Close() {
  // Closing from the idle handlers of a running asynchronous call would
  // free the handle and the parameter records the library still works on.
  if (RunningCall()) KavrelRaiseException(u"The connection cannot be closed while one of its calls is running.");
  TKavrelCustomConnectionQM::Close();
}

void TKavrelClientConnectionQM::MergeAlias() {
  if (!FAliasName.empty()) {
    const std::u16string storageName =
        FAliasFileName.empty() ? TKavrelEnvironmentQM::ReadCfgFileName() : FAliasFileName;
    if (storageName.empty()) {
      // No file to look the alias up in: Params alone make the connection
      // where they say where to connect. Otherwise the open would fail later,
      // after the logon was asked for, on a parameter the alias would have
      // given.
      const TKavrelAliasQM& p = *FParams;
      if (p.HasValue(u"ASHOST") || p.HasValue(u"MSHOST") || p.HasValue(u"DEST") || p.HasValue(u"TPNAME")) {
        FResultAlias->OverrideBy(FParams.get());
        return;
      }
      KavrelRaiseException(Format(KavrelMsgNoAliasFile, QuotedText(FAliasName)));
    }
    std::unique_ptr<TKavrelCustomAliasListQM> storage = CreateAliasStorage();
    storage->SetFileName(storageName);
    storage->Open();
    FResultAlias->Assign(storage->AliasByName(FAliasName));
  }
  FResultAlias->OverrideBy(FParams.get());
}

bool TKavrelClientConnectionQM::AskLogin() {
  TKavrelAliasQM& r = *FResultAlias;
  if (!FLoginPrompt) return true;
  if (r.HasValue(u"USER") && r.HasValue(u"PASSWD") && r.HasValue(u"CLIENT") && r.HasValue(u"LANG")) return true;
  if (FOnLogin) {
    FOnLogin(this, FResultAlias.get());
    return true;
  }
  // Read once: another thread may install a new callback meanwhile.
  const TKavrelLoginCallBackQM callback = FKavrelLoginCallBack.load();
  if (callback == nullptr) return true;
  std::u16string mandant = r.CLIENT(), user = r.USER(), pwd = r.PASSWD(), lang = r.LANG();
  detail::WipeOnExit<std::u16string> wipe(pwd);
  const bool confirmed = callback(mandant, user, pwd, lang);
  if (confirmed) {
    r.SetUSER(user);
    r.SetPASSWD(pwd);
    r.SetCLIENT(mandant);
    r.SetLANG(lang);
  }
  return confirmed;
}

void TKavrelClientConnectionQM::OpenHandle() {
  try {
    RFC_HANDLE handle = 0;
    {
      // Both strings carry the password: wiped however the open ends.
      std::u16string connectString = FResultAlias->GetConnectionString();
      detail::WipeOnExit<std::u16string> wipeText(connectString);
      KavrelApiString apiConnectString = ConnectStringForLibrary(connectString);
      detail::WipeOnExit<KavrelApiString> wipeApiText(apiConnectString);
      handle = TKavrelEnvironmentQM::RfcOpenEx(apiConnectString.c_str(), ErrorInfo().ErrInfo());
    }
    SetHandle(handle);
    RFC_ATTRIBUTES attributes{};
    try {
      TKavrelEnvironmentQM::RfcGetAttributes(handle, attributes);
    } catch (...) {
      // The partner already has a session for this handle; leaving it open
      // would leak it until the process ends.
      try {
        TKavrelEnvironmentQM::RfcClose(handle);
      } catch (...) {
      }
      SetHandle(0);
      throw;
    }
    Attributes().Initialize(attributes);
  } catch (...) {
    // The connection stays inactive: its password has no further use.
    ForgetPassword();
    throw;
  }
}

void TKavrelClientConnectionQM::ForgetPassword() noexcept {
  try {
    // Every PASSWD line goes, also one after an empty first one.
    if (FResultAlias) FResultAlias->SetPASSWD(u"");
  } catch (...) {
    // Removing a line does not fail short of memory exhaustion; there is
    // nothing better to do then.
  }
}

void TKavrelClientConnectionQM::InternalClose() {
  ClearTransaction();
  ForgetPassword();
}

void TKavrelClientConnectionQM::InternalForceDisconnect() {
  ClearTransaction();
  ForgetPassword();
}

void TKavrelClientConnectionQM::TraceInfo() const {
  std::vector<std::u16string> lines;
  GetInfo(lines);
  TraceEnter(u"Connection Info");
  for (const std::u16string& line : lines) Trace(line);
  TraceExit(u"Connection Info");
}

}  // namespace kavrel
