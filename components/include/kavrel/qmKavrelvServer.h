// Unit header of the server components: the server connection component
// and the server function component.
#ifndef KAVREL_QMKAVRELVSERVER_H
#define KAVREL_QMKAVRELVSERVER_H

#include "kavrel/components/server_components.h"
#include "kavrel/qmKavrelvStdObj.h"

#endif  // KAVREL_QMKAVRELVSERVER_H
