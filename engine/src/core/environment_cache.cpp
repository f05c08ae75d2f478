// Where the environment gets its structure cache.
//
// Every environment creates one empty structure cache and frees it (with
// every cached structure) when it goes. The cache's type is the
// connections' layer's, which registers how it is made and freed.
#include <atomic>

#include "environment_internal.h"

namespace kavrel::detail {

namespace {

constinit std::atomic<TKavrelCreateStructureCacheQM> createCache{nullptr};
constinit std::atomic<TKavrelFreeStructureCacheQM> freeCache{nullptr};

}  // namespace

void KavrelRegisterStructureCache(TKavrelCreateStructureCacheQM create,
                                  TKavrelFreeStructureCacheQM free) noexcept {
  freeCache.store(free);
  createCache.store(create);
}

std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM> CreateStructureCache() {
  TKavrelCreateStructureCacheQM create = createCache.load();
  return std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM>(create != nullptr ? create()
                                                                                                     : nullptr);
}

void TKavrelStructureCacheDeleterQM::operator()(TKavrelStructureCacheQM* cache) const noexcept {
  if (cache != nullptr) freeCache.load()(cache);
}

}  // namespace kavrel::detail
