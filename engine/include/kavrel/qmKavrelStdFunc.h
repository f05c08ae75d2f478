// Unit header: the ready-made calls of the SAP standard function modules.
#ifndef KAVREL_QMKAVRELSTDFUNC_H
#define KAVREL_QMKAVRELSTDFUNC_H

#include "kavrel/conn/function.h"
#include "kavrel/stdfunc/std_functions.h"

#endif  // KAVREL_QMKAVRELSTDFUNC_H
