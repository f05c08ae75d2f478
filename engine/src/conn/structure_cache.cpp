// The structure cache's items and its find, publish and define roads; the
// description of structures through the SAP system is in
// structure_describe.cpp.
#include "kavrel/conn/structure_cache.h"

#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel {

// --- TKavrelStructureCacheItemQM ---------------------------------------------------

TKavrelStructureCacheItemQM::TKavrelStructureCacheItemQM(TKavrelStructureCacheQM* ACollection)
    : FElements(std::make_unique<TKavrelTypeElementsListQM>()) {
  (void)ACollection;
}

TKavrelStructureCacheItemQM::~TKavrelStructureCacheItemQM() = default;

std::uint32_t TKavrelStructureCacheItemQM::GetDataSize() const {
  FElements->CheckDefinition();
  if (FElements->Count() == 0) return 0;
  const TKavrelTypeElementQM* last = FElements->GetElement(FElements->Count() - 1);
  return last->Offset() + last->DataSize();
}

void TKavrelStructureCacheItemQM::Install() {
  FElements->CheckDefinition();
  const KavrelApiString name = KavrelToApiText(FStructName, u"Structure name");
#if KAVREL_SAP_UC_SIZE == 1
  TKavrelEnvironmentQM::RfcInstallStructure(
      name.c_str(), static_cast<RFC_TYPE_ELEMENT*>(FElements->GetRfcData()),
      static_cast<std::uint32_t>(FElements->Count()), FTypeHandle);
#else
  TKavrelEnvironmentQM::RfcInstallUnicodeStructure(
      name.c_str(), static_cast<RFC_UNICODE_TYPE_ELEMENT*>(FElements->GetRfcData()),
      static_cast<std::uint32_t>(FElements->Count()), FTypeHandle);
#endif
}

// --- TKavrelStructureCacheQM -------------------------------------------------------

namespace {

// Each environment (core, below this layer) makes and frees its cache
// through these; they are registered before main runs in every program that
// uses the cache.
TKavrelStructureCacheQM* CreateCache() { return new TKavrelStructureCacheQM(); }
void FreeCache(TKavrelStructureCacheQM* cache) noexcept { delete cache; }

struct CacheRegistration {
  CacheRegistration() noexcept { detail::KavrelRegisterStructureCache(&CreateCache, &FreeCache); }
};
const CacheRegistration cacheRegistration;

}  // namespace

// The engine's archive asks the linker for this symbol in every program that
// links it (cmake/KavrelEngine.cmake), so this file, and with it the
// registration above, is part of each such program, whether or not the
// program names anything else in it.
extern "C" void kavrel_registers_structure_cache() {}


TKavrelStructureCacheQM::TKavrelStructureCacheQM() { KavrelSetStructureProvider(&FProvider); }

TKavrelStructureCacheQM::~TKavrelStructureCacheQM() {
  if (KavrelGetStructureProvider() == &FProvider) KavrelSetStructureProvider(nullptr);
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::Add() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FItems.push_back(std::make_unique<TKavrelStructureCacheItemQM>(this));
  return FItems.back().get();
}

int TKavrelStructureCacheQM::Count() const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return static_cast<int>(FItems.size());
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::GetItem(int AIndex) const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (AIndex < 0 || AIndex >= static_cast<int>(FItems.size())) {
    throw ListError(Format(u"List index out of bounds (%d)", AIndex));
  }
  return FItems[static_cast<std::size_t>(AIndex)].get();
}

void TKavrelStructureCacheQM::Delete(TKavrelStructureCacheItemQM* AItem) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (it->get() == AItem) {
      FItems.erase(it);
      return;
    }
  }
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::FindLocked(const std::u16string& AName) const {
  // A structure without a name is nobody's but the table's that defined it.
  if (AName.empty()) return nullptr;
  for (const auto& item : FItems) {
    if (SameText(item->StructName(), AName)) return item.get();
  }
  return nullptr;
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::FindStructure(const std::u16string& AName) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FindLocked(AName);
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::Publish(std::unique_ptr<TKavrelStructureCacheItemQM> AItem) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (AItem->StructName().empty()) {
    // Kept alive with the cache but never found by name: the next nameless
    // table may have a different layout.
    FUnnamed.push_back(std::move(AItem));
    return FUnnamed.back().get();
  }
  if (TKavrelStructureCacheItemQM* known = FindLocked(AItem->StructName())) return known;
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

TKavrelStructureCacheItemQM* TKavrelStructureCacheQM::DefineStructure(const std::u16string& AName,
                                                                      TKavrelFieldsListQM& AFields) {
  // Defining makes no SAP call, so the lock is held throughout and the
  // structure is installed exactly once.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (TKavrelStructureCacheItemQM* known = FindLocked(AName)) return known;
  return Publish(InternalDefineStructure(AName, AFields));
}

std::unique_ptr<TKavrelStructureCacheItemQM> TKavrelStructureCacheQM::InternalDefineStructure(
    const std::u16string& AName, TKavrelFieldsListQM& AFields) {
  auto item = std::make_unique<TKavrelStructureCacheItemQM>();
  item->SetStructName(AName);
  for (int i = 0; i < AFields.Count(); ++i) {
    const TKavrelFieldQM* field = AFields.Fields(i);
    TKavrelTypeElementQM* element = item->Elements().AddElement();
    element->SetName(field->Name());
    element->SetDataType(field->DataType());
    // A nested structure keeps its installed type.
    if (field->DataType() == dtStructureQM) element->SetTypeHandle(field->TypeHandle());
    element->SetDataSize(field->DataSize());
    element->SetOffset(field->Offset());
    element->SetDecimals(static_cast<std::uint32_t>(field->Decimals()));
  }
  item->Install();
  return item;
}

// --- IKavrelStructureProviderQM ------------------------------------------------------

namespace {
TKavrelStructureRefQM RefOf(const TKavrelStructureCacheItemQM& AItem) {
  return TKavrelStructureRefQM{AItem.TypeHandle(), AItem.DataSize()};
}
}  // namespace

bool TKavrelStructureCacheQM::TProvider::FindStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields,
                                                       TKavrelStructureRefQM& ARef) {
  std::lock_guard<std::recursive_mutex> lock(FCache.FLock);
  TKavrelStructureCacheItemQM* item = FCache.FindLocked(AName);
  if (item == nullptr) return false;
  item->Elements().InitializeFieldList(AFields);
  ARef = RefOf(*item);
  return true;
}

TKavrelStructureRefQM TKavrelStructureCacheQM::TProvider::LookupStructure(const std::u16string& AName,
                                                                          TKavrelCustomConnectionQM& AConnection,
                                                                          TKavrelFieldsListQM& AFields) {
  TKavrelStructureCacheItemQM* item = FCache.LookupStructure(AName, &AConnection);
  std::lock_guard<std::recursive_mutex> lock(FCache.FLock);
  item->Elements().InitializeFieldList(AFields);
  return RefOf(*item);
}

TKavrelStructureRefQM TKavrelStructureCacheQM::TProvider::DefineStructure(const std::u16string& AName,
                                                                          TKavrelFieldsListQM& AFields) {
  TKavrelStructureCacheItemQM* item = FCache.DefineStructure(AName, AFields);
  std::lock_guard<std::recursive_mutex> lock(FCache.FLock);
  return RefOf(*item);
}

}  // namespace kavrel
