#pragma once

#include <stdexcept>
#include <string>

namespace fakexcode {

// A call that ends with a message on stderr and an exit status; main() prints it.
struct ToolError : std::runtime_error {
  int status;
  ToolError(const std::string& message, int status) : std::runtime_error(message), status(status) {}
};

// Exit statuses of the stand-in's own complaints.
constexpr int kUsage = 64;     // a command or option the stand-in does not know
constexpr int kBadState = 70;  // a state, scenario or fault file it cannot read

}  // namespace fakexcode
