// Process-wide state of the stand-in: the simulated systems, open
// connections, and what the control interface scripts (faults, delays,
// partner attributes, the call log).
#ifndef RFCSIM_SIMULATION_H
#define RFCSIM_SIMULATION_H

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection.h"
#include "kavrel/rfc_api.h"
#include "repository.h"

namespace rfcsim {

struct Fault {
  RFC_RC code = RFC_FAILURE;
  std::string message;
};

struct LogEntry {
  std::string entry_point;
  RFC_HANDLE handle = 0;
  std::string function;
  std::uint64_t thread = 0;
};

class Simulation {
 public:
  static Simulation& Get();

  // Systems are loaded on first use; a repository file that cannot be read
  // leaves the list empty and the reason in LoadError().
  std::vector<SystemPtr> Systems();
  std::string LoadError();

  RFC_HANDLE AddConnection(ConnectionPtr connection);
  ConnectionPtr FindConnection(RFC_HANDLE handle);
  ConnectionPtr RemoveConnection(RFC_HANDLE handle);
  unsigned OpenConnections();

  // Every entry point starts here: the call is logged, a scripted delay is
  // waited out, and a scripted fault is returned when one is due.
  std::optional<Fault> Enter(const char* entry_point, RFC_HANDLE handle,
                             const std::string& function = {});

  void FailNext(const std::string& entry_point, Fault fault);
  void SetDelay(const std::string& entry_point, unsigned milliseconds);
  std::vector<LogEntry> CallLog();
  void ClearCallLog();
  void SetListenRetries(int count);
  int ListenRetries();

  void SetAttribute(const std::string& field, const std::string& value);
  std::map<std::string, std::string> Attributes();
  void SetNumberFormat(bool big_endian_ints, bool ibm370_floats);
  NumberFormat FormatOf(const System& system);

  // Closes every connection and forgets everything scripted; the systems
  // are loaded again on next use.
  void Reset();

 private:
  Simulation() = default;
  std::mutex mutex_;
  bool loaded_ = false;
  std::vector<SystemPtr> systems_;
  std::string load_error_;
  std::map<RFC_HANDLE, ConnectionPtr> connections_;
  RFC_HANDLE next_handle_ = 1;
  std::map<std::string, std::deque<Fault>> faults_;
  std::map<std::string, unsigned> delays_;
  std::deque<LogEntry> log_;
  int listen_retries_ = 0;
  std::map<std::string, std::string> attributes_;
  std::optional<NumberFormat> format_;
};

}  // namespace rfcsim

#endif  // RFCSIM_SIMULATION_H
