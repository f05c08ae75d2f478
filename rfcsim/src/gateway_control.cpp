// The control interface's side of the gateway: calls sent to registered
// servers without a client connection, and registrations dropped.
#include "gateway.h"
#include "rfcsim/control.h"
#include "simulation.h"
#include "text.h"

using namespace rfcsim;

extern "C" RFC_RC RfcSimServerCall(const RFCSIM_CHAR* program_id, const RFCSIM_CHAR* function,
                                   RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                   RFC_TABLE* tables, const RFCSIM_CHAR* tid, RFCSIM_CHAR* exception) {
  auto q = std::make_shared<GatewayRequest>();
  q->program_id = ArgText(program_id);
  q->function = Upper(ArgText(function));
  q->tid = ArgText(tid);
  q->exporting = exporting;
  q->importing = importing;
  q->tables = tables;
  std::string name;
  RFC_RC rc = GatewayCall(q, &name);
  if (exception != nullptr) PutField(exception, 129, rc == RFC_EXCEPTION ? name : std::string());
  return rc;
}

extern "C" RFC_RC RfcSimServerConfirm(const RFCSIM_CHAR* program_id, const RFCSIM_CHAR* tid) {
  auto q = std::make_shared<GatewayRequest>();
  q->kind = GatewayRequest::Kind::kConfirm;
  q->program_id = ArgText(program_id);
  q->tid = ArgText(tid);
  return GatewayCall(q, nullptr);
}

extern "C" unsigned RfcSimRegistrations(const RFCSIM_CHAR* program_id) {
  return GatewayRegistrations(ArgText(program_id));
}

extern "C" unsigned RfcSimDropRegistrations(const RFCSIM_CHAR* program_id) {
  return GatewayDropRegistrations(ArgText(program_id));
}
