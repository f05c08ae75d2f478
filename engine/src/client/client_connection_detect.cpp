// Detection of the partner's data formats.
#include "kavrel/client/client_connection.h"

namespace kavrel {

void TKavrelClientConnectionQM::DoDetectActualDataFormat() {
  TKavrelCustomConnectionQM::DoDetectActualDataFormat();
}

}  // namespace kavrel
