// Unit header: the table reader.
#ifndef KAVREL_QMKAVRELDATAMOVE_H
#define KAVREL_QMKAVRELDATAMOVE_H

#include "kavrel/datamove/easy_data_move.h"

#endif  // KAVREL_QMKAVRELDATAMOVE_H
