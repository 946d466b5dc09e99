#pragma once

#include "runtime/Shared.h"

#include <functional>
#include <string>

namespace corvale {

// What the Agents tab of the settings window shows.
struct AgentSettingsPresentation {
  bool isEnabled = true;
  std::string status;
  std::string routes;  // "curl http://127.0.0.1:4747/"
  bool operator==(const AgentSettingsPresentation&) const = default;
};

struct AgentSettingsPresenter {
  static constexpr const char* enabledKey = "corvale.agentServerEnabled";
  static constexpr const char* toggleTitle = "Let scripts and AI agents on this Mac control Corvale";
  static constexpr const char* footer =
      "A small HTTP API bound to 127.0.0.1, so nothing on the network can reach it. An agent can list simulators "
      "with their memory use, read a project's errors and log, build, run, stop, and reduce simulator memory.";

  static AgentSettingsPresentation present(bool isEnabled, const std::string& statusDescription, int port = 4747);

  // Stores the choice first, so a launch after this one follows it, then starts or stops the server.
  static void setEnabled(Shared<bool>& isEnabled, bool enabled, const std::function<void()>& start,
                         const std::function<void()>& stop);
};

}  // namespace corvale
