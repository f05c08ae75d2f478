// The built-in demo system KVD: reached by any application server host,
// users in clients 001 and 100.
#include "demo.h"
#include "rfcsim/control.h"
#include "text.h"

namespace rfcsim {

SystemPtr BuildDemoSystem() {
  auto s = std::make_shared<System>();
  s->sysid = "KVD";
  s->sysnr = "00";
  s->host = "sapdemo";
  s->hosts = {"*"};
  s->mshost = "*";
  s->logon_groups = {"PUBLIC", "SPACE"};
  s->default_client = ToUtf8(RFCSIM_DEMO_CLIENT);
  const std::string password = ToUtf8(RFCSIM_DEMO_PASSWORD);
  const std::string user = ToUtf8(RFCSIM_DEMO_USER);
  s->users = {{ToUtf8(RFCSIM_DEMO_CLIENT), user, password, false},
              {"100", user, password, false},
              {ToUtf8(RFCSIM_DEMO_CLIENT), "LOCKED", password, true}};
  AddDemoDictionary(*s);
  AddSampleFunctions(*s);
  AddGeneratedFunctions(*s);
  AddCatalogueFunctions(*s);
  return s;
}

}  // namespace rfcsim
