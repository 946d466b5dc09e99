#pragma once

#include "Context.h"
#include "World.h"

#include <string>
#include <vector>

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

// Field 22 of /proc/<pid>/stat (0 when unreadable): with the pid, it names one process for its whole life.
unsigned long long startTimeOf(int pid);
// The process's arguments joined by blanks, as pgrep -f and pkill -f see them.
std::string commandLineOf(int pid);
// The children of a single-threaded process.
std::vector<int> childrenOf(int pid);

// True when the entry still names the very process that registered: same start time and same program as this
// one. A reused pid, or any process not of this program, is never signalled.
bool isLive(const RunningProcess& process);

// Drops entries whose process has ended.
void pruneEnded(World& world);

// The descriptor a detached program writes its pid to once it is ready, then closes.
constexpr int kReadyFd = 3;
// Runs this program again as `argv` with `environment`, detached: a process group of its own, then a grandchild
// that init adopts, stdio on /dev/null and nothing else of the caller's open but `kReadyFd`, or it would hold the
// caller's output pipe and its caller would never see the end. Not a new session: on Linux that is a new scheduling
// autogroup, and a fresh group forking a few hundred processes was starved for over a minute beside busy cores.
// Returns the pid written to `kReadyFd`, or 0 when it could not start or closed it without a pid. No time limit:
// starting on a loaded machine takes as long as it takes.
int startDetached(std::vector<std::string> argv, std::vector<std::string> environment);

}  // namespace fakexcode
