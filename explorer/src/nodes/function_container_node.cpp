/*
 * Lists the function groups or function modules of a connected system as child nodes. InternalOpen
 * runs a search function on the RFC connection with filters from the explorer options. It keeps
 * the function and its result table while the node is open and makes one child per table row.
 * InternalClose and any failure drop the function, the table and the children. The top list node
 * subscribes to the options' change event once attached and closes itself when a change would
 * alter its search; Unsubscribe leaves that event on detaching and in the destructor.
 */
#include "nodes/function_container_node.h"

#include "kavrel/components/client_connection_component.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "kavrel/stdfunc/std_functions.h"
#include "nodes/function_container_page.h"
#include "nodes/function_node.h"
#include "qt_text.h"
#include "options/explorer_options.h"

namespace kavrel {

using explorer_text::Q;
using explorer_text::U16;

// Only this constructor marks the top list node; group and function nodes keep FCanContainGroup
// false, and with it FAllowGroups.
TKavrelFunctionContainerNodeQM::TKavrelFunctionContainerNodeQM()
    : TKavrelBaseNodeQM(QStringLiteral("RFC Function List")), FCanContainGroup(true) {}

TKavrelFunctionContainerNodeQM::TKavrelFunctionContainerNodeQM(const QString& AName,
                                                               const QString& ADescription)
    : TKavrelBaseNodeQM(AName), FDescription(ADescription) {}

TKavrelFunctionContainerNodeQM::~TKavrelFunctionContainerNodeQM() {
  BeginDestroy();
  // A node freed while detached has no parent to leave, so ParentChanging
  // did not run: the options must still forget it.
  Unsubscribe();
}

void TKavrelFunctionContainerNodeQM::Unsubscribe() {
  if (FSubscribed == nullptr) return;
  FSubscribed->OnChangeEvent().Remove(this, &TKavrelFunctionContainerNodeQM::OptionsChanged);
  FSubscribed = nullptr;
}

TfrmKavrelBaseNodeQM* TKavrelFunctionContainerNodeQM::CreateFrame() {
  return new TfrmKavrelFunctionContainerNodeQM(this);
}

bool TKavrelFunctionContainerNodeQM::GetActive() const { return FTable != nullptr && FTable->Active(); }

void TKavrelFunctionContainerNodeQM::InternalOpen() {
  TKavrelBaseNodeQM::InternalOpen();
  TKavrelvClientConnectionQM* connection = Connection();
  if (connection == nullptr || connection->RfcConnection() == nullptr) throw PlainError(u"Assertion failure");
  TKavrelExplorerOptionsQM* options = ExplorerOptions();
  // Only the top node reads the grouping mode; a group node keeps FAllowGroups false and so lists
  // function modules.
  if (FCanContainGroup) FAllowGroups = options != nullptr && options->AllowFunctionGroups();
  const QString groupFilter = options ? options->GroupFilter() : QString();
  const QString functionFilter = options ? options->FunctionFilter() : QString();

  std::unique_ptr<TKavrelFunctionQM> function;
  if (FAllowGroups) {
    function = std::make_unique<TKavrelGroupSearchQM>();
  } else {
    function = std::make_unique<TKavrelFunctionSearchQM>();
  }
  function->SetConnection(connection->RfcConnection());
  function->SetPrepared(true);
  // The top node searches with the options' group filter; a group node searches with its own name
  // as the group.
  function->InParameterByName(u"GROUPNAME")->SetAsString(U16(FCanContainGroup ? groupFilter : Name()));
  // A group search takes no function filter.
  if (!FAllowGroups) function->InParameterByName(u"FUNCNAME")->SetAsString(U16(functionFilter));
  // Stored before the call so that RaiseNothingFound can read back the imports the search was
  // given.
  FFunction = std::move(function);
  try {
    FFunction->ExecFunction(true);
    FTable = FFunction->TableByName(FAllowGroups ? u"GROUPS" : u"FUNCTIONS");
  } catch (const EKavrelNativeExceptionQM& e) {
    FTable = nullptr;
    // Only an RFC_EXCEPTION mentioning NO_FUNCTION_FOUND becomes the readable message.
    // RaiseNothingFound throws, so the reset and rethrow below serve every other error.
    if (e.RFCCode() == RFC_EXCEPTION && e.Message().find(u"NO_FUNCTION_FOUND") != std::u16string::npos) {
      RaiseNothingFound();
    }
    FFunction.reset();
    throw;
  } catch (...) {
    FTable = nullptr;
    FFunction.reset();
    throw;
  }
  try {
    AddChildren();
  } catch (...) {
    // Half filled: nothing of it stays, so the next opening starts clean.
    Clear();
    FTable = nullptr;
    FFunction.reset();
    throw;
  }
}

QString TKavrelFunctionContainerNodeQM::SearchImport(const char16_t* AName) const {
  if (!FFunction) return {};
  TKavrelParameterQM* p = FFunction->FindInParameter(AName);
  return p ? Q(p->AsString()) : QString();
}

void TKavrelFunctionContainerNodeQM::RaiseNothingFound() {
  // The message names what the search was given: a group node searches its
  // own group, and a group search takes no function filter.
  const std::u16string group = U16(SearchImport(u"GROUPNAME"));
  std::u16string message = u"No function found for the following conditions:\r\n\r\n";
  message += Format(u"     Function Group Filter = \"%s\"\r\n", group);
  if (!FAllowGroups) message += Format(u"     Function Filter = \"%s\"\r\n", U16(SearchImport(u"FUNCNAME")));
  message += u"\r\nPlease, Change the filters in the Explorer options and try again";
  // Reset only after both imports are read, because SearchImport reads them from FFunction.
  FFunction.reset();
  throw PlainError(message);
}

void TKavrelFunctionContainerNodeQM::AddChildren() {
  // Precondition: FTable was set by a successful search.
  TKavrelTableQM& table = *FTable;
  auto text = [&table](const char16_t* field) { return Q(table.FieldByName(field)->AsString()); };
  table.First();
  while (!table.Eof()) {
    TKavrelBaseNodeQM* child = nullptr;
    if (FAllowGroups) {
      child = new TKavrelFunctionGroupNodeQM(text(u"GROUPNAME"), text(u"STEXT"));
    } else {
      child = new TKavrelFunctionNodeQM(text(u"FUNCNAME"), text(u"STEXT"), text(u"GROUPNAME"), text(u"APPL"),
                                        text(u"HOST"));
    }
    // Each table row yields one child, attached to this node through SetParent.
    child->SetParent(this);
    table.Next();
  }
}

void TKavrelFunctionContainerNodeQM::InternalClose() {
  TKavrelBaseNodeQM::InternalClose();
  FTable = nullptr;
  FFunction.reset();
  // The children came from the search: the next opening searches again and
  // would list them twice.
  Clear();
}

void TKavrelFunctionContainerNodeQM::ParentChanging() {
  TKavrelBaseNodeQM::ParentChanging();
  Unsubscribe();
}

void TKavrelFunctionContainerNodeQM::ParentChanged() {
  TKavrelBaseNodeQM::ParentChanged();
  // Only the top list node follows the options, and only while it has a parent.
  if (!FCanContainGroup || Parent() == nullptr) return;
  FSubscribed = ExplorerOptions();
  if (FSubscribed != nullptr) FSubscribed->OnChangeEvent().Add(this, &TKavrelFunctionContainerNodeQM::OptionsChanged);
}

void TKavrelFunctionContainerNodeQM::OptionsChanged(void* Sender) {
  // Events from any options object other than the subscribed one are ignored.
  if (!FCanContainGroup || Sender == nullptr || Sender != FSubscribed) return;
  // Without a prepared search there is no list to invalidate.
  if (!FFunction || !FFunction->Prepared()) return;
  const auto* options = static_cast<TKavrelExplorerOptionsQM*>(Sender);
  // Example: a list opened in group mode ignores a change of the function filter, which its search
  // did not use. It closes when grouping is switched off or the group filter changes.
  if (FAllowGroups == options->AllowFunctionGroups() && SearchImport(u"GROUPNAME") == options->GroupFilter() &&
      (FAllowGroups || SearchImport(u"FUNCNAME") == options->FunctionFilter())) {
    return;
  }
  // Closing and clearing make the next expansion search again with the new options.
  SetActive(false);
  Clear();
}

}  // namespace kavrel
