#pragma once

#include "clients/ConsoleStream.h"
#include "models/BuildEvent.h"
#include "runtime/EventStream.h"
#include "runtime/Result.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace corvale {

// The one place that starts external tools: by absolute path with an argument list, never through a shell,
// standard output and standard error on one pipe (a terminal for console tools). No time limits here; callers own
// them.
namespace Shell {

struct CommandResult {
  std::int32_t exitCode = 0;
  std::string output;  // stdout and stderr in the order written, UTF-8 with ill-formed bytes as U+FFFD
  bool operator==(const CommandResult&) const = default;
};

// The system's reason a tool could not be started (the text of the launch error).
struct LaunchError {
  std::string message;
  bool operator==(const LaunchError&) const = default;
};

// Waits for the tool to end. A non-zero exit is a normal result. A stop request terminates the tool (SIGTERM,
// then SIGKILL when it is still running a few seconds later) and still returns what the ended tool left.
Result<CommandResult, LaunchError> capture(const std::string& executable, const std::vector<std::string>& arguments,
                                           const std::optional<std::string>& currentDirectory = std::nullopt,
                                           std::stop_token token = {});

// The trimmed output of a successful run; nothing on a launch failure, a non-zero exit or empty output.
std::optional<std::string> output(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::stop_token token = {});

// Starts the tool at once and feeds `continuation`: one output per line, then finished; or failedToStart alone.
// When the consumer stops listening the tool is terminated.
void stream(EventStream<BuildEvent>::Continuation continuation, const std::string& executable,
            const std::vector<std::string>& arguments, const std::optional<std::string>& currentDirectory = std::nullopt);

// Convenience: a stream whose tool starts now.
EventStream<BuildEvent> stream(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& currentDirectory = std::nullopt);

// Variables set in one tool's environment, over what it inherits.
using Environment = std::vector<std::pair<std::string, std::string>>;

// A console tool, streamed as above but with its stdout and stderr on a terminal, so what it prints through stdio
// comes as it prints it; each line as a terminal shows it, without a carriage return at its end. Where no terminal
// can be had it writes into the pipe, and the result says its own lines are held. `environment` goes to the tool
// only, never into this process's own.
ConsoleStream streamConsole(const std::string& executable, const std::vector<std::string>& arguments,
                            const Environment& environment = {});

}  // namespace Shell

}  // namespace corvale
