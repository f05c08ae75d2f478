// Internal tables: definition, opening and closing, state checks.
#include "kavrel/model/table.h"

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/core/messages.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"

namespace kavrel {

namespace {

// Both null and structure handles mean that no concrete row layout has been resolved yet.
bool IsUntyped(RFC_TYPEHANDLE type) { return type == RFCTYPE_NULL || type == RFCTYPE_STRUCTURE; }

}  // namespace

// --- construction -------------------------------------------------------------

TKavrelTableQM::TKavrelTableQM() : FFields(std::make_unique<TKavrelFieldsListQM>(this)) {
  // A new table has char rows passed by reference, and its fields list is read-only.
  FTable.type = RFCTYPE_CHAR;
  FTable.itmode = RFC_ITMODE_BYREFERENCE;
  FFields->SetReadOnly(true);
}

// A standalone table belongs to no list, so FOwner is what gives it a data format.
std::unique_ptr<TKavrelTableQM> TKavrelTableQM::CreateStandalone(TKavrelObjectQM* AOwner) {
  auto table = std::make_unique<TKavrelTableQM>();
  table->FOwner = AOwner;
  return table;
}

TKavrelTableQM::~TKavrelTableQM() {
  FetchRowDisable();
  if (Active()) {
    try {
      Close();
    } catch (...) {
      // Destruction goes on: the handle is forgotten either way.
    }
  }
}

TKavrelDataFormatQM* TKavrelTableQM::GetDataFormat() const {
  // With FOwner set, its format takes precedence over the list owner's; otherwise the list owner's
  // format is used.
  return FOwner != nullptr ? FOwner->GetDataFormat() : TKavrelListObjectQM::GetDataFormat();
}

TKavrelDataFormatQM* TKavrelTableQM::GetParentDataFormat() const {
  return FOwner != nullptr ? FOwner->GetParentDataFormat() : TKavrelListObjectQM::GetParentDataFormat();
}

// --- definition ---------------------------------------------------------------

void TKavrelTableQM::SetName(const std::u16string& AName) {
  if (AName == FNameCopy) return;
  // The library reads the name in its own characters.
  KavrelApiString apiName = KavrelToApiText(AName, u"Table name");
  ObjectDataChanging();
  FNameCopy = AName;
  FApiName = std::move(apiName);
  // An empty name gives a null name pointer with length 0.
  FTable.name = FApiName.empty() ? nullptr : FApiName.data();
  FTable.nlen = static_cast<std::uint32_t>(FApiName.size());
  ObjectDataChanged();
}

void TKavrelTableQM::SetReadOnly(bool AValue) {
  // The read-only flag cannot change while a row is being edited or inserted.
  CheckNotEditing();
  FReadOnly = AValue;
}

TKavrelDataTypeQM TKavrelTableQM::TableType() const { return KavrelTypeHandle2DataType(FTable.type); }

void TKavrelTableQM::SetTableType(TKavrelDataTypeQM AValue) {
  if (AValue == TableType()) return;
  ObjectDataChanging();
  FTable.type = KavrelDataType2TypeHandle(AValue);
  ObjectDataChanged();
}

void TKavrelTableQM::SetTypeHandle(RFC_TYPEHANDLE AValue) {
  if (AValue == FTable.type) return;
  ObjectDataChanging();
  FTable.type = AValue;
  ObjectDataChanged();
}

void TKavrelTableQM::SetStructName(const std::u16string& AValue) {
  if (AValue == FStructName) return;
  FStructName = AValue;
  // Resetting the type leaves the table untyped, so the next CheckDefinition looks the new
  // structure name up.
  SetTableType(dtNullQM);
}

void TKavrelTableQM::SetTableFormat(TKavrelReadTableFormatQM AValue) {
  if (AValue == FTableFormat) return;
  ObjectDataChanging();
  FTableFormat = AValue;
  ObjectDataChanged();
}

void TKavrelTableQM::SetTableMode(RFC_ITMODE AValue) {
  if (AValue == FTable.itmode) return;
  ObjectDataChanging();
  FTable.itmode = AValue;
  ObjectDataChanged();
}

TKavrelValuePlaceQM TKavrelTableQM::Place() const {
  TKavrelValuePlaceQM place;
  if (IKavrelParametersOwnerQM* function = FunctionOwner()) place.Function = function->GetParametersOwnerName();
  place.Table = GetName();
  return place;
}

IKavrelParametersOwnerQM* TKavrelTableQM::FunctionOwner() const {
  if (List() == nullptr) return nullptr;
  return dynamic_cast<IKavrelParametersOwnerQM*>(List()->Owner());
}

void TKavrelTableQM::ApplyStructure(RFC_TYPEHANDLE ATypeHandle, std::uint32_t ADataSize) {
  SetTypeHandle(ATypeHandle);
  SetRecordSize(ADataSize);
}

void TKavrelTableQM::CheckDefinition() {
  // The provider is fetched only when a step needs it, so tables with a concrete type do not need
  // a structure cache.
  const auto provider = [this]() -> IKavrelStructureProviderQM& {
    IKavrelStructureProviderQM* cache = KavrelGetStructureProvider();
    if (cache == nullptr) {
      KavrelRaiseException(
          Format(u"Structure of table %s cannot be resolved: no structure cache is available.", QuotedText(FNameCopy)));
    }
    return *cache;
  };
  if (IsUntyped(FTable.type) && FFields->Count() == 0 && !FStructName.empty()) {
    TKavrelStructureRefQM ref;
    bool found = provider().FindStructure(FStructName, *FFields, ref);
    if (!found) {
      if (IKavrelParametersOwnerQM* function = FunctionOwner()) {
        TKavrelCustomConnectionQM* connection = function->GetParametersOwnerConnection();
        if (connection == nullptr) {
          KavrelRaiseException(Format(u"Structure %s of table %s is not known yet and cannot be "
                                      u"described: the function has no connection.",
                                      QuotedText(FStructName), QuotedText(FNameCopy)));
        }
        ref = provider().LookupStructure(FStructName, *connection, *FFields);
        found = true;
      }
    }
    if (found) ApplyStructure(ref.TypeHandle, ref.DataSize);
  }
  // Unlike a parameter, a table checks its fields even when there are none.
  FFields->CheckDefinition();
  // A structure is defined from the fields only for binary row format; for other formats the type
  // stays untyped.
  if (IsUntyped(FTable.type) && FFields->Count() > 0 && FTableFormat == rtBinary) {
    std::u16string name = FStructName;
    if (name.empty() && !FNameCopy.empty()) {
      if (IKavrelParametersOwnerQM* function = FunctionOwner()) {
        name = function->GetParametersOwnerName() + u"_$_" + FNameCopy;
      }
    }
    const TKavrelStructureRefQM ref = provider().DefineStructure(name, *FFields);
    ApplyStructure(ref.TypeHandle, ref.DataSize);
  }
}

// --- state checks -------------------------------------------------------------

void TKavrelTableQM::CheckInactive() const {
  if (FState != rsInactiveQM) KavrelRaiseException(KavrelMsgTableMustBeInactive);
}

void TKavrelTableQM::CheckBrowsing() const {
  if (FState == rsInactiveQM) {
    // An inactive table in a function names both the table and the function in the message; any
    // other state that is not browsing raises the must-be-browsing error.
    if (IKavrelParametersOwnerQM* function = FunctionOwner())
      KavrelRaiseException(Format(KavrelMsgFunctionTableNotOpen, QuotedText(FNameCopy), QuotedText(function->GetParametersOwnerName())));
    KavrelRaiseException(Format(KavrelMsgTableNotOpen, QuotedText(FNameCopy)));
  }
  if (FState != rsBrowseQM) KavrelRaiseException(KavrelMsgTableMustBeBrowsing);
}

void TKavrelTableQM::CheckEditing() const {
  if (FState != rsEditQM && FState != rsInsertQM) {
    KavrelRaiseException(KavrelMsgTableMustBeEditing);
  }
}

void TKavrelTableQM::CheckNotEditing() const {
  if (FState == rsEditQM || FState == rsInsertQM) {
    KavrelRaiseException(KavrelMsgTableMustNotBeEditing);
  }
}

void TKavrelTableQM::CheckRO() const {
  if (FReadOnly) KavrelRaiseException(KavrelMsgTableReadOnly);
}

// --- opening and closing ------------------------------------------------------

void TKavrelTableQM::SetActive(bool AValue) {
  if (AValue == Active()) return;
  if (AValue) {
    Open();
  } else {
    Close();
  }
}

void TKavrelTableQM::CheckSuppliedHandle() {
  // The fields read and Post writes RecordSize bytes of each row in place:
  // a table with shorter rows would have them read and write past its rows.
  if (kavrel::itLeng == nullptr) return;
  const std::uint32_t rowLength = kavrel::itLeng(FTable.ithandle);
  if (rowLength != RecordSize()) {
    KavrelRaiseException(Format(u"Table %s cannot be opened: its rows are %u bytes long, "
                                u"but its fields need %u bytes.",
                                QuotedText(FNameCopy), rowLength, RecordSize()));
  }
}

void TKavrelTableQM::Open() {
  CheckInactive();
  CheckDefinition();
  // A handle that is already present was supplied from outside. It is not owned, must match the
  // record size, and is browsed from row 1.
  if (FTable.ithandle != nullptr) {
    CheckSuppliedHandle();
    FOwnHandle = false;
    FState = rsBrowseQM;
    SetRecNo(1);
    Refresh();
    return;
  }
  FOwnHandle = true;
  ObjectDataChanging();
  // An own table is created with a row width of RecordSize, so a width of 0 is refused before
  // creation.
  if (RecordSize() == 0) throw PlainError(u"Assertion failure");
  FTable.ithandle = TKavrelEnvironmentQM::itCreate(FApiName.c_str(), RecordSize(),
                                                   static_cast<std::uint32_t>(FPreallocRows), 0);
  ObjectDataChanged();
  FState = rsBrowseQM;
  FRowPosition = 1;
  FBof = true;
  // A new internal table has no rows, whatever was preallocated.
  FRowCount = 0;
  FEof = true;
  FetchRow();
}

void TKavrelTableQM::Close() {
  // A pending edit or insert is cancelled first, so the browse-state check can pass.
  if (FState == rsEditQM || FState == rsInsertQM) Cancel();
  CheckBrowsing();
  ObjectDataChanging();
  ReleaseRow();
  // finish runs on both paths, so the table ends inactive with its handle forgotten even when
  // itDelete throws; that error still propagates.
  const auto finish = [this] {
    FFields->FreeRfcData();
    FTable.ithandle = nullptr;
    FOwnHandle = false;
    ObjectDataChanged();
    FEof = true;
    FBof = true;
    FRowPosition = 1;
    FRowCount = 0;
    FetchRow();
    FState = rsInactiveQM;
  };
  try {
    // Only tables this object created are deleted; supplied handles are just forgotten.
    if (FOwnHandle) TKavrelEnvironmentQM::itDelete(FTable.ithandle);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace kavrel
