// Unit header: call tools and the application log.
#ifndef KAVREL_QMKAVRELCALLTOOLS_H
#define KAVREL_QMKAVRELCALLTOOLS_H

#include "kavrel/calltools/call_tools.h"
#include "kavrel/calltools/log_file.h"

#endif  // KAVREL_QMKAVRELCALLTOOLS_H
