// The structure cache: the structures installed in the RFC library during
// one environment lifetime, looked up by name (case ignored).
//
// An item holds a structure's name, its elements and the type handle the
// library gave it. Items come from two roads:
//   - LookupStructure describes an unknown structure through an SAP
//     function module (RFC_GET_UNICODE_STRUCTURE, or the one-byte
//     RFC_GET_STRUCTURE_DEFINITION for old partners and table types),
//     looks up nested structures and line types the same way, and installs
//     it;
//   - DefineStructure installs a structure from a list of engine fields.
//     One without a name (a standalone table) is installed every time and
//     never cached.
// A table type is cached under its own name as an item of its own that
// shares its line type's layout and type handle; the line type stays cached
// under its name, so neither is ever described twice.
//
// The environment (kavrel/core/environment.h) owns the one cache; the cache
// also serves the parameters and tables of the object model
// (IKavrelStructureProviderQM) while it lives.
//
// Locking: one re-entrant lock (Lock / Unlock) guards the items. It is
// held only for finding, adding and installing, never while a description
// call runs: the description call takes the connection's call lock, and an
// application may already hold that call lock (a BeginCall group) when it
// prepares a function. Holding the cache lock across the call would let
// two such threads wait for each other. Two threads describing the same
// unknown structure at once both ask the SAP system; the first to finish
// installs it, the other's description is dropped and the cached item is
// used.
//
// Throws: the description call's exceptions (EKavrelNativeExceptionQM,
// EKavrelCustomExceptionQM), EKavrelExceptionQM "Cannot get description
// for structure type %s.", the type maps' messages for unusable type letters, the
// installation wrapper's failures. A failing description or installation
// adds nothing to the cache.
#ifndef KAVREL_CONN_STRUCTURE_CACHE_H
#define KAVREL_CONN_STRUCTURE_CACHE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kavrel/conn/type_element.h"
#include "kavrel/model/parameter.h"

namespace kavrel {

class TKavrelCustomConnectionQM;
class TKavrelStructureCacheQM;

class TKavrelStructureCacheItemQM {
 public:
  // An empty item; appended to ACollection when given.
  explicit TKavrelStructureCacheItemQM(TKavrelStructureCacheQM* ACollection = nullptr);
  ~TKavrelStructureCacheItemQM();
  TKavrelStructureCacheItemQM(const TKavrelStructureCacheItemQM&) = delete;
  TKavrelStructureCacheItemQM& operator=(const TKavrelStructureCacheItemQM&) = delete;

  TKavrelTypeElementsListQM& Elements() const { return *FElements; }
  const std::u16string& StructName() const { return FStructName; }
  void SetStructName(const std::u16string& AValue) { FStructName = AValue; }
  RFC_TYPEHANDLE TypeHandle() const { return FTypeHandle; }
  void SetTypeHandle(RFC_TYPEHANDLE AValue) { FTypeHandle = AValue; }
  // The size of the structure in the 2-byte layout (0 without elements).
  std::uint32_t DataSize() const { return GetDataSize(); }
  std::uint32_t GetDataSize() const;

  // Derives the elements' missing values and installs the structure in the
  // library, which writes TypeHandle.
  void Install();

 private:
  std::unique_ptr<TKavrelTypeElementsListQM> FElements;
  std::u16string FStructName;
  RFC_TYPEHANDLE FTypeHandle = 0;
};

class TKavrelStructureCacheQM {
 public:
  // Serves the object model's parameters and tables from now on.
  TKavrelStructureCacheQM();
  ~TKavrelStructureCacheQM();
  TKavrelStructureCacheQM(const TKavrelStructureCacheQM&) = delete;
  TKavrelStructureCacheQM& operator=(const TKavrelStructureCacheQM&) = delete;

  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

  // A new empty item, appended. Only under the lock.
  TKavrelStructureCacheItemQM* Add();
  int Count() const;
  TKavrelStructureCacheItemQM* Items(int AIndex) const { return GetItem(AIndex); }
  // ListError outside 0 .. Count - 1.
  TKavrelStructureCacheItemQM* GetItem(int AIndex) const;
  // Removes and frees AItem (nothing when it is not an item).
  void Delete(TKavrelStructureCacheItemQM* AItem);

  // The item named AName (case ignored), or null.
  TKavrelStructureCacheItemQM* FindStructure(const std::u16string& AName);
  // The cached structure AName, or one described through AConnection and
  // installed.
  TKavrelStructureCacheItemQM* LookupStructure(const std::u16string& AName, TKavrelCustomConnectionQM* AConnection);
  // The cached structure AName, or one installed from AFields.
  TKavrelStructureCacheItemQM* DefineStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields);

  // What the parameters and tables of the object model ask.
  IKavrelStructureProviderQM& Provider() { return FProvider; }

  // Describes AName through AConnection into a new item that is not in the
  // cache yet; AUnicode asks for the description of all three layouts. A
  // table type's description ends at its line type's element (ExID "L")
  // and is not installed; every other item comes back installed, with its
  // nested structures looked up (and cached) first.
  std::unique_ptr<TKavrelStructureCacheItemQM> DescribeStructure(const std::u16string& AName, bool AUnicode,
                                                                TKavrelCustomConnectionQM* AConnection);
  // A new installed item that is not in the cache yet, from AFields.
  std::unique_ptr<TKavrelStructureCacheItemQM> InternalDefineStructure(const std::u16string& AName,
                                                                      TKavrelFieldsListQM& AFields);

 private:
  // Adds AItem unless an item of its name arrived meanwhile; the cached one.
  TKavrelStructureCacheItemQM* Publish(std::unique_ptr<TKavrelStructureCacheItemQM> AItem);
  // A described table type: its line type's item (cached), published again
  // under AName. Null when AItem is no table type.
  TKavrelStructureCacheItemQM* ResolveLineType(const TKavrelStructureCacheItemQM& AItem, const std::u16string& AName,
                                               TKavrelCustomConnectionQM* AConnection);
  TKavrelStructureCacheItemQM* FindLocked(const std::u16string& AName) const;

  class TProvider : public IKavrelStructureProviderQM {
   public:
    explicit TProvider(TKavrelStructureCacheQM& ACache) : FCache(ACache) {}
    bool FindStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields,
                       TKavrelStructureRefQM& ARef) override;
    TKavrelStructureRefQM LookupStructure(const std::u16string& AName, TKavrelCustomConnectionQM& AConnection,
                                          TKavrelFieldsListQM& AFields) override;
    TKavrelStructureRefQM DefineStructure(const std::u16string& AName, TKavrelFieldsListQM& AFields) override;

   private:
    TKavrelStructureCacheQM& FCache;
  };

  mutable std::recursive_mutex FLock;
  TProvider FProvider{*this};
  std::vector<std::unique_ptr<TKavrelStructureCacheItemQM>> FItems;
  // Structures installed without a name (standalone tables): not items of
  // the cache, since a lookup by the empty name would hand the first
  // layout to every later nameless table.
  std::vector<std::unique_ptr<TKavrelStructureCacheItemQM>> FUnnamed;
};

}  // namespace kavrel

#endif  // KAVREL_CONN_STRUCTURE_CACHE_H
