#include "nodes/alias_node.h"

#include "kavrel/client/alias_list.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "nodes/alias_page.h"

namespace kavrel {

TKavrelAliasNodeQM::TKavrelAliasNodeQM(TKavrelAliasQM* AAlias)
    : TKavrelBaseNodeQM(AAlias ? QString::fromStdU16String(AAlias->Name()) : QString()), FAlias(AAlias) {}

TKavrelAliasNodeQM::~TKavrelAliasNodeQM() { BeginDestroy(); }

TfrmKavrelBaseNodeQM* TKavrelAliasNodeQM::CreateFrame() { return new TfrmKavrelAliasNodeQM(this); }

void TKavrelAliasNodeQM::ValidateName(const QString& AName) {
  TKavrelBaseNodeQM::ValidateName(AName);
  if (TKavrelCustomAliasListQM* storage = Aliases();
      storage != nullptr && storage->FindAlias(AName.toStdU16String()) != nullptr) {
    throw PlainError(Format(u"Connection alias %s already exists", AName.toStdU16String()));
  }
}

void TKavrelAliasNodeQM::DoChangeName() {
  Update();
  TKavrelBaseNodeQM::DoChangeName();
}

void TKavrelAliasNodeQM::InternalSave() {
  TKavrelBaseNodeQM::InternalSave();
  if (FAlias == nullptr) return;
  FAlias->SetName(Name().toStdU16String());
  if (TKavrelCustomAliasListQM* storage = Aliases()) storage->Modify(FAlias);
}

void TKavrelAliasNodeQM::Delete() {
  if (TKavrelCustomAliasListQM* storage = Aliases()) storage->Delete(FAlias);
  if (FAlias == nullptr) Update();
}

}  // namespace kavrel
