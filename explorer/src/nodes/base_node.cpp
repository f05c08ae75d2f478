#include "nodes/base_node.h"

#include <QObject>
#include <algorithm>

#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Clears a state flag when the scope ends, also on an exception.
class StateGuard {
 public:
  StateGuard(unsigned& state, unsigned flag) : state_(state), flag_(flag) { state_ |= flag_; }
  ~StateGuard() { state_ &= ~flag_; }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;

 private:
  unsigned& state_;
  unsigned flag_;
};

void ClearEventsBelow(TKavrelBaseNodeQM* node) {
  node->ClearEvents();
  for (int i = 0; i < node->Count(); ++i) ClearEventsBelow(node->GetNode(i));
}

// Holds a detached node until the event loop deletes the holder.
class NodeReaper : public QObject {
 public:
  explicit NodeReaper(TKavrelBaseNodeQM* node) : node_(node) {}

 private:
  std::unique_ptr<TKavrelBaseNodeQM> node_;
};

}  // namespace

TKavrelBaseNodeQM::TKavrelBaseNodeQM(const QString& AName) : FName(AName) {}

TKavrelBaseNodeQM::~TKavrelBaseNodeQM() {
  BeginDestroy();
  Clear();
}

void TKavrelBaseNodeQM::BeginDestroy() noexcept {
  if (HasState(nsDestroying)) return;
  FState |= nsDestroying;
  try {
    Fire(&TKavrelNodeEventsQM::OnDestroying, this);
  } catch (...) {
    // The tree failed to let go of the node; it goes all the same.
  }
  try {
    SetActive(false);
  } catch (...) {
    // Closing failed while the node goes away anyway; nobody is left to
    // tell, and the children are freed below regardless.
  }
  try {
    SetParent(nullptr);
  } catch (...) {
    // A tree handler failed on OnDeleteNode; the node is out of the list.
  }
}

TKavrelExplorerOptionsQM* TKavrelBaseNodeQM::GetExplorerOptions() const {
  return FParent ? FParent->ExplorerOptions() : nullptr;
}
TKavrelvClientConnectionQM* TKavrelBaseNodeQM::GetConnection() const {
  return FParent ? FParent->Connection() : nullptr;
}
TKavrelCustomAliasListQM* TKavrelBaseNodeQM::GetAliases() const {
  return FParent ? FParent->Aliases() : nullptr;
}
TKavrelAliasQM* TKavrelBaseNodeQM::GetAlias() const { return FParent ? FParent->Alias() : nullptr; }

void TKavrelBaseNodeQM::SetActive(bool value) {
  if (value == GetActive()) return;
  StateGuard changing(FState, nsActiveChanging);
  if (value) {
    InternalOpen();
  } else {
    InternalClose();
  }
  DoChangeActive();
}

void TKavrelBaseNodeQM::InternalClose() {
  for (int i = 0; i < Count(); ++i) GetNode(i)->SetActive(false);
  FModified = false;
}

void TKavrelBaseNodeQM::InternalSave() {
  for (int i = 0; i < Count(); ++i) GetNode(i)->Save();
}

void TKavrelBaseNodeQM::ValidateName(const QString& AName) {
  if (AName.isEmpty()) throw PlainError(Format(u"Name of %s cannot be empty.", KindName().toStdU16String()));
}

void TKavrelBaseNodeQM::DoChangeName() { Fire(&TKavrelNodeEventsQM::OnChangeName, this); }

void TKavrelBaseNodeQM::SetName(const QString& value) {
  if (value == FName) return;
  ValidateName(value);
  FName = value;
  DoChangeName();
}

void TKavrelBaseNodeQM::SetParent(TKavrelBaseNodeQM* value) {
  if (value == FParent) return;
  ParentChanging();
  if (FParent != nullptr) FParent->RemoveNode(this);
  FParent = value;
  if (FParent != nullptr) FParent->AddNode(this);
  ParentChanged();
  // A node the user attached is a change; children made while their parent
  // opens are not.
  if (FParent == nullptr || !FParent->HasState(nsActiveChanging)) Update();
}

void TKavrelBaseNodeQM::AddNode(TKavrelBaseNodeQM* ANode) {
  if (!FList) FList = std::make_unique<std::vector<std::unique_ptr<TKavrelBaseNodeQM>>>();
  FList->emplace_back(ANode);
  if (!HasState(nsActiveChanging)) Fire(&TKavrelNodeEventsQM::OnAddNode, ANode);
}

void TKavrelBaseNodeQM::RemoveNode(TKavrelBaseNodeQM* ANode) {
  if (!HasState(nsActiveChanging)) Fire(&TKavrelNodeEventsQM::OnDeleteNode, ANode);
  if (!FList) return;
  auto it = std::find_if(FList->begin(), FList->end(), [ANode](const auto& p) { return p.get() == ANode; });
  if (it == FList->end()) return;
  // The child is either being destroyed (its destructor runs) or detached
  // (its caller owns it now): never freed here.
  it->release();
  FList->erase(it);
}

void TKavrelBaseNodeQM::Open() {
  if (Active()) throw PlainError(u"Node is already active");
  SetActive(true);
}

void TKavrelBaseNodeQM::Close() {
  if (!Active()) throw PlainError(u"Node is already inactive");
  SetActive(false);
}

void TKavrelBaseNodeQM::Save() {
  if (!FModified) return;
  InternalSave();
  FModified = false;
}

void TKavrelBaseNodeQM::Rename() { Fire(&TKavrelNodeEventsQM::OnRenaming, this); }

void TKavrelBaseNodeQM::Clear() {
  // Detached first: each child's destruction then finds no list here and
  // only announces itself.
  std::unique_ptr<std::vector<std::unique_ptr<TKavrelBaseNodeQM>>> list = std::move(FList);
  if (!list) return;
  for (auto& child : *list) child.reset();
}

void TKavrelBaseNodeQM::Update() {
  if (HasState(nsActiveChanging) || HasState(nsDestroying)) return;
  FModified = true;
  if (FParent != nullptr) FParent->Update();
}

void TKavrelBaseNodeQM::BeginWait() { Fire(&TKavrelNodeEventsQM::OnBeginWait, this); }
void TKavrelBaseNodeQM::EndWait() { Fire(&TKavrelNodeEventsQM::OnEndWait, this); }
void TKavrelBaseNodeQM::DoChangeActive() { Fire(&TKavrelNodeEventsQM::OnChangeActive, this); }

TKavrelBaseNodeQM* TKavrelBaseNodeQM::GetNode(int AIndex) const {
  if (!FList) return nullptr;
  if (AIndex < 0 || AIndex >= Count()) throw PlainError(Format(u"List index out of bounds (%d)", AIndex));
  return (*FList)[static_cast<std::size_t>(AIndex)].get();
}

TfrmKavrelBaseNodeQM* TKavrelBaseNodeQM::CreateFrame() { return nullptr; }

const TKavrelNodeEventsQM& TKavrelBaseNodeQM::Events() const {
  static const TKavrelNodeEventsQM kNone;
  return FEvents ? *FEvents : kNone;
}

TKavrelNodeEventsQM& TKavrelBaseNodeQM::OwnEvents() {
  auto own = FEvents ? std::make_shared<TKavrelNodeEventsQM>(*FEvents) : std::make_shared<TKavrelNodeEventsQM>();
  TKavrelNodeEventsQM& events = *own;
  FEvents = std::move(own);
  return events;
}

void TKavrelBaseNodeQM::Fire(TKavrelNodeEventQM TKavrelNodeEventsQM::*event, TKavrelBaseNodeQM* ANode) const {
  const std::shared_ptr<const TKavrelNodeEventsQM> events = FEvents;
  if (events && (*events).*event) ((*events).*event)(ANode);
}

void TKavrelBaseNodeQM::ClearEvents() { FEvents.reset(); }

void FreeNodeLater(TKavrelBaseNodeQM* node) {
  if (node == nullptr) return;
  node->SetParent(nullptr);
  // Detached, the node no longer belongs to the tree: its late destruction
  // must not reach a window that may be gone by then.
  ClearEventsBelow(node);
  (new NodeReaper(node))->deleteLater();
}

}  // namespace kavrel
