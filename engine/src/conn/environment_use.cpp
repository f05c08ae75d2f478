#include "kavrel/conn/environment_use.h"

#include "kavrel/core/environment.h"

namespace kavrel {

TKavrelEnvironmentUseQM::TKavrelEnvironmentUseQM() { TKavrelEnvironmentQM::IncObjects(); }

TKavrelEnvironmentUseQM::~TKavrelEnvironmentUseQM() {
  // Releasing runs in destructors; an unload that fails must not end the
  // process.
  try {
    TKavrelEnvironmentQM::DecObjects();
  } catch (...) {
  }
}

}  // namespace kavrel
