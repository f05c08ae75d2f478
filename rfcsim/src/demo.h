// The built-in demo system, assembled from a few parts.
#ifndef RFCSIM_DEMO_H
#define RFCSIM_DEMO_H

#include "repository.h"

namespace rfcsim {

void AddDemoDictionary(System& system);  // structures, table types, tables
void AddSampleFunctions(System& system);
void AddGeneratedFunctions(System& system);

}  // namespace rfcsim

#endif  // RFCSIM_DEMO_H
