#include "rfcsim/control.h"

#define RFCSIM_EXPORT __attribute__((visibility("default")))

extern "C" RFCSIM_EXPORT void RfcSimReset() {}
