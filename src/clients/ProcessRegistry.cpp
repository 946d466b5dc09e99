#include "clients/ProcessRegistry.h"

#include "clients/ChildProcess.h"

#include <vector>

namespace corvale {

ProcessRegistry& ProcessRegistry::shared() {
  // Never destroyed: detached stream readers may still remove their tool while the program exits.
  static ProcessRegistry* const instance = new ProcessRegistry();
  return *instance;
}

ProcessRegistry::Ticket ProcessRegistry::ticket() const {
  std::lock_guard lock(m_lock);
  return Ticket{m_quits};
}

void ProcessRegistry::add(std::shared_ptr<ChildProcess> process, Ticket ticket) {
  {
    std::lock_guard lock(m_lock);
    if (m_quits == ticket.quitsBefore) {
      const ChildProcess* key = process.get();
      m_processes.emplace(key, std::move(process));
      return;
    }
  }
  // Its run has not started, so it is not reaped yet.
  process->terminate();
}

void ProcessRegistry::remove(const ChildProcess* process) {
  std::shared_ptr<ChildProcess> removed;  // released after the lock
  std::lock_guard lock(m_lock);
  if (auto it = m_processes.find(process); it != m_processes.end()) {
    removed = std::move(it->second);
    m_processes.erase(it);
  }
}

void ProcessRegistry::terminateAll() {
  std::unordered_map<const ChildProcess*, std::shared_ptr<ChildProcess>> taken;
  {
    std::lock_guard lock(m_lock);
    taken.swap(m_processes);
    ++m_quits;
  }
  // terminate() skips tools that were already reaped.
  for (auto& [key, process] : taken) process->terminate();
}

std::size_t ProcessRegistry::count() const {
  std::lock_guard lock(m_lock);
  return m_processes.size();
}

}  // namespace corvale
