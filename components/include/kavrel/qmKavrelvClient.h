// Unit header of the client components: the client connection component,
// the remote-object and function components, the dataset over an engine
// table with its blob stream, the table and parameter datasets,
// and the table model over a dataset.
#ifndef KAVREL_QMKAVRELVCLIENT_H
#define KAVREL_QMKAVRELVCLIENT_H

#include "kavrel/components/client_connection_component.h"
#include "kavrel/components/custom_table.h"
#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/components/dataset_model.h"
#include "kavrel/qmKavrelvStdObj.h"

#endif  // KAVREL_QMKAVRELVCLIENT_H
