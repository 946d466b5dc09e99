#pragma once

#include "clients/UniqueFd.h"
#include "runtime/Result.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// One started tool: its pid and the reading end of the pipe that carries its stdout and stderr. The run that
// reads it reaps it; until then `terminate` may signal it, afterwards never (the pid may belong to someone else).
class ChildProcess {
 public:
  // Starts `executable` (no PATH search, argv[0] is the path) or returns the system's error number.
  static Result<std::shared_ptr<ChildProcess>, int> spawn(const std::string& executable,
                                                          const std::vector<std::string>& arguments,
                                                          const std::optional<std::string>& currentDirectory);

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return m_pid; }
  // True until the tool has been reaped.
  bool isRunning() const;
  // Sends SIGTERM unless the tool was already reaped; nothing waits or escalates.
  void terminate();

  // Hands every chunk of output to `onBytes` until the tool has exited and the pipe is drained, reaps the tool and
  // returns its exit status (the signal number for a death by signal). Called once, by the run's reader.
  std::int32_t readUntilExit(const std::function<void(std::string_view)>& onBytes);

 private:
  ChildProcess(pid_t pid, UniqueFd output) : m_pid(pid), m_output(std::move(output)) {}
  void waitAndReap();

  const pid_t m_pid;
  UniqueFd m_output;
  mutable std::mutex m_mutex;
  bool m_reaped = false;  // guarded by m_mutex, and the reaping itself happens under it
  std::int32_t m_exitCode = -1;
};

}  // namespace corvale
