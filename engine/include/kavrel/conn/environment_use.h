// TKavrelEnvironmentUseQM: one environment use held by an object.
//
// Constructing it takes the use (TKavrelEnvironmentQM::IncObjects); when
// that throws, nothing is held and nothing will be released. Destroying it
// gives the use back. Objects that need the environment hold one as their
// first member, so that the use is taken before anything else is built and
// given back after everything else is gone, and so that a constructor that
// fails after the use was taken still gives it back.
#ifndef KAVREL_CONN_ENVIRONMENT_USE_H
#define KAVREL_CONN_ENVIRONMENT_USE_H

namespace kavrel {

class TKavrelEnvironmentUseQM {
 public:
  TKavrelEnvironmentUseQM();
  ~TKavrelEnvironmentUseQM();
  TKavrelEnvironmentUseQM(const TKavrelEnvironmentUseQM&) = delete;
  TKavrelEnvironmentUseQM& operator=(const TKavrelEnvironmentUseQM&) = delete;
};

}  // namespace kavrel

#endif  // KAVREL_CONN_ENVIRONMENT_USE_H
