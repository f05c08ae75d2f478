// Where the environment gets its structure cache.
//
// PLUG-IN POINT: the structure cache is not part of the engine yet. Until it
// is, the environment runs without one (StructureCache() is null). When it
// arrives, include its header here, create it in CreateStructureCache and
// delete it in the deleter.
#include "environment_internal.h"

namespace kavrel::detail {

std::unique_ptr<TKavrelStructureCacheQM, TKavrelStructureCacheDeleterQM> CreateStructureCache() {
  return nullptr;  // no structure cache yet
}

void TKavrelStructureCacheDeleterQM::operator()(TKavrelStructureCacheQM* cache) const noexcept {
  // Never reached while CreateStructureCache gives null; replace with
  // `delete cache;` together with the creation above.
  (void)cache;
}

}  // namespace kavrel::detail
