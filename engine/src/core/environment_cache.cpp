// Where the environment gets its structure cache.
//
// Every environment creates one empty structure cache and frees it (with
// every cached structure) when it goes.
#include "environment_internal.h"
#include "kavrel/conn/structure_cache.h"

namespace kavrel::detail {

std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM> CreateStructureCache() {
  return std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM>(new TKavrelStructureCacheQM());
}

void TKavrelStructureCacheDeleterQM::operator()(TKavrelStructureCacheQM* cache) const noexcept {
  delete cache;
}

}  // namespace kavrel::detail
