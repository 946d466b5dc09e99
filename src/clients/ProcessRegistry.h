#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace corvale {

class ChildProcess;

// Every tool started through Shell, from its start until its run has reaped it, so the application can
// terminate them all when it quits.
class ProcessRegistry {
 public:
  // Taken before a tool is launched and handed to `add` with it: a tool runs from inside its launch, so a quit can
  // come before the tool is recorded.
  struct Ticket {
    std::uint64_t quitsBefore = 0;
  };

  // The one instance, created on first use.
  static ProcessRegistry& shared();

  Ticket ticket() const;
  // Records the tool until `remove`; when `terminateAll` ran since `ticket`, it never saw the tool, so the tool is
  // terminated here instead. A tool whose launch began after a quit is kept.
  void add(std::shared_ptr<ChildProcess> process, Ticket ticket);
  void remove(const ChildProcess* process);
  // Sends SIGTERM to every registered tool still running and empties the registry.
  void terminateAll();
  std::size_t count() const;

 private:
  ProcessRegistry() = default;

  mutable std::mutex m_lock;
  std::uint64_t m_quits = 0;  // how often terminateAll has run
  std::unordered_map<const ChildProcess*, std::shared_ptr<ChildProcess>> m_processes;
};

}  // namespace corvale
