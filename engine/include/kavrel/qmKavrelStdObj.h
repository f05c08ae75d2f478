// Unit header: the environment and the object model - data types and
// formats, connection attributes, object bases and lists, value adapter,
// fields, parameters, internal tables, connections, connected objects,
// functions and the structure cache.
#ifndef KAVREL_QMKAVRELSTDOBJ_H
#define KAVREL_QMKAVRELSTDOBJ_H

#include "kavrel/conn/connected_object.h"
#include "kavrel/conn/connection.h"
#include "kavrel/conn/environment_use.h"
#include "kavrel/conn/error_event.h"
#include "kavrel/conn/function.h"
#include "kavrel/conn/structure_cache.h"
#include "kavrel/conn/type_element.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/error_info.h"
#include "kavrel/core/library_calls.h"
#include "kavrel/model/field.h"
#include "kavrel/model/object.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"
#include "kavrel/model/value_adapter.h"
#include "kavrel/types/connection_attributes.h"
#include "kavrel/types/data_format.h"
#include "kavrel/types/data_types.h"

#endif  // KAVREL_QMKAVRELSTDOBJ_H
