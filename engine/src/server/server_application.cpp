#include "kavrel/server/server_application.h"

#include <cstdlib>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

std::mutex g_appLock;
TKavrelServerApplicationQM* g_app = nullptr;
bool g_appFinalized = false;

// Frees the application when the process ends, stopping every worker
// thread. It is registered when the application is made, so it runs before
// every static made until then is destroyed, the engine's own (the worker
// threads trace and use them) and the program's among them, and before the
// program's static objects that hold connections are freed. The pointer
// stays readable while the application stops its connections (their threads
// still ask it for transaction control); only then is it cleared.
void FinalizeServerApplication() {
  TKavrelServerApplicationQM* app;
  {
    std::lock_guard<std::mutex> guard(g_appLock);
    app = g_app;
    g_appFinalized = true;
  }
  delete app;
  std::lock_guard<std::mutex> guard(g_appLock);
  g_app = nullptr;
}

}  // namespace

TKavrelServerApplicationQM* KavrelServerApplication() {
  std::lock_guard<std::mutex> guard(g_appLock);
  if (g_app == nullptr && !g_appFinalized) {
    g_app = new TKavrelServerApplicationQM();
    // In a shared library, the handler also runs when the library is unloaded.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&FinalizeServerApplication); });
  }
  return g_app;
}

namespace detail {
TKavrelServerApplicationQM* KavrelServerApplicationIfExists() {
  std::lock_guard<std::mutex> guard(g_appLock);
  return g_app;
}
}  // namespace detail

TKavrelServerApplicationQM::TKavrelServerApplicationQM()
    : FConnectionList(std::make_unique<TKavrelServerConnectionListQM>()),
      FDataFormat(std::make_unique<TKavrelDataFormatQM>(this)) {}

TKavrelServerApplicationQM::~TKavrelServerApplicationQM() {
  try {
    if (FConnectionList) Stop();
  } catch (...) {
    // The process is ending; what could not be stopped is left behind.
  }
  try {
    UninstallTransactionControl();
  } catch (...) {
  }
}

void TKavrelServerApplicationQM::AddConnection(TKavrelServerConnectionQM* AConnection) {
  FConnectionList->Add(AConnection);
}

void TKavrelServerApplicationQM::RemoveConnection(TKavrelServerConnectionQM* AConnection) {
  FConnectionList->Remove(AConnection);
}

bool TKavrelServerApplicationQM::Terminated() const {
  return FConnectionList->GetItemsForState(ssActiveQM, nullptr) == 0;
}

bool TKavrelServerApplicationQM::Suspended() const {
  return FConnectionList->GetItemsForState(ssPausedQM, nullptr) == FConnectionList->GetCount();
}

bool TKavrelServerApplicationQM::CanStart() const {
  return FConnectionList->GetItemsForAction(saStartQM, nullptr) > 0;
}
bool TKavrelServerApplicationQM::CanPause() const {
  return FConnectionList->GetItemsForAction(saPauseQM, nullptr) > 0;
}
bool TKavrelServerApplicationQM::CanResume() const {
  return FConnectionList->GetItemsForAction(saResumeQM, nullptr) > 0;
}
bool TKavrelServerApplicationQM::CanStop() const {
  return FConnectionList->GetItemsForAction(saStopQM, nullptr) > 0;
}

void TKavrelServerApplicationQM::Start() { Start(*FConnectionList); }

void TKavrelServerApplicationQM::Start(const std::vector<TKavrelServerConnectionQM*>& AConnectionList) {
  TKavrelServerConnectionListQM list;
  list.Add(AConnectionList);
  Start(list);
}

void TKavrelServerApplicationQM::Start(TKavrelServerConnectionListQM& AConnectionList) {
  if (FUseTransactionControl && Terminated()) InstallTransactionControl();
  ExecuteAction(saStartQM, AConnectionList);
}

void TKavrelServerApplicationQM::Pause() { ExecuteAction(saPauseQM, *FConnectionList); }
void TKavrelServerApplicationQM::Resume() { ExecuteAction(saResumeQM, *FConnectionList); }
void TKavrelServerApplicationQM::Stop() { Stop(*FConnectionList); }

void TKavrelServerApplicationQM::Stop(const std::vector<TKavrelServerConnectionQM*>& AConnectionList) {
  TKavrelServerConnectionListQM list;
  list.Add(AConnectionList);
  Stop(list);
}

void TKavrelServerApplicationQM::Stop(TKavrelServerConnectionListQM& AConnectionList) {
  ExecuteAction(saStopQM, AConnectionList);
  AConnectionList.FreeEndedThreads();
  if (HasTransactionControl() && Terminated()) UninstallTransactionControl();
}

void TKavrelServerApplicationQM::ExecuteAction(TKavrelSrvAppActionQM AAction,
                                               TKavrelServerConnectionListQM& AList) {
  const std::u16string name = KavrelSrvAppActionName(AAction);
  TraceEnter(name);
  TKavrelServerConnectionListQM eligible;
  try {
    if (AList.GetItemsForAction(AAction, &eligible) == 0) {
      Trace(name + u": No proper connections");
    } else {
      eligible.ExecuteAction(AAction, FTimeOut);
    }
  } catch (...) {
    TraceExit(name);
    throw;
  }
  TraceExit(name);
}

void TKavrelServerApplicationQM::SetUseTransactionControl(bool AValue) {
  if (!Terminated())
    KavrelRaiseException(u"Cannot set UseTransactionControl value when the server application is running.");
  FUseTransactionControl = AValue;
}

}  // namespace kavrel
