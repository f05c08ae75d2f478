#include "simulation.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "installed.h"
#include "text.h"

namespace rfcsim {

namespace {
// The log keeps the most recent entries only (about 1 MB), so that a
// program that runs on the stand-in for days, or a long benchmark run, does
// not grow with it.
constexpr std::size_t kLogLimit = 10000;
}  // namespace

Simulation& Simulation::Get() {
  // Never destroyed: entry points may still run while the process exits.
  static auto* simulation = new Simulation();
  return *simulation;
}

std::vector<SystemPtr> Simulation::Systems() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) {
    loaded_ = true;
    try {
      systems_ = LoadSystems();
      load_error_.clear();
    } catch (const std::exception& e) {
      systems_.clear();
      load_error_ = e.what();
    }
  }
  return systems_;
}

std::string Simulation::LoadError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return load_error_;
}

RFC_HANDLE Simulation::AddConnection(ConnectionPtr connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  RFC_HANDLE handle = next_handle_++;
  if (next_handle_ == 0) next_handle_ = 1;
  connection->handle = handle;
  connections_[handle] = std::move(connection);
  return handle;
}

ConnectionPtr Simulation::FindConnection(RFC_HANDLE handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = connections_.find(handle);
  return it == connections_.end() ? nullptr : it->second;
}

ConnectionPtr Simulation::RemoveConnection(RFC_HANDLE handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = connections_.find(handle);
  if (it == connections_.end()) return nullptr;
  ConnectionPtr c = std::move(it->second);
  connections_.erase(it);
  return c;
}

unsigned Simulation::OpenConnections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<unsigned>(connections_.size());
}

std::optional<Fault> Simulation::Enter(const char* entry_point, RFC_HANDLE handle,
                                       const std::string& function) {
  unsigned delay = 0;
  std::optional<Fault> fault;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back({entry_point, handle, Upper(Trim(function)),
                    static_cast<std::uint64_t>(::syscall(SYS_gettid))});
    if (log_.size() > kLogLimit) log_.pop_front();
    auto d = delays_.find(entry_point);
    if (d != delays_.end()) delay = d->second;
    auto f = faults_.find(entry_point);
    if (f != faults_.end() && !f->second.empty()) {
      fault = f->second.front();
      f->second.pop_front();
    }
  }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return fault;
}

void Simulation::FailNext(const std::string& entry_point, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[entry_point].push_back(std::move(fault));
}

void Simulation::SetDelay(const std::string& entry_point, unsigned milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (milliseconds == 0)
    delays_.erase(entry_point);
  else
    delays_[entry_point] = milliseconds;
}

std::vector<LogEntry> Simulation::CallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {log_.begin(), log_.end()};
}

void Simulation::ClearCallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

void Simulation::SetListenRetries(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  listen_retries_ = count < 0 ? 0 : count;
}

int Simulation::ListenRetries() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listen_retries_;
}

void Simulation::SetAttribute(const std::string& field, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  attributes_[field] = value;
}

std::map<std::string, std::string> Simulation::Attributes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return attributes_;
}

void Simulation::SetNumberFormat(bool big_endian_ints, bool ibm370_floats) {
  std::lock_guard<std::mutex> lock(mutex_);
  format_ = NumberFormat{big_endian_ints, ibm370_floats};
}

NumberFormat Simulation::FormatOf(const System& system) {
  std::lock_guard<std::mutex> lock(mutex_);
  return format_ ? *format_ : system.format;
}

void Simulation::Reset() {
  std::map<RFC_HANDLE, ConnectionPtr> closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing.swap(connections_);
    loaded_ = false;
    systems_.clear();
    load_error_.clear();
    faults_.clear();
    delays_.clear();
    log_.clear();
    listen_retries_ = 0;
    attributes_.clear();
    format_.reset();
  }
  // Outstanding asynchronous calls end (and their threads are joined) here,
  // outside the lock, since their modules may still be running.
  for (auto& [handle, connection] : closing) connection->AbandonPending();
  // Installed structures stay: like the RFC library's, their type handles
  // live as long as the process, and a live engine keeps them in its
  // structure cache. Dropping them would make every later call that uses
  // a cached handle fail with "unknown structure handle".
}

}  // namespace rfcsim
