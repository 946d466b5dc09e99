#pragma once

#include "agent/HTTPRequest.h"
#include "agent/HTTPResponse.h"
#include "runtime/Clock.h"
#include "runtime/Connection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvale {

class MainQueue;
class AppFeature;
template <class F>
class Store;
struct Dependencies;

// The agent API's listener on 127.0.0.1: one request per connection, routed on the main thread, answered and
// closed. Sockets are served by one I/O thread; the main thread never waits on a client.
class AgentServer {
 public:
  static constexpr std::uint16_t defaultPort = 4747;

  // Every bound of the server in one place; the defaults are the application's.
  struct Limits {
    std::size_t readBytes = 65536;
    // The build runner needs descriptors too.
    std::size_t maxConnections = 256;
    // An incomplete request this long after its last byte is closed without an answer.
    std::chrono::milliseconds idleTimeout{30000};
    // An answer of which nothing more could be sent for this long (its client stopped reading) is abandoned, so
    // such clients can't hold every connection slot.
    std::chrono::milliseconds sendTimeout{30000};
    // After the answer, unread input is drained this long so closing doesn't reset the answer.
    std::chrono::milliseconds lingerTimeout{5000};
  };

  using Reply = std::function<void(HTTPResponse)>;
  // Routes one request on the main thread; calls the reply once, on the main thread, at once or later.
  using Route = std::function<void(const HTTPRequest&, Reply)>;

  // The application's server on port 4747, created on first use and never destroyed, so its I/O thread lives until
  // the process ends.
  static AgentServer& shared();

  // A test server takes port 0 (any free port), and may read its limits' deadlines on a clock of its own.
  explicit AgentServer(std::uint16_t port = defaultPort);
  AgentServer(std::uint16_t port, Limits limits, std::shared_ptr<const Clock> clock = nullptr);
  ~AgentServer();
  AgentServer(const AgentServer&) = delete;
  AgentServer& operator=(const AgentServer&) = delete;

  // Where complete requests go. Until one is set they are answered 503.
  void serve(MainQueue& mainQueue, Route route);
  // Routes through the root store with the application's dependencies (clock, log folder). Main thread.
  void attach(Store<AppFeature>& store, MainQueue& mainQueue, const Dependencies& dependencies);

  // Main thread. Never fails towards the caller: the outcome is in statusDescription().
  void start();
  // Main thread. Connections already accepted run to their end.
  void stop();

  // Main thread: "Not running", "Running at http://127.0.0.1:4747", "Failed: … (is port 4747 in use?)" or
  // "Could not start: …".
  const std::string& statusDescription() const;
  // Told on the main thread of every change of the status text.
  Connection observeStatus(std::function<void(const std::string&)> onChange);
  // The bound port while running; 0 otherwise.
  std::uint16_t port() const;

 private:
  struct Core;
  std::shared_ptr<Core> m_core;
};

}  // namespace corvale
