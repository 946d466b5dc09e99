#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace corvale {

class ChildProcess;

// Every tool started through Shell, from its start until its run has reaped it, so the application can
// terminate them all when it quits.
class ProcessRegistry {
 public:
  // The one instance, created on first use.
  static ProcessRegistry& shared();

  void add(std::shared_ptr<ChildProcess> process);
  void remove(const ChildProcess* process);
  // Sends SIGTERM to every registered tool still running and empties the registry.
  void terminateAll();
  std::size_t count() const;

 private:
  ProcessRegistry() = default;

  mutable std::mutex m_lock;
  std::unordered_map<const ChildProcess*, std::shared_ptr<ChildProcess>> m_processes;
};

}  // namespace corvale
