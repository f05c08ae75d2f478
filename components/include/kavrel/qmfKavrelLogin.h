// Unit header of the login dialog.
#ifndef KAVREL_QMFKAVRELLOGIN_H
#define KAVREL_QMFKAVRELLOGIN_H

#include "kavrel/components/login_dialog.h"

#endif  // KAVREL_QMFKAVRELLOGIN_H
