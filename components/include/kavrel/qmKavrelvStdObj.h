// Unit header of the data-access base: the component base, the form store,
// the published faces of engine objects, the GUI services and the base of
// the connection components.
#ifndef KAVREL_QMKAVRELVSTDOBJ_H
#define KAVREL_QMKAVRELVSTDOBJ_H

#include "kavrel/components/component.h"
#include "kavrel/components/connection_component.h"
#include "kavrel/components/form_store.h"
#include "kavrel/components/gui_services.h"
#include "kavrel/components/persistents.h"

#endif  // KAVREL_QMKAVRELVSTDOBJ_H
