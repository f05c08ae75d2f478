// Unit header: binding of the RFC library, the library's C interface and
// the engine's exception family.
#ifndef KAVREL_QMKAVRELBASE_H
#define KAVREL_QMKAVRELBASE_H

#include "kavrel/core/exceptions.h"
#include "kavrel/core/loader.h"
#include "kavrel/rfc_api.h"

#endif  // KAVREL_QMKAVRELBASE_H
