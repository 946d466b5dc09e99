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
#include <utility>
#include <vector>

namespace corvale {

// One started tool: its pid and the reading end of the pipe (or terminal) that carries its stdout and stderr. The
// run that reads it reaps it; until then `terminate` may signal it, afterwards never (the pid may belong to
// someone else).
class ChildProcess {
 public:
  // What a console tool gets beyond a plain run.
  struct Options {
    // Stdout and stderr on a pseudo-terminal instead of the pipe, with TERM=dumb so it writes no colour escapes.
    // A tool that buffers its stdio into a pipe until it exits prints each line as it ends there. When no
    // terminal can be had, the tool gets the pipe.
    bool terminal = false;
    // Set in the tool's environment, over what it inherits; never in this process's own.
    std::vector<std::pair<std::string, std::string>> environment;
  };

  // Starts `executable` (no PATH search, argv[0] is the path) or returns the system's error number.
  static Result<std::shared_ptr<ChildProcess>, int> spawn(const std::string& executable,
                                                          const std::vector<std::string>& arguments,
                                                          const std::optional<std::string>& currentDirectory,
                                                          const Options& options);
  static Result<std::shared_ptr<ChildProcess>, int> spawn(const std::string& executable,
                                                          const std::vector<std::string>& arguments,
                                                          const std::optional<std::string>& currentDirectory) {
    return spawn(executable, arguments, currentDirectory, Options{});
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return m_pid; }
  // Whether its stdout and stderr are a terminal (asked for, and one could be had).
  bool onTerminal() const { return m_onTerminal; }
  // True until the tool has been reaped.
  bool isRunning() const;
  // Sends SIGTERM unless the tool was already reaped; nothing waits or escalates.
  void terminate();
  // Sends SIGKILL unless the tool was already reaped: for one that outlives SIGTERM.
  void kill();

  // Hands every chunk of output to `onBytes` until the tool has exited and the pipe is drained, reaps the tool and
  // returns its exit status (the signal number for a death by signal). Called once, by the run's reader.
  std::int32_t readUntilExit(const std::function<void(std::string_view)>& onBytes);

 private:
  // `terminalHeld`: on a terminal, this process's own open of the tool's end; none on a pipe.
  ChildProcess(pid_t pid, UniqueFd output, UniqueFd terminalHeld)
      : m_pid(pid),
        m_onTerminal(static_cast<bool>(terminalHeld)),
        m_output(std::move(output)),
        m_terminalHeld(std::move(terminalHeld)) {}
  void waitAndReap();

  const pid_t m_pid;
  const bool m_onTerminal;
  UniqueFd m_output;
  // Keeps the terminal's output until the tool has been reaped and what it left has been read (ChildProcess.cpp).
  UniqueFd m_terminalHeld;
  mutable std::mutex m_mutex;
  bool m_reaped = false;  // guarded by m_mutex, and the reaping itself happens under it
  std::int32_t m_exitCode = -1;
};

}  // namespace corvale
