// Unit header: tracer and trace file, utility routines, string builder,
// callback trampolines and multicast events.
#ifndef KAVREL_QMKAVRELUTIL_H
#define KAVREL_QMKAVRELUTIL_H

#include "kavrel/core/trace_messages.h"
#include "kavrel/core/trace_writer.h"
#include "kavrel/core/tracer.h"
#include "kavrel/util/func_wrapper.h"
#include "kavrel/util/multicast.h"
#include "kavrel/util/string_builder.h"
#include "kavrel/util/utils.h"

#endif  // KAVREL_QMKAVRELUTIL_H
