// The exported entry points, checked against the function-pointer types the
// engine binds them into (exports_check.cpp).
#ifndef RFCSIM_EXPORTS_H
#define RFCSIM_EXPORTS_H

#include "rfcsim/entry_points.h"

#endif  // RFCSIM_EXPORTS_H
