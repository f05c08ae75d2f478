// Unit header of the client components: the client connection component.
#ifndef KAVREL_QMKAVRELVCLIENT_H
#define KAVREL_QMKAVRELVCLIENT_H

#include "kavrel/components/client_connection_component.h"
#include "kavrel/qmKavrelvStdObj.h"

#endif  // KAVREL_QMKAVRELVCLIENT_H
