// Unit header: the RFC server.
#ifndef KAVREL_QMKAVRELSERVER_H
#define KAVREL_QMKAVRELSERVER_H

#include "kavrel/server/server_application.h"
#include "kavrel/server/server_command_line.h"
#include "kavrel/server/server_connection.h"
#include "kavrel/server/server_function.h"
#include "kavrel/server/server_thread.h"

#endif  // KAVREL_QMKAVRELSERVER_H
