#pragma once

#include "agent/AgentServer.h"
#include "agent/HTTPRequest.h"
#include "agent/HTTPResponse.h"
#include "features/AppFeature.h"
#include "runtime/Clock.h"
#include "runtime/Store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvale {

// Turns one request into one answer on the main thread: reads the root state and drives a project with the same
// actions the main window sends. Keeps nothing between requests but the last status answer, reused while the
// status is unchanged; a waiting request holds only its project id and deadline.
class AgentRouter {
 public:
  static constexpr std::size_t logTailBytes = 256000;
  static constexpr Duration waitDeadline = std::chrono::seconds(1200);
  static constexpr Duration waitInterval = std::chrono::milliseconds(500);

  // `dependencies` gives the clock the waits poll on, the log folder, and the clients that reload a project's
  // simulator and device lists when they don't name the destination an action needs.
  AgentRouter(Store<AppFeature>& store, MainQueue& mainQueue, const Dependencies& dependencies,
              std::function<std::int64_t()> hostMemoryBytes);
  // Ends every wait and load in flight; their requests are answered as dropped.
  ~AgentRouter();
  AgentRouter(const AgentRouter&) = delete;
  AgentRouter& operator=(const AgentRouter&) = delete;

  // Main thread. Calls `reply` once: at once, or later on the main thread for a build or run that waits.
  void route(const HTTPRequest& request, AgentServer::Reply reply);

  // The body of GET / and GET /help.
  static const std::string& routeList();

 private:
  struct Core;
  std::shared_ptr<Core> m_core;
};

}  // namespace corvale
