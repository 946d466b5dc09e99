#pragma once

#include "Context.h"
#include "World.h"

#include <string>

namespace fakexcode {

// While alive, records this call in the world's process list so pkill and killall of the same tool root can
// find it; the destructor removes the entry again.
class ProcessRegistration {
 public:
  ProcessRegistration(const Context& context, std::string name);
  ~ProcessRegistration();
  ProcessRegistration(const ProcessRegistration&) = delete;
  ProcessRegistration& operator=(const ProcessRegistration&) = delete;

 private:
  const Context& m_context;
  int m_pid;
};

// True when the entry still names the very process that registered: same start time and same program as this
// one. A reused pid, or any process not of this program, is never signalled.
bool isLive(const RunningProcess& process);

// Drops entries whose process has ended.
void pruneEnded(World& world);

}  // namespace fakexcode
