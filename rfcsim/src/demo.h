// The built-in demo system, assembled from a few parts.
#ifndef RFCSIM_DEMO_H
#define RFCSIM_DEMO_H

#include "repository.h"

namespace rfcsim {

void AddDemoDictionary(System& system);  // structures, table types, tables
void AddSampleFunctions(System& system);
void AddGeneratedFunctions(System& system);
// Z_KV_CAT_01_001 ... : kCatalogueGroups groups ZKV_CAT_nn of
// kCatalogueGroupSize modules each.
inline constexpr int kCatalogueGroups = 60;
inline constexpr int kCatalogueGroupSize = 50;
void AddCatalogueFunctions(System& system);

}  // namespace rfcsim

#endif  // RFCSIM_DEMO_H
