// Unit header: aliases, alias storages and the client connection.
#ifndef KAVREL_QMKAVRELCLIENT_H
#define KAVREL_QMKAVRELCLIENT_H

#include "kavrel/client/alias.h"
#include "kavrel/client/alias_list.h"
#include "kavrel/client/client_connection.h"

#endif  // KAVREL_QMKAVRELCLIENT_H
