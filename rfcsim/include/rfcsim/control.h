// Control interface of the RFC library stand-in, for tests and tools.
//
// Every function here is exported by librfc32u.so with the prefix RfcSim.
// They act on the simulation of the process that loaded the library.
#ifndef RFCSIM_CONTROL_H
#define RFCSIM_CONTROL_H

#include "kavrel/rfc_api.h"
#include "rfcsim/entry_points.h"

extern "C" {

// Drops every connection, installed structure, registration, fault and log
// entry, and reloads the built-in demo system.
void RfcSimReset();

}  // extern "C"

#endif  // RFCSIM_CONTROL_H
