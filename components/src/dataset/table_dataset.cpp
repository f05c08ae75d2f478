// TKavrelvTableQM: the dataset over one table parameter of a function
// component.
#include "kavrel/components/form_store.h"
#include "kavrel/components/function_datasets.h"

namespace kavrel {

KAVREL_REGISTER_COMPONENT(TKavrelvTableQM);

TKavrelvTableQM::TKavrelvTableQM(QObject* AOwner) : TKavrelvCustomTableQM(AOwner) {}

TKavrelvTableQM::~TKavrelvTableQM() {
  BeginDestroy();
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
}

TKavrelvFunctionQM* TKavrelvTableQM::Func() const {
  IKavrelvTableHostQM* host = RemoteObject();
  return host != nullptr ? qobject_cast<TKavrelvFunctionQM*>(host->HostComponent()) : nullptr;
}

void TKavrelvTableQM::SetFunc(TKavrelvFunctionQM* AValue) { SetRemoteObject(AValue); }

void TKavrelvTableQM::SetTableName(const QString& AValue) {
  if (AValue == FTableName) return;
  // The table shown belongs to the function and stays: closing is all
  // there is to release.
  if (!IsReading()) Close();
  FTableName = AValue;
}

TKavrelTableQM* TKavrelvTableQM::AllocateTable() {
  TKavrelvFunctionQM* function = Func();
  if (function == nullptr || FTableName.isEmpty()) {
    data::DatabaseError(QStringLiteral("RFC Function or TableName properties is not defined."), this);
  }
  function->SetPrepared(true);
  TKavrelFunctionQM* engine = function->RFCFunction();
  if (engine == nullptr) {
    data::DatabaseError(QStringLiteral("RFC Function or TableName properties is not defined."), this);
  }
  TKavrelTableQM* table = engine->TableByName(FTableName.toStdU16String());
  // ReadOnly stays the dataset's own (GetCanModify): written into the
  // function's table it would rule every other dataset over that table.
  if (!table->Active()) table->Open();
  return table;
}

void TKavrelvTableQM::FreeTable(TKavrelTableQM*) {}

}  // namespace kavrel
